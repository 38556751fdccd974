// The fluctuation routine on each instruction-set path against the plain loop, in one
// run: ns per (sample x size) for each, and the speed-up of each path over the plain
// loop on the same input, printed as a table at the end.
#include "dfa.h"
#include "exact_fluctuations.h"
#include "fluct_paths.h"
#include "plain_dfa.h"
#include "signals.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

enum list_kind { DEFAULT_SIZES = 0, DENSE_SIZES = 1 };
enum method { PLAIN = 0, GENERIC = 1, AVX2 = 2 };

const char *const list_names[] = {"default", "dense"};
const char *const method_names[] = {"plain", "generic", "avx2"};

std::vector<uint32_t> size_list(list_kind kind, uint32_t N)
{
    std::vector<uint32_t> sizes;
    if (kind == DEFAULT_SIZES) {
        sizes = default_sizes(N);
    } else { // from 4, growing by 15% (at least one sample), up to N / 4
        for (uint32_t n = 4; n <= N / 4;) {
            sizes.push_back(n);
            const auto grown = static_cast<uint32_t>(n * 1.15);
            n = grown > n ? grown : n + 1;
        }
    }
    return sizes;
}

// The profile of a random walk: what the routine sees.
std::vector<double> profile_of_walk(uint32_t N)
{
    const std::vector<double> x = random_walk(N, 42);
    std::vector<double> y(N);
    cumulative_profile(N, x.data(), y.data());
    return y;
}

void run(benchmark::State &state)
{
    const auto N = static_cast<uint32_t>(state.range(0));
    const auto kind = static_cast<list_kind>(state.range(1));
    const auto how = static_cast<method>(state.range(2));
    if (how == AVX2 && !fluct_path_available(fluct_path::avx2)) {
        state.SkipWithError("AVX2 is not available on this machine");
        return;
    }
    const auto y = profile_of_walk(N);
    const auto sizes = size_list(kind, N);
    const auto count = static_cast<uint32_t>(sizes.size());
    std::vector<double> flucts(count);
    for (auto _ : state) {
        if (how == PLAIN)
            plain_fluctuations(y.data(), N, sizes.data(), flucts.data(), count);
        else
            detrended_fluctuations_on(how == AVX2 ? fluct_path::avx2 : fluct_path::generic, y.data(), N,
                                      sizes.data(), flucts.data(), count);
        benchmark::DoNotOptimize(flucts.data());
        benchmark::ClobberMemory();
    }
    state.counters["sizes"] = count;
    state.counters["units"] = static_cast<double>(N) * count; // (sample x size) pairs
    state.SetLabel(std::string(list_names[kind]) + " " + method_names[how]);
}

std::string name_of(int64_t N, int64_t kind, int64_t how)
{
    return "fluctuations/" + std::to_string(N) + "/" + std::to_string(kind) + "/" + std::to_string(how) + "/real_time";
}

const int64_t lengths[] = {1000, 100000, 1000000, 10000000};

// Console output as usual, then ns per (sample x size) of each path and its speed-up
// over the plain loop.
class speedup_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // With --benchmark_repetitions the median stands for the run.
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median"))
                continue;
            // Adjusted real time is per iteration, in the benchmark's unit (ms).
            const auto units = r.counters.find("units");
            if (units != r.counters.end())
                ns_per_unit_[r.run_name.str()] = r.GetAdjustedRealTime() * 1e6 / units->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nns per (sample x size), and speed-up over the plain loop (same input, same run)\n");
        std::printf("%-10s %-8s %-8s %8s %8s %9s\n", "N", "sizes", "path", "plain", "path", "speed-up");
        for (int64_t N : lengths)
            for (int64_t kind : {DEFAULT_SIZES, DENSE_SIZES})
                for (int64_t how : {GENERIC, AVX2}) {
                    const auto plain = ns_per_unit_.find(name_of(N, kind, PLAIN));
                    const auto path = ns_per_unit_.find(name_of(N, kind, how));
                    if (plain != ns_per_unit_.end() && path != ns_per_unit_.end())
                        std::printf("%-10lld %-8s %-8s %8.3f %8.3f %8.2fx\n", static_cast<long long>(N),
                                    list_names[kind], method_names[how], plain->second, path->second,
                                    plain->second / path->second);
                }
    }

private:
    std::map<std::string, double> ns_per_unit_;
};

} // namespace

int main(int argc, char **argv)
{
    speedup_reporter reporter;
    for (int64_t N : lengths) {
        for (int64_t kind : {DEFAULT_SIZES, DENSE_SIZES}) {
            for (int64_t how : {PLAIN, GENERIC, AVX2})
                benchmark::RegisterBenchmark("fluctuations", run)
                    ->Args({N, kind, how})
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
