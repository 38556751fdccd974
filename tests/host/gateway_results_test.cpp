// The results of kelvara_core through the stand-in host: exact values for given and
// default sizes, the sizes as returned, their order, and the shape of the results.
#include "core_support.h"
#include "default_sizes_table.h"
#include "exact_results_table.h"
#include "plain_dfa.h"

#include <cmath>
#include <limits>

using namespace core_test;
using standin::column;

namespace {

// What the plug-in must return for x at these (whole) sizes: the plain loop of the
// documented order, without the host.
std::vector<double> oracle(const std::vector<double> &x, const std::vector<double> &sizes)
{
    std::vector<uint32_t> n(sizes.size());
    // The cast drops any fraction, so callers pass sizes that are already whole. Order and repeats
    // are kept: entry k of the result belongs to sizes[k].
    for (size_t k = 0; k < sizes.size(); ++k)
        n[k] = static_cast<uint32_t>(sizes[k]);
    return plain_fluctuations_of(x, n);
}

// Both results are real full double columns of `count` rows.
void expect_columns(const call_result &r, size_t count)
{
    // A failed ASSERT_EQ leaves this helper alone; the calling test carries on. It comes first
    // because the loop below would pass over an empty result list in silence.
    ASSERT_EQ(2u, r.results.size());
    for (const standin::result_slot &s : r.results) {
        EXPECT_TRUE(s.filled);
        EXPECT_EQ(mxDOUBLE_CLASS, s.cls);
        EXPECT_FALSE(s.complex);
        EXPECT_FALSE(s.sparse);
        // The count may be 0, and the column must then still be 0-by-1, not 0-by-0.
        EXPECT_EQ(count, s.rows);
        EXPECT_EQ(1u, s.cols);
    }
}

} // namespace

TEST(GatewayResults, ExactValuesForGivenSizes)
{
    for (const exact_results_case &c : exact_results_table()) {
        SCOPED_TRACE(c.what);
        std::vector<double> sizes(c.sizes.begin(), c.sizes.end()), flucts = c.flucts;
        if (sizes.size() == 1) { // the gateway takes two sizes or more: the one twice
            // The expected value is doubled along with its size, so both columns have two rows:
            // sizes {5} become {5, 5}, with the same fluctuation twice.
            sizes.push_back(sizes[0]);
            flucts.push_back(flucts[0]);
        }
        const call_result r = call2({column(c.x), column(sizes)});
        ASSERT_TRUE(returned_cleanly(r));
        expect_columns(r, sizes.size());
        EXPECT_TRUE(same_doubles(sizes, sizes_of(r)));
        EXPECT_TRUE(same_doubles(flucts, flucts_of(r)));
        EXPECT_TRUE(same_doubles(oracle(c.x, sizes), flucts_of(r)));
    }
}

TEST(GatewayResults, DefaultSizesOfRampTen)
{
    const call_result r = call2({column(ramp(10))});
    ASSERT_TRUE(returned_cleanly(r));
    expect_columns(r, 3);
    // The sizes are N / 2^k with halves rounded up: 10, 5, then 2.5 gives 3. The next, 1.25, falls
    // below the least size of 3 and ends the list.
    EXPECT_TRUE(same_doubles({10, 5, 3}, sizes_of(r)));
    // Hexadecimal literals spell out every bit of a double, so no decimal conversion comes between
    // the expected and the returned value.
    EXPECT_TRUE(same_doubles({0x1.d10c0e60be308p+1, 0x1.ac5eb3f7ab2f8p-1, 0x1.c9f25c5bfedd1p-3}, flucts_of(r)));

    const call_result alt = call2({column(alternating(10))});
    ASSERT_TRUE(returned_cleanly(alt));
    EXPECT_TRUE(same_doubles({0x1.f82ec882c0f9bp-2, 0x1.f5a7cecdb684bp-2, 0x1.c9f25c5bfedd9p-2}, flucts_of(alt)));
}

TEST(GatewayResults, DefaultSizesMatchTheHalvingSeries)
{
    for (const auto &row : default_sizes_table()) {
        const size_t N = row.N;
        const std::vector<double> sizes(row.sizes.begin(), row.sizes.end());
        SCOPED_TRACE("N = " + std::to_string(N));
        const std::vector<double> x = uniform_noise(N, 5);
        const call_result r = call2({column(x)});
        ASSERT_TRUE(returned_cleanly(r));
        expect_columns(r, sizes.size());
        EXPECT_TRUE(same_doubles(sizes, sizes_of(r)));
        EXPECT_TRUE(same_doubles(oracle(x, sizes), flucts_of(r)));

        // The default sizes given explicitly give the same bits.
        if (sizes.size() >= 2) {
            const call_result given = call2({column(x), column(sizes)});
            ASSERT_TRUE(returned_cleanly(given));
            EXPECT_TRUE(same_doubles(flucts_of(r), flucts_of(given)));
        }
    }
}

TEST(GatewayResults, SizesComeBackTruncated)
{
    // The fractions are cut, not rounded: rounding would turn 10.7 into 11, more than the ten
    // samples, and 5.5 into 6. The fluctuations are therefore those of the default sizes 10, 5 and
    // 3.
    const call_result r = call2({column(ramp(10)), column({10.7, 5.5, 3.2})});
    ASSERT_TRUE(returned_cleanly(r));
    EXPECT_TRUE(same_doubles({10, 5, 3}, sizes_of(r)));
    EXPECT_TRUE(same_doubles({0x1.d10c0e60be308p+1, 0x1.ac5eb3f7ab2f8p-1, 0x1.c9f25c5bfedd1p-3}, flucts_of(r)));

    // As given, 10.7 exceeds N = 10, yet it is accepted because 10 is left after truncation.
    const call_result edge = call2({column(ramp(10)), column({3, 10.7})});
    ASSERT_TRUE(returned_cleanly(edge));
    EXPECT_TRUE(same_doubles({3, 10}, sizes_of(edge)));
    EXPECT_TRUE(same_doubles({0x1.c9f25c5bfedd1p-3, 0x1.d10c0e60be308p+1}, flucts_of(edge)));
}

TEST(GatewayResults, UserOrderIsKept)
{
    const std::vector<double> x = uniform_noise(100, 6);
    const call_result up = call2({column(x), column({4, 8})});
    const call_result down = call2({column(x), column({8, 4})});
    ASSERT_TRUE(returned_cleanly(up));
    ASSERT_TRUE(returned_cleanly(down));
    EXPECT_TRUE(same_doubles({4, 8}, sizes_of(up)));
    EXPECT_TRUE(same_doubles({8, 4}, sizes_of(down)));
    const std::vector<double> a = flucts_of(up), b = flucts_of(down);
    ASSERT_EQ(2u, a.size());
    ASSERT_EQ(2u, b.size());
    // The indices are crossed because a value must travel with its size: size 4 is first in one
    // call and second in the other.
    EXPECT_SAME_DOUBLE(a[0], b[1]);
    EXPECT_SAME_DOUBLE(a[1], b[0]);
    EXPECT_FALSE(bits_of(a[0]) == bits_of(a[1])) << "the two sizes should give different values";
    EXPECT_TRUE(same_doubles(oracle(x, {4, 8}), a));

    // Repeats are neither merged nor sorted away: seven sizes go in and seven rows come back, with
    // 100 and 3 each answered twice.
    const std::vector<double> mixed = {100, 3, 57, 3, 99, 4, 100};
    const call_result m = call2({column(x), column(mixed)});
    ASSERT_TRUE(returned_cleanly(m));
    EXPECT_TRUE(same_doubles(mixed, sizes_of(m)));
    EXPECT_TRUE(same_doubles(oracle(x, mixed), flucts_of(m)));
}

TEST(GatewayResults, ShortSequencesGiveTwoEmptyColumns)
{
    for (size_t N : {size_t{0}, size_t{1}, size_t{2}}) {
        SCOPED_TRACE("N = " + std::to_string(N));
        // Below three samples no default size fits, and that counts as a valid call with empty
        // results, not as an error.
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
        // Counted from the start, index 13 lies in a whole window at every default size, such as
        // 12..14 at size 3 and 10..14 at size 5, so no fluctuation can stay finite.
        x[13] = bad;
        const call_result r = call2({column(x)});
        ASSERT_TRUE(returned_cleanly(r));
        EXPECT_TRUE(same_doubles({20, 10, 5, 3}, sizes_of(r)));
        for (double v : flucts_of(r))
            EXPECT_TRUE(std::isnan(v)) << v;
    }
}

TEST(GatewayResults, LongerSequenceAgainstTheAnalysis)
{
    const std::vector<double> x = uniform_noise(5000, 7);
    // These sizes cover awkward remainders: 4999 leaves one sample over, 2501 fits just once into
    // 5000, and 777 fits six times with 338 left. The repeated 3 must give two rows.
    const std::vector<double> sizes = {5000, 4999, 2501, 1000, 777, 64, 17, 5, 4, 3, 3};
    const call_result r = call2({column(x), column(sizes)});
    ASSERT_TRUE(returned_cleanly(r));
    EXPECT_TRUE(same_doubles(sizes, sizes_of(r)));
    EXPECT_TRUE(same_doubles(oracle(x, sizes), flucts_of(r)));
}
