// Stopping the fluctuation routine and the profile on request (stop_probe.h), on every
// instruction-set path: a run asks its probe at fixed places, often enough that a long
// sweep is never left without a check, stops at the first "yes", and a run that is
// never stopped gives the bits of one that is never asked.
#include "bits.h"
#include "dfa.h"
#include "fluct_paths.h"
#include "plain_dfa.h"
#include "plan.h"
#include "signals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

const fluct_path all_paths[] = {fluct_path::generic, fluct_path::avx2};

const char *name_of(fluct_path p) { return p == fluct_path::avx2 ? "avx2" : "generic"; }

// A probe that counts its polls and says stop from poll `stop_at` on (0: never).
struct counting_probe {
    uint64_t polls = 0;
    uint64_t stop_at = 0;

    static bool pending(void *context)
    {
        auto *p = static_cast<counting_probe *>(context);
        ++p->polls;
        return p->stop_at != 0 && p->polls >= p->stop_at;
    }
    stop_probe probe() { return stop_probe{pending, this}; }
};

struct run_outcome {
    run_status status;
    uint64_t polls;
    std::vector<double> flucts;
};

// One run of the caller-allocates form on a path, with a fresh plan and a zero-filled
// workspace, stopped from poll `stop_at` on (0: never).
run_outcome run_on(fluct_path path, const std::vector<double> &y, const std::vector<uint32_t> &sizes,
                   uint64_t stop_at)
{
    const auto N = static_cast<uint32_t>(y.size());
    const auto count = static_cast<uint32_t>(sizes.size());
    std::vector<unsigned char> block(fluct_plan_bytes(count));
    fluct_plan *plan = make_plan(path, N, sizes.data(), count, block.data());
    std::vector<unsigned char> workspace(fluct_workspace_bytes(plan));
    counting_probe probe;
    probe.stop_at = stop_at;
    run_outcome out{run_status::complete, 0, std::vector<double>(count, -1.0)};
    out.status = run_fluctuations(plan, y.data(), out.flucts.data(), workspace.data(), probe.probe());
    out.polls = probe.polls;
    return out;
}

std::vector<uint32_t> range(uint32_t from, uint32_t to)
{
    std::vector<uint32_t> sizes;
    for (uint32_t n = from; n <= to; ++n)
        sizes.push_back(n);
    return sizes;
}

} // namespace

class StopEveryPath : public ::testing::TestWithParam<fluct_path> {
protected:
    void SetUp() override
    {
        if (!fluct_path_available(GetParam()))
            GTEST_SKIP() << name_of(GetParam()) << " is not available on this machine";
    }
};

// Lists that keep each form busy over a long sequence: a lane group whose band trails
// the sum sweep by a window of most of the sequence (its residual sweeps run in pieces
// with checks between them), groups of two bands, and side-by-side groups alone.
TEST_P(StopEveryPath, AsksOftenAndStopsAtTheFirstYes)
{
    const fluct_path path = GetParam();
    const uint32_t N = 400009;
    const struct {
        const char *what;
        std::vector<uint32_t> sizes;
    } cases[] = {
        {"lane groups, one band with a window of nearly the whole sequence", {N, N - 5, 300000, 250001}},
        {"lane groups of two bands, sizes far apart",
         {N, 200000, 150000, 100000, 60000, 30001, 12000, 9000, 4000, 8000, 4096, 2000, 1000, 500, 250, 125}},
        {"side-by-side groups only", range(3, 40)},
        {"both forms", {N / 2, 99999, 5000, 700, 64, 17, 5, 4, 3}},
    };
    const auto y = random_walk(N, 77);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto count = static_cast<uint32_t>(c.sizes.size());
        std::vector<double> want(count);
        plain_fluctuations(y.data(), N, c.sizes.data(), want.data(), count);

        const run_outcome whole = run_on(path, y, c.sizes, 0);
        ASSERT_EQ(run_status::complete, whole.status);
        EXPECT_TRUE(same_doubles(want, whole.flucts));
        // A check at least every STOP_EVERY samples of each group's sweeps; without the
        // checks inside a sweep, a group would be asked once.
        EXPECT_GE(whole.polls, N / STOP_EVERY) << name_of(path);

        for (uint64_t stop_at : {uint64_t{1}, uint64_t{2}, whole.polls / 2, whole.polls}) {
            const run_outcome cut = run_on(path, y, c.sizes, stop_at);
            EXPECT_EQ(run_status::stopped, cut.status) << "stopped at poll " << stop_at;
            EXPECT_EQ(stop_at, cut.polls) << "asked again after it said stop";
        }
        // One poll more than a whole run asks is never reached: the same places, the
        // same bits.
        const run_outcome late = run_on(path, y, c.sizes, whole.polls + 1);
        EXPECT_EQ(run_status::complete, late.status);
        EXPECT_EQ(whole.polls, late.polls);
        EXPECT_TRUE(same_doubles(want, late.flucts));
    }
}

// A sequence too short for the kernel takes a fraction of a millisecond and is never
// asked; a probe without a function is never called.
TEST_P(StopEveryPath, ShortSequencesAndEmptyProbesAreNeverAsked)
{
    const auto y = random_walk(VECTOR_FROM - 1, 3);
    const std::vector<uint32_t> sizes = {VECTOR_FROM - 1, 17, 3};
    const run_outcome r = run_on(GetParam(), y, sizes, 1);
    EXPECT_EQ(run_status::complete, r.status);
    EXPECT_EQ(0u, r.polls);
    std::vector<double> want(sizes.size());
    plain_fluctuations(y.data(), VECTOR_FROM - 1, sizes.data(), want.data(), 3);
    EXPECT_TRUE(same_doubles(want, r.flucts));

    const uint32_t N = 100000;
    const auto long_y = random_walk(N, 4);
    std::vector<unsigned char> block(fluct_plan_bytes(3));
    fluct_plan *plan = make_plan(GetParam(), N, sizes.data(), 3, block.data());
    std::vector<unsigned char> workspace(fluct_workspace_bytes(plan));
    std::vector<double> got(3, -1.0);
    EXPECT_EQ(run_status::complete, run_fluctuations(plan, long_y.data(), got.data(), workspace.data(), stop_probe{}));
    plain_fluctuations(long_y.data(), N, sizes.data(), want.data(), 3);
    EXPECT_TRUE(same_doubles(want, got));
}

INSTANTIATE_TEST_SUITE_P(Fluctuations, StopEveryPath, ::testing::ValuesIn(all_paths),
                         [](const ::testing::TestParamInfo<fluct_path> &p) { return name_of(p.param); });

// The profile in pieces carries the running sum on: the bits of the one-piece form
// (including the +0.0 that 0.0 + -0.0 gives first), a poll before each piece, and an
// end at the first "yes".
TEST(StopProfile, PiecesGiveTheSameBitsAndStopAtTheFirstYes)
{
    const uint32_t piece = uint32_t{1} << 20;
    for (uint32_t N : {0u, 1u, piece, 3 * piece + 5}) {
        SCOPED_TRACE("N = " + std::to_string(N));
        std::vector<double> x = uniform_noise(N, 9, 1e6);
        if (N > 0)
            x[0] = -0.0;
        std::vector<double> want(N), got(N, -1.0);
        cumulative_profile(N, x.data(), want.data());
        counting_probe never;
        EXPECT_EQ(run_status::complete, cumulative_profile(N, x.data(), got.data(), never.probe()));
        EXPECT_EQ((N + piece - 1) / piece, never.polls);
        EXPECT_TRUE(same_doubles(want, got));
        if (N > piece) {
            counting_probe second;
            second.stop_at = 2;
            EXPECT_EQ(run_status::stopped, cumulative_profile(N, x.data(), got.data(), second.probe()));
            EXPECT_EQ(2u, second.polls);
        }
    }
}
