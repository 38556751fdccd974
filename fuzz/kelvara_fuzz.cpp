// Every gateway (kelvara_core, kelvara_engine, kelvara_mfdfa_engine, kelvara_dcca_engine)
// through the stand-in host, on argument and result counts, classes, shapes, storage and
// values decoded from the input, each call checked against a model of the gateway:
// - the model runs the documented checks in their documented order and names the
//   message of the first that fails; the call must end with exactly that message;
// - where the model accepts, the results must have the documented shapes and the
//   reference's bits: the plain loop for kelvara_core, the engine functions called
//   directly for the engine gateways;
// - every call must leave the stand-in host with no violation (no leak, double or
//   foreign free, data read of an array without data, stray or malformed result), must
//   release nothing after an error, and must take no argument's data before asking its
//   class and storage. AddressSanitizer and the stand-in's guard pages catch any read
//   or write out of bounds.
// Any disagreement aborts, so that libFuzzer keeps the input.
#include "dfa.h"
#include "dfa_engine.h"
#include "fuzz_support.h"
#include "plain_dfa.h"
#include "standin.h"
#include "standin_host.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using standin::call_result;

// ---------------------------------------------------------------- arguments

// An argument, and what the model knows of it.
struct argument {
    mxClassID cls = mxDOUBLE_CLASS;
    bool complex = false;
    bool sparse = false;
    bool readable = true;
    size_t rows = 0;
    size_t cols = 0;
    std::vector<double> values; // the real part by value, column-major, sparse storage expanded
    standin::array array;
};

bool is_numeric_class(mxClassID c)
{
    switch (c) {
    case mxDOUBLE_CLASS: case mxSINGLE_CLASS: case mxINT8_CLASS: case mxUINT8_CLASS: case mxINT16_CLASS:
    case mxUINT16_CLASS: case mxINT32_CLASS: case mxUINT32_CLASS: case mxINT64_CLASS: case mxUINT64_CLASS:
        return true;
    default:
        return false;
    }
}

template <typename T>
void put(std::vector<unsigned char> &out, T v)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof v);
    out.insert(out.end(), bytes, bytes + sizeof v);
}

// An integer of class T: often near the sizes a gateway takes, else any.
template <typename T>
T some_integer(FuzzedDataProvider &in, uint32_t near)
{
    if (in.ConsumeBool()) {
        const int64_t v = int64_t{near} - in.ConsumeIntegralInRange<int64_t>(-2, int64_t{near} + 2);
        const auto lo = static_cast<int64_t>(std::numeric_limits<T>::min());
        const auto hi = static_cast<int64_t>(std::min<uint64_t>(std::numeric_limits<T>::max(), INT64_MAX));
        return static_cast<T>(std::clamp(v, lo, hi));
    }
    return in.ConsumeIntegral<T>();
}

// Appends one element of class `cls` to `bytes` and returns its value as a double.
// `near` is a size the element may lie close to; `plain` asks for values of double
// arguments from `x` (sequence samples) rather than from the edge values.
double append_element(FuzzedDataProvider &in, mxClassID cls, uint32_t near, std::vector<unsigned char> &bytes)
{
    switch (cls) {
    case mxDOUBLE_CLASS: {
        double v = in.ConsumeBool() ? static_cast<double>(some_integer<int64_t>(in, near)) : fuzz::edge_double(in);
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
            v += 0.5;
        put(bytes, v);
        return v;
    }
    case mxSINGLE_CLASS: {
        float f;
        if (in.ConsumeBool()) {
            f = static_cast<float>(some_integer<int32_t>(in, near)) + (in.ConsumeBool() ? 0.0f : 0.75f);
        } else {
            const uint32_t u = in.ConsumeIntegral<uint32_t>();
            std::memcpy(&f, &u, sizeof f);
        }
        put(bytes, f);
        return f;
    }
    case mxLOGICAL_CLASS: {
        const mxLogical b = in.ConsumeBool();
        put(bytes, b);
        return b ? 1.0 : 0.0;
    }
    case mxINT8_CLASS: { const auto v = some_integer<int8_T>(in, near); put(bytes, v); return v; }
    case mxUINT8_CLASS: { const auto v = some_integer<uint8_T>(in, near); put(bytes, v); return v; }
    case mxINT16_CLASS: { const auto v = some_integer<int16_T>(in, near); put(bytes, v); return v; }
    case mxUINT16_CLASS: { const auto v = some_integer<uint16_T>(in, near); put(bytes, v); return v; }
    case mxINT32_CLASS: { const auto v = some_integer<int32_T>(in, near); put(bytes, v); return v; }
    case mxUINT32_CLASS: { const auto v = some_integer<uint32_T>(in, near); put(bytes, v); return v; }
    case mxINT64_CLASS: { const auto v = some_integer<int64_T>(in, near); put(bytes, v); return static_cast<double>(v); }
    case mxUINT64_CLASS: { const auto v = some_integer<uint64_T>(in, near); put(bytes, v); return static_cast<double>(v); }
    default: return 0.0;
    }
}

// Builds the host array of `a` from its parts.
void make_array(argument &a, standin::host::array_parts &parts)
{
    parts.cls = a.cls;
    parts.complex = a.complex;
    parts.sparse = a.sparse;
    parts.readable = a.readable;
    parts.rows = a.rows;
    parts.cols = a.cols;
    a.array = standin::array(
        std::shared_ptr<mxArray>(standin::host::create_argument(parts), standin::host::destroy_argument));
}

// An array without readable data: of a class that has none (char, cell, struct,
// function handle, unknown), or a double array too large to hold, which a gateway
// must refuse from its shape alone.
argument dataless(FuzzedDataProvider &in)
{
    static const mxClassID classes[] = {mxCHAR_CLASS, mxCELL_CLASS, mxSTRUCT_CLASS, mxFUNCTION_CLASS,
                                        mxUNKNOWN_CLASS, mxDOUBLE_CLASS, mxSINGLE_CLASS, mxINT8_CLASS};
    argument a;
    a.cls = classes[in.ConsumeIntegralInRange<size_t>(0, sizeof classes / sizeof classes[0] - 1)];
    a.readable = false;
    a.complex = is_numeric_class(a.cls) && in.ConsumeBool();
    auto dim = [&in](bool large) -> size_t {
#if SIZE_MAX > UINT32_MAX
        if (large) {
            static const size_t big[] = {size_t{1} << 31, (size_t{1} << 31) - 1, size_t{1} << 32,
                                         (size_t{1} << 32) + 1, (size_t{1} << 32) - 1, size_t{1} << 33};
            return big[in.ConsumeIntegralInRange<size_t>(0, sizeof big / sizeof big[0] - 1)];
        }
#else
        (void)large;
#endif
        return in.ConsumeIntegralInRange<size_t>(0, 5);
    };
    a.rows = dim(in.ConsumeIntegralInRange<int>(0, 3) == 0);
    a.cols = dim(in.ConsumeIntegralInRange<int>(0, 3) == 0);
    standin::host::array_parts parts;
    make_array(a, parts);
    return a;
}

// A readable array of class `cls`, rows-by-cols, full or sparse (double and logical
// only, as hosts have them), complex or not, its values near `near`.
argument readable(FuzzedDataProvider &in, mxClassID cls, size_t rows, size_t cols, bool complex, bool sparse,
                  uint32_t near)
{
    argument a;
    a.cls = cls;
    a.complex = complex && is_numeric_class(cls);
    a.sparse = sparse && (cls == mxDOUBLE_CLASS || cls == mxLOGICAL_CLASS);
    a.rows = rows;
    a.cols = cols;
    a.values.assign(rows * cols, 0.0);
    standin::host::array_parts parts;
    std::vector<unsigned char> im;
    if (!a.sparse) {
        for (double &v : a.values)
            v = append_element(in, cls, near, parts.re);
        if (a.complex)
            for (size_t i = 0; i < a.values.size(); ++i)
                append_element(in, cls, near, parts.im);
    } else {
        parts.jc.push_back(0);
        for (size_t c = 0; c < cols; ++c) {
            for (size_t r = 0; r < rows; ++r) {
                if (!in.ConsumeBool())
                    continue;
                parts.ir.push_back(static_cast<mwIndex>(r));
                a.values[r + rows * c] = append_element(in, cls, near, parts.re);
                if (a.complex)
                    append_element(in, cls, near, parts.im);
            }
            parts.jc.push_back(static_cast<mwIndex>(parts.ir.size()));
        }
    }
    make_array(a, parts);
    return a;
}

// A full real double array of the given values.
argument double_array(size_t rows, size_t cols, std::vector<double> values)
{
    argument a;
    a.rows = rows;
    a.cols = cols;
    standin::host::array_parts parts;
    for (double v : values)
        put(parts.re, v);
    a.values = std::move(values);
    make_array(a, parts);
    return a;
}

mxClassID some_class(FuzzedDataProvider &in)
{
    static const mxClassID classes[] = {mxDOUBLE_CLASS, mxSINGLE_CLASS, mxLOGICAL_CLASS, mxINT8_CLASS,
                                        mxUINT8_CLASS, mxINT16_CLASS, mxUINT16_CLASS, mxINT32_CLASS,
                                        mxUINT32_CLASS, mxINT64_CLASS, mxUINT64_CLASS};
    return classes[in.ConsumeIntegralInRange<size_t>(0, sizeof classes / sizeof classes[0] - 1)];
}

// Any argument at all: any class, shape and storage, with small dimensions.
argument any_argument(FuzzedDataProvider &in, uint32_t near)
{
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0)
        return dataless(in);
    const size_t rows = in.ConsumeIntegralInRange<size_t>(0, 6), cols = in.ConsumeIntegralInRange<size_t>(0, 4);
    const mxClassID cls = some_class(in);
    const bool complex = in.ConsumeIntegralInRange<int>(0, 3) == 0;
    const bool sparse = in.ConsumeIntegralInRange<int>(0, 3) == 0;
    return readable(in, cls, rows, cols, complex, sparse, near);
}

// Sequences: a full real double N-by-C array (a column for C = 1) of sample values,
// sometimes sparse, complex or of another class or shape.
argument some_sequences(FuzzedDataProvider &in, uint32_t longest, uint32_t C)
{
    const uint32_t N = fuzz::some_length(in, longest);
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return readable(in, mxDOUBLE_CLASS, N % 40, C, false, true, 0); // sparse
    case 1: return any_argument(in, N);
    default: {
        std::vector<double> x;
        for (uint32_t c = 0; c < C; ++c) {
            const std::vector<double> column = fuzz::some_sequence(in, N);
            x.insert(x.end(), column.begin(), column.end());
        }
        return double_array(N, C, std::move(x));
    }
    }
}

// Window sizes for sequences of N samples: mostly a column of sizes within or near
// smallest..N, of any real class; sometimes [] or anything.
argument some_sizes(FuzzedDataProvider &in, uint32_t N, uint32_t smallest)
{
    const int kind = in.ConsumeIntegralInRange<int>(0, 9);
    if (kind == 0)
        return double_array(0, 0, {});
    if (kind == 1)
        return any_argument(in, N);
    const uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 10);
    const mxClassID cls = kind < 6 ? mxDOUBLE_CLASS : some_class(in);
    std::vector<double> sizes(count);
    for (double &v : sizes) {
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: v = smallest + in.ConsumeIntegralInRange<uint32_t>(0, 2); break;
        case 1: v = N - std::min(N, in.ConsumeIntegralInRange<uint32_t>(0, 2)); break;
        case 2: v = fuzz::edge_double(in); break;
        default: v = in.ConsumeIntegralInRange<uint32_t>(smallest, std::max(smallest, N)); break;
        }
    }
    if (cls != mxDOUBLE_CLASS || in.ConsumeIntegralInRange<int>(0, 7) == 0)
        return readable(in, cls, count, 1, false, in.ConsumeIntegralInRange<int>(0, 5) == 0, N);
    return double_array(count, 1, std::move(sizes));
}

// The settings row: mostly seven valid settings, sometimes one or more out of range
// or not whole, sometimes of another shape or class.
argument some_settings(FuzzedDataProvider &in)
{
    const int kind = in.ConsumeIntegralInRange<int>(0, 9);
    if (kind == 0)
        return any_argument(in, 1);
    std::vector<double> s = {static_cast<double>(in.ConsumeIntegralInRange<int>(0, 10)),
                             static_cast<double>(in.ConsumeBool()),
                             static_cast<double>(in.ConsumeIntegralInRange<int>(0, 2)),
                             static_cast<double>(in.ConsumeBool() ? 1 : in.ConsumeIntegralInRange<int>(1, 40)),
                             static_cast<double>(in.ConsumeBool()),
                             static_cast<double>(in.ConsumeBool()),
                             static_cast<double>(in.ConsumeIntegralInRange<int>(1, 6))};
    for (int k = in.ConsumeIntegralInRange<int>(0, kind < 5 ? 0 : 2); k > 0; --k)
        s[in.ConsumeIntegralInRange<size_t>(0, s.size() - 1)] = fuzz::edge_double(in);
    if (kind == 1)
        s.resize(in.ConsumeIntegralInRange<size_t>(0, 9), 1.0);
    if (kind == 2)
        return double_array(s.size(), 1, s); // a column
    return double_array(1, s.size(), s);
}

// q: a column of finite values, sometimes with a value that is not, or anything.
argument some_q(FuzzedDataProvider &in)
{
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
        return any_argument(in, 2);
    std::vector<double> q(in.ConsumeIntegralInRange<size_t>(0, 8));
    for (double &v : q)
        v = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-20, 20) / 2.0 : fuzz::edge_double(in);
    if (in.ConsumeBool())
        for (double &v : q)
            if (!std::isfinite(v))
                v = 1.0;
    return double_array(q.size(), 1, std::move(q));
}

// ---------------------------------------------------------------- the model

// The model would have to read the data of an array without readable data, which a
// real host's array always has: the input is left out.
struct not_meaningful {};

const std::vector<double> &data_of(const argument &a)
{
    if (!a.readable)
        throw not_meaningful();
    return a.values;
}

bool real_double(const argument &a) { return a.cls == mxDOUBLE_CLASS && !a.complex; }
bool full_double(const argument &a) { return real_double(a) && !a.sparse && a.rows <= UINT32_MAX && a.cols <= UINT32_MAX; }

// A size or setting as the gateways read it: truncated toward zero, 0 where it has no
// unsigned 32-bit integer part.
uint32_t truncated(double v) { return v > -1.0 && v < 4294967296.0 ? static_cast<uint32_t>(v) : 0; }
bool whole(double v) { return static_cast<double>(truncated(v)) == v; }

// What the model says a call must do: end with `message`, or return these results
// (each with its rows, columns and values).
struct expected_result {
    size_t rows, cols;
    std::vector<double> values;
};
struct prediction {
    std::string message; // empty: the call returns
    std::vector<expected_result> results;
};

prediction refused(std::string message) { return {std::move(message), {}}; }

prediction model_core(int nlhs, const std::vector<argument> &args)
{
    if ((args.size() != 1 && args.size() != 2) || nlhs != 2)
        return refused("Incorrect number of parameters.\nSyntax: [intervals, flucts] = kelvara_core(x, intervals)");
    const argument &x = args[0];
    if (x.cols != 1 || x.rows > UINT32_MAX)
        return refused("Input sequence must be a vector.");
    if (!real_double(x))
        return refused("Input sequence must be floating-point real.");
    const auto N = static_cast<uint32_t>(x.rows);
    const std::vector<double> &samples = data_of(x);
    std::vector<uint32_t> sizes;
    if (args.size() == 2) {
        const argument &given = args[1];
        if (given.cols != 1 || given.rows > UINT32_MAX)
            return refused("Intervals must be a vector.");
        if (given.complex || !(is_numeric_class(given.cls) || given.cls == mxLOGICAL_CLASS))
            return refused("Intervals must be real.");
        if (given.rows < 2)
            return refused("Number of intervals must be greater than one.");
        for (double v : data_of(given)) {
            const uint32_t n = truncated(v);
            if (n < 3 || n > N)
                return refused("Invalid interval size: must be between size of sequence x and 3.");
            sizes.push_back(n);
        }
    } else {
        sizes = fuzz::halving_series(N);
    }
    const std::vector<double> flucts = plain_fluctuations_of(samples, sizes);
    const auto count = sizes.size();
    return {"", {{count, 1, std::vector<double>(sizes.begin(), sizes.end())}, {count, 1, flucts}}};
}

// The engine gateways' shared checks, and their results.
struct engine_model {
    const char *name;
    std::string refusal;
    uint32_t N = 0, C = 0;
    dfa_options options;
    std::vector<uint32_t> sizes;

    std::string named(const char *what) const { return std::string(name) + ": " + what; }

    bool sequences(const argument &x)
    {
        if (!full_double(x) || x.cols == 0) {
            refusal = named("x must be a full real double array of one or more columns");
            return false;
        }
        N = static_cast<uint32_t>(x.rows);
        C = static_cast<uint32_t>(x.cols);
        return true;
    }

    bool settings(const argument &s)
    {
        static const struct {
            uint32_t lowest, highest;
            const char *what;
        } ranges[] = {
            {0, DFA_MAX_ORDER, "settings(1), the order, must be in 0..10"},
            {0, 1, "settings(2), demean, must be 0 or 1"},
            {0, 2, "settings(3), the layout, must be 0 (forward), 1 (both) or 2 (sliding)"},
            {1, UINT32_MAX, "settings(4), the step, must be at least 1"},
            {0, 1, "settings(5), normalize_samples, must be 0 or 1"},
            {0, 1, "settings(6), omit_nonfinite, must be 0 or 1"},
            {1, UINT32_MAX, "settings(7), the threads, must be at least 1"},
        };
        if (!full_double(s) || s.rows != 1 || s.cols != 7 ||
            !std::all_of(data_of(s).begin(), data_of(s).end(), whole)) {
            refusal = named("settings must be a full real double row of whole numbers "
                            "[order demean layout step normalize_samples omit_nonfinite threads]");
            return false;
        }
        uint32_t v[7];
        for (int k = 0; k < 7; ++k) {
            v[k] = truncated(s.values[static_cast<size_t>(k)]);
            if (v[k] < ranges[k].lowest || v[k] > ranges[k].highest) {
                refusal = named(ranges[k].what);
                return false;
            }
        }
        const dfa_layout layouts[] = {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding};
        options.order = v[0];
        options.demean = v[1] != 0;
        options.layout = layouts[v[2]];
        options.step = v[3];
        options.normalize_samples = v[4] != 0;
        options.omit_nonfinite = v[5] != 0;
        options.threads = v[6];
        return true;
    }

    bool size_list(const argument &given)
    {
        const uint32_t smallest = std::max<uint32_t>(3, options.order + 2);
        if (full_double(given) && given.rows == 0 && given.cols == 0) {
            for (uint32_t n : fuzz::halving_series(N))
                if (n >= smallest)
                    sizes.push_back(n);
            return true;
        }
        if (!full_double(given) || given.cols != 1) {
            refusal = named("sizes must be [] or a full real double column");
            return false;
        }
        for (double v : data_of(given)) {
            const uint32_t n = truncated(v);
            if (!whole(v) || n < smallest || n > N) {
                refusal = named("every size must be a whole number in max(3, order + 2)..size(x, 1)");
                return false;
            }
            sizes.push_back(n);
        }
        return true;
    }
};

// Sequence values of a full double argument that the model accepted.
const double *samples(const argument &a) { return data_of(a).data(); }

prediction model_engine(int nlhs, const std::vector<argument> &args)
{
    engine_model m{"kelvara_engine", "", 0, 0, {}, {}};
    if (args.size() != 3 || nlhs != 2)
        return refused("kelvara_engine: use [flucts, windows] = kelvara_engine(x, sizes, settings)");
    if (!m.sequences(args[0]) || !m.settings(args[2]) || !m.size_list(args[1]))
        return refused(m.refusal);
    const double *x = samples(args[0]);
    const auto count = static_cast<uint32_t>(m.sizes.size());
    const size_t cells = size_t{count} * m.C;
    std::vector<double> f(cells, -1.0), w(cells, -1.0);
    dfa_engine(x, m.N, m.C, m.sizes.data(), count, m.options, f.data(), w.data());
    return {"", {{count, m.C, f}, {count, m.C, w}}};
}

prediction model_mfdfa(int nlhs, const std::vector<argument> &args)
{
    engine_model m{"kelvara_mfdfa_engine", "", 0, 0, {}, {}};
    if (args.size() != 4 || nlhs != 3)
        return refused("kelvara_mfdfa_engine: use [Fq, windows, negligible] = kelvara_mfdfa_engine(x, sizes, settings, q)");
    if (!m.sequences(args[0]) || !m.settings(args[2]) || !m.size_list(args[1]))
        return refused(m.refusal);
    const argument &q = args[3];
    if (!full_double(q) || q.cols != 1 ||
        !std::all_of(data_of(q).begin(), data_of(q).end(), [](double v) { return std::isfinite(v); }))
        return refused("kelvara_mfdfa_engine: q must be a full real double column of finite values");
    const auto nq = static_cast<uint32_t>(q.rows);
    if (uint64_t{nq} * m.C >= (uint64_t{1} << 31))
        return refused("kelvara_mfdfa_engine: numel(q) * size(x, 2) must be below 2^31");
    const double *x = samples(args[0]);
    const auto count = static_cast<uint32_t>(m.sizes.size());
    const size_t cells = size_t{count} * m.C;
    std::vector<double> fq(cells * nq, -1.0), w(cells, -1.0), neg(cells, -1.0);
    mfdfa_engine(x, m.N, m.C, m.sizes.data(), count, m.options, q.values.data(), nq, fq.data(),
                 w.data(), neg.data());
    return {"", {{count, size_t{nq} * m.C, fq}, {count, m.C, w}, {count, m.C, neg}}};
}

prediction model_dcca(int nlhs, const std::vector<argument> &args)
{
    engine_model m{"kelvara_dcca_engine", "", 0, 0, {}, {}};
    if (args.size() != 4 || nlhs != 3)
        return refused("kelvara_dcca_engine: use [Fxy, Fx, Fy] = kelvara_dcca_engine(x, y, sizes, settings)");
    if (!m.sequences(args[0]))
        return refused(m.refusal);
    const argument &y = args[1];
    if (!full_double(y) || y.rows != m.N || y.cols != m.C)
        return refused("kelvara_dcca_engine: y must be a full real double array of the size of x");
    if (!m.settings(args[3]) || !m.size_list(args[2]))
        return refused(m.refusal);
    const double *x = samples(args[0]);
    const auto count = static_cast<uint32_t>(m.sizes.size());
    const size_t cells = size_t{count} * m.C;
    std::vector<double> fxy(cells, -1.0), fx(cells, -1.0), fy(cells, -1.0);
    dcca_engine(x, samples(y), m.N, m.C, m.sizes.data(), count, m.options, fxy.data(), fx.data(),
                fy.data());
    return {"", {{count, m.C, fxy}, {count, m.C, fx}, {count, m.C, fy}}};
}

// ---------------------------------------------------------------- the gateways

struct gateway {
    const char *file;
    int results;       // the result count it takes
    int arguments;     // the argument count it takes (kelvara_core: 1 or 2)
    standin::result_rule rule;
    prediction (*model)(int, const std::vector<argument> &);
};

const gateway gateways[] = {
    {KELVARA_PLUGIN_PATH, 2, 2, {2, true}, model_core},
    {KELVARA_ENGINE_PLUGIN_PATH, 2, 3, {2, true}, model_engine},
    {KELVARA_MFDFA_ENGINE_PLUGIN_PATH, 3, 4, {3, false}, model_mfdfa},
    {KELVARA_DCCA_ENGINE_PLUGIN_PATH, 3, 4, {3, true}, model_dcca},
};

const standin::plugin &plugin_of(size_t g)
{
    static const std::unique_ptr<standin::plugin> loaded[] = {
        std::make_unique<standin::plugin>(gateways[0].file), std::make_unique<standin::plugin>(gateways[1].file),
        std::make_unique<standin::plugin>(gateways[2].file), std::make_unique<standin::plugin>(gateways[3].file)};
    return *loaded[g];
}

// Samples the sequences may have: the engines' fits cost more a sample.
constexpr uint32_t CORE_LONGEST = 4096;
constexpr uint32_t ENGINE_LONGEST = 700;

// The arguments of gateway g: each slot's usual kind of argument most of the time, and
// anything at all in some slots; every slot past the gateway's count is anything.
std::vector<argument> some_arguments(FuzzedDataProvider &in, size_t g, size_t count)
{
    std::vector<argument> args;
    const uint32_t C = in.ConsumeIntegralInRange<uint32_t>(1, g == 0 ? 1 : 3);
    uint32_t N = 0, smallest = 3;
    for (size_t slot = 0; slot < count; ++slot) {
        if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
            args.push_back(any_argument(in, N));
            continue;
        }
        // The kind of argument this slot takes: x, y, sizes, settings or q.
        enum { X, Y, SIZES, SETTINGS, Q, ANY } kind = ANY;
        static const int kinds[4][4] = {{X, SIZES, ANY, ANY}, {X, SIZES, SETTINGS, ANY},
                                        {X, SIZES, SETTINGS, Q}, {X, Y, SIZES, SETTINGS}};
        if (slot < 4)
            kind = static_cast<decltype(kind)>(kinds[g][slot]);
        switch (kind) {
        case X:
            args.push_back(some_sequences(in, g == 0 ? CORE_LONGEST : ENGINE_LONGEST, C));
            N = static_cast<uint32_t>(std::min<size_t>(args.back().rows, UINT32_MAX));
            break;
        case Y:
            if (N > ENGINE_LONGEST || in.ConsumeIntegralInRange<int>(0, 5) == 0) {
                args.push_back(some_sequences(in, ENGINE_LONGEST, C));
            } else {
                std::vector<double> y;
                for (uint32_t c = 0; c < C; ++c) {
                    const std::vector<double> column = fuzz::some_sequence(in, N);
                    y.insert(y.end(), column.begin(), column.end());
                }
                args.push_back(double_array(N, C, std::move(y)));
            }
            break;
        case SIZES: args.push_back(some_sizes(in, N, smallest)); break;
        case SETTINGS: args.push_back(some_settings(in)); break;
        case Q: args.push_back(some_q(in)); break;
        case ANY: args.push_back(any_argument(in, N)); break;
        }
    }
    return args;
}

// Every data pointer taken of an argument came after its class and its storage were
// asked (a host may abort on the data pointer of, say, a function handle).
bool data_read_only_when_known(const call_result &r)
{
    std::set<int> class_known, storage_known;
    for (const standin::host_call &c : r.host_calls) {
        if (c.argument < 0)
            continue;
        if (c.function == "mxIsDouble" || c.function == "mxGetClassID")
            class_known.insert(c.argument);
        else if (c.function == "mxIsSparse")
            storage_known.insert(c.argument);
        else if (c.function == "mxGetPr" || c.function == "mxGetData" || c.function == "mxGetIr" ||
                 c.function == "mxGetJc")
            if (class_known.count(c.argument) == 0 || storage_known.count(c.argument) == 0)
                return false;
    }
    return true;
}

void check_call(const call_result &r, const prediction &want)
{
    const std::string account = standin::describe(r);
    fuzz::require(r.violations.empty(), "the stand-in host recorded violations\n  %s", account.c_str());
    fuzz::require(data_read_only_when_known(r), "an argument's data was taken before its class and storage were "
                                                "known\n  %s", account.c_str());
    if (!want.message.empty()) {
        fuzz::require(r.failed() && !r.host_error && r.errors_raised == 1 && r.message == want.message,
                      "expected the error \"%s\"\n  %s", want.message.c_str(), account.c_str());
        fuzz::require(r.memory.releases().empty(), "memory released after an error\n  %s", account.c_str());
        fuzz::require(r.memory.reclaimed_blocks == r.memory.allocs().size(),
                      "the host did not reclaim every block\n  %s", account.c_str());
        return;
    }
    fuzz::require(r.returned() && r.errors_raised == 0, "expected a normal return\n  %s", account.c_str());
    fuzz::require(r.memory.reclaimed_blocks == 0 && r.memory.releases().size() == r.memory.allocs().size(),
                  "blocks left held on a normal return\n  %s", account.c_str());
    fuzz::require(r.results.size() >= want.results.size(), "too few result slots\n  %s", account.c_str());
    for (size_t k = 0; k < want.results.size(); ++k) {
        const standin::result_slot &got = r.results[k];
        const expected_result &e = want.results[k];
        fuzz::require(got.filled && got.cls == mxDOUBLE_CLASS && !got.complex && !got.sparse && got.rows == e.rows &&
                          got.cols == e.cols,
                      "result %zu is not a real full double %zu-by-%zu array\n  %s", k, e.rows, e.cols,
                      account.c_str());
        fuzz::require(got.values.size() == e.values.size(), "result %zu holds %zu values, expected %zu", k,
                      got.values.size(), e.values.size());
        const std::string what = "result " + std::to_string(k);
        fuzz::require_same_bits(what.c_str(), e.values.data(), got.values.data(), e.values.size());
    }
}

} // namespace

// The plug-ins are opened before the first input, so that their coverage counts from it.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    for (size_t g = 0; g < sizeof gateways / sizeof gateways[0]; ++g)
        plugin_of(g);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const size_t g = in.ConsumeIntegralInRange<size_t>(0, 3);
    const gateway &gw = gateways[g];
    // The counts: mostly those the gateway takes (kelvara_core: one or two arguments).
    const int nlhs = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegralInRange<int>(0, 4) : gw.results;
    size_t nrhs = static_cast<size_t>(gw.arguments);
    if (g == 0 && in.ConsumeBool())
        nrhs = 1;
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
        nrhs = in.ConsumeIntegralInRange<size_t>(0, 5);
    std::vector<argument> args = some_arguments(in, g, nrhs);

    prediction want;
    try {
        want = gw.model(nlhs, args);
    } catch (const not_meaningful &) {
        return 0;
    }
    std::vector<standin::array> arrays;
    for (const argument &a : args)
        arrays.push_back(a.array);
    const call_result r = plugin_of(g).call(nlhs, arrays, gw.rule);
    if (want.message.empty())
        fuzz::show("gateway %zu, %d result(s), %zu argument(s): expected to return\n  %s", g, nlhs, args.size(),
                   standin::describe(r).c_str());
    else
        fuzz::show("gateway %zu, %d result(s), %zu argument(s): expected \"%s\"\n  %s", g, nlhs, args.size(),
                   want.message.c_str(), standin::describe(r).c_str());
    check_call(r, want);
    return 0;
}
