// The DFA engine behind kelvara_dfa: detrended fluctuation analysis of one or many
// sequences in a numerically stable way, for every detrending order, window layout,
// normalisation and treatment of gaps that kelvara_dfa offers. Host-free; it takes
// no memory from its caller beyond the arrays it fills, and its worker threads touch
// nothing but their own columns and sizes.
//
// The quantity, for a sequence x of N samples and a window size n:
// - the profile is the running sum of x (of x - mean(x) with `demean`, the mean of
//   the finite samples under omit_nonfinite);
// - windows of n samples are laid as `layout` says (see dfa_layout);
// - in each window the least-squares polynomial of degree `order` in the sample
//   index is fitted to the profile and subtracted; S_w is the window's sum of squared
//   residuals;
// - F = sqrt(sum over windows of S_w / N) with normalize_samples (forward: the
//   unfitted tail counts in N; both: the sum over both sets divided by 2N), or
//   F = sqrt(mean over windows of S_w / n) otherwise.
// A non-finite sample makes every F of its sequence NaN, unless omit_nonfinite: then
// each window that holds one is left out (a gap takes the profile's offset with it,
// which the fitted constant absorbs, so no window is fitted across a gap), and a size
// left with no window gives NaN.
//
// Accuracy. Each window is fitted in its own centred index, in a basis of discrete
// orthogonal polynomials, to the profile relative to its value at the window's first
// sample, formed from the window's own samples with compensated sums; so the error
// does not grow along the sequence, a constant offset of the profile never enters,
// and high orders on short windows stay well conditioned. Each sequence is scaled by
// a power of two before anything is squared, so that results neither overflow nor
// underflow wherever the true F is a finite double, and scaling x by a power of two
// scales F by exactly that power.
//
// Results are the same bits for every thread count.
//
// Stopping. Each function takes an optional stop probe (stop_probe.h). With one, the
// calling thread does none of the work: it asks the probe as it reads the sequences
// (before each 2^20 samples of each pass over a column), then at once and every 10 ms
// while `threads` worker threads do the windows, and
// when the probe says stop it raises a flag that the workers read every few
// milliseconds of their work. The function then joins its workers, frees what it
// took and returns run_status::stopped, typically within a few milliseconds, its
// results unfinished. Only the calling thread asks the probe. Without a probe the
// calling thread is one of the `threads` and the function always completes.
#pragma once

#include "stop_probe.h"

#include <cstdint>

enum class dfa_layout {
    forward, // consecutive windows from the first sample: floor(N / n)
    both,    // those, and consecutive windows from the last sample backward: 2 floor(N / n)
    sliding, // windows starting at 0, step, 2 step, ... while start + n <= N
};

struct dfa_options {
    uint32_t order = 1; // degree of the fitted polynomial, 0..DFA_MAX_ORDER
    bool demean = false;
    dfa_layout layout = dfa_layout::forward;
    uint32_t step = 1; // sliding only, at least 1
    bool normalize_samples = true;
    bool omit_nonfinite = false;
    uint32_t threads = 1; // at least 1
};

constexpr uint32_t DFA_MAX_ORDER = 10;

// The smallest window size a fit of the given order takes: max(3, order + 2).
uint32_t dfa_min_size(uint32_t order);

// For each of the C columns of x (N rows each, column after column) and each size
// sizes[k] (each at least dfa_min_size(order) and at most N): writes
//   flucts[k + count * c]   the fluctuation F of column c at size k;
//   windows[k + count * c]  the number of windows it took (kept, under omit_nonfinite).
// The options must be valid (order, step and threads within their ranges).
run_status dfa_engine(const double *x, uint32_t N, uint32_t C, const uint32_t *sizes, uint32_t count,
                      const dfa_options &options, double *flucts, double *windows, stop_probe stop = {});

// Multifractal DFA (Kantelhardt et al. 2002) on the same windows: with F2_w = S_w / n
// for each window w that the options lay and keep,
//   Fq = (mean over windows of F2_w^(q/2))^(1/q),   q = 0: exp(mean over windows of log(F2_w) / 2),
// computed in logarithms, so that no moment overflows or underflows for |q| up to 20
// and beyond. A window whose residual is zero, or negligible against the window's own
// variation (S_w <= 1e-24 times the sum of squares of its profile about the profile's
// mean in the window: a relative bound, never an absolute one), is left out of the
// moments of q <= 0, which it would make infinite; it counts in those of q > 0.
// Writes, for column c, size k and q[i]:
//   Fq[k + count * (i + nq * c)]      (count-by-nq-by-C, as the host lays out arrays)
//   windows[k + count * c]            the windows taken (kept, under omit_nonfinite)
//   negligible[k + count * c]         of those, the ones left out of q <= 0
// normalize_samples plays no part: every F2_w is a mean over its window.
run_status mfdfa_engine(const double *x, uint32_t N, uint32_t C, const uint32_t *sizes, uint32_t count,
                        const dfa_options &options, const double *q, uint32_t nq, double *Fq, double *windows,
                        double *negligible, stop_probe stop = {});

// Detrended cross-correlation (Podobnik and Stanley 2008; Zebende 2011) of column c of
// x with column c of y, on the windows the options lay (the same for both): with
// r_x, r_y the residuals of the two profiles after their own fits in a window,
//   Fxy = mean over windows of (sum over the window of r_x r_y) / n,
//   Fx and Fy the same of x with x and of y with y.
// Writes Fxy[k + count * c], Fx[...], Fy[...]. A non-finite sample in either sequence
// makes its column's results NaN (omit_nonfinite and normalize_samples play no part).
run_status dcca_engine(const double *x, const double *y, uint32_t N, uint32_t C, const uint32_t *sizes,
                       uint32_t count, const dfa_options &options, double *Fxy, double *Fx, double *Fy,
                       stop_probe stop = {});
