// kelvara_stable, kelvara_dfa's private gateway, through the stand-in host: each of
// its messages and what each check lets through, and results that are the stable
// routine's own bits at the given or the default sizes.
#include "core_support.h"
#include "dfa.h"
#include "exact_fluctuations.h"
#include "stable_dfa.h"

#include <limits>

using namespace core_test;
using standin::column;
using standin::full;
using standin::full_complex;
using standin::row;
using standin::sparse;
using standin::without_data;

namespace {

// The plug-in is loaded on first use, inside a running test, and the same instance then serves the
// later calls.
const standin::plugin &stable()
{
    static const standin::plugin p(KELVARA_STABLE_PLUGIN_PATH);
    return p;
}

// The messages stand in the order the table below expects of the checks: argument counts before x,
// and x before intervals. A call that breaks two rules must give the earlier message.
const char *const MSG_SYNTAX = "kelvara_stable: use [intervals, flucts] = kelvara_stable(x, intervals)";
const char *const MSG_X = "kelvara_stable: x must be a full real double column";
const char *const MSG_INTERVALS = "kelvara_stable: intervals must be a full real double column";
const char *const MSG_SIZE = "kelvara_stable: every interval must be a whole number in 3..numel(x)";

// stable_fluctuations called directly: what the plug-in must return for x at these
// (whole) sizes.
std::vector<double> oracle(const std::vector<double> &x, const std::vector<uint32_t> &sizes)
{
    // The routine writes through a bare pointer, so the vector must already hold one place per
    // size. An empty list passes a count of 0.
    std::vector<double> flucts(sizes.size());
    stable_fluctuations(x.data(), static_cast<uint32_t>(x.size()), sizes.data(), flucts.data(),
                        static_cast<uint32_t>(sizes.size()));
    return flucts;
}

// Every uint32_t is exact as a double, so the sizes can be compared bit for bit after the
// conversion. The braces pick the iterator-range constructor.
std::vector<double> as_doubles(const std::vector<uint32_t> &sizes) { return {sizes.begin(), sizes.end()}; }

} // namespace

TEST(StableGateway, EveryMessageAndWhatItRejects)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double qnan = std::numeric_limits<double>::quiet_NaN();
    // With N = 10 these two sizes are the ends of the allowed range, so a row that replaces one of
    // them fails for the replaced value alone.
    const array x = column(ramp(10)), sizes = column({3, 10});
    // Bad sizes stand first in some rows and last in others, so a check of one position only would
    // be caught. NaN fails every comparison, so a test for "below 3 or above N" would let it pass.
    // 4294967299 is 2^32 + 3: narrowed to 32 bits it becomes 3, valid for N = 10, so the range
    // must be judged on the double. For N = 0 the range 3..0 is empty and even 3 is refused.
    const struct {
        const char *what;
        int nlhs;
        std::vector<array> args;
        const char *message;
    } cases[] = {
        {"no arguments", 2, {}, MSG_SYNTAX},
        {"three arguments", 2, {x, sizes, sizes}, MSG_SYNTAX},
        {"one result", 1, {x}, MSG_SYNTAX},
        {"three results", 3, {x, sizes}, MSG_SYNTAX},
        {"counts are checked before x", 1, {row(ramp(5))}, MSG_SYNTAX},
        {"x a row", 2, {row(ramp(10))}, MSG_X},
        {"x single", 2, {full(mxSINGLE_CLASS, 10, 1, ramp(10))}, MSG_X},
        {"x complex", 2, {full_complex(mxDOUBLE_CLASS, 3, 1, {1, 2, 3}, {0, 0, 0})}, MSG_X},
        {"x sparse, which kelvara_core accepts", 2, {sparse(mxDOUBLE_CLASS, 10, 1, {{2, 0, 1.0}})}, MSG_X},
        {"x a cell", 2, {without_data(mxCELL_CLASS, 3, 1)}, MSG_X},
        {"x is checked before intervals", 2, {row(ramp(10)), row({3, 4})}, MSG_X},
        {"intervals a row", 2, {x, row({3, 10})}, MSG_INTERVALS},
        {"intervals int32, which kelvara_core accepts", 2, {x, full(mxINT32_CLASS, 2, 1, {3, 10})}, MSG_INTERVALS},
        {"intervals logical", 2, {x, full(mxLOGICAL_CLASS, 2, 1, {1, 1})}, MSG_INTERVALS},
        {"intervals sparse", 2, {x, sparse(mxDOUBLE_CLASS, 2, 1, {{0, 0, 3.0}, {1, 0, 4.0}})}, MSG_INTERVALS},
        {"intervals a function handle", 2, {x, without_data(mxFUNCTION_CLASS, 1, 1)}, MSG_INTERVALS},
        {"a fraction, which kelvara_core truncates", 2, {x, column({3, 10.5})}, MSG_SIZE},
        {"a size below 3", 2, {x, column({2, 10})}, MSG_SIZE},
        {"a size above N", 2, {x, column({3, 11})}, MSG_SIZE},
        {"zero", 2, {x, column({3, 0})}, MSG_SIZE},
        {"-0.0", 2, {x, column({3, -0.0})}, MSG_SIZE},
        {"NaN", 2, {x, column({3, qnan})}, MSG_SIZE},
        {"infinity", 2, {x, column({inf, 3})}, MSG_SIZE},
        {"2^32 + 3, whose low 32 bits would be a valid size", 2, {x, column({4294967299.0})}, MSG_SIZE},
        {"any size given for N = 0", 2, {column({}), column({3})}, MSG_SIZE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const call_result r = stable().call(c.nlhs, c.args);
        // These are EXPECT checks, so one failing row does not hide the rows after it; the trace
        // above names the row.
        EXPECT_TRUE(ended_with_text(c.message, r));
        EXPECT_TRUE(data_read_only_when_known(r));
    }
}

TEST(StableGateway, ResultsAreTheStableRoutinesBits)
{
    const std::vector<double> x = uniform_noise(1000, 7);
    // The second list must come back in its own order with both 3s, so sorting or dropping repeats
    // would fail. The empty list is a given argument, unlike the omitted one in the next test, and
    // must yield empty results, not the default sizes.
    const struct {
        const char *what;
        std::vector<uint32_t> sizes;
    } cases[] = {
        {"one size, N itself", {1000}},
        {"repeated and unordered, the smallest and the largest", {3, 1000, 17, 3, 500, 4}},
        {"an empty list", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const call_result r = stable().call(2, {column(x), column(as_doubles(c.sizes))});
        // A failed call has no results to inspect, so the test stops here before the slots are
        // read.
        ASSERT_TRUE(returned_cleanly(r));
        EXPECT_TRUE(same_doubles(as_doubles(c.sizes), sizes_of(r)));
        EXPECT_TRUE(same_doubles(oracle(x, c.sizes), flucts_of(r)));
    }
}

TEST(StableGateway, DefaultSizesAreThoseOfTheAnalysis)
{
    // Lengths 0 and 2 are too short for any size in 3..N, 3 is the first length that admits one,
    // and 1000 is an ordinary series.
    for (size_t N : {size_t{0}, size_t{2}, size_t{3}, size_t{1000}}) {
        SCOPED_TRACE("N = " + std::to_string(N));
        const std::vector<double> x = uniform_noise(N, 8);
        const auto n = static_cast<uint32_t>(N);
        // The expected sizes come from the analysis's own function, not from a written list, so
        // the gateway is held to whatever that function gives.
        const std::vector<uint32_t> sizes = default_sizes(n);
        const call_result r = stable().call(2, {column(x)});
        ASSERT_TRUE(returned_cleanly(r));
        EXPECT_TRUE(same_doubles(as_doubles(sizes), sizes_of(r)));
        EXPECT_TRUE(same_doubles(oracle(x, sizes), flucts_of(r)));
    }
}
