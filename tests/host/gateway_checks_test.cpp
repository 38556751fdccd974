// The checks of kelvara_core through the stand-in host: every message, the order in
// which the checks run, and what each check lets through.
#include "core_support.h"

#include <cmath>
#include <limits>

using namespace core_test;
using standin::column;
using standin::full;
using standin::full_complex;
using standin::row;
using standin::sparse;
using standin::without_data;

namespace {

// Makes calls to the core that must each end in a given numbered message, and a few that must
// succeed after sizes are truncated. Most tests build a table of rejected_call rows and pass it to
// expect_rejections, which makes one call per row and compares the outcome. The expected numbers
// follow the order of the checks: counts (1), shape of x (2), class of x (3), then shape (4),
// realness (5), number (6) and range (7) of the intervals. Many rows break more than one rule, so
// they pin that order as well as the rule. The rows share nothing but the small argument builders
// below.
struct rejected_call {
    const char *what;
    // Number of results asked for. Rows that expect message 2 or later use 2, because any other
    // count would already end in message 1.
    int nlhs;
    // x first, then the intervals if the row has them; an empty list or more than two arrays is
    // itself a count error.
    std::vector<array> args;
    // Number of the message that must end the call. For a row that breaks several rules it is the
    // number of the earliest check, not of the worst defect.
    int message;
};

void expect_rejections(const std::vector<rejected_call> &cases)
{
    for (const rejected_call &c : cases) {
        // Adds the row's description to a failure message; the trace ends with the loop body, so
        // the next row starts with its own.
        SCOPED_TRACE(c.what);
        const call_result r = core().call(c.nlhs, c.args);
        // Both checks are EXPECT and not ASSERT, so one bad row does not hide the rows after it.
        EXPECT_TRUE(ended_with(c.message, r));
        // A rejected call is held to the same reading rule as a successful one: the right message
        // is not enough if data was read too early on the way to it.
        EXPECT_TRUE(data_read_only_when_known(r));
    }
}

const double inf = std::numeric_limits<double>::infinity();
const double qnan = std::numeric_limits<double>::quiet_NaN();
// 2^32, the step by which a 32-bit integer wraps: 2^32 + 5 cut to 32 bits is 5, which would pass
// as a size for x10().
const double two32 = 4294967296.0;

// A valid x with N = 10, so that rows about intervals get past checks 2 and 3. Sizes given with it
// must lie in 3..10.
array x10() { return column(ramp(10)); }
// Sizes that all lie in 3..10, so with x10() a row can only fail for another reason.
array good_sizes() { return column({10, 5, 3}); }
// A 1x1 array counts as a column, so it passes the shape checks and fails later: as x with message
// 3, as intervals with message 5.
array fhandle() { return without_data(mxFUNCTION_CLASS, 1, 1); }

} // namespace

// The call needs two results and one or two arguments. The arguments in most rows are good, so the
// count alone must cause the rejection; the last two rows add a row x and function handles, which
// would fail later checks if the counts did not come first.
TEST(GatewayChecks, ArgumentAndResultCounts)
{
    expect_rejections({
        {"no result variable", 0, {x10()}, 1},
        {"one result", 1, {x10()}, 1},
        {"three results", 3, {x10()}, 1},
        {"one result, two arguments", 1, {x10(), good_sizes()}, 1},
        {"no arguments", 2, {}, 1},
        {"no arguments, no results", 0, {}, 1},
        {"three arguments", 2, {x10(), good_sizes(), good_sizes()}, 1},
        {"four arguments", 2, {x10(), good_sizes(), good_sizes(), x10()}, 1},
        {"counts are checked before x", 1, {row(ramp(5))}, 1},
        {"three function handles", 2, {fhandle(), fhandle(), fhandle()}, 1},
    });
}

TEST(GatewayChecks, CountsAreCheckedBeforeAnyArgumentIsLookedAt)
{
    // The same function handle with two results would end in message 3, so message 1 here shows
    // that the result count was judged first.
    for (int nlhs : {0, 1, 3}) {
        const call_result r = core().call(nlhs, {fhandle()});
        EXPECT_TRUE(ended_with(1, r));
        // The error must be the sole host call: even a query of the argument's class or dimensions
        // would add another entry. ASSERT guards the access to element 0 below.
        ASSERT_EQ(1u, r.host_calls.size()) << describe(r);
        EXPECT_EQ("mexErrMsgTxt", r.host_calls[0].function);
    }
}

// x must have exactly one column; the number of rows may be zero. So 0x1 passes this check
// elsewhere in these tests, while 0x0, 3x0 and 0x3 fail it although they are just as empty. A 1x5
// row is rejected and not turned into a column.
TEST(GatewayChecks, SequenceShape)
{
    // The rows with complex, single, int32, char, function handle or cell arrays would fail the
    // class check with message 3 too; expecting 2 keeps shape ahead of class. In the last two rows
    // the intervals, good or complex, must make no difference.
    expect_rejections({
        {"1x5 row", 2, {row(ramp(5))}, 2},
        {"1x2 row", 2, {row({1, 2})}, 2},
        {"complex 1x5 row: shape before type", 2,
         {full_complex(mxDOUBLE_CLASS, 1, 5, ramp(5), ramp(5))}, 2},
        {"single 1x5 row: shape before type", 2, {full(mxSINGLE_CLASS, 1, 5, ramp(5))}, 2},
        {"int32 1x5 row", 2, {full(mxINT32_CLASS, 1, 5, ramp(5))}, 2},
        {"0x0", 2, {full(mxDOUBLE_CLASS, 0, 0, {})}, 2},
        {"3x0: no columns", 2, {full(mxDOUBLE_CLASS, 3, 0, {})}, 2},
        {"0x3", 2, {full(mxDOUBLE_CLASS, 0, 3, {})}, 2},
        {"5x2", 2, {full(mxDOUBLE_CLASS, 5, 2, ramp(10))}, 2},
        {"sparse 1x5 row", 2, {sparse(mxDOUBLE_CLASS, 1, 5, {{0, 2, 7.0}})}, 2},
        {"char row", 2, {without_data(mxCHAR_CLASS, 1, 5)}, 2},
        {"function handles 1x2", 2, {without_data(mxFUNCTION_CLASS, 1, 2)}, 2},
        {"cell 0x0", 2, {without_data(mxCELL_CLASS, 0, 0)}, 2},
        {"row x with good intervals", 2, {row(ramp(10)), good_sizes()}, 2},
        {"0x0 x with complex intervals", 2,
         {full(mxDOUBLE_CLASS, 0, 0, {}), full_complex(mxDOUBLE_CLASS, 2, 1, {3, 3}, {1, 1})}, 2},
    });
}

// x must be real and of class double; sparse storage as such is no reason for rejection. Each x
// here has one column, so the shape check is passed and message 3 can only come from class or
// complexity.
TEST(GatewayChecks, SequenceClass)
{
    std::vector<rejected_call> cases;
    // The values are 0 and 1 so that each class in the list, logical included, holds them exactly;
    // only the class can be at fault.
    for (mxClassID cls : {mxSINGLE_CLASS, mxINT8_CLASS, mxUINT8_CLASS, mxINT16_CLASS, mxUINT16_CLASS,
                          mxINT32_CLASS, mxUINT32_CLASS, mxINT64_CLASS, mxUINT64_CLASS, mxLOGICAL_CLASS})
        cases.push_back({"5x1 of a class other than double", 2, {full(cls, 5, 1, {1, 0, 1, 1, 0})}, 3});
    for (mxClassID cls : {mxCHAR_CLASS, mxCELL_CLASS, mxSTRUCT_CLASS, mxFUNCTION_CLASS, mxUNKNOWN_CLASS})
        cases.push_back({"5x1 of a class without data", 2, {without_data(cls, 5, 1)}, 3});
    cases.push_back({"function handle 1x1", 2, {fhandle()}, 3});
    cases.push_back({"single 1x1", 2, {full(mxSINGLE_CLASS, 1, 1, {1})}, 3});
    // An empty x is not exempt: 0x1 has a good shape, but its class is still checked.
    cases.push_back({"single 0x1", 2, {full(mxSINGLE_CLASS, 0, 1, {})}, 3});
    cases.push_back({"complex double 5x1", 2, {full_complex(mxDOUBLE_CLASS, 5, 1, ramp(5), ramp(5))}, 3});
    // Complexity is a property of the array, not of its values: an imaginary part that is zero
    // throughout does not make x real.
    cases.push_back({"complex double with a zero imaginary part", 2,
                     {full_complex(mxDOUBLE_CLASS, 5, 1, ramp(5), std::vector<double>(5, 0.0))}, 3});
    cases.push_back({"complex 0x1", 2, {full_complex(mxDOUBLE_CLASS, 0, 1, {}, {})}, 3});
    cases.push_back({"complex single 5x1", 2, {full_complex(mxSINGLE_CLASS, 5, 1, ramp(5), ramp(5))}, 3});
    // The entry is row 1, column 0, value 2 + 1i.
    cases.push_back({"complex sparse 5x1", 2, {sparse(mxDOUBLE_CLASS, 5, 1, {{1, 0, 2.0, 1.0}}, mxCOMPLEX)}, 3});
    cases.push_back({"sparse logical 5x1", 2, {sparse(mxLOGICAL_CLASS, 5, 1, {{1, 0, 1.0}})}, 3});
    // The row of intervals alone would give message 4; x is judged completely before the intervals
    // are.
    cases.push_back({"single x with row intervals", 2, {full(mxSINGLE_CLASS, 10, 1, ramp(10)), row({3, 5})}, 3});
    cases.push_back({"complex x with complex intervals", 2,
                     {full_complex(mxDOUBLE_CLASS, 10, 1, ramp(10), ramp(10)),
                      full_complex(mxDOUBLE_CLASS, 2, 1, {3, 5}, {0, 0})},
                     3});
    expect_rejections(cases);
}

// The intervals follow the same rule as x: exactly one column. The row {10, 5, 3} is rejected
// although the same values pass as a column.
TEST(GatewayChecks, IntervalsShape)
{
    // In the last row x is 0x1, which passes checks 2 and 3, so the intervals are still examined
    // and their shape decides.
    expect_rejections({
        {"1x2 row", 2, {x10(), row({3, 5})}, 4},
        {"1x3 row", 2, {x10(), row({10, 5, 3})}, 4},
        {"1x0", 2, {x10(), full(mxDOUBLE_CLASS, 1, 0, {})}, 4},
        {"0x0", 2, {x10(), full(mxDOUBLE_CLASS, 0, 0, {})}, 4},
        {"0x2", 2, {x10(), full(mxDOUBLE_CLASS, 0, 2, {})}, 4},
        {"2x2", 2, {x10(), full(mxDOUBLE_CLASS, 2, 2, {3, 4, 5, 6})}, 4},
        {"complex 1x3 row: shape before realness", 2,
         {x10(), full_complex(mxDOUBLE_CLASS, 1, 3, {3, 4, 5}, {1, 1, 1})}, 4},
        {"char row", 2, {x10(), without_data(mxCHAR_CLASS, 1, 4)}, 4},
        {"function handles 1x2", 2, {x10(), without_data(mxFUNCTION_CLASS, 1, 2)}, 4},
        {"cell 0x0", 2, {x10(), without_data(mxCELL_CLASS, 0, 0)}, 4},
        {"sparse 1x2 row", 2, {x10(), sparse(mxDOUBLE_CLASS, 1, 2, {{0, 0, 3.0}, {0, 1, 5.0}})}, 4},
        {"int8 1x2 row", 2, {x10(), full(mxINT8_CLASS, 1, 2, {3, 5})}, 4},
        {"0x1 x with a row of intervals", 2, {column({}), row({3, 5})}, 4},
    });
}

// Message 5 covers two cases: complex intervals of any class, and classes that hold no real
// numbers, such as char, cell and struct. All arrays here have one column, so check 4 is passed.
TEST(GatewayChecks, IntervalsRealness)
{
    // The 1x1 and 0x1 rows also have too few sizes (6), and {-1, NaN} is also out of range (7);
    // each must still end in 5. Zero imaginary parts count as complex, as they do for x.
    expect_rejections({
        {"complex 2x1", 2, {x10(), full_complex(mxDOUBLE_CLASS, 2, 1, {3, 5}, {1, 0})}, 5},
        {"complex 3x1 with zero imaginary parts", 2,
         {x10(), full_complex(mxDOUBLE_CLASS, 3, 1, {10, 5, 3}, {0, 0, 0})}, 5},
        {"complex 1x1: realness before count", 2, {x10(), full_complex(mxDOUBLE_CLASS, 1, 1, {3}, {1})}, 5},
        {"complex 0x1: realness before count", 2, {x10(), full_complex(mxDOUBLE_CLASS, 0, 1, {}, {})}, 5},
        {"complex single 2x1", 2, {x10(), full_complex(mxSINGLE_CLASS, 2, 1, {3, 5}, {1, 1})}, 5},
        {"complex int16 2x1", 2, {x10(), full_complex(mxINT16_CLASS, 2, 1, {3, 5}, {1, 1})}, 5},
        {"complex sparse 2x1", 2, {x10(), sparse(mxDOUBLE_CLASS, 2, 1, {{0, 0, 3.0, 1.0}}, mxCOMPLEX)}, 5},
        {"complex 2x1 with bad sizes", 2, {x10(), full_complex(mxDOUBLE_CLASS, 2, 1, {-1, qnan}, {1, 1})}, 5},
        {"char 2x1", 2, {x10(), without_data(mxCHAR_CLASS, 2, 1)}, 5},
        {"char 1x1", 2, {x10(), without_data(mxCHAR_CLASS, 1, 1)}, 5},
        {"cell 2x1", 2, {x10(), without_data(mxCELL_CLASS, 2, 1)}, 5},
        {"cell 1x1", 2, {x10(), without_data(mxCELL_CLASS, 1, 1)}, 5},
        {"struct 1x1", 2, {x10(), without_data(mxSTRUCT_CLASS, 1, 1)}, 5},
        {"struct 3x1", 2, {x10(), without_data(mxSTRUCT_CLASS, 3, 1)}, 5},
        {"function handle", 2, {x10(), fhandle()}, 5},
        {"object of unknown class", 2, {x10(), without_data(mxUNKNOWN_CLASS, 1, 1)}, 5},
        {"0x1 x with a cell", 2, {column({}), without_data(mxCELL_CLASS, 2, 1)}, 5},
    });
}

// At least two sizes are needed, in whatever class or storage they come. A 0x1 array has a good
// shape and so reaches this check, and the single size -1 ends in 6 and not 7 because the count is
// checked before any value.
TEST(GatewayChecks, IntervalsCount)
{
    expect_rejections({
        {"one size", 2, {x10(), column({5})}, 6},
        {"one size out of range: count before range", 2, {x10(), column({-1})}, 6},
        {"0x1", 2, {x10(), column({})}, 6},
        {"single 1x1", 2, {x10(), full(mxSINGLE_CLASS, 1, 1, {5})}, 6},
        {"uint8 1x1", 2, {x10(), full(mxUINT8_CLASS, 1, 1, {5})}, 6},
        {"logical 1x1", 2, {x10(), full(mxLOGICAL_CLASS, 1, 1, {1})}, 6},
        {"int64 0x1", 2, {x10(), full(mxINT64_CLASS, 0, 1, {})}, 6},
        {"sparse 1x1", 2, {x10(), sparse(mxDOUBLE_CLASS, 1, 1, {{0, 0, 5.0}})}, 6},
        {"sparse 0x1", 2, {x10(), sparse(mxDOUBLE_CLASS, 0, 1, {})}, 6},
        {"0x1 x with one size", 2, {column({}), column({3})}, 6},
    });
}

// Each size is truncated toward zero and must then lie in 3..N. With N = 10, 2.9 becomes 2 and
// fails, 11.5 becomes 11 and fails. The bad value stands first in some rows and last in others, so
// every element has to be tested.
TEST(GatewayChecks, SizeRangeWithTruncation)
{
    // The rows around 2^32 would pass if the value were cut to 32 bits before the range test: 2^32
    // + 5 and -2^32 + 5 both become 5, and 2^32 + 3.5 becomes 3. The row named 2^64 + 5 passes
    // 2^64, the double nearest to that sum. For an x of 0, 1 or 2 samples the range 3..N is empty,
    // so no size can pass.
    expect_rejections({
        {"2.9 becomes 2", 2, {x10(), column({2.9, 5})}, 7},
        {"2.9 after a good size", 2, {x10(), column({3, 2.9})}, 7},
        {"2", 2, {x10(), column({2, 5})}, 7},
        {"1", 2, {x10(), column({5, 1})}, 7},
        {"0", 2, {x10(), column({0, 5})}, 7},
        {"N + 1", 2, {x10(), column({5, 11})}, 7},
        {"N + 1 first", 2, {x10(), column({11, 5})}, 7},
        {"11.5", 2, {x10(), column({11.5, 3})}, 7},
        {"negative", 2, {x10(), column({-3, 5})}, 7},
        {"-0.5", 2, {x10(), column({-0.5, 5})}, 7},
        {"-2^32 + 5", 2, {x10(), column({-two32 + 5, 5})}, 7},
        {"NaN", 2, {x10(), column({qnan, 5})}, 7},
        {"NaN last", 2, {x10(), column({5, 5, qnan})}, 7},
        {"infinity", 2, {x10(), column({inf, 5})}, 7},
        {"minus infinity", 2, {x10(), column({5, -inf})}, 7},
        {"2^32 + 5 does not wrap to 5", 2, {x10(), column({two32 + 5, 5})}, 7},
        {"2^32 + 3.5", 2, {x10(), column({5, two32 + 3.5})}, 7},
        {"2^32 does not wrap to 0", 2, {x10(), column({two32, 5})}, 7},
        {"2^32 - 1", 2, {x10(), column({two32 - 1, 5})}, 7},
        {"2^64 + 5", 2, {x10(), column({0x1p64, 5})}, 7},
        {"0x1 x: no size can lie in 3..0", 2, {column({}), column({3, 3})}, 7},
        {"0x1 x with sizes 0", 2, {column({}), column({0, 0})}, 7},
        {"1x1 x", 2, {column({1}), column({3, 3})}, 7},
        {"2x1 x", 2, {column({1, 2}), column({3, 3})}, 7},
        {"3x1 x with size 4", 2, {column({1, 2, 3}), column({3, 4})}, 7},
        {"int8 -3", 2, {x10(), full(mxINT8_CLASS, 2, 1, {-3, 5})}, 7},
        {"uint16 11", 2, {x10(), full(mxUINT16_CLASS, 2, 1, {5, 11})}, 7},
        {"logical sizes are at most 1", 2, {x10(), full(mxLOGICAL_CLASS, 2, 1, {1, 1})}, 7},
    });
}

TEST(GatewayChecks, SizesThatPassAfterTruncation)
{
    const struct {
        const char *what;
        // Sizes as passed in, all within 3..10 once truncated.
        std::vector<double> given;
        // Sizes the call must return: truncated, in the given order, with repeats kept.
        std::vector<double> used;
    } cases[] = {
        {"3 and 10.7 are 3 and 10", {3, 10.7}, {3, 10}},
        {"N + 0.5 is N", {10.5, 3.9}, {10, 3}},
        {"just below N + 1 and 4", {10.999999999, 3.999999999}, {10, 3}},
        {"repeats", {3, 3, 3}, {3, 3, 3}},
        {"any order", {5, 10, 3, 7}, {5, 10, 3, 7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const call_result r = call2({x10(), column(c.given)});
        // ASSERT, because the lines below read results that exist only after a successful call.
        ASSERT_TRUE(returned_cleanly(r));
        EXPECT_TRUE(same_doubles(c.used, sizes_of(r)));
        // One fluctuation per given size, so {3, 3, 3} gives three and repeats are not merged.
        EXPECT_EQ(c.given.size(), flucts_of(r).size());
        EXPECT_TRUE(data_read_only_when_known(r));
    }
}

// Pairs of defects from different checks. A row x with a 1x1 complex interval breaks rules 2, 5
// and 6 and must end in 2; the complex single size 2 breaks 5, 6 and 7 and must end in 5.
TEST(GatewayChecks, FirstFailedCheckWins)
{
    expect_rejections({
        {"1: one result and a row x", 1, {row(ramp(5)), row({3, 5})}, 1},
        {"1: three arguments that would all fail", 2,
         {row(ramp(5)), row({3, 5}), without_data(mxCELL_CLASS, 1, 1)}, 1},
        {"2: row x, complex intervals", 2, {row(ramp(5)), full_complex(mxDOUBLE_CLASS, 1, 1, {3}, {1})}, 2},
        {"2: complex row x, one size", 2, {full_complex(mxDOUBLE_CLASS, 1, 3, {1, 2, 3}, {1, 1, 1}), column({3})}, 2},
        {"3: int16 x, row intervals", 2, {full(mxINT16_CLASS, 10, 1, ramp(10)), row({3, 5})}, 3},
        {"3: function handle x, function handle intervals", 2, {fhandle(), fhandle()}, 3},
        {"4: row intervals of bad sizes", 2, {x10(), row({qnan, -1})}, 4},
        {"4: complex 1x0 intervals", 2, {x10(), full_complex(mxDOUBLE_CLASS, 1, 0, {}, {})}, 4},
        {"5: complex single size", 2, {x10(), full_complex(mxDOUBLE_CLASS, 1, 1, {2}, {0})}, 5},
        {"5: struct 1x1", 2, {x10(), without_data(mxSTRUCT_CLASS, 1, 1)}, 5},
        {"6: single bad size", 2, {x10(), column({2.9})}, 6},
        {"6: empty x, single size", 2, {column({}), column({0})}, 6},
        {"7: the first of two bad sizes", 2, {x10(), column({2, qnan})}, 7},
    });
}

#if SIZE_MAX > UINT32_MAX
// Dimensions of 2^32 or more cannot be described by the 32-bit lengths of the gateway.
// The arrays carry no data: a data pointer taken of one is a violation.
TEST(GatewayChecks, LengthsOfTwoToThe32)
{
    // Computed in size_t; the surrounding condition leaves this test out where size_t has only 32
    // bits and the shift would be invalid.
    const size_t big = size_t{1} << 32;
    // Cut to 32 bits, these lengths would look harmless: 2^32 rows become 0, 2^32 + 1 columns
    // become 1 and 2^32 + 3 sizes become 3. So the full length must be compared before it is
    // narrowed, and the failure is reported as one of shape, ahead of class and realness.
    expect_rejections({
        {"x of 2^32 rows", 2, {without_data(mxDOUBLE_CLASS, big, 1)}, 2},
        {"x of 2^32 + 1 rows", 2, {without_data(mxDOUBLE_CLASS, big + 1, 1)}, 2},
        {"x of 2^33 rows with intervals", 2, {without_data(mxDOUBLE_CLASS, 2 * big, 1), good_sizes()}, 2},
        {"x of 2^32 columns", 2, {without_data(mxDOUBLE_CLASS, 1, big + 1)}, 2},
        {"complex x of 2^32 rows: shape first", 2, {without_data(mxDOUBLE_CLASS, big, 1, mxCOMPLEX)}, 2},
        {"single x of 2^32 rows: shape first", 2, {without_data(mxSINGLE_CLASS, big, 1)}, 2},
        {"intervals of 2^32 elements", 2, {x10(), without_data(mxDOUBLE_CLASS, big, 1)}, 4},
        {"intervals of 2^32 + 3 elements", 2, {x10(), without_data(mxDOUBLE_CLASS, big + 3, 1)}, 4},
        {"complex intervals of 2^32 elements", 2, {x10(), without_data(mxDOUBLE_CLASS, big, 1, mxCOMPLEX)}, 4},
        {"int8 intervals of 2^32 elements", 2, {x10(), without_data(mxINT8_CLASS, big, 1)}, 4},
    });
}
#endif
