// exact_fp.h for its guards: -ffast-math would fold the compensated and
// double-double sums below into plain ones, and x87 extended precision would break
// their error terms.
#include "exact_fp.h"

#include "dfa_engine.h"
#include "running_sum.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

// The maths. In a window of n samples, write t_k = (2k - (n - 1)) / n (k = 0..n-1) for
// its centred, scaled index, in (-1, 1), and d_k for the profile relative to its value
// at the window's first sample: d_k = v_{b+1} + ... + v_{b+k}, v the scaled (and
// demeaned) samples. Least squares is invariant under that shift and under the change
// of index. On the points t_k the monic discrete orthogonal (Gram) polynomials
//     P_0 = 1,  P_1 = t,  P_{j+1} = t P_j - beta_j P_{j-1},
//     beta_j = j^2 (n^2 - j^2) / (n^2 (4 j^2 - 1)),   h_j = sum_k P_j(t_k)^2 = beta_j h_{j-1}, h_0 = n,
// decouple the normal equations: the fit is sum_j a_j P_j with a_j = sum_k d_k P_j(t_k) / h_j,
// and its values stay of the size of d for every order, so that order 10 on 12
// samples is as well conditioned as a line.
//
// Windows laid apart (forward, both, and sliding with a long step) take two passes
// over their samples: one for the a_j, one that forms d again and sums the squared
// residuals r = d - fit. Errors in the a_j change the sum only to second order (the
// residuals are orthogonal to every P_j), so the accuracy is that of d, which is a
// compensated sum over the window alone.
//
// Sliding windows with a short step would cost n per window that way. Instead the
// moments c_j = sum_k z_{b+k} P_j(t_k) and Q = sum_k z_{b+k}^2 of the window at b move
// with it: one sample leaves, one enters, and the basis shifts by one sample,
// P_j(t - 2/n) = sum_{l <= j} T_jl P_l(t), an exact identity whose coefficients follow
// from the recurrence. That costs (order + 1)^2 per sample, whatever n is. The sum of
// squared residuals is then Q - sum_j c_j^2 / h_j, a difference of nearly equal
// numbers where the fit is good, so the moments, the shift and the difference are
// carried in double-double arithmetic (about 106 bits), and the profile z is anchored
// afresh every n samples, where the moments are recomputed from the samples.

namespace {

// ---- Double-double arithmetic: an unevaluated sum hi + lo, |lo| <= ulp(hi) / 2 -----

struct dd {
    double hi;
    double lo;
};

inline dd two_sum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

inline dd quick_two_sum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// Dekker's product without a fused multiply-add: a = ah + al with 26-bit halves.
inline dd two_prod(double a, double b)
{
    constexpr double SPLIT = 134217729.0; // 2^27 + 1
    const double p = a * b;
    const double ca = SPLIT * a, cb = SPLIT * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline dd operator+(dd a, dd b)
{
    dd s = two_sum(a.hi, b.hi);
    const dd t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = quick_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return quick_two_sum(s.hi, s.lo);
}

inline dd operator-(dd a) { return {-a.hi, -a.lo}; }
inline dd operator-(dd a, dd b) { return a + -b; }

inline dd operator*(dd a, dd b)
{
    dd p = two_prod(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quick_two_sum(p.hi, p.lo);
}

inline dd operator/(dd a, dd b)
{
    const double q1 = a.hi / b.hi;
    const dd r = a - b * dd{q1, 0.0};
    const double q2 = r.hi / b.hi;
    const dd r2 = r - b * dd{q2, 0.0};
    const double q3 = r2.hi / b.hi;
    return dd{q1, 0.0} + dd{q2, 0.0} + dd{q3, 0.0};
}

inline dd exact(double a) { return {a, 0.0}; }

// A whole number below 2^64, exactly.
inline dd exact(uint64_t v)
{
    const auto high = static_cast<double>(v >> 32) * 4294967296.0; // exact
    const auto low = static_cast<double>(v & 0xffffffffu);
    return two_sum(high, low);
}

// ---- The window's basis ------------------------------------------------------------

// The Gram polynomials of one window size, up to the order of the call, with what
// both methods of evaluation need.
struct basis {
    uint32_t n;
    uint32_t order;
    double two_over_n;  // t_k = (k - (n - 1) / 2) * two_over_n
    double half;        // (n - 1) / 2, exact
    double beta[DFA_MAX_ORDER + 1];
    double h[DFA_MAX_ORDER + 1];
    dd beta_dd[DFA_MAX_ORDER + 1];
    dd h_dd[DFA_MAX_ORDER + 1];
};

basis make_basis(uint32_t n, uint32_t order)
{
    basis B{};
    B.n = n;
    B.order = order;
    B.two_over_n = 2.0 / static_cast<double>(n);
    B.half = (static_cast<double>(n) - 1.0) * 0.5;
    const uint64_t n2 = uint64_t{n} * n;
    B.h_dd[0] = exact(static_cast<double>(n));
    for (uint32_t j = 1; j <= order; ++j) {
        const uint64_t j2 = uint64_t{j} * j;
        // j^2 (n^2 - j^2) / (n^2 (4 j^2 - 1)), every factor a whole number below 2^64.
        B.beta_dd[j] = exact(j2) * exact(n2 - j2) / (exact(n2) * exact(4 * j2 - 1));
        B.h_dd[j] = B.beta_dd[j] * B.h_dd[j - 1];
    }
    for (uint32_t j = 0; j <= order; ++j) {
        B.beta[j] = B.beta_dd[j].hi;
        B.h[j] = B.h_dd[j].hi;
    }
    return B;
}

// P_0(t) .. P_order(t) into p.
inline void evaluate(const basis &B, double t, double *p)
{
    p[0] = 1.0;
    if (B.order == 0)
        return;
    p[1] = t;
    for (uint32_t j = 1; j < B.order; ++j)
        p[j + 1] = t * p[j] - B.beta[j] * p[j - 1];
}

inline void evaluate(const basis &B, dd t, dd *p)
{
    p[0] = exact(1.0);
    if (B.order == 0)
        return;
    p[1] = t;
    for (uint32_t j = 1; j < B.order; ++j)
        p[j + 1] = t * p[j] - B.beta_dd[j] * p[j - 1];
}

// t_k of the window, in double-double: (2k - (n - 1)) / n.
inline dd t_at(const basis &B, int64_t k)
{
    const int64_t num = 2 * k - (static_cast<int64_t>(B.n) - 1);
    const dd magnitude = exact(static_cast<uint64_t>(num < 0 ? -num : num)) / exact(static_cast<double>(B.n));
    return num < 0 ? -magnitude : magnitude;
}

// ---- Stopping on request -----------------------------------------------------------

// The stop checks of one call: the caller's probe, asked on the calling thread only,
// and the flag it raises there for every thread to read. Once the probe has said
// stop, it is not asked again.
class stop_state {
public:
    explicit stop_state(stop_probe probe) : probe_(probe) {}

    bool has_probe() const { return probe_.pending != nullptr; }

    // On the calling thread: true when the call is to stop.
    bool poll()
    {
        if (!raised() && has_probe() && probe_.pending(probe_.context))
            flag_.store(true, std::memory_order_relaxed);
        return raised();
    }

    // On any thread. (The flag only ever goes up, and the threads are joined before
    // the call returns: no ordering beyond the flag's own is needed.)
    bool raised() const { return flag_.load(std::memory_order_relaxed); }

private:
    stop_probe probe_;
    std::atomic<bool> flag_{false};
};

// Samples of one window's pass (or of a moving window's fresh fit) between two reads of
// the stop flag: well under a millisecond of the slowest pass, order 10 on eight lanes.
constexpr uint64_t LOOK_EVERY = uint64_t{1} << 14;

// ---- The samples of one sequence --------------------------------------------------

// One column as the engine reads it: sample i is v(i) = x[i] * scale - mean, and
// zero where x[i] is not finite (under omit, such windows are left out anyway).
struct sequence {
    const double *x;
    uint32_t N;
    double scale; // a power of two
    double mean;  // of the scaled finite samples with demean, else 0
    bool any_nonfinite;

    double v(uint64_t i) const
    {
        const double xi = x[i];
        return std::isfinite(xi) ? xi * scale - mean : 0.0;
    }
};

bool window_is_finite(const sequence &s, uint64_t b, uint32_t n)
{
    for (uint64_t i = b; i < b + n; ++i)
        if (!std::isfinite(s.x[i]))
            return false;
    return true;
}

// ---- Windows laid apart: two passes a window ----------------------------------------

// P_0(t) .. P_m(t) into p, m fixed at compile time (ORDER >= 0) or the basis' order.
template <int ORDER>
inline void evaluate_fixed(const basis &B, double t, double *p)
{
    if constexpr (ORDER < 0) {
        evaluate(B, t, p);
    } else {
        p[0] = 1.0;
        if constexpr (ORDER >= 1)
            p[1] = t;
        for (int j = 1; j < ORDER; ++j)
            p[j + 1] = t * p[j] - B.beta[j] * p[j - 1];
    }
}

// Two lanes a vector where the compiler has vector extensions (SSE2 on x86, NEON on
// AArch64), one otherwise. Lanes never mix: each is one window's arithmetic.
#if defined(__GNUC__) || defined(__clang__)
typedef double pair __attribute__((vector_size(16)));
constexpr int PAIR = 2;
inline pair broadcast(double v) { return pair{v, v}; }
inline pair lanes_of(const double *v) { return pair{v[0], v[1]}; }
inline void store_lanes(double *out, pair v)
{
    out[0] = v[0];
    out[1] = v[1];
}
#else
typedef double pair;
constexpr int PAIR = 1;
inline pair broadcast(double v) { return v; }
inline pair lanes_of(const double *v) { return v[0]; }
inline void store_lanes(double *out, pair v) { out[0] = v; }
#endif

// One lane of a pass: the samples of one window of one sequence, from the window's
// first sample on, scaled and shifted as that sequence is.
struct lane_src {
    const double *x;
    double scale;
    double mean;
};

inline lane_src lane_at(const sequence &s, uint64_t b) { return {s.x + b, s.scale, s.mean}; }

// What a pass yields beside each lane's sum of squared residuals.
enum class extra {
    none,
    variation, // each lane's sum of squares of its profile about the profile's mean
    cross,     // vectors 2i and 2i + 1 hold two sequences' lanes of the same windows:
               // the sum of the products of their residuals, lane by lane
};

// Sums of squared residuals of the G lanes src[0..G) over the basis' window size,
// side by side (PAIR lanes a vector, G / PAIR vectors), so that their dependency
// chains overlap; the basis is evaluated once for all of them. ORDER is the order
// when it is fixed at compile time, -1 otherwise. `more` gets G values (variation)
// or G / 2 (cross). A long window reads the stop flag every LOOK_EVERY samples and,
// raised, leaves its results unfinished.
template <int G, int ORDER, extra E>
void window_residuals(const lane_src *src, const basis &B, double *S, double *more, const stop_state &stop)
{
    static_assert(G % PAIR == 0, "whole vectors of lanes");
    constexpr int V = G / PAIR;
    static_assert(E != extra::cross || V % 2 == 0, "lanes of two sequences in pairs of vectors");
    const uint32_t m = ORDER >= 0 ? static_cast<uint32_t>(ORDER) : B.order;
    // The scaled, shifted samples k of the lanes of vector q. Every sample here is
    // finite: windows that hold another are left out before they get here, or make
    // every result NaN.
    auto v = [src](int q, uint64_t k) {
        double lanes[PAIR];
        for (int l = 0; l < PAIR; ++l) {
            const lane_src &ls = src[q * PAIR + l];
            lanes[l] = ls.x[k] * ls.scale - ls.mean;
        }
        return lanes_of(lanes);
    };
    double p[DFA_MAX_ORDER + 1];
    pair c[V][DFA_MAX_ORDER + 1];
    running_sum<pair> d[V];
    for (int q = 0; q < V; ++q) {
        d[q] = running_sum<pair>{broadcast(0.0), broadcast(0.0)};
        for (uint32_t j = 0; j <= m; ++j)
            c[q][j] = broadcast(0.0);
    }
    // k = 0: d = 0 adds nothing to the moments.
    for (uint32_t k = 1; k < B.n; ++k) {
        if (k % LOOK_EVERY == 0 && stop.raised())
            return;
        evaluate_fixed<ORDER>(B, (static_cast<double>(k) - B.half) * B.two_over_n, p);
        for (int q = 0; q < V; ++q) {
            const pair dk = d[q].add(v(q, k));
            for (uint32_t j = 0; j <= m; ++j)
                c[q][j] = c[q][j] + dk * p[j];
        }
    }
    pair Sq[V], r[V], sd[V], sdd[V], cross[V / 2 > 0 ? V / 2 : 1];
    evaluate_fixed<ORDER>(B, (0.0 - B.half) * B.two_over_n, p);
    for (int q = 0; q < V; ++q) {
        for (uint32_t j = 0; j <= m; ++j)
            c[q][j] = c[q][j] / B.h[j];
        d[q] = running_sum<pair>{broadcast(0.0), broadcast(0.0)};
        // k = 0, where d = 0: the residual is minus the fit.
        pair fit = broadcast(0.0);
        for (uint32_t j = 0; j <= m; ++j)
            fit = fit + c[q][j] * p[j];
        r[q] = broadcast(0.0) - fit;
        Sq[q] = r[q] * r[q];
        sd[q] = sdd[q] = broadcast(0.0);
    }
    if constexpr (E == extra::cross)
        for (int i = 0; i < V / 2; ++i)
            cross[i] = r[2 * i] * r[2 * i + 1];
    for (uint32_t k = 1; k < B.n; ++k) {
        if (k % LOOK_EVERY == 0 && stop.raised())
            return;
        evaluate_fixed<ORDER>(B, (static_cast<double>(k) - B.half) * B.two_over_n, p);
        for (int q = 0; q < V; ++q) {
            const pair dk = d[q].add(v(q, k));
            pair fit = broadcast(0.0);
            for (uint32_t j = 0; j <= m; ++j)
                fit = fit + c[q][j] * p[j];
            r[q] = dk - fit;
            Sq[q] = Sq[q] + r[q] * r[q];
            if constexpr (E == extra::variation) {
                sd[q] = sd[q] + dk;
                sdd[q] = sdd[q] + dk * dk;
            }
        }
        if constexpr (E == extra::cross)
            for (int i = 0; i < V / 2; ++i)
                cross[i] = cross[i] + r[2 * i] * r[2 * i + 1];
    }
    for (int q = 0; q < V; ++q) {
        store_lanes(S + q * PAIR, Sq[q]);
        if constexpr (E == extra::variation)
            store_lanes(more + q * PAIR, sdd[q] - sd[q] * sd[q] / static_cast<double>(B.n));
    }
    if constexpr (E == extra::cross)
        for (int i = 0; i < V / 2; ++i)
            store_lanes(more + i * PAIR, cross[i]);
}

// window_residuals with the order fixed at compile time where it is small.
template <int G, extra E>
void window_residuals_of(const lane_src *src, const basis &B, double *S, double *more, const stop_state &stop)
{
    switch (B.order) {
    case 0: return window_residuals<G, 0, E>(src, B, S, more, stop);
    case 1: return window_residuals<G, 1, E>(src, B, S, more, stop);
    case 2: return window_residuals<G, 2, E>(src, B, S, more, stop);
    case 3: return window_residuals<G, 3, E>(src, B, S, more, stop);
    default: return window_residuals<G, -1, E>(src, B, S, more, stop);
    }
}

// ---- What is made of each window ----------------------------------------------------

// DFA: the sum of the windows' squared residuals, in window order.
struct dfa_sink {
    static constexpr extra EXTRA = extra::none;
    double S = 0.0;
    uint64_t kept = 0;
    void add(double S_w, double)
    {
        S = S + S_w;
        ++kept;
    }
    void merge(const dfa_sink &o)
    {
        S = S + o.S;
        kept += o.kept;
    }
};

// Powers u^(2|q|) = ratio^(|q|/2) of the fourth root u of a ratio in [0, 1], each at
// most 1, so that no moment overflows. Where 2|q| = k is a whole number up to
// TABLE, as on the usual grids of q, u^k is the product u^(k/2) u^(k - k/2) from a
// table built by that rule: a few products in place of a call of exp, with the same
// bits on every platform and for every set of q. Other q take exp(2|q| log u).
struct root_powers {
    static constexpr uint32_t TABLE = 64;
    double u;
    double table[TABLE + 1];

    root_powers(double u_, uint32_t largest) : u(u_)
    {
        table[0] = 1.0;
        table[1] = u;
        for (uint32_t k = 2; k <= largest; ++k)
            table[k] = table[k / 2] * table[k - k / 2];
    }

    double of(double twice_q, uint32_t whole) const
    {
        return whole != 0 ? table[whole] : std::exp(twice_q * std::log(u));
    }
};

// Multifractal DFA: for each q the mean of F2_w^(q/2), kept as a sum of
// (F2_w / reference)^(q/2) with the largest F2_w so far as the reference of q > 0 and
// the smallest for q < 0 (sums rescaled when it moves), so that every term is at most
// 1 and no power overflows or underflows into the result; for q = 0 the mean of
// log F2_w. Negligible windows count for q > 0 only.
struct mfdfa_sink {
    static constexpr extra EXTRA = extra::variation;
    static constexpr double NEGLIGIBLE = 1e-24;

    const double *q;
    uint32_t nq;
    double n;
    std::vector<double> twice_q; // 2|q|
    std::vector<uint32_t> whole; // 2|q| where that is a whole number up to the table's, else 0
    std::vector<uint32_t> side[2]; // the i of q[i] < 0 ([0]) and of q[i] > 0 ([1])
    uint32_t largest[2] = {1, 1};  // the largest whole of each side
    double high = 0.0;           // the fourth root of the largest F2_w taken for q > 0 (0: none yet)
    double low = 0.0;            // the fourth root of the smallest F2_w taken for q < 0 (0: none yet)
    std::vector<double> sum;    // per q: the sum of (F2_w / reference)^(q/2)
    double logs = 0.0;          // sum of log F2_w over the windows that are not negligible
    uint64_t kept = 0, negligible = 0;

    mfdfa_sink(const double *q_, uint32_t nq_, uint32_t n_)
        : q(q_), nq(nq_), n(static_cast<double>(n_)), twice_q(nq_), whole(nq_), sum(nq_, 0.0)
    {
        for (uint32_t i = 0; i < nq; ++i) {
            twice_q[i] = 2.0 * std::fabs(q[i]);
            const bool in_table = twice_q[i] == std::floor(twice_q[i]) && twice_q[i] <= root_powers::TABLE;
            whole[i] = in_table ? static_cast<uint32_t>(twice_q[i]) : 0;
            if (q[i] != 0.0) {
                side[q[i] > 0.0].push_back(i);
                largest[q[i] > 0.0] = std::max(largest[q[i] > 0.0], whole[i]);
            }
        }
    }

    // Adds u^(2|q|) to the sums of the q on one side of 0 (positive, or not), after
    // rescaling them by rescale^(2|q|) where rescale < 1 (both fourth roots).
    void take(bool positive, double u, double rescale)
    {
        const root_powers term(u, largest[positive]);
        if (rescale < 1.0) {
            const root_powers by(rescale, largest[positive]);
            for (const uint32_t i : side[positive])
                sum[i] = sum[i] * by.of(twice_q[i], whole[i]) + term.of(twice_q[i], whole[i]);
            return;
        }
        for (const uint32_t i : side[positive])
            sum[i] = sum[i] + term.of(twice_q[i], whole[i]);
    }

    void add(double S_w, double variation)
    {
        ++kept;
        const bool tiny = !(S_w > NEGLIGIBLE * variation);
        negligible += tiny;
        const double F2 = S_w / n;
        const double root = std::sqrt(std::sqrt(F2));
        if (F2 > 0.0) { // a zero F2_w adds nothing to q > 0
            if (root > high) {
                take(true, 1.0, high / root);
                high = root;
            } else {
                take(true, root / high, 1.0);
            }
        }
        if (tiny)
            return;
        logs = logs + std::log(F2);
        if (low == 0.0 || root < low) {
            take(false, 1.0, low == 0.0 ? 1.0 : root / low);
            low = root;
        } else {
            take(false, low / root, 1.0);
        }
    }

    // Adds the sums of o (of later windows) to these, each side on the larger (q > 0)
    // or smaller (q < 0) reference of the two.
    void merge(const mfdfa_sink &o)
    {
        for (uint32_t i = 0; i < nq; ++i) {
            if (q[i] == 0.0 || o.sum[i] == 0.0)
                continue;
            const bool positive = q[i] > 0.0;
            const double mine = positive ? high : low, theirs = positive ? o.high : o.low;
            if (sum[i] == 0.0) {
                sum[i] = o.sum[i];
            } else if (positive ? theirs > mine : theirs < mine) {
                const double rescale = positive ? mine / theirs : theirs / mine;
                sum[i] = sum[i] * root_powers(rescale, largest[positive]).of(twice_q[i], whole[i]) + o.sum[i];
            } else {
                const double rescale = positive ? theirs / mine : mine / theirs;
                sum[i] = sum[i] + o.sum[i] * root_powers(rescale, largest[positive]).of(twice_q[i], whole[i]);
            }
        }
        if (o.high > high)
            high = o.high;
        if (o.low != 0.0 && (low == 0.0 || o.low < low))
            low = o.low;
        logs = logs + o.logs;
        kept += o.kept;
        negligible += o.negligible;
    }

    // Fq for q[i] of the scaled sequence: reference^2 (sum / used)^(1/q), with the
    // reference the fourth root of the largest (q > 0) or smallest (q < 0) F2_w.
    double Fq(uint32_t i) const
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const uint64_t used = q[i] > 0.0 ? kept : kept - negligible;
        if (used == 0)
            return nan;
        if (q[i] == 0.0)
            return std::exp(0.5 * logs / static_cast<double>(used));
        if (sum[i] == 0.0)
            return 0.0; // q > 0 and every F2_w zero
        const double reference = q[i] > 0.0 ? high : low;
        return reference * reference * std::exp((std::log(sum[i]) - std::log(static_cast<double>(used))) / q[i]);
    }
};

// DCCA: the sums of the windows' squared residuals of both sequences and of the
// products of their residuals.
struct dcca_sink {
    static constexpr extra EXTRA = extra::cross;
    double Sxx = 0.0, Syy = 0.0, Sxy = 0.0;
    uint64_t kept = 0;
    void add(double xx, double yy, double xy)
    {
        Sxx = Sxx + xx;
        Syy = Syy + yy;
        Sxy = Sxy + xy;
        ++kept;
    }
    void merge(const dcca_sink &o)
    {
        Sxx = Sxx + o.Sxx;
        Syy = Syy + o.Syy;
        Sxy = Sxy + o.Sxy;
        kept += o.kept;
    }
};

// ---- Windows laid apart -------------------------------------------------------------

// Windows of one sequence (K = 1) or of two at once (K = 2), taken GROUP lanes at a
// time in the order they are added and handed to the sink in that order; with one
// sequence under omit, those that hold a non-finite sample are dropped on the way.
template <int K, class Sink>
class window_batch {
public:
    static constexpr int GROUP = 8;                // lanes a pass
    static constexpr int WINDOWS = GROUP / K;      // windows a pass

    window_batch(const sequence *s, const basis &B, bool omit, Sink &sink, const stop_state &stop)
        : s_(s), B_(B), check_(omit && K == 1 && s[0].any_nonfinite), sink_(sink), stop_(stop)
    {
    }

    void add(uint64_t b)
    {
        if (check_ && !window_is_finite(s_[0], b, B_.n))
            return;
        starts_[held_++] = b;
        if (held_ == WINDOWS)
            pass(held_);
    }

    // The windows still held, as few lanes at a time as whole vectors allow (the
    // lanes past the last window repeat it and are dropped); call once all are added.
    void finish()
    {
        while (held_ > 0)
            pass(held_);
    }

private:
    // The first `count` windows held (all, or what fits the smallest pass).
    void pass(int count)
    {
        constexpr int SMALL = K == 1 ? PAIR : 2 * PAIR; // lanes of the smallest pass
        if (count == WINDOWS)
            run<GROUP>(count);
        else
            run<SMALL>(count < SMALL / K ? count : SMALL / K);
    }

    template <int LANES>
    void run(int count)
    {
        constexpr int W = LANES / K; // windows this pass
        lane_src src[LANES];
        for (int w = 0; w < W; ++w) {
            const uint64_t b = starts_[w < count ? w : count - 1];
            if constexpr (K == 1) {
                src[w] = lane_at(s_[0], b);
            } else { // vector 2i: the x lanes of its windows, vector 2i + 1: their y lanes
                const int vec = w / PAIR, l = w % PAIR;
                src[(2 * vec) * PAIR + l] = lane_at(s_[0], b);
                src[(2 * vec + 1) * PAIR + l] = lane_at(s_[1], b);
            }
        }
        double S[LANES], more[LANES];
        window_residuals_of<LANES, Sink::EXTRA>(src, B_, S, more, stop_);
        for (int w = 0; w < count; ++w) {
            if constexpr (K == 1) {
                sink_.add(S[w], more[w]);
            } else {
                const int vec = w / PAIR, l = w % PAIR;
                sink_.add(S[(2 * vec) * PAIR + l], S[(2 * vec + 1) * PAIR + l], more[vec * PAIR + l]);
            }
        }
        for (int w = count; w < held_; ++w)
            starts_[w - count] = starts_[w];
        held_ -= count;
    }

    const sequence *s_;
    const basis &B_;
    bool check_;
    Sink &sink_;
    const stop_state &stop_;
    uint64_t starts_[WINDOWS];
    int held_ = 0;
};

// ---- Sliding windows with a short step: moments that move ---------------------------

// The basis shift of one sample: P_j(t - 2/n) = sum_{l <= j} T[j][l] P_l(t). From the
// recurrence with t replaced by t - 2/n, and t P_l = P_{l+1} + beta_l P_{l-1}.
struct shift_matrix {
    dd T[DFA_MAX_ORDER + 1][DFA_MAX_ORDER + 1];
};

shift_matrix make_shift(const basis &B)
{
    shift_matrix M{};
    const uint32_t m = B.order;
    const dd delta = exact(2.0) / exact(static_cast<double>(B.n));
    // Row j: the coefficients of P_j(t - delta).
    M.T[0][0] = exact(1.0);
    auto times_t = [&B, m](const dd *r, dd *out) { // out = t * sum_l r_l P_l, up to degree m
        for (uint32_t l = 0; l <= m; ++l)
            out[l] = exact(0.0);
        for (uint32_t l = 0; l <= m; ++l) {
            if (l + 1 <= m)
                out[l + 1] = out[l + 1] + r[l];
            if (l >= 1)
                out[l - 1] = out[l - 1] + B.beta_dd[l] * r[l];
        }
    };
    for (uint32_t j = 0; j < m; ++j) {
        dd tr[DFA_MAX_ORDER + 1];
        times_t(M.T[j], tr);
        for (uint32_t l = 0; l <= m; ++l) {
            dd v = tr[l] - delta * M.T[j][l];
            if (j >= 1)
                v = v - B.beta_dd[j] * M.T[j - 1][l];
            M.T[j + 1][l] = v;
        }
    }
    return M;
}

// The windows of one sequence (K = 1) or of two (K = 2) starting at 0, step,
// 2 step, ... while they fit, by moments that move with the window: for each
// sequence the moments c_j of its profile z in the window's basis and the sum of
// squares Q (with two, also the sum of products), all in double-double. Reads the
// stop flag at every window, every LOOK_EVERY samples of a fresh fit and every
// LOOK_EVERY samples that a long step moves, and leaves the sink unfinished where it
// is raised.
template <int K, class Sink>
void sliding_short_step(const sequence *s, const basis &B, uint32_t step, bool omit, uint64_t w0, uint64_t w1,
                        Sink &sink, const stop_state &stop)
{
    const uint32_t n = B.n, m = B.order;
    const uint64_t N = s[0].N;
    const uint64_t first = w0 * step, last = (w1 - 1) * step; // window starts
    const shift_matrix M = make_shift(B);
    dd p_first[DFA_MAX_ORDER + 1], p_after[DFA_MAX_ORDER + 1];
    evaluate(B, t_at(B, 0), p_first);
    evaluate(B, t_at(B, n), p_after); // the sample that enters, one past the window's last
    const bool check = omit && K == 1 && s[0].any_nonfinite;
    // Non-finite samples in [b, b + n): counted as the window moves.
    uint64_t bad = 0;
    if (check)
        for (uint64_t i = first; i < first + n; ++i)
            bad += !std::isfinite(s[0].x[i]);

    dd c[K][DFA_MAX_ORDER + 1], Q[K][K];
    running_sum<double> front[K], back[K]; // z at the window's first sample, and one past its last
    uint64_t anchored_at = 0;
    auto anchor = [&](uint64_t b) {
        // z relative to the window's first sample: z_b = 0.
        dd p[DFA_MAX_ORDER + 1];
        for (int a = 0; a < K; ++a) {
            for (uint32_t j = 0; j <= m; ++j)
                c[a][j] = exact(0.0);
            for (int e = 0; e < K; ++e)
                Q[a][e] = exact(0.0);
        }
        running_sum<double> z[K];
        for (int a = 0; a < K; ++a)
            z[a] = running_sum<double>{0.0, 0.0};
        for (uint32_t k = 0; k < n; ++k) {
            if (k % LOOK_EVERY == 0 && stop.raised())
                return;
            dd zk[K];
            for (int a = 0; a < K; ++a) {
                if (k > 0)
                    z[a].add(s[a].v(b + k));
                zk[a] = quick_two_sum(z[a].hi, z[a].lo);
            }
            evaluate(B, t_at(B, k), p);
            for (int a = 0; a < K; ++a) {
                for (uint32_t j = 0; j <= m; ++j)
                    c[a][j] = c[a][j] + zk[a] * p[j];
                for (int e = a; e < K; ++e)
                    Q[a][e] = Q[a][e] + zk[a] * zk[e];
            }
        }
        for (int a = 0; a < K; ++a) {
            back[a] = z[a];
            if (b + n < N)
                back[a].add(s[a].v(b + n));
            front[a] = running_sum<double>{0.0, 0.0};
        }
        anchored_at = b;
    };
    anchor(first);
    for (uint64_t b = first;;) {
        if (stop.raised())
            return;
        if (bad == 0) {
            // Sums of squared residuals (and of products): Q minus what the fit takes.
            double S[K][K];
            for (int a = 0; a < K; ++a)
                for (int e = a; e < K; ++e) {
                    dd fitted = exact(0.0);
                    for (uint32_t j = 0; j <= m; ++j)
                        fitted = fitted + c[a][j] * c[e][j] / B.h_dd[j];
                    const double v = (Q[a][e] - fitted).hi;
                    S[a][e] = a == e && v < 0.0 ? 0.0 : v;
                }
            if constexpr (K == 1) {
                const double variation = (Q[0][0] - c[0][0] * c[0][0] / B.h_dd[0]).hi;
                sink.add(S[0][0], variation);
            } else {
                sink.add(S[0][0], S[1][1], S[0][1]);
            }
        }
        if (b >= last)
            return;
        for (uint32_t moved = 0; moved < step; ++moved, ++b) {
            if (moved % LOOK_EVERY == LOOK_EVERY - 1 && stop.raised())
                return;
            if (check)
                bad = bad - !std::isfinite(s[0].x[b]) + !std::isfinite(s[0].x[b + n]);
            if (b + 1 - anchored_at >= n) {
                anchor(b + 1);
                continue;
            }
            // One sample leaves (z at b), one enters (z at b + n), and the basis moves.
            dd leaving[K], entering[K];
            for (int a = 0; a < K; ++a) {
                leaving[a] = quick_two_sum(front[a].hi, front[a].lo);
                entering[a] = quick_two_sum(back[a].hi, back[a].lo);
                dd moved_c[DFA_MAX_ORDER + 1];
                for (uint32_t l = 0; l <= m; ++l)
                    moved_c[l] = c[a][l] - leaving[a] * p_first[l] + entering[a] * p_after[l];
                for (uint32_t j = 0; j <= m; ++j) {
                    dd v = exact(0.0);
                    for (uint32_t l = 0; l <= j; ++l)
                        v = v + M.T[j][l] * moved_c[l];
                    c[a][j] = v;
                }
            }
            for (int a = 0; a < K; ++a)
                for (int e = a; e < K; ++e)
                    Q[a][e] = Q[a][e] - leaving[a] * leaving[e] + entering[a] * entering[e];
            for (int a = 0; a < K; ++a) {
                front[a].add(s[a].v(b + 1));
                if (b + 1 + n < N)
                    back[a].add(s[a].v(b + 1 + n));
            }
        }
    }
}

// ---- One (sequence, size) pair ------------------------------------------------------

// Windows laid apart cost about 2n (order + 1) operations each, moved ones about
// 30 (order + 1)^2 per sample they move: move where that is cheaper.
inline bool moves(const dfa_options &o, uint32_t n) { return uint64_t{o.step} * 15 * (o.order + 1) < n; }

// Windows the options lay over N samples, before any is left out.
uint64_t windows_laid(const dfa_options &o, uint64_t N, uint32_t n)
{
    return o.layout == dfa_layout::sliding ? (N - n) / o.step + 1 : o.layout == dfa_layout::both ? 2 * (N / n) : N / n;
}

// Windows [w0, w1) of size n that the options lay, of one sequence or two, into the
// sink in that order.
template <int K, class Sink>
void lay_windows(const sequence *s, const basis &B, const dfa_options &o, uint64_t w0, uint64_t w1, Sink &sink,
                 const stop_state &stop)
{
    if (w0 >= w1)
        return;
    if (o.layout == dfa_layout::sliding && moves(o, B.n)) {
        sliding_short_step<K>(s, B, o.step, o.omit_nonfinite, w0, w1, sink, stop);
        return;
    }
    window_batch<K, Sink> batch(s, B, o.omit_nonfinite, sink, stop);
    const uint64_t N = s[0].N, n = B.n;
    switch (o.layout) {
    case dfa_layout::forward:
        for (uint64_t b = w0 * n; b < w1 * n; b += n)
            batch.add(b);
        break;
    case dfa_layout::both: { // the forward windows, then those laid from the end
        const uint64_t W = N / n;
        for (uint64_t w = w0; w < std::min(w1, W); ++w)
            batch.add(w * n);
        for (uint64_t w = std::max(w0, W); w < w1; ++w)
            batch.add(N - (w - W + 1) * n);
        break;
    }
    case dfa_layout::sliding:
        for (uint64_t w = w0; w < w1; ++w)
            batch.add(w * o.step);
        break;
    }
    batch.finish();
}

// Windows are shared among threads in runs of about this many samples' work: long
// enough that a run's set-up (a basis, a moving window's first fit) is small beside
// it, short enough that one long sequence keeps every core busy. The runs depend on
// N, n and the options only, never on the threads, and their sums are added in run
// order, so the bits do not depend on the number of threads either.
constexpr uint64_t RUN_SAMPLES = uint64_t{1} << 17;

uint64_t windows_a_run(const dfa_options &o, uint32_t n)
{
    if (o.layout == dfa_layout::sliding && moves(o, n)) // moving costs the step, not n, a window;
        return std::max<uint64_t>(RUN_SAMPLES, 4 * uint64_t{n}) / o.step; // each run fits its first window whole
    // At least a full pass of windows side by side: fewer would wait on their latency.
    return std::max<uint64_t>(window_batch<1, dfa_sink>::WINDOWS, RUN_SAMPLES / n);
}

const double NaN = std::numeric_limits<double>::quiet_NaN();

// How often the calling thread asks the stop probe while the workers run.
constexpr std::chrono::milliseconds POLL_INTERVAL{10};

// Runs fn(i) for i = 0 .. items-1 on up to `threads` threads. Each item is done whole
// by one thread, so no result depends on which thread or how many there are.
//
// Without a stop probe the calling thread is one of them. With one, the calling
// thread does no item: it asks the probe at once, then every POLL_INTERVAL until the
// workers are done, and raises the stop flag when the probe says stop. No item is
// begun after that, and fn must read the flag often enough (a few milliseconds of its
// work apart) to end the item it is in soon after. Where no thread can be started,
// the calling thread does the items itself and asks the probe between them. Every
// thread is joined before it returns.
template <class Fn>
void share_items(uint64_t items, uint32_t threads, const Fn &fn, stop_state &stop)
{
    std::atomic<uint64_t> next{0};
    auto work = [&] {
        for (uint64_t i = next++; i < items && !stop.raised(); i = next++)
            fn(i);
    };
    std::vector<std::thread> pool;
    if (!stop.has_probe()) {
        const uint64_t helpers = std::min<uint64_t>(threads, items) - (items > 0 ? 1 : 0);
        try {
            for (uint64_t t = 0; t < helpers; ++t)
                pool.emplace_back(work);
        } catch (...) {
            // No more threads to be had: those started and this one do the work.
        }
        work();
        for (std::thread &t : pool)
            t.join();
        return;
    }
    if (stop.poll())
        return;
    std::mutex m;
    std::condition_variable finished;
    uint64_t running = 0;
    auto worker = [&] {
        work();
        const std::lock_guard<std::mutex> lock(m);
        --running;
        finished.notify_one();
    };
    const uint64_t workers = std::min<uint64_t>(threads, items);
    for (uint64_t t = 0; t < workers; ++t) {
        const std::lock_guard<std::mutex> lock(m);
        try {
            pool.emplace_back(worker);
            ++running;
        } catch (...) {
            break; // no more threads to be had: those started do the work
        }
    }
    if (pool.empty()) {
        for (uint64_t i = 0; i < items && !stop.poll(); ++i)
            fn(i);
        return;
    }
    {
        std::unique_lock<std::mutex> lock(m);
        while (!finished.wait_for(lock, POLL_INTERVAL, [&running] { return running == 0; })) {
            lock.unlock();
            stop.poll();
            lock.lock();
        }
    }
    for (std::thread &t : pool)
        t.join();
}

// The windows of every (column, size) pair, in runs of windows_a_run, shared among
// threads: each run fills a sink of its own, and a pair's sinks are merged in run
// order. laid(pair) is the pair's window count (0 to skip it), size(pair) its
// window size, make(pair) an empty sink, lay(pair, w0, w1, sink) lays windows
// [w0, w1) into it, reading the stop flag as share_items requires. Stopped, the
// sinks are none.
template <class Sink, class Laid, class Size, class Make, class Lay>
std::vector<Sink> sinks_of_pairs(uint64_t pairs, const dfa_options &o, const Laid &laid, const Size &size,
                                 const Make &make, const Lay &lay, stop_state &stop)
{
    if (stop.raised())
        return {};
    struct run_item {
        uint64_t pair, w0, w1;
    };
    std::vector<run_item> runs;
    for (uint64_t pr = 0; pr < pairs; ++pr) {
        const uint64_t W = laid(pr), per = windows_a_run(o, size(pr));
        for (uint64_t w0 = 0; w0 < W; w0 += per)
            runs.push_back({pr, w0, std::min(W, w0 + per)});
    }
    std::vector<Sink> parts;
    parts.reserve(runs.size());
    for (const run_item &r : runs)
        parts.push_back(make(r.pair));
    share_items(
        runs.size(), o.threads, [&](uint64_t i) { lay(runs[i].pair, runs[i].w0, runs[i].w1, parts[i]); }, stop);
    if (stop.raised())
        return {};
    std::vector<Sink> merged;
    merged.reserve(pairs);
    for (uint64_t pr = 0; pr < pairs; ++pr)
        merged.push_back(make(pr));
    for (size_t i = 0; i < runs.size(); ++i)
        merged[runs[i].pair].merge(parts[i]);
    return merged;
}

// ---- Reading the columns ------------------------------------------------------------

// The columns are read in blocks of this many samples, shared among threads. The
// blocks depend on N alone and are combined in block order, so the scale and the
// mean are the same bits for every thread count; on a long sequence with many
// threads, reading it whole on the calling thread would take longer than the fits.
constexpr uint64_t READ_BLOCK = uint64_t{1} << 16;

// What one block contributes to its column's scale and mean.
struct block_read {
    double largest = 0.0; // the largest finite |x[i]|
    bool nonfinite = false;
    dd sum = {0.0, 0.0}; // with demean: the sum of the finite x[i] * scale
    uint64_t finite = 0;
};

// The largest finite magnitude in x[from, to) and whether a sample there is not
// finite: four maxima side by side, without branches, so the pass runs at the speed
// of its loads.
void scan_block(const double *x, uint64_t from, uint64_t to, block_read &r)
{
    constexpr double LARGEST_FINITE = std::numeric_limits<double>::max();
    double top[4] = {0.0, 0.0, 0.0, 0.0};
    bool nonfinite = false;
    auto take = [&](double xi, double &t) {
        const double a = std::fabs(xi);
        const bool finite = a <= LARGEST_FINITE; // false for NaN too
        nonfinite |= !finite;
        const double kept = finite ? a : 0.0;
        t = kept > t ? kept : t;
    };
    uint64_t i = from;
    for (; i + 4 <= to; i += 4)
        for (int l = 0; l < 4; ++l)
            take(x[i + l], top[l]);
    for (; i < to; ++i)
        take(x[i], top[0]);
    r.largest = std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
    r.nonfinite = nonfinite;
}

// The block's sum of its finite scaled samples, compensated (as good as double-double
// for a sum of this length, at a third of the cost), and how many there are.
void sum_block(const double *x, uint64_t from, uint64_t to, double scale, block_read &r)
{
    running_sum<double> sum{0.0, 0.0};
    uint64_t finite = 0;
    for (uint64_t i = from; i < to; ++i) {
        const bool keep = std::isfinite(x[i]);
        sum.add(keep ? x[i] * scale : 0.0);
        finite += keep;
    }
    r.sum = two_sum(sum.hi, sum.lo);
    r.finite = finite;
}

// Each of the C columns of x (N samples each) as the engine reads it: its power-of-two
// scale, which brings its largest finite magnitude into [0.5, 1), whether a sample is
// not finite, and with demean the mean of its scaled finite samples. Stopped, the
// columns are unfinished.
std::vector<sequence> read_columns(const double *x, uint32_t N, uint32_t C, bool demean, uint32_t threads,
                                   stop_state &stop)
{
    const uint64_t per_column = (uint64_t{N} + READ_BLOCK - 1) / READ_BLOCK;
    std::vector<block_read> blocks(per_column * C);
    auto column_of = [&](uint64_t i) { return x + (i / per_column) * uint64_t{N}; };
    auto from_of = [&](uint64_t i) { return (i % per_column) * READ_BLOCK; };
    auto to_of = [&](uint64_t i) { return std::min<uint64_t>(N, from_of(i) + READ_BLOCK); };
    share_items(
        blocks.size(), threads, [&](uint64_t i) { scan_block(column_of(i), from_of(i), to_of(i), blocks[i]); },
        stop);

    std::vector<sequence> columns;
    columns.reserve(C);
    for (uint32_t c = 0; c < C; ++c) {
        sequence s{x + size_t{c} * N, N, 1.0, 0.0, false};
        double largest = 0.0;
        for (uint64_t i = c * per_column; i < (c + 1) * per_column; ++i) {
            largest = std::max(largest, blocks[i].largest);
            s.any_nonfinite = s.any_nonfinite || blocks[i].nonfinite;
        }
        if (largest > 0.0) {
            int e = 0;
            std::frexp(largest, &e); // largest = f 2^e, 0.5 <= f < 1
            s.scale = std::ldexp(1.0, -e);
        }
        columns.push_back(s);
    }
    if (!demean)
        return columns;
    share_items(
        blocks.size(), threads,
        [&](uint64_t i) { sum_block(column_of(i), from_of(i), to_of(i), columns[i / per_column].scale, blocks[i]); },
        stop);
    for (uint32_t c = 0; c < C; ++c) {
        dd sum = exact(0.0);
        uint64_t finite = 0;
        for (uint64_t i = c * per_column; i < (c + 1) * per_column; ++i) {
            sum = sum + blocks[i].sum;
            finite += blocks[i].finite;
        }
        if (finite > 0)
            columns[c].mean = (sum / exact(static_cast<double>(finite))).hi;
    }
    return columns;
}

// The (column, size) pairs of one analysis of the columns of x, pair pr = k + count c,
// the layout of the results; its columns read on the calling thread, with stop checks.
struct column_sizes {
    stop_state &stop;
    std::vector<sequence> columns;
    const uint32_t *sizes;
    uint32_t count;
    const dfa_options &options;

    column_sizes(const double *x, uint32_t N, uint32_t C, const uint32_t *sizes_, uint32_t count_,
                 const dfa_options &options_, stop_state &stop_)
        : stop(stop_), columns(read_columns(x, N, C, options_.demean, options_.threads, stop_)), sizes(sizes_),
          count(count_), options(options_)
    {
    }
    uint64_t pairs() const { return columns.size() * uint64_t{count}; }
    const sequence &column(uint64_t pr) const { return columns[pr / count]; }
    uint32_t size(uint64_t pr) const { return sizes[pr % count]; }
    // A non-finite sample without omit makes every value of its column NaN.
    bool propagated(uint64_t pr) const { return column(pr).any_nonfinite && !options.omit_nonfinite; }
    uint64_t laid(uint64_t pr) const { return windows_laid(options, column(pr).N, size(pr)); }

    // The sinks of every pair, their windows laid (none where propagated).
    template <class Sink, class Make>
    std::vector<Sink> sinks(const Make &make) const
    {
        return sinks_of_pairs<Sink>(
            pairs(), options, [this](uint64_t pr) { return propagated(pr) ? 0 : laid(pr); },
            [this](uint64_t pr) { return size(pr); }, make,
            [this](uint64_t pr, uint64_t w0, uint64_t w1, Sink &sink) {
                lay_windows<1>(&column(pr), make_basis(size(pr), options.order), options, w0, w1, sink, stop);
            },
            stop);
    }
};

} // namespace

uint32_t dfa_min_size(uint32_t order) { return order + 2 > 3 ? order + 2 : 3; }

run_status dfa_engine(const double *x, uint32_t N, uint32_t C, const uint32_t *sizes, uint32_t count,
                      const dfa_options &options, double *flucts, double *windows, stop_probe probe)
{
    stop_state stop(probe);
    const column_sizes cs(x, N, C, sizes, count, options, stop);
    const std::vector<dfa_sink> sums = cs.sinks<dfa_sink>([](uint64_t) { return dfa_sink{}; });
    if (stop.raised())
        return run_status::stopped;
    for (uint64_t pr = 0; pr < cs.pairs(); ++pr) {
        const dfa_sink &acc = sums[pr];
        const double n = cs.size(pr);
        double F = NaN;
        if (!cs.propagated(pr) && acc.kept > 0) {
            const double F2 = options.normalize_samples
                                  ? acc.S / (static_cast<double>(N) * (options.layout == dfa_layout::both ? 2.0 : 1.0))
                                  : acc.S / (static_cast<double>(acc.kept) * n);
            F = std::sqrt(F2) / cs.column(pr).scale;
        }
        flucts[pr] = F;
        windows[pr] = static_cast<double>(cs.propagated(pr) ? cs.laid(pr) : acc.kept);
    }
    return run_status::complete;
}

run_status mfdfa_engine(const double *x, uint32_t N, uint32_t C, const uint32_t *sizes, uint32_t count,
                        const dfa_options &options, const double *q, uint32_t nq, double *Fq, double *windows,
                        double *negligible, stop_probe probe)
{
    stop_state stop(probe);
    const column_sizes cs(x, N, C, sizes, count, options, stop);
    const std::vector<mfdfa_sink> moments =
        cs.sinks<mfdfa_sink>([&cs, q, nq](uint64_t pr) { return mfdfa_sink(q, nq, cs.size(pr)); });
    if (stop.raised())
        return run_status::stopped;
    for (uint64_t pr = 0; pr < cs.pairs(); ++pr) {
        const uint64_t c = pr / count, k = pr % count;
        const bool propagated = cs.propagated(pr);
        for (uint32_t iq = 0; iq < nq; ++iq)
            Fq[k + size_t{count} * (iq + size_t{nq} * c)] =
                propagated ? NaN : moments[pr].Fq(iq) / cs.column(pr).scale;
        windows[pr] = static_cast<double>(propagated ? cs.laid(pr) : moments[pr].kept);
        negligible[pr] = static_cast<double>(moments[pr].negligible);
    }
    return run_status::complete;
}

run_status dcca_engine(const double *x, const double *y, uint32_t N, uint32_t C, const uint32_t *sizes,
                       uint32_t count, const dfa_options &options, double *Fxy, double *Fx, double *Fy,
                       stop_probe probe)
{
    stop_state stop(probe);
    const std::vector<sequence> xs = read_columns(x, N, C, options.demean, options.threads, stop);
    const std::vector<sequence> ys = read_columns(y, N, C, options.demean, options.threads, stop);
    dfa_options o = options;
    o.omit_nonfinite = false;
    const uint64_t pairs = uint64_t{C} * count;
    auto size = [&](uint64_t pr) { return sizes[pr % count]; };
    auto bad = [&](uint64_t pr) { return xs[pr / count].any_nonfinite || ys[pr / count].any_nonfinite; };
    auto laid = [&](uint64_t pr) { return bad(pr) ? 0 : windows_laid(o, N, size(pr)); };
    const std::vector<dcca_sink> sums = sinks_of_pairs<dcca_sink>(
        pairs, o, laid, size, [](uint64_t) { return dcca_sink{}; },
        [&](uint64_t pr, uint64_t w0, uint64_t w1, dcca_sink &sink) {
            const sequence both[2] = {xs[pr / count], ys[pr / count]};
            lay_windows<2>(both, make_basis(size(pr), o.order), o, w0, w1, sink, stop);
        },
        stop);
    if (stop.raised())
        return run_status::stopped;
    for (uint64_t pr = 0; pr < pairs; ++pr) {
        if (bad(pr)) {
            Fxy[pr] = Fx[pr] = Fy[pr] = NaN;
            continue;
        }
        const sequence &sx = xs[pr / count], &sy = ys[pr / count];
        const double windows = static_cast<double>(sums[pr].kept) * static_cast<double>(size(pr));
        // Back to the sequences' own units: each was scaled by a power of two, undone
        // one factor at a time (a square of the scale could underflow).
        Fx[pr] = sums[pr].Sxx / windows / sx.scale / sx.scale;
        Fy[pr] = sums[pr].Syy / windows / sy.scale / sy.scale;
        Fxy[pr] = sums[pr].Sxy / windows / sx.scale / sy.scale;
    }
    return run_status::complete;
}
