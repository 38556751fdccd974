#include "marshal.h"

#include "dfa.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

[[noreturn]] void fail(const char *message)
{
    mexErrMsgTxt(message);
    std::abort(); // not reached: the host ends the call
}

[[noreturn]] void fail(const char *gateway, const char *what)
{
    // On the stack, not in a std::string: the host's error call may leave this frame
    // without running destructors. Every message is far shorter.
    char message[512];
    std::snprintf(message, sizeof message, "%s: %s", gateway, what);
    fail(message);
}

[[noreturn]] void fail_with_id(const char *identifier, const char *gateway, const char *what)
{
    char message[512];
    std::snprintf(message, sizeof message, "%s: %s", gateway, what);
    mexErrMsgIdAndTxt(identifier, "%s", message);
    std::abort(); // not reached: the host ends the call
}

bool column_length(const mxArray *a, uint32_t *rows)
{
    const auto m = static_cast<uint64_t>(mxGetM(a));
    if (static_cast<uint64_t>(mxGetN(a)) != 1 || m > UINT32_MAX)
        return false;
    *rows = static_cast<uint32_t>(m);
    return true;
}

bool is_real_double(const mxArray *a) { return mxIsDouble(a) && !mxIsComplex(a); }

bool full_double_shape(const mxArray *a, uint32_t *rows, uint32_t *cols)
{
    if (!is_real_double(a) || mxIsSparse(a))
        return false;
    const auto m = static_cast<uint64_t>(mxGetM(a));
    const auto n = static_cast<uint64_t>(mxGetN(a));
    if (m > UINT32_MAX || n > UINT32_MAX)
        return false;
    *rows = static_cast<uint32_t>(m);
    *cols = static_cast<uint32_t>(n);
    return true;
}

bool full_double_column_length(const mxArray *a, uint32_t *rows)
{
    uint32_t cols = 0;
    return full_double_shape(a, rows, &cols) && cols == 1;
}

bool finite_double_column_length(const mxArray *a, uint32_t *rows)
{
    if (!full_double_column_length(a, rows))
        return false;
    const double *v = mxGetPr(a);
    for (uint32_t i = 0; i < *rows; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

bool is_default_request(const mxArray *a)
{
    uint32_t rows = 0, cols = 0;
    return full_double_shape(a, &rows, &cols) && rows == 0 && cols == 0;
}

bool is_real_numeric(const mxArray *a)
{
    if (mxIsComplex(a))
        return false;
    switch (mxGetClassID(a)) {
    case mxDOUBLE_CLASS: case mxSINGLE_CLASS: case mxLOGICAL_CLASS:
    case mxINT8_CLASS: case mxUINT8_CLASS: case mxINT16_CLASS: case mxUINT16_CLASS:
    case mxINT32_CLASS: case mxUINT32_CLASS: case mxINT64_CLASS: case mxUINT64_CLASS:
        return true;
    default:
        return false;
    }
}

namespace {

// Element i of the stored data of `a`, by value, as if the array were converted to double.
double stored_value(const mxArray *a, mxClassID id, size_t i)
{
    const void *data = mxGetData(a);
    switch (id) {
    case mxDOUBLE_CLASS: return static_cast<const double *>(data)[i];
    case mxSINGLE_CLASS: return static_cast<const float *>(data)[i];
    case mxLOGICAL_CLASS: return static_cast<const mxLogical *>(data)[i] ? 1.0 : 0.0;
    case mxINT8_CLASS: return static_cast<const int8_T *>(data)[i];
    case mxUINT8_CLASS: return static_cast<const uint8_T *>(data)[i];
    case mxINT16_CLASS: return static_cast<const int16_T *>(data)[i];
    case mxUINT16_CLASS: return static_cast<const uint16_T *>(data)[i];
    case mxINT32_CLASS: return static_cast<const int32_T *>(data)[i];
    case mxUINT32_CLASS: return static_cast<const uint32_T *>(data)[i];
    case mxINT64_CLASS: return static_cast<double>(static_cast<const int64_T *>(data)[i]);
    case mxUINT64_CLASS: return static_cast<double>(static_cast<const uint64_T *>(data)[i]);
    default: return 0.0; // not reached: callers check the class first
    }
}

// Writes the K values of the real column `a` into out[0..K-1] as doubles, expanding
// sparse storage (whose unlisted elements are zero).
template <typename Out, typename Convert>
void read_column(const mxArray *a, uint32_t K, Out *out, Convert convert)
{
    const mxClassID id = mxGetClassID(a);
    if (!mxIsSparse(a)) {
        for (uint32_t i = 0; i < K; ++i)
            out[i] = convert(stored_value(a, id, i));
        return;
    }
    const Out zero = convert(0.0);
    for (uint32_t i = 0; i < K; ++i)
        out[i] = zero;
    // One column: its entries are those listed from jc[0] to jc[1].
    const mwIndex *ir = mxGetIr(a);
    const mwIndex *jc = mxGetJc(a);
    for (mwIndex p = jc[0]; p < jc[1]; ++p)
        out[ir[p]] = convert(stored_value(a, id, static_cast<size_t>(p)));
}

uint32_t truncated_size(double v)
{
    // Anything without an unsigned 32-bit integer part (negative, NaN, infinite,
    // 2^32 or more) becomes 0, which no valid size is.
    if (!(v > -1.0 && v < 4294967296.0))
        return 0;
    return static_cast<uint32_t>(v);
}

} // namespace

run_status read_profile(const mxArray *x, uint32_t N, double *y, stop_probe stop)
{
    if (mxIsSparse(x)) {
        read_column(x, N, y, [](double v) { return v; });
        return cumulative_profile(N, y, y, stop); // in place: each x[i] is read before y[i] is written
    }
    return cumulative_profile(N, mxGetPr(x), y, stop);
}

bool read_whole_numbers(const mxArray *a, uint32_t K, uint32_t *values)
{
    bool exact = true;
    read_column(a, K, values, [&exact](double v) {
        const uint32_t n = truncated_size(v);
        exact = exact && static_cast<double>(n) == v;
        return n;
    });
    return exact;
}

bool sizes_in_range(const uint32_t *sizes, uint32_t count, uint32_t smallest, uint32_t N)
{
    for (uint32_t k = 0; k < count; ++k)
        if (sizes[k] < smallest || sizes[k] > N)
            return false;
    return true;
}

uint32_t *default_sizes(uint32_t N, uint32_t smallest, uint32_t *count)
{
    const uint32_t all = default_interval_count(N);
    auto *sizes = static_cast<uint32_t *>(mxCalloc(all, sizeof(uint32_t)));
    default_intervals(N, all, sizes);
    uint32_t kept = all;
    while (kept > 0 && sizes[kept - 1] < smallest)
        --kept;
    *count = kept;
    return sizes;
}

void destroy_results(mxArray *slots[], int count)
{
    for (int k = 0; k < count; ++k) {
        mxDestroyArray(slots[k]);
        slots[k] = nullptr;
    }
}

mxArray *double_matrix(uint32_t rows, uint32_t cols)
{
    return mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols), mxREAL);
}

template <typename T>
mxArray *double_column(uint32_t count, const T *values)
{
    static_assert(std::numeric_limits<T>::digits <= std::numeric_limits<double>::digits,
                  "every value must convert to double exactly");
    mxArray *a = double_matrix(count, 1);
    double *out = mxGetPr(a);
    for (uint32_t k = 0; k < count; ++k)
        out[k] = static_cast<double>(values[k]);
    return a;
}

template mxArray *double_column(uint32_t count, const double *values);
template mxArray *double_column(uint32_t count, const uint32_t *values);
