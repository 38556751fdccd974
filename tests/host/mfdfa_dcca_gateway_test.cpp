// kelvara_mfdfa_engine and kelvara_dcca_engine, the private gateways of kelvara_mfdfa
// and kelvara_dcca, through the stand-in host: the checks they share with
// kelvara_engine name the gateway that calls; each one's own messages and what its
// checks let through; results that are mfdfa_engine's and dcca_engine's own bits,
// called directly with the same options; the one block each call holds.
#include "core_support.h"
#include "dfa_engine.h"
#include "engine_support.h"

#include <functional>
#include <limits>
#include <string>

using namespace core_test;
using namespace engine_test;
using standin::column;
using standin::full;
using standin::full_complex;
using standin::result_rule;
using standin::row;
using standin::sparse;
using standin::without_data;

namespace {

const standin::plugin &mfdfa_gateway()
{
    // The plugin object is built on the first call and shared by later ones, so the reference
    // stays valid for every test in the program.
    static const standin::plugin p(KELVARA_MFDFA_ENGINE_PLUGIN_PATH);
    return p;
}

const standin::plugin &dcca_gateway()
{
    static const standin::plugin p(KELVARA_DCCA_ENGINE_PLUGIN_PATH);
    return p;
}

const standin::plugin &dfa_gateway()
{
    // The gateway of kelvara_engine is here for the shared checks alone, as the third one whose
    // messages must carry its own name.
    static const standin::plugin p(KELVARA_ENGINE_PLUGIN_PATH);
    return p;
}

// Fq is count-by-(nq*C) beside two count-by-C arrays; the three results of DCCA are
// all count-by-C.
const result_rule MFDFA_RESULTS{3, false};
const result_rule DCCA_RESULTS{3, true};

// The wording for x, the settings and the sizes also stands, without the gateway's name, in the
// table of SharedChecksNameTheirGateway. A change to one of those messages has to reach both
// places.
const char *const MSG_MFDFA_SYNTAX =
    "kelvara_mfdfa_engine: use [Fq, windows, negligible] = kelvara_mfdfa_engine(x, sizes, settings, q)";
const char *const MSG_Q = "kelvara_mfdfa_engine: q must be a full real double column of finite values";
const char *const MSG_TOO_MANY = "kelvara_mfdfa_engine: numel(q) * size(x, 2) must be below 2^31";
const char *const MSG_MFDFA_SIZE =
    "kelvara_mfdfa_engine: every size must be a whole number in max(3, order + 2)..size(x, 1)";
const char *const MSG_DCCA_SYNTAX =
    "kelvara_dcca_engine: use [Fxy, Fx, Fy] = kelvara_dcca_engine(x, y, sizes, settings)";
const char *const MSG_DCCA_X = "kelvara_dcca_engine: x must be a full real double array of one or more columns";
const char *const MSG_Y = "kelvara_dcca_engine: y must be a full real double array of the size of x";
const char *const MSG_DCCA_SETTINGS = "kelvara_dcca_engine: settings must be a full real double row of whole "
                                      "numbers [order demean layout step normalize_samples omit_nonfinite threads]";

// The values take in both signs, whole and fractional exponents, and 0, where a logarithmic mean
// replaces the power mean. With these seven values and three columns of x, Fq has 21 columns.
const std::vector<double> Q = {-5, -2, -0.5, 0, 0.5, 2, 5};

// mfdfa_engine called directly, every slot starting at -1.
std::vector<std::vector<double>> mfdfa_oracle(const matrix &x, const std::vector<uint32_t> &sizes,
                                              const dfa_options &o, const std::vector<double> &q)
{
    // One cell is one size in one column of x, and Fq has a cell for each q on top: six sizes,
    // three columns and seven values of q make 18 cells and 126 values of Fq. With no q, Fq is
    // empty while the other two arrays keep their cells. No fluctuation or window count can be -1,
    // so a slot left unwritten stands out.
    const size_t cells = sizes.size() * x.C;
    std::vector<std::vector<double>> r = {std::vector<double>(cells * q.size(), -1.0), std::vector<double>(cells, -1.0),
                                          std::vector<double>(cells, -1.0)};
    // The output pointers follow the gateway's result order, Fq, windows, negligible, so that r[k]
    // can be compared with result k.
    mfdfa_engine(x.values.data(), static_cast<uint32_t>(x.N), static_cast<uint32_t>(x.C), sizes.data(),
                 static_cast<uint32_t>(sizes.size()), o, q.data(), static_cast<uint32_t>(q.size()), r[0].data(),
                 r[1].data(), r[2].data());
    return r;
}

// dcca_engine called directly, every slot starting at -1.
std::vector<std::vector<double>> dcca_oracle(const matrix &x, const matrix &y, const std::vector<uint32_t> &sizes,
                                             const dfa_options &o)
{
    // Unlike Fq, the three arrays have one shape, a value for each size and column, and are filled
    // in the gateway's order: Fxy, Fx, Fy.
    const size_t cells = sizes.size() * x.C;
    std::vector<std::vector<double>> r(3, std::vector<double>(cells, -1.0));
    dcca_engine(x.values.data(), y.values.data(), static_cast<uint32_t>(x.N), static_cast<uint32_t>(x.C),
                sizes.data(), static_cast<uint32_t>(sizes.size()), o, r[0].data(), r[1].data(), r[2].data());
    return r;
}

::testing::AssertionResult returned_mfdfa_bits(const call_result &r, const matrix &x,
                                               const std::vector<uint32_t> &sizes, const dfa_options &o,
                                               const std::vector<double> &q)
{
    // The widths are passed beside the data because the data can't show them when there are no
    // sizes: for two columns and seven values of q, the results must still be 0-by-14, 0-by-2 and
    // 0-by-2.
    return returned_bits(r, mfdfa_oracle(x, sizes, o, q), sizes.size(), {q.size() * x.C, x.C, x.C});
}

::testing::AssertionResult returned_dcca_bits(const call_result &r, const matrix &x, const matrix &y,
                                              const std::vector<uint32_t> &sizes, const dfa_options &o)
{
    return returned_bits(r, dcca_oracle(x, y, sizes, o), sizes.size(), {x.C, x.C, x.C});
}

} // namespace

// The checks of x, the settings and the sizes are one helper for all three engine
// gateways: each says so in the words of kelvara_engine's messages, named for the
// gateway that calls.
TEST(EngineGateways, SharedChecksNameTheirGateway)
{
    // These are valid for every gateway here: sizes 3 and 10 are the two ends of the range for ten
    // samples at the default order, and q is a plain finite column. A row of the table below swaps
    // in its own bad argument.
    const array x = column(ramp(10)), sizes = column({3, 10}), q = column({2});
    const struct {
        const char *name;
        // A function is stored, not the plugin itself, so building the table builds no plugin;
        // that happens when the loop first calls it.
        const standin::plugin &(*plugin)();
        int nlhs;
        result_rule rule;
        // Puts the three shared arguments where the gateway expects them and adds its own: q goes
        // last for kelvara_mfdfa_engine, y second for kelvara_dcca_engine. The lambdas capture q
        // and x by value, so they hold their own copies.
        std::function<std::vector<array>(const array &, const array &, const array &)> args;
    } gateways[] = {
        {"kelvara_engine", dfa_gateway, 2, result_rule{},
         [](const array &x_, const array &n, const array &s) { return std::vector<array>{x_, n, s}; }},
        {"kelvara_mfdfa_engine", mfdfa_gateway, 3, MFDFA_RESULTS,
         [q](const array &x_, const array &n, const array &s) { return std::vector<array>{x_, n, s, q}; }},
        {"kelvara_dcca_engine", dcca_gateway, 3, DCCA_RESULTS,
         [x](const array &x_, const array &n, const array &s) { return std::vector<array>{x_, x, n, s}; }},
    };
    // Each row spoils one of the three arguments and leaves the other two acceptable, so that one
    // known check objects. In the last two rows the bounds are 10, the rows of x, and max(3, 2 +
    // 2) = 4, the least size at order 2; 11 and 3 lie just outside them.
    const struct {
        const char *what;
        array x, sizes, settings;
        const char *message;
    } checks[] = {
        {"x single", full(mxSINGLE_CLASS, 10, 1, ramp(10)), sizes, settings().as_row(),
         "x must be a full real double array of one or more columns"},
        {"x of no columns", full(mxDOUBLE_CLASS, 10, 0, {}), default_request(), settings().as_row(),
         "x must be a full real double array of one or more columns"},
        {"settings a column", x, sizes, column({1, 0, 0, 1, 1, 0, 1}),
         "settings must be a full real double row of whole numbers "
         "[order demean layout step normalize_samples omit_nonfinite threads]"},
        {"order 11", x, sizes, with_order(11).as_row(), "settings(1), the order, must be in 0..10"},
        {"layout 3", x, sizes, with(&settings::layout, 3).as_row(),
         "settings(3), the layout, must be 0 (forward), 1 (both) or 2 (sliding)"},
        {"normalize_samples 2", x, sizes, with(&settings::normalize_samples, 2).as_row(),
         "settings(5), normalize_samples, must be 0 or 1"},
        {"omit_nonfinite 2", x, sizes, with(&settings::omit_nonfinite, 2).as_row(),
         "settings(6), omit_nonfinite, must be 0 or 1"},
        {"threads 0", x, sizes, with(&settings::threads, 0).as_row(), "settings(7), the threads, must be at least 1"},
        {"sizes a row", x, row({3, 10}), settings().as_row(), "sizes must be [] or a full real double column"},
        {"a size above N", x, column({3, 11}), settings().as_row(),
         "every size must be a whole number in max(3, order + 2)..size(x, 1)"},
        {"order 2: a size of 3", x, column({3}), with_order(2).as_row(),
         "every size must be a whole number in max(3, order + 2)..size(x, 1)"},
    };
    for (const auto &g : gateways)
        for (const auto &c : checks) {
            SCOPED_TRACE(std::string(g.name) + ", " + c.what);
            // For DCCA, y is the 10-by-1 x of the other cases, so a bad x is met first.
            const call_result r = g.plugin().call(g.nlhs, g.args(c.x, c.sizes, c.settings), g.rule);
            // The table's text has no prefix, so one row serves all three gateways, and a message
            // that named the wrong gateway would fail here.
            EXPECT_TRUE(ended_with_text(std::string(g.name) + ": " + c.message, r));
            EXPECT_TRUE(data_read_only_when_known(r));
        }
}

TEST(MfdfaGateway, OwnMessagesAndTheirOrder)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double qnan = std::numeric_limits<double>::quiet_NaN();
    // All four are valid, so in the calls with a wrong number of arguments or results the number
    // alone is at fault. The later rows replace one argument at a time, except where the order of
    // two checks is tested.
    const array x = column(ramp(10)), sizes = column({3, 10}), fine = settings().as_row(), q = column({-2, 0, 2});
    // The order of checks shows in the row with two faults: size 11 is beyond the ten samples and
    // q holds NaN, and the message about sizes must win. In the last two rows x has no rows, so
    // the large column counts cost no result data, and the product has to be formed in more than
    // 32 bits to be caught at 2^32.
    const rejected_call cases[] = {
        {"no arguments", 3, {}, MSG_MFDFA_SYNTAX},
        {"three arguments", 3, {x, sizes, fine}, MSG_MFDFA_SYNTAX},
        {"five arguments", 3, {x, sizes, fine, q, q}, MSG_MFDFA_SYNTAX},
        {"two results", 2, {x, sizes, fine, q}, MSG_MFDFA_SYNTAX},
        {"four results", 4, {x, sizes, fine, q}, MSG_MFDFA_SYNTAX},

        {"q a row", 3, {x, sizes, fine, row({-2, 2})}, MSG_Q},
        {"q 0-by-0", 3, {x, sizes, fine, full(mxDOUBLE_CLASS, 0, 0, {})}, MSG_Q},
        {"q single", 3, {x, sizes, fine, full(mxSINGLE_CLASS, 2, 1, {-2, 2})}, MSG_Q},
        {"q int32", 3, {x, sizes, fine, full(mxINT32_CLASS, 2, 1, {-2, 2})}, MSG_Q},
        {"q complex", 3, {x, sizes, fine, full_complex(mxDOUBLE_CLASS, 2, 1, {-2, 2}, {0, 0})}, MSG_Q},
        {"q sparse", 3, {x, sizes, fine, sparse(mxDOUBLE_CLASS, 2, 1, {{0, 0, 2.0}})}, MSG_Q},
        {"q a function handle", 3, {x, sizes, fine, without_data(mxFUNCTION_CLASS, 1, 1)}, MSG_Q},
        {"q holding NaN", 3, {x, sizes, fine, column({2, qnan})}, MSG_Q},
        {"q holding infinity", 3, {x, sizes, fine, column({inf, 2})}, MSG_Q},
        {"q holding -infinity", 3, {x, sizes, fine, column({2, -inf})}, MSG_Q},
        {"sizes are checked before q", 3, {x, column({3, 11}), fine, column({qnan})}, MSG_MFDFA_SIZE},

        // Fq's columns, numel(q) * C, at 2^31: x of no rows and 2^16 columns beside 2^15
        // values of q (no sizes, so no work and no result data).
        {"numel(q) * C = 2^31", 3,
         {full(mxDOUBLE_CLASS, 0, 65536, {}), default_request(), fine, column(std::vector<double>(32768, 1.0))},
         MSG_TOO_MANY},
        {"numel(q) * C = 2^32, which wraps to 0 in 32 bits", 3,
         {full(mxDOUBLE_CLASS, 0, 65536, {}), default_request(), fine, column(std::vector<double>(65536, 1.0))},
         MSG_TOO_MANY},
    };
    expect_rejected(mfdfa_gateway(), cases, MFDFA_RESULTS);
}

// The edges of the checks and a spread of options, each answered with the engine's bits.
TEST(MfdfaGateway, WhatEachCheckLetsThrough)
{
    // The lengths are chosen for the bounds: 12 is the least size at order 10, max(3, 10 + 2), and
    // also the whole length of the two-column matrix, so that case has a single size that fits.
    const matrix x10 = noise_matrix(10, 1, 3), x12x2 = noise_matrix(12, 2, 4);
    const struct {
        const char *what;
        matrix x;
        std::vector<uint32_t> sizes;
        settings s;
        std::vector<double> q;
    } cases[] = {
        {"kelvara_mfdfa's defaults", x10, {3, 5, 10}, with(&settings::layout, 1, with(&settings::demean, 1)), Q},
        {"no q: Fq of no columns", x12x2, {3, 12}, settings(), {}},
        {"q = -0.0, the logarithmic mean as q = 0", x10, {3, 10}, settings(), {-0.0, 0.0}},
        {"q of +-20 and beyond", x10, {3, 10}, settings(), {-40, -20, 20, 40}},
        {"q repeated, in any order", x10, {4, 3}, settings(), {2, -1, 2, 0.25}},
        {"order 0 at 3, demeaned", x10, {3}, with(&settings::demean, 1, with_order(0)), Q},
        {"order 10 at 12, two columns", x12x2, {12}, with_order(10), Q},
        {"sliding, step 2, both flags set", x10, {3, 4},
         with(&settings::step, 2, with(&settings::layout, 2, with(&settings::omit_nonfinite, 1))), Q},
        {"normalize_samples 0 changes nothing", x10, {3, 10}, with(&settings::normalize_samples, 0), Q},
        {"threads 64", x12x2, {3, 4, 12}, with(&settings::threads, 64), Q},
        {"an empty size list", x12x2, {}, settings(), Q},
        {"x of no rows", noise_matrix(0, 2, 1), {}, settings(), Q},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same settings travel two ways: as a row of doubles that the gateway must take apart,
        // and through as_options straight to the engine. A field read from the wrong place in the
        // row makes the results differ wherever that field matters.
        const call_result r =
            mfdfa_gateway().call(3, {c.x.as_array(), column(as_doubles(c.sizes)), c.s.as_row(), column(c.q)},
                                 MFDFA_RESULTS);
        EXPECT_TRUE(returned_mfdfa_bits(r, c.x, c.sizes, c.s.as_options(), c.q));
        EXPECT_TRUE(data_read_only_when_known(r));
    }
    // One column short of 2^31 columns of Fq passes: 2^16 - 1 columns of no rows and
    // 2^15 values of q.
    const matrix wide = noise_matrix(0, 65535, 1);
    // 65535 * 32768 is 2147450880, which is 32768 below 2^31: the nearest a column count can come
    // with this many values of q.
    const std::vector<double> many(32768, 1.0);
    const call_result r = mfdfa_gateway().call(3, {wide.as_array(), default_request(), settings().as_row(), column(many)},
                                               MFDFA_RESULTS);
    // With no rows there are no values to compare, so the check rests on the three widths, Fq's
    // being the full product.
    EXPECT_TRUE(returned_bits(r, {{}, {}, {}}, 0, {65535u * 32768u, 65535, 65535}));
}

// The defaults for [] and every kind of option, on a matrix with a gap, a non-finite
// sample and a flat run (whose windows are negligible), at sizes repeated and unordered.
TEST(MfdfaGateway, ResultsAreTheEnginesBits)
{
    matrix x = noise_matrix(400, 3, 8);
    // Values are stored column after column, 400 to each: 400 + 40 is row 40, counted from 0, of
    // the second column, and 800 + 399 is the last row of the third. The flat run below lies in
    // the first column, which stays finite.
    x.values[400 + 40] = std::numeric_limits<double>::quiet_NaN();
    x.values[800 + 399] = -std::numeric_limits<double>::infinity();
    for (size_t i = 100; i < 200; ++i)
        x.values[i] = 0.25;
    // The least size, 5, is also the least that order 3 allows, so one list serves all the cases.
    // Forward windows of 97 end at 388 and those of 7 at 399, so the infinite last sample lies
    // outside them, while 400, 10 and 5 divide the length and take it in.
    const std::vector<uint32_t> given = {400, 10, 5, 10, 97, 7};
    // The braces list the settings in the order of the gateway's row: order, demean, layout, step,
    // normalize_samples, omit_nonfinite, threads. So {3, 1, 2, 3, 0, 1, 3} is order 3, demeaned,
    // sliding by 3, omitting gaps, on three threads.
    const struct {
        const char *what;
        settings s;
    } cases[] = {
        {"kelvara_mfdfa's defaults: order 1, demeaned, both directions", {1, 1, 1, 1, 0, 0, 1}},
        {"order 0, forward", with_order(0)},
        {"order 3, sliding with step 3, omitting gaps, three threads", {3, 1, 2, 3, 0, 1, 3}},
        {"order 2, both, omitting gaps, two threads", {2, 0, 1, 1, 0, 1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const call_result r =
            mfdfa_gateway().call(3, {x.as_array(), column(as_doubles(given)), c.s.as_row(), column(Q)}, MFDFA_RESULTS);
        EXPECT_TRUE(returned_mfdfa_bits(r, x, given, c.s.as_options(), Q));
        // The flat run of column 1, whose profile is a line, leaves windows out of
        // q <= 0 wherever the fit takes a line whole.
        ASSERT_EQ(3u, r.results.size());
        // Order 0 is left out because it fits a constant: the profile of the flat run still
        // slopes, so a residue remains in its windows and they need not be negligible.
        if (c.s.order >= 1) {
            // Index 1 is the second size, 10, in the first column of x. Ten forward windows of
            // that size, 100..109 up to 190..199, lie wholly in the flat run.
            EXPECT_GT(r.values(2)[1], 0.0);
        }
    }
    // Order 2 raises the least size to 4, which shortens the default list: 400 / 2^k gives 12.5,
    // rounded to 13, then 6.25, rounded to 6, and the next, 3.125, rounds to 3 and is dropped. At
    // order 1 it would be allowed.
    const settings s = with_order(2);
    const call_result r = mfdfa_gateway().call(3, {x.as_array(), default_request(), s.as_row(), column(Q)}, MFDFA_RESULTS);
    EXPECT_TRUE(returned_mfdfa_bits(r, x, {400, 200, 100, 50, 25, 13, 6}, s.as_options(), Q));
}

TEST(DccaGateway, OwnMessagesAndTheirOrder)
{
    // x also serves as y in the calls where y is not at fault, since y has only to be a full real
    // double array of the same size.
    const array x = column(ramp(10)), sizes = column({3, 10}), fine = settings().as_row();
    // Rows with two faults fix the order of the checks: a single x beside a y of one sample must
    // give the message about x, and a short y beside settings of one number the message about y.
    // The row of ten values has as many elements as x, and the 10-by-2 array as many rows, so y
    // has to match in both dimensions.
    const rejected_call cases[] = {
        {"no arguments", 3, {}, MSG_DCCA_SYNTAX},
        {"three arguments", 3, {x, x, sizes}, MSG_DCCA_SYNTAX},
        {"five arguments", 3, {x, x, sizes, fine, fine}, MSG_DCCA_SYNTAX},
        {"two results", 2, {x, x, sizes, fine}, MSG_DCCA_SYNTAX},
        {"four results", 4, {x, x, sizes, fine}, MSG_DCCA_SYNTAX},

        {"x is checked before y", 3, {full(mxSINGLE_CLASS, 10, 1, ramp(10)), column({1}), sizes, fine}, MSG_DCCA_X},
        {"y one sample shorter", 3, {x, column(ramp(9)), sizes, fine}, MSG_Y},
        {"y one sample longer", 3, {x, column(ramp(11)), sizes, fine}, MSG_Y},
        {"y a row of the same length", 3, {x, row(ramp(10)), sizes, fine}, MSG_Y},
        {"y of two columns beside one", 3, {x, full(mxDOUBLE_CLASS, 10, 2, ramp(20)), sizes, fine}, MSG_Y},
        {"y single", 3, {x, full(mxSINGLE_CLASS, 10, 1, ramp(10)), sizes, fine}, MSG_Y},
        {"y sparse", 3, {x, sparse(mxDOUBLE_CLASS, 10, 1, {{2, 0, 1.0}}), sizes, fine}, MSG_Y},
        {"y complex", 3, {x, full_complex(mxDOUBLE_CLASS, 10, 1, ramp(10), ramp(10)), sizes, fine}, MSG_Y},
        {"y a cell", 3, {x, without_data(mxCELL_CLASS, 10, 1), sizes, fine}, MSG_Y},
        {"y is checked before settings", 3, {x, column(ramp(9)), sizes, column({1})}, MSG_Y},
        {"settings are checked after y", 3, {x, x, sizes, column({1})}, MSG_DCCA_SETTINGS},
    };
    expect_rejected(dcca_gateway(), cases, DCCA_RESULTS);
}

// The edges of the checks and every kind of option, on x and y with non-finite samples
// in some columns, at sizes repeated and unordered, and for [].
TEST(DccaGateway, ResultsAreTheEnginesBits)
{
    const matrix x10 = noise_matrix(10, 1, 3), y10 = noise_matrix(10, 1, 13);
    matrix x = noise_matrix(300, 3, 9), y = noise_matrix(300, 3, 10);
    // The NaN sits in the second column of x and the infinity in the third column of y, so a bad
    // sample is met from either side, while the first column is finite in both and gives ordinary
    // values to compare.
    x.values[300 + 17] = std::numeric_limits<double>::quiet_NaN();
    y.values[600 + 299] = std::numeric_limits<double>::infinity();
    // The least size here, 6, suits orders up to 4. The case of order 10 has its own list because
    // 6 and 7 are below its least size of 12.
    const std::vector<uint32_t> given = {300, 12, 6, 12, 97, 7};
    // Each case carries its own x and y, so one table can mix lengths, pair x with itself and pass
    // matrices of no rows. The largest step, 4294967295, is the top of the 32-bit unsigned range:
    // on ten samples the window at 0 is the only one, and the next start must not wrap round to a
    // small index.
    const struct {
        const char *what;
        matrix x, y;
        std::vector<uint32_t> sizes;
        settings s;
    } cases[] = {
        {"kelvara_dcca's defaults: sliding, step 1, demeaned", x, y, given, {1, 1, 2, 1, 0, 0, 1}},
        {"order 0 at 3 and N", x10, y10, {3, 10}, with_order(0)},
        {"order 10 at 12", x, y, {12, 300}, with_order(10)},
        {"forward, both flags set", x, y, given, with(&settings::omit_nonfinite, 1)},
        {"both directions, three threads", x, y, given, {2, 0, 1, 1, 1, 0, 3}},
        {"sliding with step 5, 64 threads", x, y, given, {3, 1, 2, 5, 0, 0, 64}},
        {"sliding, the largest step", x10, y10, {3, 4}, with(&settings::step, 4294967295.0, with(&settings::layout, 2))},
        {"x with itself", x, x, given, settings()},
        {"an empty size list", x, y, {}, settings()},
        {"x and y of no rows", noise_matrix(0, 2, 1), noise_matrix(0, 2, 2), {}, settings()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const call_result r = dcca_gateway().call(
            3, {c.x.as_array(), c.y.as_array(), column(as_doubles(c.sizes)), c.s.as_row()}, DCCA_RESULTS);
        EXPECT_TRUE(returned_dcca_bits(r, c.x, c.y, c.sizes, c.s.as_options()));
        EXPECT_TRUE(data_read_only_when_known(r));
    }
    // At order 3 the least size is 5, and 300 / 64 = 4.6875 rounds to just that, so it is kept.
    // The list also shows that each size is rounded from N / 2^k and not halved from the size
    // before: 300 / 32 = 9.375 gives 9, whereas half of 19 would round to 10.
    const settings s = with_order(3);
    const call_result r = dcca_gateway().call(3, {x.as_array(), y.as_array(), default_request(), s.as_row()},
                                              DCCA_RESULTS);
    EXPECT_TRUE(returned_dcca_bits(r, x, y, {300, 150, 75, 38, 19, 9, 5}, s.as_options()));
}

// The size list is each call's one block, and it is released.
TEST(EngineGateways, MfdfaAndDccaHoldOneBlockAndReleaseIt)
{
    const matrix x = noise_matrix(100, 2, 7);
    const array sizes = column({4, 10, 100}), s = settings().as_row();
    // The sizes are given outright, so the expected block is known beforehand: three entries. For
    // DCCA x is passed twice, and reading a second sequence must not add a block.
    const call_result calls[] = {
        mfdfa_gateway().call(3, {x.as_array(), sizes, s, column(Q)}, MFDFA_RESULTS),
        dcca_gateway().call(3, {x.as_array(), x.as_array(), sizes, s}, DCCA_RESULTS),
    };
    for (const call_result &r : calls) {
        ASSERT_TRUE(r.returned() && r.violations.empty()) << describe(r);
        const auto allocs = r.memory.allocs();
        ASSERT_EQ(1u, allocs.size());
        // Three sizes of 4 bytes make 12 bytes, whatever the number of samples, columns or values
        // of q. Comparing the count first keeps allocs[0] within the list.
        EXPECT_EQ(3 * sizeof(uint32_t), allocs[0].bytes);
        // The release must be the gateway's own: a block left for the host to reclaim would not be
        // counted as one.
        EXPECT_EQ(1u, r.memory.releases().size());
    }
}
