// [intervals, flucts] = kelvara_stable(x)
// [intervals, flucts] = kelvara_stable(x, intervals)
//
// The compiled half of kelvara_dfa(..., 'Method', 'stable'), installed in kelvara_dfa's
// private folder: the fluctuations of the column x computed by stable_fluctuations,
// at the given window sizes or at kelvara_core's default halving series.
//
// kelvara_dfa checks and converts the user's arguments first and passes x as a full
// real double column and the sizes as whole numbers in 3..N. The checks here only
// keep a direct call from reading memory it should not; their messages name this
// function, which users do not call.
#include "export.h"
#include "marshal.h"
#include "stable_dfa.h"

#include "mex.h"

#include <cstdint>

namespace {

enum { IN_X = 0, IN_INTERVALS, IN_MAX };
enum { OUT_INTERVALS = 0, OUT_FLUCTS, OUT_COUNT };

const char *const MSG_SYNTAX = "kelvara_stable: use [intervals, flucts] = kelvara_stable(x, intervals)";
const char *const MSG_X = "kelvara_stable: x must be a full real double column";
const char *const MSG_INTERVALS = "kelvara_stable: intervals must be a full real double column";
const char *const MSG_SIZE = "kelvara_stable: every interval must be a whole number in 3..numel(x)";

} // namespace

// Working arrays come from mxCalloc and are freed on success only: an error ends the
// call inside mexErrMsgTxt and the host reclaims them.
extern "C" KELVARA_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs < 1 || nrhs > IN_MAX || nlhs != OUT_COUNT)
        fail(MSG_SYNTAX);

    uint32_t N = 0;
    if (!full_double_column_length(prhs[IN_X], &N))
        fail(MSG_X);

    uint32_t count = 0;
    uint32_t *sizes = nullptr;
    if (nrhs == IN_MAX) {
        const mxArray *given = prhs[IN_INTERVALS];
        if (!full_double_column_length(given, &count))
            fail(MSG_INTERVALS);
        sizes = static_cast<uint32_t *>(mxCalloc(count, sizeof(uint32_t)));
        // Unlike kelvara_core, a size that truncation would change is an error.
        const bool whole = read_sizes(given, count, sizes);
        if (!whole || !sizes_in_range(sizes, count, N))
            fail(MSG_SIZE);
    } else {
        sizes = default_sizes(N, &count);
    }

    auto *flucts = static_cast<double *>(mxCalloc(count, sizeof(double)));
    stable_fluctuations(mxGetPr(prhs[IN_X]), N, sizes, flucts, count);

    plhs[OUT_INTERVALS] = double_column(count, sizes);
    plhs[OUT_FLUCTS] = double_column(count, flucts);

    mxFree(sizes);
    mxFree(flucts);
}
