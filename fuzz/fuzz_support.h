// What the fuzz targets share: ending the run on a mismatch, comparing doubles by
// their bits, and turning fuzz input into the doubles, lengths and sequences that
// reach the edges of the routines (signed zeros, infinities, NaN, the largest and
// smallest magnitudes, long sequences from a few bytes).
#pragma once

#include "signals.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace fuzz {

// Ends the run with a report when `ok` is false, so that libFuzzer keeps the input.
__attribute__((format(printf, 2, 3))) inline void require(bool ok, const char *format, ...)
{
    if (ok)
        return;
    std::fputs("fuzz mismatch: ", stderr);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

// With KELVARA_FUZZ_SHOW set in the environment, a line on standard error of what an
// input became: for reading a seed or a crash input (run the target on that file).
__attribute__((format(printf, 1, 2))) inline void show(const char *format, ...)
{
    static const bool wanted = std::getenv("KELVARA_FUZZ_SHOW") != nullptr;
    if (!wanted)
        return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

inline uint64_t bits_of(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Same bits, or both NaN: a NaN's payload and sign are not part of a result.
inline bool same_bits(double a, double b) { return bits_of(a) == bits_of(b) || (std::isnan(a) && std::isnan(b)); }

// The first index where two arrays differ by bits (same_bits), or -1 when they agree.
inline long first_difference(const double *a, const double *b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!same_bits(a[i], b[i]))
            return static_cast<long>(i);
    return -1;
}

// Requires want[0..n-1] and got[0..n-1] to be the same bits, naming `what` otherwise.
inline void require_same_bits(const char *what, const double *want, const double *got, size_t n)
{
    const long at = first_difference(want, got, n);
    if (at >= 0)
        require(false, "%s: element %ld of %zu is %a (0x%016llx), expected %a (0x%016llx)", what, at, n, got[at],
                static_cast<unsigned long long>(bits_of(got[at])), want[at],
                static_cast<unsigned long long>(bits_of(want[at])));
}

// A double that is often one of the edge values, else a small whole number, an
// ordinary value or any bit pattern at all.
inline double edge_double(FuzzedDataProvider &in)
{
    static const double edges[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 3.0,
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(), 1e300, -1e300, 1e-300, 0x1p53, 0x1p-1074 * 3,
        0x1p511, 0x1p-511, 4294967296.0, 4294967295.0, -4294967296.0, 2.9999999999999996};
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return edges[in.ConsumeIntegralInRange<size_t>(0, sizeof edges / sizeof edges[0] - 1)];
    case 1: return static_cast<double>(in.ConsumeIntegralInRange<int>(-16, 64));
    case 2: return static_cast<double>(in.ConsumeIntegral<int16_t>()) / 256.0;
    default: {
        const uint64_t u = in.ConsumeIntegral<uint64_t>();
        double v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    }
}

// A length that is mostly small, sometimes up to `largest`.
inline uint32_t some_length(FuzzedDataProvider &in, uint32_t largest)
{
    if (in.ConsumeBool())
        return in.ConsumeIntegralInRange<uint32_t>(0, largest < 12 ? largest : 12);
    return in.ConsumeIntegralInRange<uint32_t>(0, largest);
}

// A sequence of N samples: either every value from the input, or a seeded signal
// (noise, a walk with a large mean, huge or subnormal values, runs of -0.0) with a few
// samples set to edge values, which takes a few bytes whatever N is.
inline std::vector<double> some_sequence(FuzzedDataProvider &in, uint32_t N)
{
    std::vector<double> x(N);
    if (in.ConsumeBool()) {
        for (double &v : x)
            v = edge_double(in);
        return x;
    }
    seeded_rng r(in.ConsumeIntegral<uint32_t>());
    const int kind = in.ConsumeIntegralInRange<int>(0, 5);
    for (uint32_t i = 0; i < N; ++i) {
        const double u = r.uniform() - 0.5;
        switch (kind) {
        case 0: x[i] = u; break;
        case 1: x[i] = 3.0 + 1e-3 * i + u; break;
        case 2: x[i] = u * 1e300; break;
        case 3: x[i] = u * 0x1p-1060; break;
        case 4: x[i] = (i / 5) % 2 == 0 ? -0.0 : u; break;
        default: x[i] = static_cast<double>(r.below(3)); break; // flat stretches
        }
    }
    for (uint32_t k = in.ConsumeIntegralInRange<uint32_t>(0, 4); k > 0 && N > 0; --k) {
        const uint32_t at = in.ConsumeBool() ? N - 1 - in.ConsumeIntegralInRange<uint32_t>(0, N - 1)
                                             : in.ConsumeIntegralInRange<uint32_t>(0, N - 1);
        x[at] = edge_double(in);
    }
    return x;
}

// The halving series of dfa.h for N samples (N / 2^i rounded half up, for every i with
// N / 2^i >= 2.5), computed here in integers on its own, as the reference of the
// default sizes.
inline std::vector<uint32_t> halving_series(uint32_t N)
{
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < 32 && 2 * uint64_t{N} >= (uint64_t{5} << i); ++i)
        sizes.push_back(static_cast<uint32_t>((2 * uint64_t{N} + (uint64_t{1} << i)) >> (i + 1)));
    return sizes;
}

} // namespace fuzz
