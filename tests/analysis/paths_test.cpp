// Every instruction-set path of the fluctuation routine against the plain loop, by bits.
#include "bits.h"
#include "dfa.h"
#include "fluct_paths.h"
#include "plain_dfa.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

const fluct_path all_paths[] = {fluct_path::generic, fluct_path::avx2};

const char *name_of(fluct_path p) { return p == fluct_path::avx2 ? "avx2" : "generic"; }

// Deterministic on every platform: raw engine output only, no library distributions.
struct rng {
    std::mt19937_64 engine;
    explicit rng(uint64_t seed) : engine(seed) {}
    double uniform() { return static_cast<double>(engine() >> 11) * 0x1p-53; }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine() % n); }
};

enum class input_kind { noise, walk, large, subnormal, signed_zeros, with_nonfinite };

std::vector<double> make_input(rng &r, input_kind kind, uint32_t N)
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

std::vector<uint32_t> make_sizes(rng &r, uint32_t N)
{
    std::vector<uint32_t> sizes;
    switch (r.below(4)) {
    case 0: // the default series
        sizes.resize(default_interval_count(N));
        default_intervals(N, static_cast<uint32_t>(sizes.size()), sizes.data());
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

} // namespace

class EveryPath : public ::testing::TestWithParam<fluct_path> {
protected:
    void SetUp() override
    {
        if (!fluct_path_available(GetParam()))
            GTEST_SKIP() << name_of(GetParam()) << " is not available on this machine";
    }
};

TEST_P(EveryPath, RandomInputsAndSizeLists)
{
    rng r(20261222);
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

TEST_P(EveryPath, NonFiniteOnlyInTheTail)
{
    // Sample 99 is the tail of every size below but 100; a finite tail adds nothing to S.
    rng r(7);
    auto x = make_input(r, input_kind::noise, 100);
    const std::vector<uint32_t> sizes = {100, 33, 7, 3, 49, 98};
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), double{INFINITY}}) {
        x[99] = bad;
        expect_path_matches_plain(GetParam(), x, sizes);
    }
}

TEST_P(EveryPath, ManySizesInOneGroupAndAcrossGroups)
{
    // More distinct sizes than lanes, sizes far apart (more than one group), and every
    // size from 3 to 200 against a length with many different tails.
    rng r(99);
    const auto x = make_input(r, input_kind::walk, 4099);
    std::vector<uint32_t> sizes;
    for (uint32_t n = 3; n <= 200; ++n)
        sizes.push_back(n);
    sizes.push_back(4099);
    sizes.push_back(2049);
    sizes.push_back(4098);
    expect_path_matches_plain(GetParam(), x, sizes);
}

TEST_P(EveryPath, MidSizesEitherSideOfTheirFormsWindowCount)
{
    // Sizes from 97 to 192 take the small sizes' form with AVX2 only where they have
    // at least 128 windows: at this length that holds up to 150 (128 windows) and not
    // from 151 (127), so both forms meet in one list, beside small and large sizes.
    rng r(5);
    const auto x = make_input(r, input_kind::walk, 19237);
    std::vector<uint32_t> sizes = {3, 4, 17, 64, 96, 1000, 19237};
    for (uint32_t n = 97; n <= 200; ++n)
        sizes.push_back(n);
    expect_path_matches_plain(GetParam(), x, sizes);
}

INSTANTIATE_TEST_SUITE_P(Fluctuations, EveryPath, ::testing::ValuesIn(all_paths),
                         [](const ::testing::TestParamInfo<fluct_path> &p) { return name_of(p.param); });

TEST_P(EveryPath, SmallSizeGroupsOfEveryMix)
{
    // A group of small sizes walks its samples in steps of a few vectors; each size
    // reads its lines by where its windows stand against the step, which for sizes
    // below the step means several window boundaries in one step, and for sizes that
    // share a factor with the step only some of those places. Sizes 4, 8 and 16 that
    // divide the step keep one copy a line and are read by broadcast, ahead of the
    // others wherever they come in the list. Each list below is one group.
    rng r(31);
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

TEST_P(EveryPath, LongSequenceCyclesEveryBuffer)
{
    // Long enough that the lines queued between the sweeps wrap around their rings
    // many times and the small sizes' kept lines are moved many times over; sizes
    // chosen so that a group holds two bands of very different sizes.
    rng r(2024);
    const auto x = make_input(r, input_kind::walk, 200003);
    const std::vector<uint32_t> sizes = {200003, 150000, 100000, 60000, 30001, 12000, 9000, 4000,
                                         8000,   4096,   2000,   1000,  500,   250,   125,  65,
                                         64,     63,     17,     7,     5,     4,     3};
    expect_path_matches_plain(GetParam(), x, sizes);
}

TEST_P(EveryPath, FarIndicesWhereTheSumOfSquaresIsNoLongerAWholeNumber)
{
    // Far enough along, the closed form for the sum of j^2 over a window of n samples
    // can round (from 6·n·j^2 near 2^53): every window of such a size then takes the
    // division form, which must give the shortcut's bits wherever the shortcut would
    // still hold, and where the division form rounds the shortcut must not be taken.
    struct far_case {
        uint32_t N;
        std::vector<uint32_t> sizes;
        const char *what;
    };
    const far_case cases[] = {
        {7000000, {7000000, 1000, 64, 61, 32, 31, 17, 8, 4, 3},
         "sizes of 31 and more take the division form, the smaller ones the shortcut"},
        {9841353, {31, 4},
         "317463 windows of 31: the last seven are fitted one by one, and on the last "
         "of them the division form rounds"},
    };
    for (const far_case &c : cases) {
        SCOPED_TRACE(c.what);
        rng r(5);
        expect_path_matches_plain(GetParam(), make_input(r, input_kind::noise, c.N), c.sizes);
    }
}
