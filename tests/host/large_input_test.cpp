// kelvara_core and kelvara_engine through the stand-in host on 2^27 samples, the
// longest sequence the toolbox is meant for: the results are right, and the host memory
// each call holds is what the smaller memory tests pin, whatever N is (the profile and a
// small constant for kelvara_core, the size list alone for the engine).
//
// Big: x takes 1 GiB in the test and 1 GiB as the host's argument, the profile 1 GiB
// in the plug-in and 1 GiB in the reference (about 3 GiB at the peak, 20 s on 15
// cores). Opt-in (make testlarge).
#include "core_support.h"
#include "dfa.h"
#include "dfa_engine.h"
#include "engine_support.h"

#include <cmath>
#include <thread>
#include <vector>

using namespace core_test;
using namespace engine_test;
using standin::column;

namespace {

constexpr uint32_t N = uint32_t{1} << 27;

const standin::plugin &engine()
{
    static const standin::plugin p(KELVARA_ENGINE_PLUGIN_PATH);
    return p;
}

// Peak bytes of live host blocks a kelvara_core call may reach: the profile, then for
// each size 64 bytes, and 256 KiB of fixed buffers (as GatewayMemory pins for N up to
// 10^6).
size_t core_bound(size_t count) { return 8 * size_t{N} + 256 * 1024 + 64 * count; }

} // namespace

// The default sizes, 2^27 down to 4, with the bits of the analysis library run on the
// same profile outside any host.
TEST(LargeInput, CoreOn2To27SamplesGivesTheLibrarysBitsWithinItsMemoryBound)
{
    std::vector<double> x = uniform_noise(N, 41);
    const array arg = column(x);
    const call_result r = call2({arg});
    ASSERT_TRUE(returned_cleanly(r));
    const std::vector<double> sizes = sizes_of(r);

    std::vector<uint32_t> want_sizes(default_interval_count(N));
    default_intervals(N, static_cast<uint32_t>(want_sizes.size()), want_sizes.data());
    ASSERT_EQ(26u, want_sizes.size());
    ASSERT_TRUE(same_doubles(as_doubles(want_sizes), sizes));

    std::vector<double> profile(N);
    cumulative_profile(N, x.data(), profile.data());
    x = std::vector<double>();
    std::vector<double> want(want_sizes.size());
    detrended_fluctuations(profile.data(), N, want_sizes.data(), want.data(), static_cast<uint32_t>(want.size()));
    EXPECT_TRUE(same_doubles(want, flucts_of(r)));

    EXPECT_GE(r.memory.peak_bytes, 8 * size_t{N}) << describe(r);
    EXPECT_LE(r.memory.peak_bytes, core_bound(sizes.size())) << describe(r);
}

// On 1, -1, 1, -1, ... the profile is 1, 0, 1, 0, ...; at an even size n every window
// starts on a 1, and a line fitted to it leaves F^2 = 1/4 - 3 / (4 (n^2 - 1)) in each,
// so F at every default size, every window taken, on all cores. The engine is not
// exact: it keeps within 1e-12 of the true value here (3e-13 seen at n = 4, over 2^25
// windows, and at n = 2^20).
TEST(LargeInput, EngineOn2To27SamplesGivesTheKnownFluctuationsHoldingOnlyItsSizeList)
{
    const array x = column(alternating(N));
    settings s;
    s.threads = std::max(1u, std::thread::hardware_concurrency());
    const call_result r = engine().call(2, {x, default_request(), s.as_row()});
    ASSERT_TRUE(returned_cleanly(r)) << describe(r);
    const std::vector<double> F = r.values(0), windows = r.values(1);
    ASSERT_EQ(26u, F.size());
    for (size_t k = 0; k < F.size(); ++k) {
        const double n = std::ldexp(1.0, 27 - static_cast<int>(k));
        SCOPED_TRACE("n = " + std::to_string(n));
        EXPECT_EQ(N / n, windows[k]);
        const double want = std::sqrt(0.25 - 0.75 / (n * n - 1.0));
        EXPECT_NEAR(want, F[k], 1e-12 * want);
    }
    const auto allocs = r.memory.allocs();
    ASSERT_EQ(1u, allocs.size()) << describe(r);
    EXPECT_EQ(26 * sizeof(uint32_t), allocs[0].bytes);
    EXPECT_EQ(allocs[0].bytes, r.memory.peak_bytes);
}
