// Marshalling between host arrays and the plain arrays of the analysis.
//
// Every helper here reads an argument only after its class and storage are known:
// some hosts abort the process when the data pointer of, say, a function handle
// is taken.
#pragma once

#include "mex.h"

#include <cstdint>

// Ends the call with `message`; the host's error call does not return.
[[noreturn]] void fail(const char *message);

// Rows of an array that has exactly one column and fewer than 2^32 rows; false otherwise.
bool column_length(const mxArray *a, uint32_t *rows);

// True for a real double array, full or sparse.
bool is_real_double(const mxArray *a);

// Rows of a full (not sparse) real double array that has exactly one column and fewer
// than 2^32 rows; false otherwise.
bool full_double_column_length(const mxArray *a, uint32_t *rows);

// True for a real array of a numeric class or logical, full or sparse.
bool is_real_numeric(const mxArray *a);

// Fills y[0..N-1] with the running-sum profile of the real double column x.
void read_profile(const mxArray *x, uint32_t N, double *y);

// Converts the K elements of the real numeric column `a`, by value and in order, to window
// sizes truncated toward zero; an element with no unsigned 32-bit integer part becomes 0.
// True when every element was its size exactly (a whole number in 0..2^32-1).
bool read_sizes(const mxArray *a, uint32_t K, uint32_t *sizes);

// True when each of the count sizes lies in 3..N, the sizes a sequence of N samples has
// windows for.
bool sizes_in_range(const uint32_t *sizes, uint32_t count, uint32_t N);

// The default window sizes of a sequence of N samples (default_intervals) in a new
// mxCalloc block; their number in *count.
uint32_t *default_sizes(uint32_t N, uint32_t *count);

// A new count-by-1 real double array holding `values`, each converted to double. T is
// double or uint32_t (window sizes), both of which convert exactly.
template <typename T>
mxArray *double_column(uint32_t count, const T *values);
