// Test signals: the one seeded generator of the tests and benchmarks, and the few
// sequences they are built from.
//
// Every value comes from raw std::mt19937_64 output, whose sequence the C++
// standard fixes for each seed, converted by exact integer and power-of-two steps:
// no std distribution (their algorithms differ between standard libraries), no
// library maths. A seed gives the same doubles on every platform and word size.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// A seeded stream of uniform doubles and bounded integers.
class seeded_rng {
public:
    explicit seeded_rng(uint64_t seed) : engine_(seed) {}

    // Uniform in [0, 1): the top 53 bits of one draw, scaled by 2^-53 (exact).
    double uniform() { return static_cast<double>(engine_() >> 11) * 0x1p-53; }

    // In 0..n-1 for n > 0: one draw modulo n (slightly uneven for large n, which no
    // test relies on).
    uint32_t below(uint32_t n)
    {
        assert(n > 0);
        return static_cast<uint32_t>(engine_() % n);
    }

private:
    std::mt19937_64 engine_;
};

// N samples uniform in [mean - 0.5, mean + 0.5): mean + (u - 0.5) for each u of
// seeded_rng(seed).uniform().
inline std::vector<double> uniform_noise(size_t N, uint64_t seed, double mean = 0.0)
{
    seeded_rng r(seed);
    std::vector<double> x(N);
    for (double &v : x)
        v = mean + (r.uniform() - 0.5);
    return x;
}

// The running sum, left to right from 0.0, of uniform_noise(N, seed).
inline std::vector<double> random_walk(size_t N, uint64_t seed)
{
    std::vector<double> x = uniform_noise(N, seed);
    double walk = 0.0;
    for (double &v : x)
        v = walk = walk + v;
    return x;
}

// 1, 2, ..., N.
inline std::vector<double> ramp(size_t N)
{
    std::vector<double> x(N);
    for (size_t i = 0; i < N; ++i)
        x[i] = static_cast<double>(i + 1);
    return x;
}

// 1, -1, 1, -1, ... (N samples).
inline std::vector<double> alternating(size_t N)
{
    std::vector<double> x(N);
    for (size_t i = 0; i < N; ++i)
        x[i] = i % 2 == 0 ? 1.0 : -1.0;
    return x;
}
