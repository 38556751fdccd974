// [intervals, flucts] = kelvara_core(x, intervals)
//
// Detrended fluctuation analysis of the column x at the given window sizes, or at the
// halving series N, N/2, N/4, ... down to three samples when intervals is left out.
#include "dfa.h"
#include "export.h"
#include "interrupt.h"
#include "marshal.h"

#include "mex.h"

#include <cstdint>

namespace {

enum { IN_X = 0, IN_INTERVALS, IN_MAX };
enum { OUT_INTERVALS = 0, OUT_FLUCTS, OUT_COUNT };

const char *const MSG_SYNTAX =
    "Incorrect number of parameters.\nSyntax: [intervals, flucts] = kelvara_core(x, intervals)";
const char *const MSG_X_SHAPE = "Input sequence must be a vector.";
const char *const MSG_X_CLASS = "Input sequence must be floating-point real.";
const char *const MSG_INTERVALS_SHAPE = "Intervals must be a vector.";
const char *const MSG_INTERVALS_CLASS = "Intervals must be real.";
const char *const MSG_INTERVALS_COUNT = "Number of intervals must be greater than one.";
const char *const MSG_INTERVAL_RANGE = "Invalid interval size: must be between size of sequence x and 3.";

} // namespace

// Working arrays come from mxCalloc and are freed in a fixed order on success only:
// an error ends the call inside mexErrMsgTxt and the host reclaims what was allocated.
// No destructor frees host memory, as one would free it again after an error. A call
// that Ctrl-C stops (interrupt.h) frees what it holds first, then ends.
extern "C" KELVARA_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if ((nrhs != 1 && nrhs != IN_MAX) || nlhs != OUT_COUNT)
        fail(MSG_SYNTAX);

    uint32_t N = 0;
    if (!column_length(prhs[IN_X], &N))
        fail(MSG_X_SHAPE);
    if (!is_real_double(prhs[IN_X]))
        fail(MSG_X_CLASS);

    interrupt_watch watch;
    const stop_probe stop = interrupt_probe(watch);
    auto *profile = static_cast<double *>(mxCalloc(N, sizeof(double)));
    if (read_profile(prhs[IN_X], N, profile, stop) == run_status::stopped) {
        mxFree(profile);
        end_interrupted(watch);
    }

    uint32_t count = 0;
    uint32_t *sizes = nullptr;
    if (nrhs == IN_MAX) {
        const mxArray *given = prhs[IN_INTERVALS];
        if (!column_length(given, &count))
            fail(MSG_INTERVALS_SHAPE);
        if (!is_real_numeric(given))
            fail(MSG_INTERVALS_CLASS);
        if (count < 2)
            fail(MSG_INTERVALS_COUNT);
        sizes = static_cast<uint32_t *>(mxCalloc(count, sizeof(uint32_t)));
        read_whole_numbers(given, count, sizes); // truncated toward zero, whole or not
        if (!sizes_in_range(sizes, count, 3, N))
            fail(MSG_INTERVAL_RANGE);
    } else {
        sizes = default_sizes(N, 3, &count);
    }

    auto *flucts = static_cast<double *>(mxCalloc(count, sizeof(double)));
    // The analysis asks for its memory through its plan: the plan itself, then the
    // workspace of the kernels (zero-filled, as mxCalloc gives it).
    void *plan_block = mxCalloc(fluct_plan_bytes(count), 1);
    fluct_plan *plan = plan_fluctuations(N, sizes, count, plan_block);
    void *workspace = mxCalloc(fluct_workspace_bytes(plan), 1);
    const run_status status = run_fluctuations(plan, profile, flucts, workspace, stop);
    mxFree(workspace);
    mxFree(plan_block);
    if (status == run_status::stopped) {
        mxFree(profile);
        mxFree(sizes);
        mxFree(flucts);
        end_interrupted(watch);
    }

    plhs[OUT_INTERVALS] = double_column(count, sizes);
    plhs[OUT_FLUCTS] = double_column(count, flucts);

    mxFree(profile);
    mxFree(sizes);
    mxFree(flucts);
}
