// Marshalling shared by the private gateways of the DFA engine (kelvara_engine,
// kelvara_mfdfa_engine, kelvara_dcca_engine): the sequences, the settings row and the
// window sizes, each read the same way by all three. Every message starts with the
// name of the gateway that calls, given as `gateway`.
#pragma once

#include "dfa_engine.h"

#include "mex.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <system_error>

// The named slots of the settings row that the toolbox passes to every engine gateway:
// [order demean layout step normalize_samples omit_nonfinite threads], whole numbers,
// layout 0 forward, 1 both, 2 sliding, the flags 0 or 1. A gateway whose engine
// function ignores a setting (normalize_samples for the multifractal moments, both
// flags for the cross products) still checks it, so that one row serves all three.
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

// Rows and columns of the sequences `x`, a full real double array of one or more
// columns (fewer than 2^32 rows and columns); ends the call otherwise, with the message
// "<gateway>: x must be a full real double array of one or more columns".
void read_sequences(const char *gateway, const mxArray *x, uint32_t *N, uint32_t *C);

// The engine's options from the settings row; ends the call when it is not a full real
// double row of SET_COUNT whole numbers, or at the first setting outside its range.
dfa_options read_settings(const char *gateway, const mxArray *settings);

// The window sizes for sequences of N samples under a fit of the given order, in a new
// mxCalloc block (their number in *count): for [] the default series without the sizes
// below dfa_min_size(order); otherwise `given`, which must be a full real double column
// of whole numbers in dfa_min_size(order)..N. Ends the call otherwise.
uint32_t *read_sizes(const char *gateway, const mxArray *given, uint32_t N, uint32_t order, uint32_t *count);

// What every engine gateway reads after the sequences: the settings, then the sizes
// (read_settings and read_sizes, in that order). The sizes are a new mxCalloc block.
struct engine_run {
    dfa_options options;
    uint32_t *sizes;
    uint32_t count;
};
engine_run read_run(const char *gateway, const mxArray *settings, const mxArray *sizes, uint32_t N);

// Why an engine call could not be completed on the calling thread.
enum class engine_refusal { none, memory, system };

// Destroys the results in plhs[0..results-1] and frees the size list, then ends the
// call: for `memory` with "<gateway>: out of memory" (identifier kelvara:outOfMemory),
// for `system` with "<gateway>: the system refused a resource the call needs (<what>)"
// (kelvara:systemError).
[[noreturn]] void fail_refused(const char *gateway, uint32_t *sizes, mxArray *plhs[], int results,
                               engine_refusal why, const char *what);

// Runs `analysis`, the gateway's one call into the engine, once the results exist. The
// engine takes its working memory and its threads from the C++ library, which reports
// a shortage by throwing on the calling thread: std::bad_alloc (std::length_error for
// a request larger than it can make), or std::system_error. No exception may leave
// mexFunction, so each ends the call through fail_refused instead, once the handler is
// over: a host may leave the call by a jump that a live C++ exception must not see. (A
// worker thread that cannot be started is no error: the engine shares its work among
// the threads it has.)
template <class Analysis>
void run_engine(const char *gateway, uint32_t *sizes, mxArray *plhs[], int results, const Analysis &analysis)
{
    engine_refusal why = engine_refusal::none;
    char what[256] = "";
    try {
        analysis();
    } catch (const std::bad_alloc &) {
        why = engine_refusal::memory;
    } catch (const std::length_error &) {
        why = engine_refusal::memory;
    } catch (const std::system_error &e) {
        why = engine_refusal::system;
        std::snprintf(what, sizeof what, "%s", e.what());
    }
    if (why != engine_refusal::none)
        fail_refused(gateway, sizes, plhs, results, why, what);
}
