// Detrended fluctuation analysis computed in a numerically stable way.
//
// The quantity is that of detrended_fluctuations (src/analysis/dfa.h): for each
// window size n, windows of n samples laid from sample 0, a least-squares line
// fitted to the profile in each full window, the unfitted tail counted as zero
// residual, and the root of the summed squared residuals divided by N. No mean is
// removed. Only the arithmetic differs: where the fixed order of the exact core
// loses digits (small windows far from the start, sequences with a large mean),
// this routine keeps the result accurate relative to the exact profile of x.
#pragma once

#include <cstdint>

// For each sizes[k], the detrended fluctuation of the sequence x[0..N-1] at window
// size sizes[k]; writes flucts[k]. Takes the sequence itself, not its profile, so
// that each window's profile is formed from x without the rounding of a running sum
// over everything before it.
//
// Accuracy: each window is fitted in its own centred index u = j - (b + (n-1)/2)
// to the profile minus its value at the window's first sample, formed from the
// window's own samples with a compensated sum. The error is then about that of
// rounding each of those shifted values once: it does not grow with the distance
// from sample 0 and a constant offset of the profile does not enter at all. (A large
// mean still costs digits in proportion to mean / variation over a window, as it
// would for any profile held in doubles.)
//
// Non-finite values give NaN exactly where the exact core does: when the plain
// running sum of x (the core's profile) is not finite at the end (a NaN or infinity
// in x, or an overflow), every value is NaN.
// A size of 1 gives NaN (no line through one sample), a size of 0 or above N fits
// no window and gives 0.0, and N = 0 gives NaN (0 / 0). Sizes are independent.
// Needs no scratch memory.
void stable_fluctuations(const double *x, uint32_t N, const uint32_t *sizes, double *flucts,
                         uint32_t count);
