// Every instruction-set path of the fluctuation routine against the plain loop, by
// bits: a table of fixed cases, the cases either side of every threshold of the plan
// on each target (taken from the target's traits, so that they move with a retuned
// threshold), and random inputs and size lists.
#include "bits.h"
#include "dfa.h"
#include "exact_fluctuations.h"
#include "fluct_paths.h"
#include "plain_dfa.h"
#include "plan.h"
#include "signals.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

const fluct_path all_paths[] = {fluct_path::generic, fluct_path::avx2};

const char *name_of(fluct_path p) { return p == fluct_path::avx2 ? "avx2" : "generic"; }

enum class input_kind { noise, walk, large, subnormal, signed_zeros, with_nonfinite };

std::vector<double> make_input(seeded_rng &r, input_kind kind, uint32_t N)
{
    std::vector<double> x(N);
    for (auto &v : x)
        v = r.uniform() - 0.5;
    switch (kind) {
    case input_kind::noise:
        break;
    case input_kind::walk: // a trend and a large mean: the sums lose digits, as they may
        for (uint32_t i = 0; i < N; ++i)
            x[i] += 3.0 + 1e-3 * i;
        break;
    case input_kind::large:
        for (auto &v : x)
            v *= 1e300;
        break;
    case input_kind::subnormal:
        for (auto &v : x)
            v *= 0x1p-1060;
        break;
    case input_kind::signed_zeros: // runs of -0.0 between ordinary values
        for (uint32_t i = 0; i < N; ++i)
            if ((i / 5) % 2 == 0)
                x[i] = -0.0;
        break;
    case input_kind::with_nonfinite: {
        const double bad[] = {std::numeric_limits<double>::quiet_NaN(), INFINITY, -INFINITY};
        if (N > 0)
            x[r.below(N)] = bad[r.below(3)];
        break;
    }
    }
    return x;
}

std::vector<uint32_t> make_sizes(seeded_rng &r, uint32_t N)
{
    std::vector<uint32_t> sizes;
    switch (r.below(4)) {
    case 0: // the default series
        sizes = default_sizes(N);
        break;
    case 1: // a dense series, small to large
        for (uint32_t n = 3; n <= N; n = n + 1 + n / 7)
            sizes.push_back(n);
        break;
    default: { // any sizes in any order, with repeats, the extremes 3 and N, and out-of-range ones
        const uint32_t count = 1 + r.below(40);
        for (uint32_t k = 0; k < count; ++k)
            sizes.push_back(N < 3 ? 3 : 3 + r.below(N - 2));
        sizes.push_back(3);
        sizes.push_back(N);
        if (!sizes.empty())
            sizes.push_back(sizes[r.below(static_cast<uint32_t>(sizes.size()))]);
        sizes.push_back(r.below(3)); // 0, 1 or 2
        sizes.push_back(N + 1 + r.below(5));
        break;
    }
    }
    return sizes;
}

std::vector<uint32_t> range(uint32_t from, uint32_t to)
{
    std::vector<uint32_t> sizes;
    for (uint32_t n = from; n <= to; ++n)
        sizes.push_back(n);
    return sizes;
}

void expect_path_matches_plain(fluct_path path, const std::vector<double> &x, const std::vector<uint32_t> &sizes)
{
    const auto N = static_cast<uint32_t>(x.size());
    const auto count = static_cast<uint32_t>(sizes.size());
    std::vector<double> y(N), got(count, -1.0), want(count, -2.0);
    cumulative_profile(N, x.data(), y.data());
    plain_fluctuations(y.data(), N, sizes.data(), want.data(), count);
    detrended_fluctuations_on(path, y.data(), N, sizes.data(), got.data(), count);
    for (uint32_t k = 0; k < count; ++k)
        ASSERT_TRUE(same_double(want[k], got[k])) << "N = " << N << ", size " << sizes[k] << " at " << k;
}

// The plan of a list for a path, in a block of its own.
struct planned {
    std::vector<unsigned char> block;
    fluct_plan *plan;
    planned(fluct_path path, uint32_t N, const std::vector<uint32_t> &sizes)
        : block(plan_bytes(static_cast<uint32_t>(sizes.size()))),
          plan(make_plan(path, N, sizes.data(), static_cast<uint32_t>(sizes.size()), block.data()))
    {
    }
    size_form form(uint32_t n) const { return form_of(*plan, n); }
};

const char *name_of(size_form f)
{
    switch (f) {
    case size_form::none: return "none";
    case size_form::per_window: return "per-window";
    case size_form::lanes: return "lane-per-size";
    case size_form::side_by_side: return "side-by-side";
    }
    return "?";
}

} // namespace

class EveryPath : public ::testing::TestWithParam<fluct_path> {
protected:
    void SetUp() override
    {
        if (!fluct_path_available(GetParam()))
            GTEST_SKIP() << name_of(GetParam()) << " is not available on this machine";
    }
};

TEST_P(EveryPath, FixedCases)
{
    const struct {
        const char *what;
        uint32_t N;
        input_kind kind;
        uint64_t seed;
        std::vector<uint32_t> sizes;
    } cases[] = {
        // Sample 99 is the tail of every size below but 100; a finite tail adds nothing
        // to S, a non-finite one makes it NaN (the table runs the input as it is; the
        // test below puts NaN and infinity there).
        {"every size from 3 to 200, more than a group's lanes, sizes far apart", 4099, input_kind::walk, 99,
         [] {
             auto s = range(3, 200);
             s.insert(s.end(), {4099, 2049, 4098});
             return s;
         }()},
        {"long enough that every ring of queued lines wraps many times and the kept "
         "lines of the side-by-side sizes move many times over; a group of two bands "
         "of very different sizes",
         200003, input_kind::walk, 2024,
         {200003, 150000, 100000, 60000, 30001, 12000, 9000, 4000, 8000, 4096, 2000, 1000, 500, 250, 125, 65, 64,
          63, 17, 7, 5, 4, 3}},
        // Far enough along, the closed form for the sum of j^2 over a window of n
        // samples can round (from 6·n·j^2 near 2^53): every window of such a size then
        // takes the division form, which must give the shortcut's bits wherever the
        // shortcut would still hold, and where the division form rounds the shortcut
        // must not be taken.
        {"far indices: sizes of 31 and more take the division form, the smaller ones the shortcut", 7000000,
         input_kind::noise, 5, {7000000, 1000, 64, 61, 32, 31, 17, 8, 4, 3}},
        {"far indices: 317463 windows of 31, the last seven fitted one by one, the last "
         "of them where the division form rounds",
         9841353, input_kind::noise, 5, {31, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        seeded_rng r(c.seed);
        expect_path_matches_plain(GetParam(), make_input(r, c.kind, c.N), c.sizes);
        if (HasFatalFailure())
            return;
    }
}

TEST_P(EveryPath, NonFiniteOnlyInTheTail)
{
    seeded_rng r(7);
    auto x = make_input(r, input_kind::noise, 100);
    for (uint32_t N : {100u, 1000u}) {
        x.resize(N, 0.25);
        const std::vector<uint32_t> sizes = {N, 33, 7, 3, 49, N - 2};
        for (double bad : {std::numeric_limits<double>::quiet_NaN(), double{INFINITY}}) {
            x[N - 1] = bad; // the tail of every size but N
            expect_path_matches_plain(GetParam(), x, sizes);
        }
        x[N - 1] = 0.5;
    }
}

TEST_P(EveryPath, SideBySideGroupsOfEveryMix)
{
    // A group of side-by-side sizes walks its samples in steps of a few vectors; each
    // size reads its lines by where its windows stand against the step, which for
    // sizes below the step means several window boundaries in one step, and for sizes
    // that share a factor with the step only some of those places. Sizes that divide
    // the step keep one copy a line and are read by broadcast, ahead of the others
    // wherever they come in the list. Each list below is one group.
    seeded_rng r(31);
    const std::vector<std::vector<uint32_t>> lists = {
        {22, 21, 20, 19, 18, 17, 16, 15}, {23, 17, 16}, {14, 13, 11, 9, 8, 7}, {12, 8},
        {6, 5, 4}, {7, 5, 3}, {3}, {64, 33, 31, 4}, {31, 15, 8, 4}, {16, 8, 4}, {20, 16, 4},
        {9, 8, 4}, {7, 4}, {5, 4}, {31, 16, 15, 8, 5, 4, 3}};
    for (uint32_t N : {1000u, 4099u}) {
        const auto x = make_input(r, input_kind::noise, N);
        for (const auto &sizes : lists)
            expect_path_matches_plain(GetParam(), x, sizes);
    }
}

// Sizes either side of each threshold of the path's plan, with the forms the plan must
// give them, so that the comparison with the plain loop really spans both forms; the
// thresholds come from the path's traits.
TEST_P(EveryPath, EitherSideOfEveryThreshold)
{
    const fluct_path path = GetParam();
    const target_traits t = traits_for(path);
    const auto many = static_cast<uint32_t>(SIDE_MANY_WINDOWS);
    struct boundary_case {
        std::string what;
        uint32_t N;
        std::vector<uint32_t> sizes;
        std::vector<std::pair<uint32_t, size_form>> forms; // what the plan must say of some sizes
    };
    std::vector<boundary_case> cases;
    cases.push_back({"shortest sequence the kernel takes", VECTOR_FROM, {VECTOR_FROM, 3, 17, 96, 128},
                     {{3, size_form::side_by_side}}});
    cases.push_back({"longest sequence of the per-window loop", VECTOR_FROM - 1, {VECTOR_FROM - 1, 3, 17, 96},
                     {{3, size_form::per_window}, {VECTOR_FROM - 1, size_form::per_window}}});
    // Four lane-per-size sizes just above a threshold fill whole vectors of lanes on
    // every target, so that no side-by-side size moves to a free lane.
    auto above = [](uint32_t n) { return std::vector<uint32_t>{n + 1, n + 2, n + 3, n + 4}; };
    const uint32_t always = t.side_always, limit = t.side_limit;
    {
        // side_always and the sizes above it, with too few windows for anything more.
        auto sizes = above(always);
        sizes.insert(sizes.end(), {always - 1, always});
        cases.push_back({"side_always either side, few windows", (always + 1) * (many - 1) + 5, sizes,
                         {{always, size_form::side_by_side}, {always + 1, size_form::lanes}}});
    }
    if (limit > always) {
        // Sizes up to side_limit with `many` windows take the side-by-side form, the
        // next size does not; with one window fewer, side_limit does not either.
        auto sizes = above(limit);
        sizes.insert(sizes.end(), {always + 1, limit - 1, limit, 3});
        cases.push_back({"side_limit either side, many windows", limit * many + limit - 1, sizes,
                         {{always + 1, size_form::side_by_side},
                          {limit, size_form::side_by_side},
                          {limit + 1, size_form::lanes}}});
        sizes = {limit + 1, limit + 2, limit + 3, limit, always + 1, always}; // four lane sizes again
        cases.push_back({"side_limit with one window too few", limit * many - 1, sizes,
                         {{limit, size_form::lanes}, {always + 1, size_form::side_by_side},
                          {always, size_form::side_by_side}}});
    }
    // Free lanes of the last lane group: five lane-per-size sizes leave lanes free in
    // its last vector, which the largest side-by-side size fills from lane_fill_from
    // on, and not below it.
    if (t.lane_fill_from <= always) {
        const uint32_t N = 40000;
        for (uint32_t n : {t.lane_fill_from, t.lane_fill_from - 1})
            cases.push_back({"a free lane and a side-by-side size of " + std::to_string(n), N,
                             {5000, 4000, 3000, 2000, 1000, n, 3},
                             {{n, n >= t.lane_fill_from ? size_form::lanes : size_form::side_by_side},
                              {1000, size_form::lanes},
                              {3, size_form::side_by_side}}});
    }
    seeded_rng r(5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what + ", N = " + std::to_string(c.N));
        const planned p(path, c.N, c.sizes);
        for (const auto &f : c.forms)
            EXPECT_EQ(name_of(f.second), std::string(name_of(p.form(f.first)))) << "size " << f.first;
        expect_path_matches_plain(path, make_input(r, input_kind::walk, c.N), c.sizes);
    }
}

TEST_P(EveryPath, RandomInputsAndSizeLists)
{
    seeded_rng r(20261222);
    const input_kind kinds[] = {input_kind::noise, input_kind::walk, input_kind::large,
                                input_kind::subnormal, input_kind::signed_zeros, input_kind::with_nonfinite};
    for (uint32_t trial = 0; trial < 400; ++trial) {
        const uint32_t N = trial < 40 ? trial : r.below(trial < 300 ? 600 : 6000);
        const input_kind kind = kinds[trial % 6];
        const auto x = make_input(r, kind, N);
        const auto sizes = make_sizes(r, N);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", kind " + std::to_string(static_cast<int>(kind)));
        expect_path_matches_plain(GetParam(), x, sizes);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Fluctuations, EveryPath, ::testing::ValuesIn(all_paths),
                         [](const ::testing::TestParamInfo<fluct_path> &p) { return name_of(p.param); });

// The memory a call asks of its caller stays small beside the profile on every
// target, whatever the sizes: a few tens of bytes per size for the plan, and a fixed
// bound for the workspace. (The host tests hold the gateway to the same bound.)
TEST(Plan, MemoryIsSmallBesideTheProfile)
{
    const uint32_t N = 1000000;
    std::vector<std::vector<uint32_t>> lists;
    lists.push_back(range(3, 200));                       // every side-by-side size, and more
    lists.push_back({N, N / 2, N / 3, 3, 4, 5, 6, 7, 8}); // the smallest sizes keep the most lines
    std::vector<uint32_t> spread;                         // lane groups of sizes far apart
    for (uint32_t n = 97; n < N; n = n * 3 / 2)
        spread.push_back(n);
    lists.push_back(spread);
    for (fluct_path path : all_paths)
        for (const auto &sizes : lists) {
            const planned p(path, N, sizes);
            EXPECT_LE(p.block.size(), 512 + 48 * sizes.size()) << name_of(path);
            EXPECT_LE(p.plan->workspace_bytes, size_t{256} * 1024) << name_of(path) << ", " << sizes.size() << " sizes";
        }
}

// The caller-allocates form the gateways use gives the routine's bits, with a block
// that is not the standard allocator's (here a vector's storage) and a workspace that
// is exactly as large as the plan asks.
TEST(Plan, CallerProvidedMemory)
{
    seeded_rng r(11);
    for (uint32_t N : {0u, 100u, 5000u}) {
        const auto x = make_input(r, input_kind::walk, N);
        std::vector<double> y(N);
        cumulative_profile(N, x.data(), y.data());
        std::vector<uint32_t> sizes = {3, 4, 17, 100, 5000, 100, 0, 2};
        const auto count = static_cast<uint32_t>(sizes.size());
        std::vector<unsigned char> block(fluct_plan_bytes(count));
        fluct_plan *plan = plan_fluctuations(N, sizes.data(), count, block.data());
        std::vector<unsigned char> workspace(fluct_workspace_bytes(plan));
        std::vector<double> got(count, -1.0), want(count, -2.0);
        run_fluctuations(plan, y.data(), got.data(), workspace.data());
        plain_fluctuations(y.data(), N, sizes.data(), want.data(), count);
        for (uint32_t k = 0; k < count; ++k)
            EXPECT_TRUE(same_double(want[k], got[k])) << "N = " << N << ", size " << sizes[k];
    }
}
