// The results of kelvara_core through the stand-in host: exact values for given and
// default sizes, the sizes as returned, their order, and the shape of the results.
#include "core_support.h"
#include "default_sizes_table.h"
#include "dfa.h"

#include <cmath>
#include <limits>

using namespace core_test;
using standin::column;

namespace {

// The analysis called directly, without the host: what the plug-in must return for x
// at these (whole) sizes.
std::vector<double> oracle(const std::vector<double> &x, const std::vector<double> &sizes)
{
    const auto N = static_cast<uint32_t>(x.size());
    std::vector<double> y(N);
    cumulative_profile(N, x.data(), y.data());
    std::vector<uint32_t> n(sizes.size());
    for (size_t k = 0; k < sizes.size(); ++k)
        n[k] = static_cast<uint32_t>(sizes[k]);
    std::vector<double> flucts(sizes.size());
    detrended_fluctuations(y.data(), N, n.data(), flucts.data(), static_cast<uint32_t>(n.size()));
    return flucts;
}

// Both results are real full double columns of `count` rows.
void expect_columns(const call_result &r, size_t count)
{
    ASSERT_EQ(2u, r.results.size());
    for (const standin::result_slot &s : r.results) {
        EXPECT_TRUE(s.filled);
        EXPECT_EQ(mxDOUBLE_CLASS, s.cls);
        EXPECT_FALSE(s.complex);
        EXPECT_FALSE(s.sparse);
        EXPECT_EQ(count, s.rows);
        EXPECT_EQ(1u, s.cols);
    }
}

} // namespace

TEST(GatewayResults, ExactValuesForGivenSizes)
{
    const struct {
        const char *what;
        std::vector<double> x;
        std::vector<double> sizes;
        std::vector<double> flucts;
    } cases[] = {
        {"ramp 10", ramp(10), {10, 5, 3}, {0x1.d10c0e60be308p+1, 0x1.ac5eb3f7ab2f8p-1, 0x1.c9f25c5bfedd1p-3}},
        {"ramp 10, size 4: a tail of two", ramp(10), {4, 4}, {0x1.c9f25c5bfedd9p-2, 0x1.c9f25c5bfedd9p-2}},
        {"alternating 10", alternating(10), {10, 5, 3},
         {0x1.f82ec882c0f9bp-2, 0x1.f5a7cecdb684bp-2, 0x1.c9f25c5bfedd9p-2}},
        {"alternating 10, size 4", alternating(10), {4, 4}, {0x1.999999999999ap-2, 0x1.999999999999ap-2}},
        {"ones", std::vector<double>(10, 1.0), {10, 5, 3}, {0.0, 0.0, 0.0}},
        {"tenths: rounding of the running sum", std::vector<double>(10, 0.1), {10, 5, 3},
         {0x1.235bb2ea68a59p-53, 0x1.9c2abda8a4958p-50, 0x1.36cd07d763193p-49}},
        {"1 2 3", {1, 2, 3}, {3, 3}, {0x1.e2b7dddfefa6bp-3, 0x1.e2b7dddfefa6bp-3}},
        {"1 -1 1", {1, -1, 1}, {3, 3}, {0x1.e2b7dddfefa66p-2, 0x1.e2b7dddfefa66p-2}},
        {"ramp 7, tail of one, repeat", ramp(7), {7, 3, 3},
         {0x1.bb67ae8584caap+0, 0x1.bee9056fb9c3bp-3, 0x1.bee9056fb9c3bp-3}},
        {"3 1 4 1", {3, 1, 4, 1}, {4, 4}, {0x1.5775c544ff263p-1, 0x1.5775c544ff263p-1}},
        // Size 3: the tail sample counts in the divisor, sqrt(4/21). Size 7: one flat
        // line at 4/7 over the whole profile, sqrt(12)/7.
        {"alternating 7", alternating(7), {3, 7}, {0x1.bee9056fb9c39p-2, 0x1.fabfa2e1bc555p-2}},
        {"zeros", std::vector<double>(64, 0.0), {64, 17, 5, 3}, {0.0, 0.0, 0.0, 0.0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const call_result r = call2({column(c.x), column(c.sizes)});
        ASSERT_TRUE(returned_cleanly(r));
        expect_columns(r, c.sizes.size());
        expect_same_values(c.sizes, sizes_of(r));
        expect_same_values(c.flucts, flucts_of(r));
        expect_same_values(oracle(c.x, c.sizes), flucts_of(r));
    }
}

TEST(GatewayResults, DefaultSizesOfRampTen)
{
    const call_result r = call2({column(ramp(10))});
    ASSERT_TRUE(returned_cleanly(r));
    expect_columns(r, 3);
    expect_same_values({10, 5, 3}, sizes_of(r));
    expect_same_values({0x1.d10c0e60be308p+1, 0x1.ac5eb3f7ab2f8p-1, 0x1.c9f25c5bfedd1p-3}, flucts_of(r));

    const call_result alt = call2({column(alternating(10))});
    ASSERT_TRUE(returned_cleanly(alt));
    expect_same_values({0x1.f82ec882c0f9bp-2, 0x1.f5a7cecdb684bp-2, 0x1.c9f25c5bfedd9p-2}, flucts_of(alt));
}

TEST(GatewayResults, DefaultSizesMatchTheHalvingSeries)
{
    for (const auto &row : default_sizes_table()) {
        const size_t N = row.N;
        const std::vector<double> sizes(row.sizes.begin(), row.sizes.end());
        SCOPED_TRACE("N = " + std::to_string(N));
        const std::vector<double> x = wobble(N);
        const call_result r = call2({column(x)});
        ASSERT_TRUE(returned_cleanly(r));
        expect_columns(r, sizes.size());
        expect_same_values(sizes, sizes_of(r));
        expect_same_values(oracle(x, sizes), flucts_of(r));

        // The default sizes given explicitly give the same bits.
        if (sizes.size() >= 2) {
            const call_result given = call2({column(x), column(sizes)});
            ASSERT_TRUE(returned_cleanly(given));
            expect_same_values(flucts_of(r), flucts_of(given));
        }
    }
}

TEST(GatewayResults, SizesComeBackTruncated)
{
    const call_result r = call2({column(ramp(10)), column({10.7, 5.5, 3.2})});
    ASSERT_TRUE(returned_cleanly(r));
    expect_same_values({10, 5, 3}, sizes_of(r));
    expect_same_values({0x1.d10c0e60be308p+1, 0x1.ac5eb3f7ab2f8p-1, 0x1.c9f25c5bfedd1p-3}, flucts_of(r));

    const call_result edge = call2({column(ramp(10)), column({3, 10.7})});
    ASSERT_TRUE(returned_cleanly(edge));
    expect_same_values({3, 10}, sizes_of(edge));
    expect_same_values({0x1.c9f25c5bfedd1p-3, 0x1.d10c0e60be308p+1}, flucts_of(edge));
}

TEST(GatewayResults, UserOrderIsKept)
{
    const std::vector<double> x = wobble(100);
    const call_result up = call2({column(x), column({4, 8})});
    const call_result down = call2({column(x), column({8, 4})});
    ASSERT_TRUE(returned_cleanly(up));
    ASSERT_TRUE(returned_cleanly(down));
    expect_same_values({4, 8}, sizes_of(up));
    expect_same_values({8, 4}, sizes_of(down));
    const std::vector<double> a = flucts_of(up), b = flucts_of(down);
    ASSERT_EQ(2u, a.size());
    ASSERT_EQ(2u, b.size());
    EXPECT_SAME_DOUBLE(a[0], b[1]);
    EXPECT_SAME_DOUBLE(a[1], b[0]);
    EXPECT_FALSE(bits_of(a[0]) == bits_of(a[1])) << "the two sizes should give different values";
    expect_same_values(oracle(x, {4, 8}), a);

    const std::vector<double> mixed = {100, 3, 57, 3, 99, 4, 100};
    const call_result m = call2({column(x), column(mixed)});
    ASSERT_TRUE(returned_cleanly(m));
    expect_same_values(mixed, sizes_of(m));
    expect_same_values(oracle(x, mixed), flucts_of(m));
}

TEST(GatewayResults, ShortSequencesGiveTwoEmptyColumns)
{
    for (size_t N : {size_t{0}, size_t{1}, size_t{2}}) {
        SCOPED_TRACE("N = " + std::to_string(N));
        const call_result r = call2({column(ramp(N))});
        ASSERT_TRUE(returned_cleanly(r));
        expect_columns(r, 0);
        EXPECT_TRUE(sizes_of(r).empty());
        EXPECT_TRUE(flucts_of(r).empty());
    }
}

TEST(GatewayResults, NonFiniteSamplesGiveNaN)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        std::vector<double> x = ramp(20);
        x[13] = bad;
        const call_result r = call2({column(x)});
        ASSERT_TRUE(returned_cleanly(r));
        expect_same_values({20, 10, 5, 3}, sizes_of(r));
        for (double v : flucts_of(r))
            EXPECT_TRUE(std::isnan(v)) << v;
    }
}

TEST(GatewayResults, LongerSequenceAgainstTheAnalysis)
{
    const std::vector<double> x = wobble(5000);
    const std::vector<double> sizes = {5000, 4999, 2501, 1000, 777, 64, 17, 5, 4, 3, 3};
    const call_result r = call2({column(x), column(sizes)});
    ASSERT_TRUE(returned_cleanly(r));
    expect_same_values(sizes, sizes_of(r));
    expect_same_values(oracle(x, sizes), flucts_of(r));
}
