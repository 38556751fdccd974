// The stable routine against the plain documented order of the exact core, on the
// same white-noise sequence: the default halving series of sizes, and one size at a
// time (the smallest windows cost the most per sample in both; one, two or three
// windows of a size take the stable routine's segmented path). Every side starts
// from x, so the exact ones include their running-sum profile. BM_core is the exact
// core as shipped (vector lanes), for reference.
//
// Then the engine on each instruction-set path beside the exact core, at N = 1e6 on
// one thread, so that their ratios come from one run: per order, forward against
// sliding windows, MF-DFA with 21 q and DCCA, on the default halving series and on a
// dense series (from 4, growing by 15%, up to N / 4).
#include "dfa.h"
#include "dfa_engine.h"
#include "exact_fluctuations.h"
#include "plain_dfa.h"
#include "signals.h"
#include "stable_dfa.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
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

// ---- The engine per path, beside the exact core -------------------------------------

constexpr uint32_t path_N = 1000000;

enum size_list { DEFAULT_SIZES = 0, DENSE_SIZES = 1 };
enum analysis { DFA = 0, MFDFA = 1, DCCA = 2 };

std::vector<uint32_t> list_of(int64_t kind, uint32_t N, uint32_t order)
{
    std::vector<uint32_t> sizes;
    if (kind == DEFAULT_SIZES) {
        for (uint32_t n : default_sizes(N))
            if (n >= dfa_min_size(order))
                sizes.push_back(n);
        return sizes;
    }
    for (uint32_t n = 4; n <= N / 4;) {
        if (n >= dfa_min_size(order))
            sizes.push_back(n);
        const auto grown = static_cast<uint32_t>(n * 1.15);
        n = grown > n ? grown : n + 1;
    }
    return sizes;
}

// The exact core from x on a size list: {list}.
void BM_core_list(benchmark::State &state)
{
    const std::vector<double> x = uniform_noise(path_N, noise_seed);
    const std::vector<uint32_t> sizes = list_of(state.range(0), path_N, 1);
    std::vector<double> y(path_N), flucts(sizes.size());
    for (auto _ : state) {
        cumulative_profile(path_N, x.data(), y.data());
        detrended_fluctuations(y.data(), path_N, sizes.data(), flucts.data(), static_cast<uint32_t>(sizes.size()));
        benchmark::DoNotOptimize(flucts.data());
    }
    set_counters(state, path_N, sizes.size());
}

// The engine: {list, path, analysis, order, layout}, one thread, step 1 when sliding.
void BM_engine_path(benchmark::State &state)
{
    const auto path = static_cast<engine_path>(state.range(1));
    if (!engine_path_available(path)) {
        state.SkipWithError((std::string(engine_path_name(path)) + " is not available on this machine").c_str());
        return;
    }
    dfa_options o;
    o.path = path;
    o.order = static_cast<uint32_t>(state.range(3));
    o.layout = static_cast<dfa_layout>(state.range(4));
    o.normalize_samples = o.layout != dfa_layout::sliding;
    const auto how = static_cast<analysis>(state.range(2));
    const std::vector<double> x = uniform_noise(path_N, noise_seed), y = uniform_noise(path_N, noise_seed + 1);
    const std::vector<uint32_t> sizes = list_of(state.range(0), path_N, o.order);
    const auto count = static_cast<uint32_t>(sizes.size());
    std::vector<double> q;
    for (int i = -10; i <= 10; ++i)
        q.push_back(0.5 * i);
    const auto nq = static_cast<uint32_t>(q.size());
    std::vector<double> a(size_t{count} * nq), b(count), c(count);
    for (auto _ : state) {
        if (how == DFA)
            dfa_engine(x.data(), path_N, 1, sizes.data(), count, o, a.data(), b.data());
        else if (how == MFDFA)
            mfdfa_engine(x.data(), path_N, 1, sizes.data(), count, o, q.data(), nq, a.data(), b.data(), c.data());
        else
            dcca_engine(x.data(), y.data(), path_N, 1, sizes.data(), count, o, a.data(), b.data(), c.data());
        benchmark::DoNotOptimize(a.data());
    }
    set_counters(state, path_N, sizes.size());
    state.SetLabel(std::string(engine_path_name(path)) + (how == DFA ? " dfa" : how == MFDFA ? " mfdfa" : " dcca"));
}

constexpr int64_t generic = static_cast<int64_t>(engine_path::generic);
constexpr int64_t avx2 = static_cast<int64_t>(engine_path::avx2);
constexpr int64_t avx512 = static_cast<int64_t>(engine_path::avx512);
constexpr int64_t forward = static_cast<int64_t>(dfa_layout::forward);
constexpr int64_t sliding = static_cast<int64_t>(dfa_layout::sliding);

void core_lists(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"list"});
    b->Args({DEFAULT_SIZES});
    b->Args({DENSE_SIZES});
}

void engine_cases(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"list", "path", "analysis", "order", "layout"});
    for (int64_t list : {DEFAULT_SIZES, DENSE_SIZES})
        for (int64_t path : {generic, avx2, avx512})
            b->Args({list, path, DFA, 1, forward});
    for (int64_t order : {0, 2, 3, 5})
        for (int64_t path : {generic, avx2, avx512})
            b->Args({DEFAULT_SIZES, path, DFA, order, forward});
    for (int64_t order : {0, 1, 2})
        b->Args({DEFAULT_SIZES, avx512, DFA, order, sliding});
    for (int64_t how : {MFDFA, DCCA})
        for (int64_t path : {generic, avx2, avx512})
            b->Args({DEFAULT_SIZES, path, how, 1, forward});
}

} // namespace

BENCHMARK(BM_plain)->Apply(cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_core)->Apply(cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_stable)->Apply(cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_engine)->Apply(cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_core_list)->Apply(core_lists)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_engine_path)->Apply(engine_cases)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
