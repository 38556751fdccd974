// Every exact kernel path this CPU has, against the plain loop of dfa.h's order, bit for
// bit, on a sequence and a list of sizes decoded from the input. The lengths and sizes
// are drawn often from either side of the plan's thresholds, which are read from the
// targets' traits (kernel/targets.h) and the plan (plan.h), so that they follow a
// retuned threshold.
#include "dfa.h"
#include "fluct_paths.h"
#include "fuzz_support.h"
#include "kernel/targets.h"
#include "plain_dfa.h"
#include "plan.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const fluct_path all_paths[] = {fluct_path::generic, fluct_path::avx2};

// Samples the longest sequence may have: beyond the lengths the thresholds need
// (side_limit windows of SIDE_MANY_WINDOWS, a lane group with a free lane).
constexpr uint32_t LONGEST = 1u << 16;
constexpr uint64_t WORK = uint64_t{1} << 20;

// The thresholds of the plan on every target this build has: the sizes either side of
// them, and the lengths at which their forms change.
struct thresholds {
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> lengths;
};

const thresholds &plan_thresholds()
{
    static const thresholds t = [] {
        thresholds r;
        const auto many = static_cast<uint32_t>(SIDE_MANY_WINDOWS);
        r.lengths = {VECTOR_FROM - 1, VECTOR_FROM, VECTOR_FROM + 1, 40000};
        for (fluct_path path : all_paths) {
            const target_traits t = traits_for(path);
            for (uint32_t n : {t.side_always, t.side_limit, t.lane_fill_from, 4 * t.lanes, 8 * t.lanes,
                               side_span(t)})
                for (uint32_t d : {n - 1, n, n + 1, n + 2})
                    r.sizes.push_back(d);
            r.lengths.insert(r.lengths.end(),
                             {(t.side_always + 1) * (many - 1) + 5, t.side_limit * many + t.side_limit - 1,
                              t.side_limit * many - 1, t.side_limit * many, (t.side_always + 1) * many});
        }
        r.sizes.insert(r.sizes.end(), {3, 4, 5, 7, 8, 16, 31, 32, 33, 64, 97, 128, 192, 193, 256, 257});
        return r;
    }();
    return t;
}

uint32_t some_N(FuzzedDataProvider &in)
{
    const thresholds &t = plan_thresholds();
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<uint32_t>(0, 40);
    case 1: return in.ConsumeIntegralInRange<uint32_t>(0, 600);
    case 2: {
        const uint32_t n = t.lengths[in.ConsumeIntegralInRange<size_t>(0, t.lengths.size() - 1)];
        const int32_t d = in.ConsumeIntegralInRange<int32_t>(-3, 3);
        return std::min<uint32_t>(LONGEST, static_cast<uint32_t>(std::max<int64_t>(0, int64_t{n} + d)));
    }
    default: return in.ConsumeIntegralInRange<uint32_t>(0, LONGEST);
    }
}

// One size: near a threshold, near N, out of range (0, 1, 2, above N), or any.
uint32_t some_size(FuzzedDataProvider &in, uint32_t N)
{
    const thresholds &t = plan_thresholds();
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: return t.sizes[in.ConsumeIntegralInRange<size_t>(0, t.sizes.size() - 1)];
    case 1: { // N - 3 .. N + 1
        const uint32_t below = std::min(N, in.ConsumeIntegralInRange<uint32_t>(0, 3));
        return N - below + in.ConsumeIntegralInRange<uint32_t>(0, 1);
    }
    case 2: return in.ConsumeIntegralInRange<uint32_t>(0, 2);
    case 3: return N / std::max<uint32_t>(1, in.ConsumeIntegralInRange<uint32_t>(1, 300));
    case 4: return in.ConsumeIntegralInRange<uint32_t>(3, std::max<uint32_t>(3, N));
    default: return in.ConsumeIntegral<uint32_t>();
    }
}

std::vector<uint32_t> some_sizes(FuzzedDataProvider &in, uint32_t N)
{
    std::vector<uint32_t> sizes;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: // the default series
        sizes = fuzz::halving_series(N);
        break;
    case 1: { // every size from `from` up to a bound, as a dense list does
        const uint32_t from = in.ConsumeIntegralInRange<uint32_t>(0, 200);
        const uint32_t to = std::min<uint32_t>(from + in.ConsumeIntegralInRange<uint32_t>(0, 300), N + 1);
        for (uint32_t n = from; n <= to; ++n)
            sizes.push_back(n);
        break;
    }
    default: // a list from the input, repeats and any order included
        for (uint32_t k = in.ConsumeIntegralInRange<uint32_t>(0, 64); k > 0; --k)
            sizes.push_back(some_size(in, N));
        break;
    }
    // Repeated entries, and an order the list may not have had.
    for (uint32_t k = in.ConsumeIntegralInRange<uint32_t>(0, 3); k > 0 && !sizes.empty(); --k) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, sizes.size());
        const uint32_t n = sizes[in.ConsumeIntegralInRange<size_t>(0, sizes.size() - 1)];
        sizes.insert(sizes.begin() + static_cast<long>(at), n);
    }
    if (in.ConsumeBool())
        std::reverse(sizes.begin(), sizes.end());
    return sizes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const uint32_t N = some_N(in);
    std::vector<uint32_t> sizes = some_sizes(in, N);
    // A bound on the work of one input (sizes times samples), so that a run tries many.
    if (N > 0 && uint64_t{sizes.size()} * N > WORK)
        sizes.resize(WORK / N);
    const std::vector<double> x = fuzz::some_sequence(in, N);
    const auto count = static_cast<uint32_t>(sizes.size());

    fuzz::show("N = %u, %u size(s), first %u, last %u, x[0] = %a, x[N-1] = %a", N, count, count ? sizes[0] : 0,
               count ? sizes[count - 1] : 0, N ? x[0] : 0.0, N ? x[N - 1] : 0.0);
    std::vector<double> y(N), want(count);
    cumulative_profile(N, x.data(), y.data());
    plain_fluctuations(y.data(), N, sizes.data(), want.data(), count);

    for (fluct_path path : all_paths) {
        if (!fluct_path_available(path))
            continue;
        std::vector<double> got(count, -1.0);
        detrended_fluctuations_on(path, y.data(), N, sizes.data(), got.data(), count);
        fuzz::require_same_bits(path == fluct_path::avx2 ? "avx2 path" : "generic path", want.data(), got.data(),
                                count);
    }
    // The one-call form, on whatever path the machine picks.
    std::vector<double> got(count, -1.0);
    detrended_fluctuations(y.data(), N, sizes.data(), got.data(), count);
    fuzz::require_same_bits("detrended_fluctuations", want.data(), got.data(), count);
    return 0;
}
