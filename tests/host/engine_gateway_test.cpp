// kelvara_engine, kelvara_dfa's private gateway, through the stand-in host: each of its
// messages and what each check lets through, the default sizes for each order, and
// results that are dfa_engine's own bits, called directly with the same options.
#include "core_support.h"
#include "dfa_engine.h"
#include "engine_support.h"

#include <limits>

using namespace core_test;
using namespace engine_test;
using standin::column;
using standin::full;
using standin::full_complex;
using standin::row;
using standin::sparse;
using standin::without_data;

namespace {

// The plug-in is opened on the first call and then shared by all the tests of this program that
// call engine(), so one loaded gateway serves accepted and refused calls alike. Whatever it might
// keep between calls would carry over from one test to the next.
const standin::plugin &engine()
{
    static const standin::plugin p(KELVARA_ENGINE_PLUGIN_PATH);
    return p;
}

// The expected texts stand in the order in which the checks run: counts, x, the settings row as a
// whole, each setting, the sizes argument, then each size. The wording is repeated here by hand,
// so a change to a message in the gateway needs the same change here.
const char *const MSG_SYNTAX = "kelvara_engine: use [flucts, windows] = kelvara_engine(x, sizes, settings)";
const char *const MSG_X = "kelvara_engine: x must be a full real double array of one or more columns";
// This one message covers the row's class and shape as well as values that are not whole numbers
// the engine's unsigned 32-bit type can hold. The messages below are for whole numbers that fit
// but lie outside their slot's range. Their indices count from 1, so settings(1) is the first
// member of the settings struct.
const char *const MSG_SETTINGS = "kelvara_engine: settings must be a full real double row of whole numbers "
                                 "[order demean layout step normalize_samples omit_nonfinite threads]";
const char *const MSG_ORDER = "kelvara_engine: settings(1), the order, must be in 0..10";
const char *const MSG_DEMEAN = "kelvara_engine: settings(2), demean, must be 0 or 1";
const char *const MSG_LAYOUT = "kelvara_engine: settings(3), the layout, must be 0 (forward), 1 (both) or 2 (sliding)";
const char *const MSG_STEP = "kelvara_engine: settings(4), the step, must be at least 1";
const char *const MSG_NORMALIZE = "kelvara_engine: settings(5), normalize_samples, must be 0 or 1";
const char *const MSG_OMIT = "kelvara_engine: settings(6), omit_nonfinite, must be 0 or 1";
const char *const MSG_THREADS = "kelvara_engine: settings(7), the threads, must be at least 1";
const char *const MSG_SIZES = "kelvara_engine: sizes must be [] or a full real double column";
// The lower limit is 3 for orders 0 and 1, then grows with the order: order 2 needs 4, order 8
// needs 10 and order 10 needs 12.
const char *const MSG_SIZE = "kelvara_engine: every size must be a whole number in max(3, order + 2)..size(x, 1)";

// dfa_engine called directly: the fluctuations and window counts of every column at
// every size, count-by-C, column after column, each slot starting at -1.
struct engine_results {
    // The value for size i of column c is at c * sizes.size() + i, the layout of the gateway's
    // result arrays. The window counts are held as doubles because the results are compared as
    // doubles.
    std::vector<double> flucts, windows;
};

// The sizes and options must already be ones the gateway accepts, since they go straight to the
// engine without the gateway's checks.
engine_results oracle(const matrix &x, const std::vector<uint32_t> &sizes, const dfa_options &options)
{
    // An empty size list makes this 0, and both vectors are then empty, to match results of no
    // rows.
    const size_t cells = sizes.size() * x.C;
    // No window count can be -1, so a slot that the engine left unwritten would stand out.
    engine_results r{std::vector<double>(cells, -1.0), std::vector<double>(cells, -1.0)};
    // The casts to 32 bits lose nothing at the sizes used here, where the longest matrix has 1000
    // rows.
    dfa_engine(x.values.data(), static_cast<uint32_t>(x.N), static_cast<uint32_t>(x.C), sizes.data(),
               static_cast<uint32_t>(sizes.size()), options, r.flucts.data(), r.windows.data());
    return r;
}

// The call returned count-by-C results that are the engine's bits.
::testing::AssertionResult returned_engine_bits(const call_result &r, const matrix &x,
                                                const std::vector<uint32_t> &sizes, const dfa_options &options)
{
    ::testing::AssertionResult clean = returned_cleanly(r, x.C);
    // The return has to be known good before results[0] and results[1] are indexed below.
    if (!clean)
        return clean;
    // The values are compared below as a flat list, which cannot tell 2-by-3 from 3-by-2, so the
    // shape needs checks of its own.
    if (r.results[0].rows != sizes.size())
        return ::testing::AssertionFailure() << r.results[0].rows << " rows, expected " << sizes.size();
    // The expected values are computed afresh with the same options, thread count included, so no
    // table of numbers has to be kept up to date when the engine's arithmetic changes.
    const engine_results want = oracle(x, sizes, options);
    ::testing::AssertionResult flucts = same_doubles(want.flucts, r.values(0));
    if (!flucts)
        return flucts << " (flucts)";
    ::testing::AssertionResult windows = same_doubles(want.windows, r.values(1));
    if (!windows)
        return windows << " (windows)";
    return ::testing::AssertionSuccess();
}

} // namespace

// Most rows spoil one part of a call that would otherwise pass. The rows with two or more faults
// fix the order of the checks: the expected message shows which one has to be found first.
TEST(EngineGateway, EveryMessageAndWhatItRejects)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double qnan = std::numeric_limits<double>::quiet_NaN();
    // With N = 10 and order 1 the allowed sizes are 3..10, so this size list sits on both limits,
    // and a row that spoils something else cannot fail because of its sizes.
    const array x = column(ramp(10)), sizes = column({3, 10}), fine = settings().as_row();
    // Each call starts from fresh defaults, so only the named slot departs from a valid row.
    auto set = [](double settings::*slot, double v) {
        settings s;
        s.*slot = v;
        return s.as_row();
    };
    // Some values sit close to a border between two messages. An order of -1 does not fit an
    // unsigned type and gets the message for the whole row, while a step of -0.0 equals 0, a whole
    // number, and gets the step's own message. 4294967299 is 2^32 + 3: cut to 32 bits it would
    // become 3, a valid size, so the range has to be checked on the double before the conversion.
    // With N = 0 the range 3..0 is empty, so no size can pass.
    const rejected_call cases[] = {
        {"no arguments", 2, {}, MSG_SYNTAX},
        {"two arguments", 2, {x, sizes}, MSG_SYNTAX},
        {"four arguments", 2, {x, sizes, fine, fine}, MSG_SYNTAX},
        {"one result", 1, {x, sizes, fine}, MSG_SYNTAX},
        {"three results", 3, {x, sizes, fine}, MSG_SYNTAX},
        {"counts are checked before x", 1, {without_data(mxCELL_CLASS, 3, 1), sizes, fine}, MSG_SYNTAX},

        {"x single", 2, {full(mxSINGLE_CLASS, 10, 1, ramp(10)), sizes, fine}, MSG_X},
        {"x complex", 2, {full_complex(mxDOUBLE_CLASS, 3, 1, {1, 2, 3}, {0, 0, 0}), sizes, fine}, MSG_X},
        {"x sparse", 2, {sparse(mxDOUBLE_CLASS, 10, 1, {{2, 0, 1.0}}), sizes, fine}, MSG_X},
        {"x logical", 2, {full(mxLOGICAL_CLASS, 3, 1, {1, 0, 1}), sizes, fine}, MSG_X},
        {"x a cell", 2, {without_data(mxCELL_CLASS, 3, 1), sizes, fine}, MSG_X},
        {"x of no columns", 2, {full(mxDOUBLE_CLASS, 10, 0, {}), default_request(), fine}, MSG_X},
        {"x is checked before settings", 2, {full(mxSINGLE_CLASS, 10, 1, ramp(10)), sizes, column({1})}, MSG_X},

        {"settings a column", 2, {x, sizes, column({1, 0, 0, 1, 1, 0, 1})}, MSG_SETTINGS},
        {"six settings", 2, {x, sizes, row({1, 0, 0, 1, 1, 0})}, MSG_SETTINGS},
        {"eight settings", 2, {x, sizes, row({1, 0, 0, 1, 1, 0, 1, 1})}, MSG_SETTINGS},
        {"settings int32", 2, {x, sizes, full(mxINT32_CLASS, 1, 7, {1, 0, 0, 1, 1, 0, 1})}, MSG_SETTINGS},
        {"settings sparse", 2, {x, sizes, sparse(mxDOUBLE_CLASS, 1, 7, {{0, 0, 1.0}})}, MSG_SETTINGS},
        {"settings complex", 2,
         {x, sizes, full_complex(mxDOUBLE_CLASS, 1, 7, {1, 0, 0, 1, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0})}, MSG_SETTINGS},
        {"settings a function handle", 2, {x, sizes, without_data(mxFUNCTION_CLASS, 1, 1)}, MSG_SETTINGS},
        {"an order of 1.5", 2, {x, sizes, set(&settings::order, 1.5)}, MSG_SETTINGS},
        {"an order of -1", 2, {x, sizes, set(&settings::order, -1)}, MSG_SETTINGS},
        {"a step of NaN", 2, {x, sizes, set(&settings::step, qnan)}, MSG_SETTINGS},
        {"threads infinite", 2, {x, sizes, set(&settings::threads, inf)}, MSG_SETTINGS},
        {"a step of 2^32, one past the engine's type", 2, {x, sizes, set(&settings::step, 4294967296.0)},
         MSG_SETTINGS},
        {"settings are checked before sizes", 2, {x, row({3, 10}), set(&settings::order, 0.5)}, MSG_SETTINGS},

        {"order 11", 2, {x, sizes, set(&settings::order, 11)}, MSG_ORDER},
        {"demean 2", 2, {x, sizes, set(&settings::demean, 2)}, MSG_DEMEAN},
        {"layout 3", 2, {x, sizes, set(&settings::layout, 3)}, MSG_LAYOUT},
        {"step 0", 2, {x, sizes, set(&settings::step, 0)}, MSG_STEP},
        {"step -0.0", 2, {x, sizes, set(&settings::step, -0.0)}, MSG_STEP},
        {"normalize_samples 2", 2, {x, sizes, set(&settings::normalize_samples, 2)}, MSG_NORMALIZE},
        {"omit_nonfinite 2", 2, {x, sizes, set(&settings::omit_nonfinite, 2)}, MSG_OMIT},
        {"threads 0", 2, {x, sizes, set(&settings::threads, 0)}, MSG_THREADS},
        {"the first setting out of range is named", 2, {x, sizes, row({11, 2, 3, 0, 2, 2, 0})}, MSG_ORDER},

        {"sizes a row", 2, {x, row({3, 10}), fine}, MSG_SIZES},
        {"sizes 1-by-0, which is not []", 2, {x, row({}), fine}, MSG_SIZES},
        {"sizes 0-by-0 single, which is not []", 2, {x, full(mxSINGLE_CLASS, 0, 0, {}), fine}, MSG_SIZES},
        {"sizes int32", 2, {x, full(mxINT32_CLASS, 2, 1, {3, 10}), fine}, MSG_SIZES},
        {"sizes logical", 2, {x, full(mxLOGICAL_CLASS, 2, 1, {1, 1}), fine}, MSG_SIZES},
        {"sizes sparse", 2, {x, sparse(mxDOUBLE_CLASS, 2, 1, {{0, 0, 3.0}, {1, 0, 4.0}}), fine}, MSG_SIZES},
        {"sizes a function handle", 2, {x, without_data(mxFUNCTION_CLASS, 1, 1), fine}, MSG_SIZES},

        {"a fraction", 2, {x, column({3, 10.5}), fine}, MSG_SIZE},
        {"a size above N", 2, {x, column({3, 11}), fine}, MSG_SIZE},
        {"order 0: a size of 2", 2, {x, column({2}), with_order(0).as_row()}, MSG_SIZE},
        {"order 1: a size of 2", 2, {x, column({2, 10}), fine}, MSG_SIZE},
        {"order 2: a size of 3", 2, {x, column({3}), with_order(2).as_row()}, MSG_SIZE},
        {"order 8: a size of 9", 2, {x, column({9}), with_order(8).as_row()}, MSG_SIZE},
        {"zero", 2, {x, column({3, 0}), fine}, MSG_SIZE},
        {"-0.0", 2, {x, column({3, -0.0}), fine}, MSG_SIZE},
        {"NaN", 2, {x, column({3, qnan}), fine}, MSG_SIZE},
        {"infinity", 2, {x, column({inf, 3}), fine}, MSG_SIZE},
        {"2^32 + 3, whose low 32 bits would be a valid size", 2, {x, column({4294967299.0}), fine}, MSG_SIZE},
        {"any size given for N = 0", 2, {column({}), column({3}), fine}, MSG_SIZE},
    };
    expect_rejected(engine(), cases);
}

// The edges of every check, each accepted and answered with the engine's bits.
TEST(EngineGateway, WhatEachCheckLetsThrough)
{
    // Twelve rows are the fewest that order 10 can take, since its smallest size is 12.
    const matrix x10 = noise_matrix(10, 1, 3), x12x2 = noise_matrix(12, 2, 4);
    // The sizes and settings of a row feed both sides: they become double arrays for the gateway,
    // and 32-bit sizes and dfa_options for the direct call. A row therefore needs no expected
    // numbers.
    const struct {
        const char *what;
        matrix x;
        std::vector<uint32_t> sizes;
        settings s;
    } cases[] = {
        {"order 0 at its smallest size, 3", x10, {3, 10}, with_order(0)},
        {"order 1 at 3 and N", x10, {3, 10}, settings()},
        {"order 2 at 4", x10, {4}, with_order(2)},
        {"order 8 at 10", x10, {10}, with_order(8)},
        {"order 10 at 12, on two columns", x12x2, {12}, with_order(10)},
        {"order -0.0 is order 0", x10, {3}, with_order(-0.0)},
        {"demean", x10, {5}, with(&settings::demean, 1)},
        {"layout both", x10, {3, 4}, with(&settings::layout, 1)},
        {"sliding, step 1", x10, {3, 4}, with(&settings::normalize_samples, 0, with(&settings::layout, 2))},
        {"sliding, the largest step", x10, {3, 4},
         with(&settings::step, 4294967295.0, with(&settings::normalize_samples, 0, with(&settings::layout, 2)))},
        {"normalize by windows", x10, {3, 4}, with(&settings::normalize_samples, 0)},
        {"omit non-finite samples", x10, {3, 4}, with(&settings::normalize_samples, 0, with(&settings::omit_nonfinite, 1))},
        {"threads 64", x12x2, {3, 4, 12}, with(&settings::threads, 64)},
        {"an empty size list", x12x2, {}, settings()},
        {"x of one row: C sequences of one sample", {1, 3, {1, 2, 3}}, {}, settings()},
        {"x of no rows", {0, 2, {}}, {}, settings()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty list becomes a column of no rows, which is not the 0-by-0 [] that asks for the
        // default sizes. The gateway has to answer it with results of no rows.
        const call_result r = engine().call(2, {c.x.as_array(), column(as_doubles(c.sizes)), c.s.as_row()});
        EXPECT_TRUE(returned_engine_bits(r, c.x, c.sizes, c.s.as_options()));
        // Accepted calls are held to the same rule as refused ones: an argument's class and shape
        // must be known before its data is read.
        EXPECT_TRUE(data_read_only_when_known(r));
    }
}

// [] asks for kelvara_core's halving series without the sizes that the order cannot
// take: for N = 1000 the series is 1000 500 250 125 63 31 16 8 4, for N = 5 it is 5 3.
TEST(EngineGateway, DefaultSizesLeaveOutWhatTheOrderCannotTake)
{
    // The smallest size allowed decides where each list stops. For N = 1000, order 3 needs 5 and
    // loses the 4, and order 10 needs 12 and loses 8 and 4. For N = 5, order 2 needs 4 and loses
    // the 3, and order 4 needs 6, which leaves nothing. The sizes are N over powers of two,
    // rounded: 1000 / 32 = 31.25 gives 31, whereas halving the rounded 63 gives 31.5.
    const struct {
        size_t N;
        double order;
        std::vector<uint32_t> sizes;
    } cases[] = {
        {1000, 0, {1000, 500, 250, 125, 63, 31, 16, 8, 4}},
        {1000, 1, {1000, 500, 250, 125, 63, 31, 16, 8, 4}},
        {1000, 2, {1000, 500, 250, 125, 63, 31, 16, 8, 4}},
        {1000, 3, {1000, 500, 250, 125, 63, 31, 16, 8}},
        {1000, 10, {1000, 500, 250, 125, 63, 31, 16}},
        {5, 1, {5, 3}},
        {5, 2, {5}},
        {5, 4, {}},
        {2, 1, {}},
        {0, 0, {}},
    };
    for (const auto &c : cases) {
        // The cast keeps the trace short, as std::to_string prints a double with six decimals.
        SCOPED_TRACE("N = " + std::to_string(c.N) + ", order " + std::to_string(static_cast<int>(c.order)));
        const matrix x = noise_matrix(c.N, 2, 5);
        const settings s = with_order(c.order);
        // When no default size fits, the call still succeeds with results of no rows. An unfit
        // size that the caller lists is an error instead.
        const call_result r = engine().call(2, {x.as_array(), default_request(), s.as_row()});
        // The gateway does not return the sizes it chose, so they are checked through the number
        // of rows and the bits in each row.
        EXPECT_TRUE(returned_engine_bits(r, x, c.sizes, s.as_options()));
    }
}

// For options across the layouts, normalisations and gap treatments, on a matrix with
// gaps in two columns, at sizes repeated and unordered.
TEST(EngineGateway, ResultsAreTheEnginesBits)
{
    // The first column stays free of gaps, so each case covers columns with and without them.
    matrix x = noise_matrix(300, 3, 6);
    // Values run column after column, so 300 + 40 is the 41st sample of the second column, and 600
    // + 299 below is the last sample of the third.
    x.values[300 + 40] = std::numeric_limits<double>::quiet_NaN();
    x.values[600 + 299] = std::numeric_limits<double>::infinity();
    // Every entry must keep its own row in the order given, so the two 12s give two equal rows.
    // The smallest size, 6, is the least that order 4 accepts. 300, 12 and 6 divide N = 300
    // evenly, while 97 leaves 9 samples over and 7 leaves 6, so windows laid from the two ends
    // differ.
    const std::vector<uint32_t> given = {300, 12, 6, 12, 97, 7};
    // The braced rows follow the slot order: order, demean, layout, step, normalize_samples,
    // omit_nonfinite, threads. Thus {1, 1, 2, 3, 0, 1, 3} is order 1, demeaned, sliding by 3,
    // normalised by windows, omitting gaps, on three threads.
    const struct {
        const char *what;
        settings s;
    } cases[] = {
        {"kelvara_dfa's defaults", settings()},
        {"order 0", with_order(0)},
        {"order 3, demeaned, both directions", {3, 1, 1, 1, 1, 0, 1}},
        {"order 2, both, by windows, two threads", {2, 0, 1, 1, 0, 0, 2}},
        {"sliding with step 3, omitting gaps, three threads", {1, 1, 2, 3, 0, 1, 3}},
        {"order 4, forward, omitting gaps", {4, 0, 0, 1, 0, 1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const call_result r = engine().call(2, {x.as_array(), column(as_doubles(given)), c.s.as_row()});
        EXPECT_TRUE(returned_engine_bits(r, x, given, c.s.as_options()));
    }
}

// The size list is the call's one block, and it is released.
TEST(EngineGateway, HoldsOneBlockAndReleasesIt)
{
    const matrix x = noise_matrix(100, 2, 7);
    const call_result r = engine().call(2, {x.as_array(), column({4, 10, 100}), settings().as_row()});
    // This and the next assertion end the test on failure, because the later lines read allocs[0].
    ASSERT_TRUE(returned_cleanly(r, 2)) << describe(r);
    const auto allocs = r.memory.allocs();
    ASSERT_EQ(1u, allocs.size());
    // The block holds the sizes converted to the engine's 32-bit type, so three sizes take 12
    // bytes, where the doubles of the argument take 24.
    EXPECT_EQ(3 * sizeof(uint32_t), allocs[0].bytes);
    EXPECT_EQ(1u, r.memory.releases().size());
}
