// Marshalling between host arrays and the plain arrays of the analysis.
//
// Every helper here reads an argument only after its class and storage are known:
// some hosts abort the process when the data pointer of, say, a function handle
// is taken.
#pragma once

#include "stop_probe.h"

#include "mex.h"

#include <cstdint>

// Ends the call with `message`; the host's error call does not return.
[[noreturn]] void fail(const char *message);

// Ends the call with "<gateway>: <what>", for the checks that several gateways share
// and whose messages name the gateway that calls.
[[noreturn]] void fail(const char *gateway, const char *what);

// Ends the call with "<gateway>: <what>" under `identifier` ("kelvara:<mnemonic>"), for
// errors a caller may tell apart whichever gateway raised them (running out of memory).
[[noreturn]] void fail_with_id(const char *identifier, const char *gateway, const char *what);

// Rows of an array that has exactly one column and fewer than 2^32 rows; false otherwise.
bool column_length(const mxArray *a, uint32_t *rows);

// True for a real double array, full or sparse.
bool is_real_double(const mxArray *a);

// Rows and columns of a full (not sparse) real double array with fewer than 2^32 of
// each; false otherwise. (An array of more dimensions has mxGetN columns: those of its
// trailing dimensions together, as its data is laid out.)
bool full_double_shape(const mxArray *a, uint32_t *rows, uint32_t *cols);

// Rows of a full (not sparse) real double array that has exactly one column and fewer
// than 2^32 rows; false otherwise.
bool full_double_column_length(const mxArray *a, uint32_t *rows);

// True for [], a full real double array of 0 rows and 0 columns: an argument that asks
// for the default.
bool is_default_request(const mxArray *a);

// Rows of a full (not sparse) real double column, fewer than 2^32 of them, whose every
// element is finite; false otherwise.
bool finite_double_column_length(const mxArray *a, uint32_t *rows);

// True for a real array of a numeric class or logical, full or sparse.
bool is_real_numeric(const mxArray *a);

// Fills y[0..N-1] with the running-sum profile of the real double column x, asking
// `stop` as it goes (cumulative_profile); stopped, y is unfinished.
run_status read_profile(const mxArray *x, uint32_t N, double *y, stop_probe stop);

// Converts the K elements of the real numeric array `a` (a column or a row), by value and
// in order, to unsigned 32-bit integers truncated toward zero (window sizes, settings); an
// element with no unsigned 32-bit integer part becomes 0. True when every element was its
// integer exactly (a whole number in 0..2^32-1; -0.0 is 0).
bool read_whole_numbers(const mxArray *a, uint32_t K, uint32_t *values);

// True when each of the count sizes lies in smallest..N: the sizes that a sequence of N
// samples has windows for, and that a fit needing `smallest` samples can take.
bool sizes_in_range(const uint32_t *sizes, uint32_t count, uint32_t smallest, uint32_t N);

// The default window sizes of a sequence of N samples (default_intervals) that are at
// least `smallest`, in a new mxCalloc block; their number in *count. The series falls,
// so those left out are its last ones.
uint32_t *default_sizes(uint32_t N, uint32_t smallest, uint32_t *count);

// A new rows-by-cols real double array, zero-filled, for a routine to fill through
// mxGetPr. rows and cols are lengths the gateway read from its arguments (or at most the
// number of default sizes), so they fit the host's dimension type, signed or not.
mxArray *double_matrix(uint32_t rows, uint32_t cols);

// Destroys the arrays in slots[0..count-1], which the gateway created for its results,
// and empties the slots: for a call that ends without returning them.
void destroy_results(mxArray *slots[], int count);

// A new count-by-1 real double array holding `values`, each converted to double. T is
// double or uint32_t (window sizes), both of which convert exactly.
template <typename T>
mxArray *double_column(uint32_t count, const T *values);
