// [flucts, windows] = kelvara_engine(x, sizes, settings)
//
// The compiled half of kelvara_dfa's stable method, installed in the toolbox's private
// folder: dfa_engine (dfa_engine.h) on the columns of x.
//   x         a full real double N-by-C array, C >= 1: C sequences, one per column;
//   sizes     [] for kelvara_core's halving series without the sizes below
//             dfa_min_size(order), or a full real double column of whole numbers in
//             dfa_min_size(order)..N;
//   settings  a full real double row of whole numbers
//             [order demean layout step normalize_samples omit_nonfinite threads],
//             layout 0 forward, 1 both, 2 sliding; the flags 0 or 1.
// Results: count-by-C doubles each, the fluctuations and the number of windows taken.
//
// kelvara_dfa checks and converts the user's arguments first. The checks here only keep
// a direct call from reading memory it should not or handing the engine options outside
// its ranges; their messages name this function, which users do not call. They run in
// this order: the counts, x, settings (the order bounds the sizes), sizes.
#include "dfa_engine.h"
#include "engine_marshal.h"
#include "export.h"
#include "interrupt.h"
#include "marshal.h"

#include "mex.h"

#include <cstdint>

namespace {

enum { IN_X = 0, IN_SIZES, IN_SETTINGS, IN_COUNT };
enum { OUT_FLUCTS = 0, OUT_WINDOWS, OUT_COUNT };

const char *const NAME = "kelvara_engine";
const char *const MSG_SYNTAX = "kelvara_engine: use [flucts, windows] = kelvara_engine(x, sizes, settings)";

} // namespace

// The size list comes from mxCalloc and is freed on success only: an error ends the
// call inside mexErrMsgTxt and the host reclaims it. The engine fills the result arrays
// themselves, so its worker threads write only into memory the gateway already holds
// and never call the host. A call that Ctrl-C stops (interrupt.h), or that the C++
// library cannot serve (run_engine), frees the list and destroys the results first,
// then ends.
extern "C" KELVARA_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs != IN_COUNT || nlhs != OUT_COUNT)
        fail(MSG_SYNTAX);

    uint32_t N = 0, C = 0;
    read_sequences(NAME, prhs[IN_X], &N, &C);
    const engine_run run = read_run(NAME, prhs[IN_SETTINGS], prhs[IN_SIZES], N);
    const dfa_options &options = run.options;
    const uint32_t count = run.count;
    uint32_t *sizes = run.sizes;

    plhs[OUT_FLUCTS] = double_matrix(count, C);
    plhs[OUT_WINDOWS] = double_matrix(count, C);
    interrupt_watch watch;
    run_status status = run_status::complete;
    run_engine(NAME, sizes, plhs, OUT_COUNT, [&] {
        status = dfa_engine(mxGetPr(prhs[IN_X]), N, C, sizes, count, options, mxGetPr(plhs[OUT_FLUCTS]),
                            mxGetPr(plhs[OUT_WINDOWS]), interrupt_probe(watch));
    });

    mxFree(sizes);
    if (status == run_status::stopped) {
        destroy_results(plhs, OUT_COUNT);
        end_interrupted(watch);
    }
}
