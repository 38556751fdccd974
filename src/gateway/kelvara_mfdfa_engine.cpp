// [Fq, windows, negligible] = kelvara_mfdfa_engine(x, sizes, settings, q)
//
// The compiled half of kelvara_mfdfa, installed in the toolbox's private folder:
// mfdfa_engine (dfa_engine.h) on the columns of x, every q from the same fits.
//   x, sizes, settings  as for kelvara_engine (engine_marshal.h); normalize_samples is
//                       checked but plays no part;
//   q                   a full real double column of finite values, nq of them, with
//                       numel(q) * size(x, 2) below 2^31.
// Results: Fq, count-by-(nq*C), which is the count-by-nq-by-C array of mfdfa_engine as
// the host lays it out (kelvara_mfdfa reshapes it, which copies nothing); windows and
// negligible, count-by-C: the windows taken, and of those the ones left out of q <= 0.
//
// kelvara_mfdfa checks and converts the user's arguments first; these checks only keep
// a direct call from reading memory it should not or handing the engine arguments
// outside their ranges. They run in this order: the counts, x, settings, sizes, q.
#include "dfa_engine.h"
#include "engine_marshal.h"
#include "export.h"
#include "interrupt.h"
#include "marshal.h"

#include "mex.h"

#include <cstdint>

namespace {

enum { IN_X = 0, IN_SIZES, IN_SETTINGS, IN_Q, IN_COUNT };
enum { OUT_FQ = 0, OUT_WINDOWS, OUT_NEGLIGIBLE, OUT_COUNT };

const char *const NAME = "kelvara_mfdfa_engine";
const char *const MSG_SYNTAX =
    "kelvara_mfdfa_engine: use [Fq, windows, negligible] = kelvara_mfdfa_engine(x, sizes, settings, q)";
const char *const MSG_Q = "kelvara_mfdfa_engine: q must be a full real double column of finite values";
const char *const MSG_TOO_MANY = "kelvara_mfdfa_engine: numel(q) * size(x, 2) must be below 2^31";

// Fq has nq*C columns, a product of two lengths that must fit every host's dimension
// type, signed 32 bits included.
constexpr uint64_t MOST_FQ_COLUMNS = (uint64_t{1} << 31) - 1;

} // namespace

// As in kelvara_engine: the size list is the call's one block, freed on success only,
// the engine's threads fill the result arrays the gateway created, and a call that
// Ctrl-C stops releases both before it ends.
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
    uint32_t nq = 0;
    if (!finite_double_column_length(prhs[IN_Q], &nq))
        fail(MSG_Q);
    if (uint64_t{nq} * C > MOST_FQ_COLUMNS)
        fail(MSG_TOO_MANY);

    plhs[OUT_FQ] = double_matrix(count, nq * C);
    plhs[OUT_WINDOWS] = double_matrix(count, C);
    plhs[OUT_NEGLIGIBLE] = double_matrix(count, C);
    interrupt_watch watch;
    run_status status = run_status::complete;
    run_engine(NAME, sizes, plhs, OUT_COUNT, [&] {
        status = mfdfa_engine(mxGetPr(prhs[IN_X]), N, C, sizes, count, options, mxGetPr(prhs[IN_Q]), nq,
                              mxGetPr(plhs[OUT_FQ]), mxGetPr(plhs[OUT_WINDOWS]), mxGetPr(plhs[OUT_NEGLIGIBLE]),
                              interrupt_probe(watch));
    });

    mxFree(sizes);
    if (status == run_status::stopped) {
        destroy_results(plhs, OUT_COUNT);
        end_interrupted(watch);
    }
}
