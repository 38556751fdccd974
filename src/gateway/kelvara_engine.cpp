// [flucts, windows] = kelvara_engine(x, sizes, settings)
//
// The compiled half of kelvara_dfa's stable method, installed in kelvara_dfa's private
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
#include "export.h"
#include "marshal.h"

#include "mex.h"

#include <cstdint>

namespace {

enum { IN_X = 0, IN_SIZES, IN_SETTINGS, IN_COUNT };
enum { OUT_FLUCTS = 0, OUT_WINDOWS, OUT_COUNT };
enum {
    SET_ORDER = 0,
    SET_DEMEAN,
    SET_LAYOUT,
    SET_STEP,
    SET_NORMALIZE_SAMPLES,
    SET_OMIT_NONFINITE,
    SET_THREADS,
    SET_COUNT
};

const char *const MSG_SYNTAX = "kelvara_engine: use [flucts, windows] = kelvara_engine(x, sizes, settings)";
const char *const MSG_X = "kelvara_engine: x must be a full real double array of one or more columns";
const char *const MSG_SETTINGS = "kelvara_engine: settings must be a full real double row of whole numbers "
                                 "[order demean layout step normalize_samples omit_nonfinite threads]";
const char *const MSG_SIZES = "kelvara_engine: sizes must be [] or a full real double column";
const char *const MSG_SIZE = "kelvara_engine: every size must be a whole number in max(3, order + 2)..size(x, 1)";

// The whole numbers each setting may take, and the message that names it.
struct setting_range {
    uint32_t lowest;
    uint32_t highest;
    const char *message;
};

const setting_range SETTING_RANGES[SET_COUNT] = {
    {0, DFA_MAX_ORDER, "kelvara_engine: settings(1), the order, must be in 0..10"},
    {0, 1, "kelvara_engine: settings(2), demean, must be 0 or 1"},
    {0, 2, "kelvara_engine: settings(3), the layout, must be 0 (forward), 1 (both) or 2 (sliding)"},
    {1, UINT32_MAX, "kelvara_engine: settings(4), the step, must be at least 1"},
    {0, 1, "kelvara_engine: settings(5), normalize_samples, must be 0 or 1"},
    {0, 1, "kelvara_engine: settings(6), omit_nonfinite, must be 0 or 1"},
    {1, UINT32_MAX, "kelvara_engine: settings(7), the threads, must be at least 1"},
};

// The layouts by their number in the settings.
const dfa_layout LAYOUTS[] = {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding};

// The engine's options from the settings row; ends the call at the first setting
// outside its range.
dfa_options read_settings(const mxArray *a)
{
    uint32_t rows = 0, cols = 0;
    uint32_t v[SET_COUNT] = {};
    if (!full_double_shape(a, &rows, &cols) || rows != 1 || cols != SET_COUNT ||
        !read_whole_numbers(a, SET_COUNT, v))
        fail(MSG_SETTINGS);
    for (uint32_t k = 0; k < SET_COUNT; ++k)
        if (v[k] < SETTING_RANGES[k].lowest || v[k] > SETTING_RANGES[k].highest)
            fail(SETTING_RANGES[k].message);
    dfa_options o;
    o.order = v[SET_ORDER];
    o.demean = v[SET_DEMEAN] != 0;
    o.layout = LAYOUTS[v[SET_LAYOUT]];
    o.step = v[SET_STEP];
    o.normalize_samples = v[SET_NORMALIZE_SAMPLES] != 0;
    o.omit_nonfinite = v[SET_OMIT_NONFINITE] != 0;
    o.threads = v[SET_THREADS];
    return o;
}

} // namespace

// The size list comes from mxCalloc and is freed on success only: an error ends the
// call inside mexErrMsgTxt and the host reclaims it. The engine fills the result arrays
// themselves, so its worker threads write only into memory the gateway already holds
// and never call the host.
extern "C" KELVARA_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs != IN_COUNT || nlhs != OUT_COUNT)
        fail(MSG_SYNTAX);

    uint32_t N = 0, C = 0;
    if (!full_double_shape(prhs[IN_X], &N, &C) || C == 0)
        fail(MSG_X);

    const dfa_options options = read_settings(prhs[IN_SETTINGS]);
    const uint32_t smallest = dfa_min_size(options.order);

    uint32_t count = 0;
    uint32_t *sizes = nullptr;
    const mxArray *given = prhs[IN_SIZES];
    if (is_default_request(given)) {
        sizes = default_sizes(N, smallest, &count);
    } else {
        if (!full_double_column_length(given, &count))
            fail(MSG_SIZES);
        sizes = static_cast<uint32_t *>(mxCalloc(count, sizeof(uint32_t)));
        const bool whole = read_whole_numbers(given, count, sizes);
        if (!whole || !sizes_in_range(sizes, count, smallest, N))
            fail(MSG_SIZE);
    }

    plhs[OUT_FLUCTS] = double_matrix(count, C);
    plhs[OUT_WINDOWS] = double_matrix(count, C);
    dfa_engine(mxGetPr(prhs[IN_X]), N, C, sizes, count, options, mxGetPr(plhs[OUT_FLUCTS]),
               mxGetPr(plhs[OUT_WINDOWS]));

    mxFree(sizes);
}
