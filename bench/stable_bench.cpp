// The stable routine against the plain documented order of the exact core, on the
// same white-noise sequence: the default halving series of sizes, and one size at a
// time (the smallest windows cost the most per sample in both; one, two or three
// windows of a size take the stable routine's segmented path). Every side starts
// from x, so the exact ones include their running-sum profile. BM_core is the exact
// core as shipped (vector lanes), for reference.
#include "dfa.h"
#include "dfa_engine.h"
#include "exact_fluctuations.h"
#include "plain_dfa.h"
#include "signals.h"
#include "stable_dfa.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Every side times the same white noise.
constexpr uint64_t noise_seed = 20240601;

std::vector<uint32_t> sizes_for(const benchmark::State &state, uint32_t N)
{
    if (state.range(1) > 0)
        return {static_cast<uint32_t>(state.range(1))};
    return default_sizes(N);
}

void set_counters(benchmark::State &state, uint32_t N, size_t nsizes)
{
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N) * static_cast<int64_t>(nsizes));
    state.counters["sizes"] = static_cast<double>(nsizes);
}

// An exact routine from x: its running-sum profile, then the fluctuations.
template <void (*fluctuations)(const double *, uint32_t, const uint32_t *, double *, uint32_t)>
void exact_from_x(benchmark::State &state)
{
    const auto N = static_cast<uint32_t>(state.range(0));
    const std::vector<double> x = uniform_noise(N, noise_seed);
    const std::vector<uint32_t> sizes = sizes_for(state, N);
    std::vector<double> y(N), flucts(sizes.size());
    for (auto _ : state) {
        cumulative_profile(N, x.data(), y.data());
        fluctuations(y.data(), N, sizes.data(), flucts.data(), static_cast<uint32_t>(sizes.size()));
        benchmark::DoNotOptimize(flucts.data());
    }
    set_counters(state, N, sizes.size());
}

void BM_plain(benchmark::State &state) { exact_from_x<plain_fluctuations>(state); }
void BM_core(benchmark::State &state) { exact_from_x<detrended_fluctuations>(state); }

void BM_stable(benchmark::State &state)
{
    const auto N = static_cast<uint32_t>(state.range(0));
    const std::vector<double> x = uniform_noise(N, noise_seed);
    const std::vector<uint32_t> sizes = sizes_for(state, N);
    std::vector<double> flucts(sizes.size());
    for (auto _ : state) {
        stable_fluctuations(x.data(), N, sizes.data(), flucts.data(), static_cast<uint32_t>(sizes.size()));
        benchmark::DoNotOptimize(flucts.data());
    }
    set_counters(state, N, sizes.size());
}

// The DFA engine behind kelvara_dfa, one thread, with the first stable routine's
// options (order 1, forward windows, samples normalisation).
void BM_engine(benchmark::State &state)
{
    const auto N = static_cast<uint32_t>(state.range(0));
    const std::vector<double> x = uniform_noise(N, noise_seed);
    const std::vector<uint32_t> sizes = sizes_for(state, N);
    std::vector<double> flucts(sizes.size()), windows(sizes.size());
    const dfa_options options;
    for (auto _ : state) {
        dfa_engine(x.data(), N, 1, sizes.data(), static_cast<uint32_t>(sizes.size()), options, flucts.data(),
                   windows.data());
        benchmark::DoNotOptimize(flucts.data());
    }
    set_counters(state, N, sizes.size());
}

// {N, size}: size 0 stands for the default series.
void cases(benchmark::internal::Benchmark *b)
{
    for (int64_t N : {10000, 1000000})
        for (int64_t n : {0, 3, 4, 16, 1000})
            b->Args({N, n});
    b->Args({1000000, 300000});
    b->Args({1000000, 1000000});
}

} // namespace

BENCHMARK(BM_plain)->Apply(cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_core)->Apply(cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_stable)->Apply(cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_engine)->Apply(cases)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
