// Class and storage through the stand-in host: intervals of any real numeric class or
// logical are read by value, sparse arguments as their full equivalents, and no data
// pointer is taken before an argument's class and storage are known.
#include "core_support.h"

using namespace core_test;
using standin::column;
using standin::full;
using standin::sparse;
using standin::sparse_entry;

namespace {

// Checks that the class and storage of an argument do not change the outcome, only its values do.
// Interval cases go through expect_sizes_read_as, which repeats the call with the expected sizes
// as plain doubles and compares the fluctuations, or expects message 7 when no sizes are expected.
// A sparse x is compared directly with the same samples in a full column. The remaining tests
// cover complex sparse x and the rule that data is read only once class and storage are known.
const std::vector<double> ramp10_flucts = {0x1.d10c0e60be308p+1, 0x1.ac5eb3f7ab2f8p-1, 0x1.c9f25c5bfedd1p-3};

// Logical is left out because its values are at most 1 and can never be a valid size; the tables
// below cover it as a rejected case.
const mxClassID numeric_classes[] = {mxDOUBLE_CLASS, mxSINGLE_CLASS, mxINT8_CLASS,   mxUINT8_CLASS,
                                     mxINT16_CLASS,  mxUINT16_CLASS, mxINT32_CLASS,  mxUINT32_CLASS,
                                     mxINT64_CLASS,  mxUINT64_CLASS};

// Every element of `x` as a stored sparse entry, zeros left out unless `keep_zeros`.
std::vector<sparse_entry> entries_of(const std::vector<double> &x, bool keep_zeros = false)
{
    std::vector<sparse_entry> out;
    // Entries are {row, column, value} with rows counted from 0. The test also drops -0.0, which
    // compares equal to 0.0.
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0 || keep_zeros)
            out.push_back({i, 0, x[i]});
    return out;
}

array sparse_column(const std::vector<double> &x, bool keep_zeros = false)
{
    // The length comes from x and not from the number of entries, so zeros left out, even at the
    // end, still count as elements.
    return sparse(mxDOUBLE_CLASS, x.size(), 1, entries_of(x, keep_zeros));
}

// Clears elements 0, 3, 6 and so on, 17 of 50 samples. It works on its own copy, so the caller's
// vector is unchanged.
std::vector<double> with_zeros(std::vector<double> x)
{
    for (size_t i = 0; i < x.size(); i += 3)
        x[i] = 0.0;
    return x;
}

// A call on ramp(10) whose intervals the gateway should read as the doubles `used`
// (empty: rejected with message 7): it returns those sizes and the fluctuations of
// the same call made with `used` as a double column.
void expect_sizes_read_as(const std::vector<double> &used, const call_result &r)
{
    // Stands before the branch so that it covers rejected calls too.
    EXPECT_TRUE(data_read_only_when_known(r));
    if (used.empty()) {
        EXPECT_TRUE(ended_with(7, r));
        return;
    }
    // A failed ASSERT leaves only this helper; the caller's loop goes on with its next case.
    ASSERT_TRUE(returned_cleanly(r));
    EXPECT_TRUE(same_doubles(used, sizes_of(r)));
    // The reference uses the truncated sizes: for {10.7, 3} the call is compared with one on {10,
    // 3}, so the fraction must have no effect on the fluctuations either.
    const call_result as_double = call2({column(ramp(10)), column(used)});
    ASSERT_TRUE(returned_cleanly(as_double));
    EXPECT_TRUE(same_doubles(flucts_of(as_double), flucts_of(r)));
}

} // namespace

TEST(GatewayClasses, IntervalsOfEveryNumericClassAreReadByValue)
{
    for (mxClassID cls : numeric_classes) {
        SCOPED_TRACE(static_cast<int>(cls));
        // 10, 5 and 3 are exact in each of these classes, so any difference in the results comes
        // from how the data was read.
        const call_result r = call2({column(ramp(10)), full(cls, 3, 1, {10, 5, 3})});
        ASSERT_TRUE(returned_cleanly(r));
        EXPECT_TRUE(data_read_only_when_known(r));
        EXPECT_TRUE(same_doubles({10, 5, 3}, sizes_of(r)));
        // Compared with fixed values and not with another call, so a mistake common to all classes
        // shows as well.
        EXPECT_TRUE(same_doubles(ramp10_flucts, flucts_of(r)));
    }
}

TEST(GatewayClasses, IntervalValuesMeetTheSameRulesInEveryClass)
{
    // With N = 10 the valid range is 3..10. The values are first stored in the given class, which
    // can change them: singles near 11 are about 1e-6 apart, so 10.99999999 is stored as 11 and
    // rejected, though as a double it would truncate to 10. The 64-bit values 2^32 + 5 and -2^32 +
    // 5 would become 5 if cut to 32 bits, and 2^63 would turn negative if read as signed.
    const struct {
        const char *what;
        mxClassID cls;
        std::vector<double> given;
        std::vector<double> used;  // empty: rejected with message 7
    } cases[] = {
        {"single 10.7 truncates to 10", mxSINGLE_CLASS, {10.7, 3}, {10, 3}},
        {"single 3.9 truncates to 3", mxSINGLE_CLASS, {3.9, 4}, {3, 4}},
        {"single 2.9", mxSINGLE_CLASS, {2.9, 5}, {}},
        {"single 10.99999999 is 11 in single precision", mxSINGLE_CLASS, {10.99999999, 3}, {}},
        {"single 2^32 + 5 is 2^32", mxSINGLE_CLASS, {4294967301.0, 3}, {}},
        {"int8 -3", mxINT8_CLASS, {-3, 5}, {}},
        {"int8 -128", mxINT8_CLASS, {5, -128}, {}},
        {"uint8 2", mxUINT8_CLASS, {2, 5}, {}},
        {"uint8 255", mxUINT8_CLASS, {255, 5}, {}},
        {"int16 N + 1", mxINT16_CLASS, {3, 11}, {}},
        {"uint16 in range", mxUINT16_CLASS, {4, 7}, {4, 7}},
        {"int32 most negative", mxINT32_CLASS, {-2147483648.0, 5}, {}},
        {"uint32 largest", mxUINT32_CLASS, {4294967295.0, 5}, {}},
        {"int64 2^32 + 5 does not wrap", mxINT64_CLASS, {4294967301.0, 5}, {}},
        {"int64 -2^32 + 5 does not wrap", mxINT64_CLASS, {-4294967291.0, 5}, {}},
        {"uint64 2^63", mxUINT64_CLASS, {0x1p63, 5}, {}},
        {"uint64 in range", mxUINT64_CLASS, {9, 3}, {9, 3}},
        {"logical true is 1", mxLOGICAL_CLASS, {1, 1}, {}},
        {"logical false is 0", mxLOGICAL_CLASS, {0, 1, 0}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expect_sizes_read_as(c.used, call2({column(ramp(10)), full(c.cls, c.given.size(), 1, c.given)}));
    }
}

// An element that is not stored counts as 0 and fails the range check; it is not skipped. With 10
// and 3 stored in a 3x1 array the sizes are {10, 0, 3} and the call ends in message 7, while
// reading just the stored values would wrongly give a valid {10, 3}.
TEST(GatewayClasses, SparseIntervalsAreReadAsTheirFullEquivalent)
{
    const struct {
        const char *what;
        array intervals;
        std::vector<double> used;  // empty: rejected with message 7
    } cases[] = {
        {"every element stored", sparse_column({10, 5, 3}), {10, 5, 3}},
        {"stored out of order", sparse(mxDOUBLE_CLASS, 3, 1, {{2, 0, 3.0}, {0, 0, 10.0}, {1, 0, 5.0}}), {10, 5, 3}},
        {"truncation", sparse_column({10.7, 3.5}), {10, 3}},
        {"an unstored element is 0", sparse(mxDOUBLE_CLASS, 3, 1, {{0, 0, 10.0}, {2, 0, 3.0}}), {}},
        {"nothing stored", sparse(mxDOUBLE_CLASS, 2, 1, {}), {}},
        {"a stored zero", sparse_column({10, 0, 3}, true), {}},
        {"out of range", sparse_column({10, 11}), {}},
        {"logical", sparse(mxLOGICAL_CLASS, 2, 1, {{0, 0, 1.0}, {1, 0, 1.0}}), {}},
        {"int32 storage", sparse(mxINT32_CLASS, 3, 1, entries_of({10, 5, 3})), {10, 5, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expect_sizes_read_as(c.used, call2({column(ramp(10)), c.intervals}));
    }
}

// Each x is passed sparse and full, and the results must agree. Zeros occur unstored and stored,
// since both forms mean the same sequence.
TEST(GatewayClasses, SparseSequenceGivesTheBitsOfItsFullEquivalent)
{
    const struct {
        const char *what;
        std::vector<double> x;
        bool keep_zeros;
    } cases[] = {
        {"every sample nonzero", uniform_noise(50, 1), false},
        {"every third sample zero", with_zeros(uniform_noise(50, 1)), false},
        {"zeros stored explicitly", with_zeros(uniform_noise(50, 1)), true},
        {"ramp 10", ramp(10), false},
        {"all zeros, nothing stored", std::vector<double>(12, 0.0), false},
        {"one sample", {4.0}, false},
        {"empty", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const array sx = sparse_column(c.x, c.keep_zeros);
        // No intervals are given, so the default sizes must agree as well, which depends on the
        // length and not on the number of stored entries.
        const call_result from_sparse = call2({sx});
        const call_result from_full = call2({column(c.x)});
        ASSERT_TRUE(returned_cleanly(from_sparse));
        ASSERT_TRUE(returned_cleanly(from_full));
        EXPECT_TRUE(data_read_only_when_known(from_sparse));
        EXPECT_TRUE(same_doubles(sizes_of(from_full), sizes_of(from_sparse)));
        EXPECT_TRUE(same_doubles(flucts_of(from_full), flucts_of(from_sparse)));

        // A size must lie in 3..N, so with fewer than 3 samples any list of sizes would be
        // rejected.
        if (c.x.size() >= 3) {
            // The largest and the smallest valid size, the latter twice: {50, 3, 3} for 50
            // samples.
            const array sizes = column({static_cast<double>(c.x.size()), 3, 3});
            const call_result given_sparse = call2({sx, sizes});
            const call_result given_full = call2({column(c.x), sizes});
            ASSERT_TRUE(returned_cleanly(given_sparse));
            ASSERT_TRUE(returned_cleanly(given_full));
            EXPECT_TRUE(same_doubles(flucts_of(given_full), flucts_of(given_sparse)));

            // With both arguments sparse the values are still those of given_full, so it serves as
            // the reference again.
            const call_result both_sparse = call2({sx, sparse_column({static_cast<double>(c.x.size()), 3, 3})});
            ASSERT_TRUE(returned_cleanly(both_sparse));
            EXPECT_TRUE(same_doubles(flucts_of(given_full), flucts_of(both_sparse)));
        }
    }
}

// Being complex is enough for message 3: an entry with imaginary part 0 and an array with nothing
// stored are rejected like one with a nonzero imaginary part.
TEST(GatewayClasses, ComplexSparseSequenceIsRejected)
{
    EXPECT_TRUE(ended_with(3, call2({sparse(mxDOUBLE_CLASS, 10, 1, {{3, 0, 1.0, 2.0}}, mxCOMPLEX)})));
    EXPECT_TRUE(ended_with(3, call2({sparse(mxDOUBLE_CLASS, 10, 1, {{3, 0, 1.0, 0.0}}, mxCOMPLEX)})));
    EXPECT_TRUE(ended_with(3, call2({sparse(mxDOUBLE_CLASS, 10, 1, {}, mxCOMPLEX), column({3, 3})})));
}

TEST(GatewayClasses, SequenceDataIsReadOnlyAfterClassAndStorage)
{
    // The order of the host calls for a full and a sparse x with intervals: x's class and
    // storage before x's data, the intervals' class and storage before theirs.
    for (const array &x : {column(ramp(10)), sparse_column(ramp(10))}) {
        // Both sizes are valid for N = 10, so the call runs to the end and has to read the data of
        // both arguments.
        const call_result r = call2({x, full(mxUINT8_CLASS, 2, 1, {4, 8})});
        ASSERT_TRUE(returned_cleanly(r));
        EXPECT_TRUE(data_read_only_when_known(r));
    }
}
