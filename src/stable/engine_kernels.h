// The DFA engine's hot loops, compiled once per instruction-set path
// (engine_generic.cpp, engine_avx2.cpp, engine_avx512.cpp, all from window_kernel.inc),
// and what dfa_engine.cpp hands them. Host-free, no allocation: the caller passes
// every array, the working block included.
//
// The arithmetic of a lane is fixed here, not by the path: a window (or a segment of
// one) is one lane, its operations and their order are the same whatever the vector
// width, and a lane never reads another's values. Lanes past the last unit of a call
// repeat it and are dropped.
#pragma once

#include "dfa_engine.h"
#include "engine_paths.h"

#include <cstddef>
#include <cstdint>

// The Gram basis of one window size in double, as the lanes use it: in a window of n
// samples t_k = (k - half) * two_over_n, P_0 = 1, P_1 = t,
// P_{j+1} = t P_j - beta[j] P_{j-1}, and h[j] = sum over the window of P_j(t_k)^2.
struct window_basis {
    uint32_t n;
    uint32_t order;
    double two_over_n;
    double half; // (n - 1) / 2, exact
    double beta[DFA_MAX_ORDER + 1];
    double h[DFA_MAX_ORDER + 1];
    double inv_h[DFA_MAX_ORDER + 1]; // 1 / h[j], rounded
};

// Where a lane reads its samples: sample i of the window is x[i] * scale - mean, x
// pointing at the window's first sample. x[0 .. readable) lies in the sequence, so a
// kernel may read past the window's end, up to there, and not use what it read.
struct lane_source {
    const double *x;
    double scale;
    double mean;
    uint64_t readable;
};

// What a pass yields beside each lane's sum of squared residuals.
enum class window_extra {
    none,
    variation, // the sum of squares of the window's profile about its mean
    cross,     // with two sequences: the sum of the products of their residuals
};

// Whole windows of one size. Window w of sequence a starts at sample starts[w] of
// seq[a] (whose readable is its length). With d the
// window's profile relative to its first sample (d_0 = 0, d_k = d_{k-1} + v_k, a
// compensated sum), the fit's coefficients are
//     a_j = (sum_{k >= 1} d_k P_j(t_k)) * inv_h[j]   (P_0 = 1 enters as d_k itself),
// the fit f_k = a_0 + a_1 P_1(t_k) + ... + a_m P_m(t_k), and
//     S[w * K + a] = sum_k (d_k - f_k)^2, from k = 0 (where d = 0) on;
//     more[w] = sum d^2 - (sum d)^2 / n (variation, K = 1) or sum r_x r_y (cross, K = 2).
// A window's d is kept in `work` between its two passes when the block holds it
// (whole_windows_work), and formed again otherwise: the same operations either way.
struct window_job {
    const window_basis *B;
    const lane_source *seq; // K sequences
    const uint64_t *starts;
    uint32_t count; // windows
    int K;          // sequences: 1, or 2 for cross
    window_extra extra;
    double *S;
    double *more;
    double *work;
    size_t work_doubles;
};

// Windows up to this size (half of it with two sequences) keep their profile in the
// working block between passes.
constexpr uint32_t BLOCK_SAMPLES = 8192;
// The most lanes any path takes at once.
constexpr uint32_t MOST_LANES = 16;

// Whether windows of n samples with K sequences keep their profile in the block, and
// the block whole_windows can use for them, in doubles (0 where the profile is formed
// again).
inline bool whole_windows_keep(uint32_t n, int K) { return uint64_t{n} * static_cast<uint64_t>(K) <= BLOCK_SAMPLES; }
inline size_t whole_windows_work(uint32_t n, int K)
{
    return whole_windows_keep(n, K) ? size_t{MOST_LANES} * static_cast<size_t>(K) * n : 0;
}

// Segments of long windows, for windows too few to fill the lanes. Segment u covers
// the samples k = first[u] .. first[u] + length - 1 (first[u] >= 1) of the window that
// src[u] starts; l_k is its own compensated running sum of those samples.
// The fit pass writes, with J = order + 1 values per unit:
//     M[u J + j] = sum_k l_k P_j(t_k),   G[u J + j] = sum_k P_j(t_k),
//     T_hi[u] + T_lo[u] = the segment's sum of samples (the running sum's two parts).
struct segment_fit_job {
    const window_basis *B;
    const lane_source *src;
    const uint32_t *first;
    uint32_t length;
    uint32_t count;
    double *M;
    double *G;
    double *T_hi;
    double *T_lo;
};

// The residual pass of segments: the running sum starts at D_hi[u] + D_lo[u] (the
// window's profile before the segment), so l_k is d_k itself; a[u J + j] are the
// window's coefficients. Writes S[u] = sum over the segment of (d_k - f_k)^2, with the
// k = 0 term (d = 0) first in a segment that starts at k = 1; with variation, sd[u] =
// sum d_k and sdd[u] = sum d_k^2; with cross, units 2i and 2i + 1 are the two
// sequences' segments of one window and cross[i] = sum r_x r_y (k = 0 first likewise).
struct segment_residual_job {
    const window_basis *B;
    const lane_source *src;
    const uint32_t *first;
    uint32_t length;
    uint32_t count;
    const double *D_hi;
    const double *D_lo;
    const double *a;
    window_extra extra;
    double *S;
    double *sd;
    double *sdd;
    double *cross;
};

// The multifractal moments of windows in order (mfdfa_sink): for every q (q[i] / 2 in
// half_q[i]) and window w, unless the window is left out of that q (q = 0, summed
// apart; tiny[w] and q <= 0; zero[w] and q > 0), with a = half_q[i] * log_F2[w] and
// e = exp(-|a - top[i]|) (a fixed sequence of IEEE operations, the same on every
// path, within 2 ulp of the exponential):
//     a > top[i]:  sum[i] = sum[i] * e + 1, top[i] = a;   otherwise sum[i] = sum[i] + e.
struct moment_job {
    const double *half_q;
    uint32_t nq;
    uint32_t count;
    const double *log_F2;
    const unsigned char *tiny;
    const unsigned char *zero;
    double *top;
    double *sum;
};

template <engine_path P>
void whole_windows(const window_job &job);
template <engine_path P>
void add_moments(const moment_job &job);
template <engine_path P>
void segment_fits(const segment_fit_job &job);
template <engine_path P>
void segment_residuals(const segment_residual_job &job);

template <>
void whole_windows<engine_path::generic>(const window_job &job);
template <>
void add_moments<engine_path::generic>(const moment_job &job);
template <>
void segment_fits<engine_path::generic>(const segment_fit_job &job);
template <>
void segment_residuals<engine_path::generic>(const segment_residual_job &job);
#if defined(__x86_64__) || defined(__i386__)
template <>
void whole_windows<engine_path::avx2>(const window_job &job);
template <>
void add_moments<engine_path::avx2>(const moment_job &job);
template <>
void segment_fits<engine_path::avx2>(const segment_fit_job &job);
template <>
void segment_residuals<engine_path::avx2>(const segment_residual_job &job);
template <>
void whole_windows<engine_path::avx512>(const window_job &job);
template <>
void add_moments<engine_path::avx512>(const moment_job &job);
template <>
void segment_fits<engine_path::avx512>(const segment_fit_job &job);
template <>
void segment_residuals<engine_path::avx512>(const segment_residual_job &job);
#endif
