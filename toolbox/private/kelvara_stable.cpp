// [intervals, flucts] = kelvara_stable(x)
// [intervals, flucts] = kelvara_stable(x, intervals)
//
// The compiled half of kelvara_dfa(..., 'Method', 'stable'), kept in kelvara_dfa's
// private folder: the fluctuations of the column x computed by stable_fluctuations,
// at the given window sizes or at kelvara_core's default halving series.
//
// kelvara_dfa checks and converts the user's arguments first and passes x as a full
// real double column and the sizes as whole numbers in 3..N. The checks here only
// keep a direct call from reading memory it should not; their messages name this
// function, which users do not call.
#include "dfa.h"
#include "export.h"
#include "stable_dfa.h"

#include "mex.h"

#include <cstdint>

namespace {

const char *const MSG_SYNTAX = "kelvara_stable: use [intervals, flucts] = kelvara_stable(x, intervals)";
const char *const MSG_X = "kelvara_stable: x must be a full real double column";
const char *const MSG_INTERVALS = "kelvara_stable: intervals must be a full real double column";
const char *const MSG_SIZE = "kelvara_stable: every interval must be a whole number in 3..numel(x)";

bool is_full_real_double_column(const mxArray *a)
{
    return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a) && mxGetN(a) == 1 &&
           static_cast<uint64_t>(mxGetM(a)) <= UINT32_MAX;
}

} // namespace

// Working memory comes from mxCalloc: an error ends the call inside mexErrMsgTxt
// and the host reclaims it.
extern "C" KELVARA_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs < 1 || nrhs > 2 || nlhs != 2)
        mexErrMsgTxt(MSG_SYNTAX);
    if (!is_full_real_double_column(prhs[0]))
        mexErrMsgTxt(MSG_X);
    const auto N = static_cast<uint32_t>(mxGetM(prhs[0]));

    uint32_t count = 0;
    uint32_t *sizes = nullptr;
    if (nrhs == 2) {
        if (!is_full_real_double_column(prhs[1]))
            mexErrMsgTxt(MSG_INTERVALS);
        count = static_cast<uint32_t>(mxGetM(prhs[1]));
        const double *given = mxGetPr(prhs[1]);
        sizes = static_cast<uint32_t *>(mxCalloc(count, sizeof(uint32_t)));
        for (uint32_t k = 0; k < count; ++k) {
            const double v = given[k];
            // Also false for NaN.
            if (!(v >= 3.0 && v <= static_cast<double>(N)) || v != static_cast<double>(static_cast<uint32_t>(v)))
                mexErrMsgTxt(MSG_SIZE);
            sizes[k] = static_cast<uint32_t>(v);
        }
    } else {
        count = default_interval_count(N);
        sizes = static_cast<uint32_t *>(mxCalloc(count, sizeof(uint32_t)));
        default_intervals(N, count, sizes);
    }

    plhs[0] = mxCreateDoubleMatrix(count, 1, mxREAL);
    double *intervals = mxGetPr(plhs[0]);
    for (uint32_t k = 0; k < count; ++k)
        intervals[k] = sizes[k];
    plhs[1] = mxCreateDoubleMatrix(count, 1, mxREAL);
    stable_fluctuations(mxGetPr(prhs[0]), N, sizes, mxGetPr(plhs[1]), count);
    mxFree(sizes);
}
