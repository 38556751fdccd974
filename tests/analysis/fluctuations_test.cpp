/*
 * Checks the values the fluctuation routine gives at the edges of its input, and the arithmetic
 * that cuts a sequence into windows. Most tests hand a sequence and a list of sizes to
 * fluctuations_of and read one value per size, in list order. The empty-sequence test calls
 * detrended_fluctuations directly, on arrays it owns. Finite results are compared as exact doubles
 * with no tolerance, while the edge tests check NaN only with isnan.
 */
#include "bits.h"
#include "dfa.h"
#include "exact_fluctuations.h"
#include "exact_results_table.h"
#include "signals.h"
#include "windows.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double quiet_nan = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(Fluctuations, ExactResults)
{
    for (const exact_results_case &c : exact_results_table()) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(same_doubles(c.flucts, fluctuations_of(c.x, c.sizes)));
    }
}

TEST(Fluctuations, ZerosGivePositiveZero)
{
    // Size 64 fits everything in one window; 17, 5 and 3 leave tails of 13, 4 and 1 samples, so
    // zeros pass through both the windows and the tail.
    EXPECT_TRUE(same_doubles({0.0, 0.0, 0.0, 0.0}, fluctuations_of(std::vector<double>(64, 0.0), {64, 17, 5, 3})));
    EXPECT_TRUE(same_doubles({0.0, 0.0}, fluctuations_of(std::vector<double>(9, -0.0), {9, 3})));
}

TEST(Fluctuations, NonFiniteInputMakesEverySizeNaN)
{
    // The sample sits in a fitted window for some sizes and in the tail for others
    // (size 7 leaves samples 7..9 unfitted; size 4 leaves 8..9).
    for (double bad : {quiet_nan, double{INFINITY}, -double{INFINITY}}) {
        for (size_t at : {size_t{0}, size_t{5}, size_t{9}}) {
            // Rebuilt for each position, so that x holds just one bad sample at a time. Sample 5
            // lies in a window of all four sizes, sample 9 only in that of size 10.
            auto x = ramp(10);
            x[at] = bad;
            for (double v : fluctuations_of(x, {10, 7, 4, 3}))
                EXPECT_TRUE(std::isnan(v)) << "value " << bad << " at sample " << at << " gave " << v;
        }
    }
}

TEST(Fluctuations, SizesOutsideThreeToN)
{
    // The gateway never passes these; the routine still gives defined values.
    const auto x = ramp(10);
    const auto v = fluctuations_of(x, {0, 11, 1, 2});
    EXPECT_SAME_DOUBLE(0.0, v[0]) << "size 0 fits nothing: the whole profile is tail";
    EXPECT_SAME_DOUBLE(0.0, v[1]) << "a size above N fits nothing";
    EXPECT_TRUE(std::isnan(v[2])) << "size 1 makes the fit's determinant zero";
    // Two points always lie on a line; with a small integer profile every step is exact.
    EXPECT_SAME_DOUBLE(0.0, v[3]);
}

TEST(Fluctuations, EmptySequence)
{
    const uint32_t sizes[] = {3, 0};
    // Starts at 1.0, so an entry the routine failed to write would not pass as NaN.
    double flucts[2] = {1.0, 1.0};
    detrended_fluctuations(nullptr, 0, sizes, flucts, 2);
    EXPECT_TRUE(std::isnan(flucts[0])) << "0 / 0";
    EXPECT_TRUE(std::isnan(flucts[1]));

    double untouched = 1.0;
    detrended_fluctuations(nullptr, 0, sizes, &untouched, 0);
    EXPECT_SAME_DOUBLE(1.0, untouched);
}

TEST(Fluctuations, OrderAndRepeatsOfSizesChangeNoValue)
{
    std::vector<double> x(300);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.37 * static_cast<double>(i)) + 0.01 * static_cast<double>(i % 7);
    const auto forward = fluctuations_of(x, {3, 4, 7, 50, 299, 300});
    const auto shuffled = fluctuations_of(x, {300, 7, 3, 299, 7, 50, 4, 3});
    // Entry k is the index in forward's list of the size at position k of the shuffled list: 300
    // comes first there and is forward[5], and both 7s map to forward[2].
    const size_t where[] = {5, 2, 0, 4, 2, 3, 1, 0};
    for (size_t k = 0; k < 8; ++k)
        EXPECT_SAME_DOUBLE(forward[where[k]], shuffled[k]) << "position " << k;
}

TEST(WindowLayout, BoundsDoNotWrapNearTwoToThe32)
{
    const struct {
        uint32_t N, n;
        // The layout holds N / n whole windows and the tail begins at windows * n; both are 0 when
        // n is 0 or above N. For N = 7, n = 3 that is 2 windows and a tail from sample 6.
        uint64_t windows, tail_begin;
    } cases[] = {
        {7, 3, 2, 6},
        {10, 10, 1, 10},
        {10, 11, 0, 0},
        {10, 0, 0, 0},
        {10, 1, 10, 10},
        // In 32-bit arithmetic the second window's end, 6e9 - 1, wraps to a sample below N.
        {4000000000u, 3000000000u, 1, 3000000000u},
        {UINT32_MAX, 0x80000000u, 1, 0x80000000u},
        {UINT32_MAX, 0x7fffffffu, 2, 0xfffffffeu},
        {UINT32_MAX, UINT32_MAX, 1, UINT32_MAX},
        {UINT32_MAX, 3, 1431655765, UINT32_MAX},
        {UINT32_MAX, 2, 2147483647, 0xfffffffeu},
        {UINT32_MAX - 1, UINT32_MAX, 0, 0},
    };
    for (const auto &c : cases) {
        const window_layout lay = layout_windows(c.N, c.n);
        EXPECT_EQ(c.windows, lay.windows) << "N = " << c.N << ", n = " << c.n;
        EXPECT_EQ(c.tail_begin, lay.tail_begin) << "N = " << c.N << ", n = " << c.n;
    }
}
