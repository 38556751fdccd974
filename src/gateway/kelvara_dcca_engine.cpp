// [Fxy, Fx, Fy] = kelvara_dcca_engine(x, y, sizes, settings)
//
// The compiled half of kelvara_dcca, installed in the toolbox's private folder:
// dcca_engine (dfa_engine.h) on column c of x with column c of y, for every c.
//   x         a full real double N-by-C array, C >= 1;
//   y         a full real double array of the size of x;
//   sizes, settings  as for kelvara_engine (engine_marshal.h); normalize_samples and
//             omit_nonfinite are checked but play no part.
// Results: count-by-C doubles each, the detrended covariance of x with y and the
// detrended variances of x and of y.
//
// kelvara_dcca checks and converts the user's arguments first; these checks only keep
// a direct call from reading memory it should not or handing the engine options
// outside their ranges. They run in this order: the counts, x, y, settings, sizes.
#include "dfa_engine.h"
#include "engine_marshal.h"
#include "export.h"
#include "interrupt.h"
#include "marshal.h"

#include "mex.h"

#include <cstdint>

namespace {

enum { IN_X = 0, IN_Y, IN_SIZES, IN_SETTINGS, IN_COUNT };
enum { OUT_FXY = 0, OUT_FX, OUT_FY, OUT_COUNT };

const char *const NAME = "kelvara_dcca_engine";
const char *const MSG_SYNTAX = "kelvara_dcca_engine: use [Fxy, Fx, Fy] = kelvara_dcca_engine(x, y, sizes, settings)";
const char *const MSG_Y = "kelvara_dcca_engine: y must be a full real double array of the size of x";

} // namespace

// As in kelvara_engine: the size list is the call's one block, freed on success only,
// the engine's threads fill the result arrays the gateway created, and a call that
// Ctrl-C stops releases both before it ends.
extern "C" KELVARA_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs != IN_COUNT || nlhs != OUT_COUNT)
        fail(MSG_SYNTAX);

    uint32_t N = 0, C = 0, Ny = 0, Cy = 0;
    read_sequences(NAME, prhs[IN_X], &N, &C);
    if (!full_double_shape(prhs[IN_Y], &Ny, &Cy) || Ny != N || Cy != C)
        fail(MSG_Y);
    const engine_run run = read_run(NAME, prhs[IN_SETTINGS], prhs[IN_SIZES], N);
    const dfa_options &options = run.options;
    const uint32_t count = run.count;
    uint32_t *sizes = run.sizes;

    plhs[OUT_FXY] = double_matrix(count, C);
    plhs[OUT_FX] = double_matrix(count, C);
    plhs[OUT_FY] = double_matrix(count, C);
    interrupt_watch watch;
    run_status status = run_status::complete;
    run_engine(NAME, sizes, plhs, OUT_COUNT, [&] {
        status = dcca_engine(mxGetPr(prhs[IN_X]), mxGetPr(prhs[IN_Y]), N, C, sizes, count, options,
                             mxGetPr(plhs[OUT_FXY]), mxGetPr(plhs[OUT_FX]), mxGetPr(plhs[OUT_FY]),
                             interrupt_probe(watch));
    });

    mxFree(sizes);
    if (status == run_status::stopped) {
        destroy_results(plhs, OUT_COUNT);
        end_interrupted(watch);
    }
}
