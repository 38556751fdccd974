// Detrended fluctuation analysis on plain arrays.
//
// All routines work on caller-owned arrays and never fail. Results are exact
// in the sense that each one is the double produced by a fixed order of IEEE
// double operations (documented with each routine), whatever the compiler,
// flags or word size.
#pragma once

#include <cstdint>

// y[i] = x[0] + x[1] + ... + x[i], summed left to right in double.
void cumulative_profile(uint32_t N, const double *x, double *y);

// Number of default window sizes for a sequence of N samples: the number of
// i >= 0 with N / 2^i >= 2.5 (0 for N <= 2, at most 31).
uint32_t default_interval_count(uint32_t N);

// Fills sizes[0..count-1] with N / 2^i rounded half up, largest first.
void default_intervals(uint32_t N, uint32_t count, uint32_t *sizes);

// For each sizes[k], the RMS deviation of the profile y[0..N-1] from least-squares
// lines fitted in consecutive windows of that size laid from sample 0; samples of
// the unfitted tail count as zero residual (NaN where the tail is not finite) and
// the mean divides by N. Writes flucts[k].
void detrended_fluctuations(const double *y, uint32_t N, const uint32_t *sizes, double *flucts,
                            uint32_t count);
