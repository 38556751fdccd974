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

// True for a real array of a numeric class or logical, full or sparse.
bool is_real_numeric(const mxArray *a);

// Fills y[0..N-1] with the running-sum profile of the real double column x.
void read_profile(const mxArray *x, uint32_t N, double *y);

// Converts the K elements of the real numeric column `a`, by value and in order, to window
// sizes truncated toward zero; an element with no unsigned 32-bit integer part becomes 0.
void read_sizes(const mxArray *a, uint32_t K, uint32_t *sizes);

// A new count-by-1 real double array holding `values`, each converted to double. T is
// double or uint32_t (window sizes), both of which convert exactly.
template <typename T>
mxArray *double_column(uint32_t count, const T *values);
