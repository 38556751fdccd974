// exact_fp.h for its guards: -ffast-math would reassociate the compensated sums
// below into plain ones, and x87 extended precision would break their error terms.
#include "exact_fp.h"

#include "running_sum.h"
#include "stable_dfa.h"
#include "windows.h"

#include <cmath>
#include <cstddef>

// The maths. In a window of n samples starting at b, write u = (j - b) - (n-1)/2 for
// the centred index (a whole or half-whole number, exact in double) and d for the
// profile shifted by a constant. Least squares is invariant under that shift and
// under the change of index, and in the centred index its normal equations decouple:
//     mean  = sum(d) / n,   slope = sum(u d) / sum(u^2),   sum(u^2) = n (n^2 - 1) / 12,
// so the line is mean + slope u and the residual is r = (d - mean) - slope u. Nothing
// of size n^2 j^2 is ever formed, which is where the exact order cancels.
//
// The shift is the window's first profile value, so d_k = x[b+1] + ... + x[b+k] is a
// sum over the window alone (d_0 = 0): its size is that of the window's own
// variation, not that of the profile, and no sample before the window enters it. It
// is summed with TwoSum compensation, so each d_k is the exact partial sum rounded
// about once, not the result of k roundings.
//
// Errors in mean and slope change the sum of squared residuals only to second order
// (the residuals of a least-squares fit are orthogonal to both), so the plain sums
// behind them need no compensation; the accuracy of the result is that of d.
//
// Each window takes two passes over its samples: one for sum(d) and sum(u d), one
// that forms d again and sums r^2. No array of profile values is needed.
//
// Speed comes from running independent dependency chains side by side, in LANES
// lanes: either LANES consecutive windows of one size, or, for the windows left over
// (and so for sizes with fewer windows than lanes), one window cut into LANES
// segments. A segment starting inside a window sums its d relative to its own start
// in the first pass; once the first pass is done, the window's sum at each segment's
// start is known, and the second pass starts each segment's compensated sum from it.

namespace {

// A lane type V holds one value per lane: a double, or with GCC and Clang a vector
// of two doubles (SSE2, NEON). Lanes never mix.
template <typename V>
struct lanes;

template <>
struct lanes<double> {
    static constexpr int width = 1;
    static double splat(double v) { return v; }
    static double load(const double *p) { return p[0]; }
    static double gather(const double *const *first, uint64_t k) { return first[0][k]; }
    static double get(double v, int) { return v; }
};

#if defined(__GNUC__) || defined(__clang__)
typedef double double2 __attribute__((vector_size(16)));

template <>
struct lanes<double2> {
    static constexpr int width = 2;
    static double2 splat(double v) { return double2{v, v}; }
    static double2 load(const double *p) { return double2{p[0], p[1]}; }
    static double2 gather(const double *const *first, uint64_t k) { return double2{first[0][k], first[1][k]}; }
    static double get(double2 v, int l) { return v[l]; }
};
typedef double2 wide_lane;
#else
typedef double wide_lane;
#endif

// Lane values in flight at once, so that the dependency chains of the sums overlap.
constexpr int GROUP = 2;
constexpr int LANES = lanes<wide_lane>::width * GROUP;

// A window is cut into segments only when each gets at least this many samples;
// below that, the bookkeeping costs more than the chains save.
constexpr uint64_t MIN_SEGMENT = 32;

// One pass of G * width lanes over `len` samples each. Lane l reads first[l][0..len),
// the samples at centred indices u_first[l], u_first[l] + 1, ...; its compensated
// sum starts from start_hi[l] + start_lo[l].
//
// Fit pass: writes Sd[l] = sum(d), Sud[l] = sum(u d) and the final sum as end_hi[l],
// end_lo[l]. Residual pass: with the window's line in mean[l], slope[l], writes
// Sr[l] = sum(r^2).
template <typename V, int G>
struct sweep {
    typedef lanes<V> L;
    static constexpr int W = L::width;

    static void fit(const double *const *first, uint64_t len, const double *u_first,
                    const double *start_hi, const double *start_lo,
                    double *Sd_out, double *Sud_out, double *end_hi, double *end_lo)
    {
        const V one = L::splat(1.0);
        running_sum<V> p[G];
        V Sd[G], Sud[G], u[G];
        for (int g = 0; g < G; ++g) {
            p[g] = running_sum<V>{L::load(start_hi + g * W), L::load(start_lo + g * W)};
            Sd[g] = Sud[g] = L::splat(0.0);
            u[g] = L::load(u_first + g * W);
        }
        for (uint64_t k = 0; k < len; ++k) {
            for (int g = 0; g < G; ++g) {
                const V d = p[g].add(L::gather(first + g * W, k));
                Sd[g] = Sd[g] + d;
                Sud[g] = Sud[g] + u[g] * d;
                u[g] = u[g] + one;
            }
        }
        for (int g = 0; g < G; ++g)
            for (int l = 0; l < W; ++l) {
                Sd_out[g * W + l] = L::get(Sd[g], l);
                Sud_out[g * W + l] = L::get(Sud[g], l);
                end_hi[g * W + l] = L::get(p[g].hi, l);
                end_lo[g * W + l] = L::get(p[g].lo, l);
            }
    }

    static void residuals(const double *const *first, uint64_t len, const double *u_first,
                          const double *start_hi, const double *start_lo,
                          const double *mean_in, const double *slope_in, double *Sr_out)
    {
        const V one = L::splat(1.0);
        running_sum<V> p[G];
        V mean[G], slope[G], Sr[G], u[G];
        for (int g = 0; g < G; ++g) {
            p[g] = running_sum<V>{L::load(start_hi + g * W), L::load(start_lo + g * W)};
            mean[g] = L::load(mean_in + g * W);
            slope[g] = L::load(slope_in + g * W);
            Sr[g] = L::splat(0.0);
            u[g] = L::load(u_first + g * W);
        }
        for (uint64_t k = 0; k < len; ++k) {
            for (int g = 0; g < G; ++g) {
                const V d = p[g].add(L::gather(first + g * W, k));
                const V r = (d - mean[g]) - slope[g] * u[g];
                Sr[g] = Sr[g] + r * r;
                u[g] = u[g] + one;
            }
        }
        for (int g = 0; g < G; ++g)
            for (int l = 0; l < W; ++l)
                Sr_out[g * W + l] = L::get(Sr[g], l);
    }
};

typedef sweep<wide_lane, GROUP> wide_sweep;
typedef sweep<double, 1> scalar_sweep;

// Constants of a window of n samples.
struct window_shape {
    double M;    // n
    double half; // (n - 1) / 2, the centre of the window's offsets
    double Suu;  // sum of u^2 = n (n^2 - 1) / 12: exact below n = 2^17, to 1 ulp above
};

window_shape shape_of(uint64_t n)
{
    const double M = static_cast<double>(n);
    return {M, (M - 1.0) * 0.5, ((M * (M - 1.0)) * (M + 1.0)) / 12.0};
}

// r^2 at the window's first sample, where d = 0.
double first_residual2(double mean, double slope, const window_shape &w)
{
    const double r = (0.0 - mean) - slope * (0.0 - w.half);
    return r * r;
}

// LANES whole windows of n samples side by side; window l starts at first[l].
// Writes their sums of squared residuals to S[0..LANES).
void windows_side_by_side(const double *const *first, uint64_t n, double *S)
{
    const window_shape w = shape_of(n);
    const double *after_first[LANES];
    double u_first[LANES], zero[LANES], Sd[LANES], Sud[LANES], hi[LANES], lo[LANES];
    double mean[LANES], slope[LANES];
    for (int l = 0; l < LANES; ++l) {
        after_first[l] = first[l] + 1;
        u_first[l] = 1.0 - w.half;
        zero[l] = 0.0;
    }
    // d = 0 at each first sample adds nothing to either sum.
    wide_sweep::fit(after_first, n - 1, u_first, zero, zero, Sd, Sud, hi, lo);
    for (int l = 0; l < LANES; ++l) {
        mean[l] = Sd[l] / w.M;
        slope[l] = Sud[l] / w.Suu;
    }
    wide_sweep::residuals(after_first, n - 1, u_first, zero, zero, mean, slope, S);
    for (int l = 0; l < LANES; ++l)
        S[l] = first_residual2(mean[l], slope[l], w) + S[l];
}

// One window of n samples starting at `first`, its samples after the first cut into
// LANES segments of equal length and a scalar remainder (or, for a short window, one
// scalar segment). Returns its sum of squared residuals.
double window_in_segments(const double *first, uint64_t n)
{
    const window_shape w = shape_of(n);
    const uint64_t rest = n - 1; // samples after the first
    const uint64_t len = rest >= LANES * MIN_SEGMENT ? rest / LANES : 0;
    const int wide = len > 0 ? LANES : 0;
    const uint64_t tail_len = rest - static_cast<uint64_t>(wide) * len;
    constexpr int SEGMENTS = LANES + 1;

    // Segment s covers window offsets [k0[s], k0[s] + count[s]); the last one is the
    // scalar remainder.
    const double *seg_first[SEGMENTS];
    double u_first[SEGMENTS], count[SEGMENTS];
    for (int s = 0; s < SEGMENTS; ++s) {
        const uint64_t k0 = 1 + static_cast<uint64_t>(s < wide ? s : wide) * len;
        seg_first[s] = first + k0;
        u_first[s] = static_cast<double>(k0) - w.half;
        count[s] = static_cast<double>(s < wide ? len : s == LANES ? tail_len : 0);
    }

    // First pass: each segment's sums relative to its own start.
    double zero[SEGMENTS] = {}, Sd[SEGMENTS], Sud[SEGMENTS], end_hi[SEGMENTS], end_lo[SEGMENTS];
    if (wide > 0)
        wide_sweep::fit(seg_first, len, u_first, zero, zero, Sd, Sud, end_hi, end_lo);
    scalar_sweep::fit(seg_first + LANES, tail_len, u_first + LANES, zero, zero, Sd + LANES,
                      Sud + LANES, end_hi + LANES, end_lo + LANES);

    // The window's sum at each segment's start, in two doubles: the earlier segments'
    // totals added with TwoSum. A segment's d is that start plus its relative sum, so
    // its sums gain count * start and sum(u) * start.
    double start_hi[SEGMENTS], start_lo[SEGMENTS];
    double at_hi = 0.0, at_lo = 0.0, Sd_all = 0.0, Sud_all = 0.0;
    for (int s = 0; s < SEGMENTS; ++s) {
        start_hi[s] = at_hi;
        start_lo[s] = at_lo;
        if (s >= wide && s < LANES)
            continue; // empty
        const double start = at_hi + at_lo;
        const double u_last = u_first[s] + (count[s] - 1.0);
        const double Su = (count[s] * (u_first[s] + u_last)) * 0.5;
        Sd_all = Sd_all + (Sd[s] + count[s] * start);
        Sud_all = Sud_all + (Sud[s] + Su * start);
        running_sum<double> at{at_hi, at_lo};
        at.add(end_hi[s]);
        at_hi = at.hi;
        at_lo = at.lo + end_lo[s];
    }
    double mean[SEGMENTS], slope[SEGMENTS], Sr[SEGMENTS];
    for (int s = 0; s < SEGMENTS; ++s) {
        mean[s] = Sd_all / w.M;
        slope[s] = Sud_all / w.Suu;
    }

    // Second pass: each segment's compensated sum continues from the window's sum at
    // its start.
    double S = first_residual2(mean[0], slope[0], w);
    if (wide > 0) {
        wide_sweep::residuals(seg_first, len, u_first, start_hi, start_lo, mean, slope, Sr);
        for (int s = 0; s < LANES; ++s)
            S = S + Sr[s];
    }
    scalar_sweep::residuals(seg_first + LANES, tail_len, u_first + LANES, start_hi + LANES,
                            start_lo + LANES, mean + LANES, slope + LANES, Sr + LANES);
    return S + Sr[LANES];
}

// Sum of squared residuals over the full windows of size n; the tail adds nothing.
// Windows' sums are added in window order.
double fitted_residuals(const double *x, uint32_t N, uint32_t n)
{
    const window_layout lay = layout_windows(N, n);
    double S = 0.0;
    uint64_t w = 0;
    const double *first[LANES];
    double Sw[LANES];
    for (; w + LANES <= lay.windows; w += LANES) {
        for (int l = 0; l < LANES; ++l)
            first[l] = x + static_cast<size_t>((w + static_cast<uint64_t>(l)) * n);
        windows_side_by_side(first, n, Sw);
        for (int l = 0; l < LANES; ++l)
            S = S + Sw[l];
    }
    for (; w < lay.windows; ++w)
        S = S + window_in_segments(x + static_cast<size_t>(w * n), n);
    return S;
}

// Whether the plain running sum of x, which is the exact core's profile, stays
// finite. Once it is not, it stays so (inf + finite = inf, inf - inf = NaN), and the
// window or tail that holds its last sample makes the core's result NaN.
bool profile_finite(const double *x, uint32_t N)
{
    double s = 0.0;
    for (uint32_t i = 0; i < N; ++i)
        s = s + x[i];
    return std::isfinite(s);
}

} // namespace

void stable_fluctuations(const double *x, uint32_t N, const uint32_t *sizes, double *flucts,
                         uint32_t count)
{
    const bool finite = profile_finite(x, N);
    const double divisor = static_cast<double>(N);
    for (uint32_t k = 0; k < count; ++k) {
        const double S = finite ? fitted_residuals(x, N, sizes[k]) : std::nan("");
        flucts[k] = std::sqrt(S / divisor);
    }
}
