// Detrended fluctuation analysis on plain arrays.
//
// All routines work on caller-owned arrays and never fail. Results are exact
// in the sense that each one is the double produced by a fixed order of IEEE
// double operations (documented with each routine), whatever the compiler,
// flags or word size.
#pragma once

#include "stop_probe.h"

#include <cstddef>
#include <cstdint>

// y[i] = x[0] + x[1] + ... + x[i], summed left to right in double.
void cumulative_profile(uint32_t N, const double *x, double *y);

// The same profile, asking `stop` before each piece of 2^20 samples (about a
// millisecond); stopped, y is left unfinished. The pieces carry the running sum on:
// the same bits.
run_status cumulative_profile(uint32_t N, const double *x, double *y, stop_probe stop);

// Number of default window sizes for a sequence of N samples: the number of
// i >= 0 with N / 2^i >= 2.5 (0 for N <= 2, at most 31).
uint32_t default_interval_count(uint32_t N);

// Fills sizes[0..count-1] with N / 2^i rounded half up, largest first.
void default_intervals(uint32_t N, uint32_t count, uint32_t *sizes);

// For each sizes[k], the RMS deviation of the profile y[0..N-1] from least-squares
// lines fitted in consecutive windows of that size laid from sample 0; samples of
// the unfitted tail count as zero residual (NaN where the tail is not finite) and
// the mean divides by N. Writes flucts[k].
//
// The order, for a size n and each full window of samples b..e (e = b + n - 1),
// indices converted exactly to double and every step one rounded operation:
//   Sy = 0.0, Siy = 0.0; for j = b..e: Sy = Sy + y[j]; Siy = Siy + j * y[j]
//   Sii = (((((2E)E + (2B)B) + (2B)E) + E) - B) * M / 6      (E, B, M: e, b, n)
//   Si = ((B + E) * M) * 0.5;  D = M * Sii - Si * Si
//   intercept = (Sii * Sy - Si * Siy) / D;  slope = (M * Siy - Si * Sy) / D
//   t[j] = j * slope + intercept for the window's samples, t[j] = y[j] in the tail
// then S = 0.0; for j = 0..N-1: d = y[j] - t[j]; S = S + d * d; and
// flucts[k] = sqrt(S / N). Sizes are independent; a NaN result may carry any payload.
// Takes its working memory from the C++ standard allocator (std::bad_alloc when it
// cannot be had).
void detrended_fluctuations(const double *y, uint32_t N, const uint32_t *sizes, double *flucts,
                            uint32_t count);

// The same routine for callers that provide the memory, such as a host gateway whose
// blocks come from the host's allocator. In order:
//   block = fluct_plan_bytes(count) bytes, aligned for any scalar type;
//   plan = plan_fluctuations(N, sizes, count, block): the plan of the call, in block;
//   workspace = fluct_workspace_bytes(plan) bytes, zero-filled (0 bytes is valid);
//   run_fluctuations(plan, y, flucts, workspace): writes flucts[0..count-1];
// then both blocks may be released. The plan reads `sizes` again when it runs. Both
// sizes are small beside the profile: tens of bytes per size in the list, and a fixed
// bound for the workspace (a few hundred KiB at most) whatever N and the sizes are.
// With a stop probe, the run asks it between pieces of a few thousand samples of each
// group of sizes, and returns run_status::stopped as soon as it says stop, flucts
// unfinished; the blocks are then released as after a complete run.
struct fluct_plan;
size_t fluct_plan_bytes(uint32_t count);
fluct_plan *plan_fluctuations(uint32_t N, const uint32_t *sizes, uint32_t count, void *block);
size_t fluct_workspace_bytes(const fluct_plan *plan);
run_status run_fluctuations(fluct_plan *plan, const double *y, double *flucts, void *workspace,
                            stop_probe stop = {});
