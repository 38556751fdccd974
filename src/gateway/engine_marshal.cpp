/*
 * Turns the arguments the engine gateways share into plain C++ values, and ends a call the engine
 * could not complete. Each reader checks shape before content and leaves through fail at the first
 * fault, so what it returns is within range. Settings are read before sizes, because the order
 * fixes the smallest size allowed. The size list passes to the gateway, which frees it itself or
 * through fail_refused.
 */
#include "engine_marshal.h"

#include "marshal.h"

#include <cstdio>

namespace {

// The whole numbers each setting may take, and the message that names it.
struct setting_range {
    uint32_t lowest;
    uint32_t highest;
    const char *what;
};

// Rows follow the SET_ slots, since read_settings uses one index for both; the messages count from
// 1, so slot 2 is settings(3).
const setting_range SETTING_RANGES[SET_COUNT] = {
    {0, DFA_MAX_ORDER, "settings(1), the order, must be in 0..10"},
    {0, 1, "settings(2), demean, must be 0 or 1"},
    {0, 2, "settings(3), the layout, must be 0 (forward), 1 (both) or 2 (sliding)"},
    {1, UINT32_MAX, "settings(4), the step, must be at least 1"},
    {0, 1, "settings(5), normalize_samples, must be 0 or 1"},
    {0, 1, "settings(6), omit_nonfinite, must be 0 or 1"},
    {1, UINT32_MAX, "settings(7), the threads, must be at least 1"},
};

// The layouts by their number in the settings.
const dfa_layout LAYOUTS[] = {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding};

} // namespace

void read_sequences(const char *gateway, const mxArray *x, uint32_t *N, uint32_t *C)
{
    if (!full_double_shape(x, N, C) || *C == 0)
        fail(gateway, "x must be a full real double array of one or more columns");
}

dfa_options read_settings(const char *gateway, const mxArray *settings)
{
    uint32_t rows = 0, cols = 0;
    uint32_t v[SET_COUNT] = {};
    if (!full_double_shape(settings, &rows, &cols) || rows != 1 || cols != SET_COUNT ||
        !read_whole_numbers(settings, SET_COUNT, v))
        fail(gateway, "settings must be a full real double row of whole numbers "
                      "[order demean layout step normalize_samples omit_nonfinite threads]");
    // This must come before the options are filled: the layout indexes LAYOUTS, whose last entry
    // is 2.
    for (uint32_t k = 0; k < SET_COUNT; ++k)
        if (v[k] < SETTING_RANGES[k].lowest || v[k] > SETTING_RANGES[k].highest)
            fail(gateway, SETTING_RANGES[k].what);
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

uint32_t *read_sizes(const char *gateway, const mxArray *given, uint32_t N, uint32_t order, uint32_t *count)
{
    const uint32_t smallest = dfa_min_size(order);
    if (is_default_request(given))
        return default_sizes(N, smallest, count);
    if (!full_double_column_length(given, count))
        fail(gateway, "sizes must be [] or a full real double column");
    auto *sizes = static_cast<uint32_t *>(mxCalloc(*count, sizeof(uint32_t)));
    const bool whole = read_whole_numbers(given, *count, sizes);
    // On failure the list is left to the host, which reclaims mxCalloc blocks when an error ends
    // the call. With order 3 and N = 100, sizes 5 to 100 pass.
    if (!whole || !sizes_in_range(sizes, *count, smallest, N))
        fail(gateway, "every size must be a whole number in max(3, order + 2)..size(x, 1)");
    return sizes;
}

engine_run read_run(const char *gateway, const mxArray *settings, const mxArray *sizes, uint32_t N)
{
    engine_run run{read_settings(gateway, settings), nullptr, 0};
    run.sizes = read_sizes(gateway, sizes, N, run.options.order, &run.count);
    return run;
}

void fail_refused(const char *gateway, uint32_t *sizes, mxArray *plhs[], int results, engine_refusal why,
                  const char *what)
{
    // Released first, because neither fail_with_id call below returns.
    destroy_results(plhs, results);
    mxFree(sizes);
    if (why == engine_refusal::memory)
        fail_with_id("kelvara:outOfMemory", gateway, "out of memory");
    // The fixed words take 47 characters and run_engine passes at most 255 in `what`, so 302 and
    // the terminator fit; snprintf would cut anything longer.
    char text[384];
    std::snprintf(text, sizeof text, "the system refused a resource the call needs (%s)", what);
    fail_with_id("kelvara:systemError", gateway, text);
}
