#include "bits.h"
#include "dfa.h"
#include "exact_fluctuations.h"
#include "windows.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

std::vector<double> ramp(uint32_t N)
{
    std::vector<double> x(N);
    for (uint32_t i = 0; i < N; ++i)
        x[i] = i + 1.0;
    return x;
}

std::vector<double> alternating(uint32_t N)
{
    std::vector<double> x(N);
    for (uint32_t i = 0; i < N; ++i)
        x[i] = i % 2 == 0 ? 1.0 : -1.0;
    return x;
}

void expect_same(const std::vector<double> &expected, const std::vector<double> &actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_SAME_DOUBLE(expected[k], actual[k]) << "size index " << k;
}

constexpr double quiet_nan = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(Fluctuations, ExactResults)
{
    const struct {
        const char *what;
        std::vector<double> x;
        std::vector<uint32_t> sizes;
        std::vector<double> flucts;
    } cases[] = {
        {"ramp 10", ramp(10), {10, 5, 3}, {0x1.d10c0e60be308p+1, 0x1.ac5eb3f7ab2f8p-1, 0x1.c9f25c5bfedd1p-3}},
        {"ramp 10, tail of two", ramp(10), {4}, {0x1.c9f25c5bfedd9p-2}},
        {"alternating 10", alternating(10), {10, 5, 3}, {0x1.f82ec882c0f9bp-2, 0x1.f5a7cecdb684bp-2, 0x1.c9f25c5bfedd9p-2}},
        {"alternating 10, size 4", alternating(10), {4}, {0x1.999999999999ap-2}},
        {"ones", std::vector<double>(10, 1.0), {10, 5, 3}, {0.0, 0.0, 0.0}},
        {"tenths: rounding of the running sum", std::vector<double>(10, 0.1), {10, 5, 3},
         {0x1.235bb2ea68a59p-53, 0x1.9c2abda8a4958p-50, 0x1.36cd07d763193p-49}},
        {"1 2 3", {1, 2, 3}, {3}, {0x1.e2b7dddfefa6bp-3}},
        {"1 -1 1", {1, -1, 1}, {3}, {0x1.e2b7dddfefa66p-2}},
        {"ramp 7, tail of one, repeat", ramp(7), {7, 3, 3}, {0x1.bb67ae8584caap+0, 0x1.bee9056fb9c3bp-3, 0x1.bee9056fb9c3bp-3}},
        {"3 1 4 1", {3, 1, 4, 1}, {4}, {0x1.5775c544ff263p-1}},
        // Flat fits with residuals 1/3, 2/3, 1/3 in two windows; the tail sample counts in
        // the divisor 7: sqrt(4/21), correctly rounded.
        {"alternating 7, divisor counts the tail", alternating(7), {3}, {0x1.bee9056fb9c39p-2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expect_same(c.flucts, fluctuations_of(c.x, c.sizes));
    }
}

TEST(Fluctuations, ZerosGivePositiveZero)
{
    expect_same({0.0, 0.0, 0.0, 0.0}, fluctuations_of(std::vector<double>(64, 0.0), {64, 17, 5, 3}));
    expect_same({0.0, 0.0}, fluctuations_of(std::vector<double>(9, -0.0), {9, 3}));
}

TEST(Fluctuations, NonFiniteInputMakesEverySizeNaN)
{
    // The sample sits in a fitted window for some sizes and in the tail for others
    // (size 7 leaves samples 7..9 unfitted; size 4 leaves 8..9).
    for (double bad : {quiet_nan, double{INFINITY}, -double{INFINITY}}) {
        for (size_t at : {size_t{0}, size_t{5}, size_t{9}}) {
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
    const size_t where[] = {5, 2, 0, 4, 2, 3, 1, 0};
    for (size_t k = 0; k < 8; ++k)
        EXPECT_SAME_DOUBLE(forward[where[k]], shuffled[k]) << "position " << k;
}

TEST(WindowLayout, BoundsDoNotWrapNearTwoToThe32)
{
    const struct {
        uint32_t N, n;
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
