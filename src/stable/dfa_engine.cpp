// exact_fp.h for its guards: -ffast-math would fold the compensated and
// double-double sums below into plain ones, and x87 extended precision would break
// their error terms.
#include "exact_fp.h"

#include "dfa_engine.h"
#include "engine_kernels.h"
#include "running_sum.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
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

// The Gram polynomials of one window size, up to the order of the call: the lanes'
// doubles (window_basis), and the same in double-double for the moving windows.
struct basis : window_basis {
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
        B.inv_h[j] = (exact(1.0) / B.h_dd[j]).hi;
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

    // On any thread: stops the call's work, as when the probe says stop.
    void raise() { flag_.store(true, std::memory_order_relaxed); }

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

// The largest magnitude among the finite samples, and whether any is not finite: four
// vectors of maxima side by side, the rare sequence with an infinity scanned again.
double largest_finite(const double *x, uint32_t N, bool &any_nonfinite)
{
    typedef double two __attribute__((vector_size(16)));
    typedef int64_t two_mask __attribute__((vector_size(16)));
    const two_mask magnitude = {0x7fffffffffffffff, 0x7fffffffffffffff};
    two top[4] = {}, unordered = {};
    uint32_t i = 0;
    for (; i + 8 <= N; i += 8)
        for (int j = 0; j < 4; ++j) {
            two v;
            std::memcpy(&v, x + i + 2 * j, sizeof v);
            const two a = reinterpret_cast<two>(reinterpret_cast<two_mask>(v) & magnitude);
            top[j] = a > top[j] ? a : top[j]; // a NaN never wins
            unordered = a != a ? two{1.0, 1.0} : unordered;
        }
    double largest = 0.0;
    bool nan = unordered[0] != 0.0 || unordered[1] != 0.0;
    for (const two &t : top)
        for (int l = 0; l < 2; ++l)
            largest = t[l] > largest ? t[l] : largest;
    for (; i < N; ++i) {
        const double a = std::fabs(x[i]);
        nan = nan || a != a;
        largest = a > largest ? a : largest;
    }
    any_nonfinite = nan || largest == std::numeric_limits<double>::infinity();
    if (largest == std::numeric_limits<double>::infinity()) {
        largest = 0.0;
        for (i = 0; i < N; ++i) {
            const double a = std::fabs(x[i]);
            if (a <= std::numeric_limits<double>::max() && a > largest)
                largest = a;
        }
    }
    return largest;
}

bool window_is_finite(const sequence &s, uint64_t b, uint32_t n)
{
    for (uint64_t i = b; i < b + n; ++i)
        if (!std::isfinite(s.x[i]))
            return false;
    return true;
}

// ---- Windows laid apart: two passes a window ----------------------------------------

// ---- What is made of each window ----------------------------------------------------

// The kernels of one instruction-set path.
struct kernel_set {
    void (*whole)(const window_job &);
    void (*fits)(const segment_fit_job &);
    void (*residuals)(const segment_residual_job &);
    void (*moments)(const moment_job &);
};

template <engine_path P>
constexpr kernel_set kernels_of{whole_windows<P>, segment_fits<P>, segment_residuals<P>, add_moments<P>};

kernel_set kernels_for(engine_path path)
{
    switch (engine_path_resolved(path)) {
#if defined(__x86_64__) || defined(__i386__)
    case engine_path::avx512: return kernels_of<engine_path::avx512>;
    case engine_path::avx2: return kernels_of<engine_path::avx2>;
#endif
    default: return kernels_of<engine_path::generic>;
    }
}


// DFA: the sum of the windows' squared residuals, in window order.
struct dfa_sink {
    static constexpr window_extra EXTRA = window_extra::none;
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

// Multifractal DFA: for each q the mean of F2_w^(q/2), as its logarithm kept by a
// running maximum (log-sum-exp), so that no power overflows or underflows; for q = 0
// the mean of log F2_w. Negligible windows count for q > 0 only. The windows' moments
// go to the kernel (add_moments) HELD at a time, every q side by side, in window order.
struct mfdfa_sink {
    static constexpr window_extra EXTRA = window_extra::variation;
    static constexpr double NEGLIGIBLE = 1e-24;
    static constexpr uint32_t HELD = 64;

    const double *q;
    uint32_t nq;
    double n;
    void (*moments)(const moment_job &);
    std::vector<double> half_q;
    std::vector<double> top, sum; // per q: the largest (q/2) log F2_w so far, and sum of exp(. - top)
    double logs = 0.0;            // sum of log F2_w over the windows that are not negligible
    uint64_t kept = 0, negligible = 0;
    uint32_t held = 0; // windows whose moments wait for the kernel
    double held_log[HELD];
    unsigned char held_tiny[HELD], held_zero[HELD];

    mfdfa_sink(const double *q_, uint32_t nq_, uint32_t n_, void (*moments_)(const moment_job &))
        : q(q_), nq(nq_), n(static_cast<double>(n_)), moments(moments_), half_q(nq_),
          top(nq_, -std::numeric_limits<double>::infinity()), sum(nq_, 0.0)
    {
        for (uint32_t i = 0; i < nq; ++i)
            half_q[i] = 0.5 * q[i];
    }

    void add(double S_w, double variation)
    {
        ++kept;
        const bool tiny = !(S_w > NEGLIGIBLE * variation);
        negligible += tiny;
        const double log_F2 = std::log(S_w / n);
        if (!tiny)
            logs = logs + log_F2;
        held_log[held] = log_F2;
        held_tiny[held] = tiny;
        held_zero[held] = S_w == 0.0;
        if (++held == HELD)
            flush();
    }

    void flush()
    {
        if (held == 0)
            return;
        moments(moment_job{half_q.data(), nq, held, held_log, held_tiny, held_zero, top.data(), sum.data()});
        held = 0;
    }

    void merge(mfdfa_sink &o)
    {
        flush();
        o.flush();
        for (uint32_t i = 0; i < nq; ++i) {
            if (o.sum[i] == 0.0)
                continue;
            if (sum[i] == 0.0 || o.top[i] > top[i]) {
                sum[i] = sum[i] == 0.0 ? o.sum[i] : sum[i] * std::exp(top[i] - o.top[i]) + o.sum[i];
                top[i] = o.top[i];
            } else {
                sum[i] = sum[i] + o.sum[i] * std::exp(o.top[i] - top[i]);
            }
        }
        logs = logs + o.logs;
        kept += o.kept;
        negligible += o.negligible;
    }

    // Fq for q[i] of the scaled sequence.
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
        const double log_mean = top[i] + std::log(sum[i]) - std::log(static_cast<double>(used));
        return std::exp(log_mean / q[i]);
    }
};

// DCCA: the sums of the windows' squared residuals of both sequences and of the
// products of their residuals.
struct dcca_sink {
    static constexpr window_extra EXTRA = window_extra::cross;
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

inline lane_source lane_at(const sequence &s, uint64_t b) { return {s.x + b, s.scale, s.mean, s.N - b}; }

// Windows of one sequence (K = 1) or of two at once (K = 2), whole, handed to the
// kernel BATCH at a time in the order they are added and to the sink in that order;
// with one sequence under omit, those that hold a non-finite sample are dropped on
// the way.
template <int K, class Sink>
class window_batch {
public:
    static constexpr uint32_t BATCH = 64;

    window_batch(const sequence *s, const basis &B, bool omit, const kernel_set &kernels, Sink &sink,
                 const stop_state &stop)
        : s_(s), B_(B), check_(omit && K == 1 && s[0].any_nonfinite), kernels_(kernels), sink_(sink), stop_(stop),
          work_doubles_(whole_windows_work(B.n, K)), work_(new double[work_doubles_])
    {
    }

    void add(uint64_t b)
    {
        if (check_ && !window_is_finite(s_[0], b, B_.n))
            return;
        starts_[held_] = b;
        if (++held_ == BATCH)
            flush();
    }

    // The windows still held; call once all are added.
    void finish() { flush(); }

private:
    // Stopped, the windows held are dropped and the sink stays unfinished.
    void flush()
    {
        if (held_ == 0 || stop_.raised()) {
            held_ = 0;
            return;
        }
        lane_source seq[K];
        for (int a = 0; a < K; ++a)
            seq[a] = lane_at(s_[a], 0);
        const window_job job{&B_, seq, starts_, held_, K, Sink::EXTRA, S_, more_, work_.get(), work_doubles_};
        kernels_.whole(job);
        for (uint32_t w = 0; w < held_; ++w) {
            if constexpr (K == 1)
                sink_.add(S_[w], more_[w]);
            else
                sink_.add(S_[2 * w], S_[2 * w + 1], more_[w]);
        }
        held_ = 0;
    }

    const sequence *s_;
    const basis &B_;
    bool check_;
    const kernel_set &kernels_;
    Sink &sink_;
    const stop_state &stop_;
    size_t work_doubles_;
    std::unique_ptr<double[]> work_; // each window's profile between its two passes
    uint64_t starts_[BATCH];
    double S_[BATCH * K], more_[BATCH];
    uint32_t held_ = 0;
};

// ---- Windows too few to fill the lanes: segments -----------------------------------

// A run of fewer windows than this cuts each window longer than SEGMENT_SAMPLES + 1
// into segments, so that every lane has work. Both depend on nothing but the run.
constexpr uint64_t SEGMENTED_BELOW = 8;
constexpr uint32_t SEGMENT_SAMPLES = 2048;

inline bool segmented(uint64_t windows, uint32_t n) { return windows < SEGMENTED_BELOW && n - 1 > SEGMENT_SAMPLES; }

// The windows starting at `starts` (all kept), each cut into segments: a head of
// (n - 1) mod SEGMENT_SAMPLES samples from k = 1 if that is not 0, then whole segments
// of SEGMENT_SAMPLES. Each segment's fit pass runs on its own running sum; the
// window's moments are then those sums plus the profile before each segment (a
// double-double prefix of the segments' totals) times the segment's sums of P_j,
// added in segment order; the residual pass starts each segment's running sum at
// that prefix. The sink gets the windows in order.
template <int K, class Sink>
void segmented_windows(const sequence *s, const basis &B, const kernel_set &kernels, const std::vector<uint64_t> &starts,
                       Sink &sink, const stop_state &stop)
{
    const uint32_t n = B.n, J = B.order + 1, L = SEGMENT_SAMPLES;
    const uint32_t full = (n - 1) / L, head = (n - 1) % L, per = full + (head > 0 ? 1 : 0);
    const size_t windows = starts.size(), units = windows * per * K;
    // Unit (w, g, a) = (w per + g) K + a; the heads and the whole segments each go to
    // the kernels as one call of equal lengths.
    std::vector<lane_source> src(units);
    std::vector<uint32_t> first(units);
    for (size_t w = 0; w < windows; ++w)
        for (uint32_t g = 0; g < per; ++g)
            for (int a = 0; a < K; ++a) {
                const size_t u = (w * per + g) * K + static_cast<size_t>(a);
                src[u] = lane_at(s[a], starts[w]);
                first[u] = head > 0 ? (g == 0 ? 1 : 1 + head + (g - 1) * L) : 1 + g * L;
            }
    // Units of one length, contiguous: the heads, then the rest.
    std::vector<size_t> order;
    order.reserve(units);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t u = 0; u < units; ++u) {
            const bool is_head = head > 0 && (u / K) % per == 0;
            if (is_head == (pass == 0))
                order.push_back(u);
        }
    const size_t heads = head > 0 ? windows * K : 0;
    std::vector<lane_source> src_o(units);
    std::vector<uint32_t> first_o(units);
    for (size_t i = 0; i < units; ++i) {
        src_o[i] = src[order[i]];
        first_o[i] = first[order[i]];
    }
    std::vector<double> M(units * J), G(units * J), T_hi(units), T_lo(units);
    auto fits = [&](size_t from, size_t count, uint32_t length) {
        const segment_fit_job job{&B,
                                  src_o.data() + from,
                                  first_o.data() + from,
                                  length,
                                  static_cast<uint32_t>(count),
                                  M.data() + from * J,
                                  G.data() + from * J,
                                  T_hi.data() + from,
                                  T_lo.data() + from};
        kernels.fits(job);
    };
    if (stop.raised())
        return;
    fits(0, heads, head);
    fits(heads, units - heads, L);
    if (stop.raised())
        return;
    // Where unit u went.
    std::vector<size_t> at(units);
    for (size_t i = 0; i < units; ++i)
        at[order[i]] = i;

    std::vector<double> D_hi(units), D_lo(units), coef(units * J);
    for (size_t w = 0; w < windows; ++w)
        for (int a = 0; a < K; ++a) {
            dd D = exact(0.0), c[DFA_MAX_ORDER + 1];
            for (uint32_t j = 0; j < J; ++j)
                c[j] = exact(0.0);
            for (uint32_t g = 0; g < per; ++g) {
                const size_t i = at[(w * per + g) * K + static_cast<size_t>(a)];
                D_hi[i] = D.hi;
                D_lo[i] = D.lo;
                for (uint32_t j = 0; j < J; ++j)
                    c[j] = c[j] + (exact(M[i * J + j]) + D * exact(G[i * J + j]));
                D = D + two_sum(T_hi[i], T_lo[i]);
            }
            for (uint32_t g = 0; g < per; ++g) {
                const size_t i = at[(w * per + g) * K + static_cast<size_t>(a)];
                for (uint32_t j = 0; j < J; ++j)
                    coef[i * J + j] = (c[j] / B.h_dd[j]).hi;
            }
        }
    std::vector<double> S(units), sd(units), sdd(units), cross(units);
    auto residuals = [&](size_t from, size_t count, uint32_t length) {
        const segment_residual_job job{&B,
                                       src_o.data() + from,
                                       first_o.data() + from,
                                       length,
                                       static_cast<uint32_t>(count),
                                       D_hi.data() + from,
                                       D_lo.data() + from,
                                       coef.data() + from * J,
                                       Sink::EXTRA,
                                       S.data() + from,
                                       sd.data() + from,
                                       sdd.data() + from,
                                       cross.data() + from / 2};
        kernels.residuals(job);
    };
    residuals(0, heads, head);
    residuals(heads, units - heads, L);
    if (stop.raised())
        return;
    for (size_t w = 0; w < windows; ++w) {
        double Sw[K] = {}, sum_d = 0.0, sum_dd = 0.0, cr = 0.0;
        for (uint32_t g = 0; g < per; ++g) {
            const size_t i0 = at[(w * per + g) * K];
            for (int a = 0; a < K; ++a)
                Sw[a] = Sw[a] + S[at[(w * per + g) * K + static_cast<size_t>(a)]];
            if constexpr (Sink::EXTRA == window_extra::variation) {
                sum_d = sum_d + sd[i0];
                sum_dd = sum_dd + sdd[i0];
            }
            if constexpr (Sink::EXTRA == window_extra::cross)
                cr = cr + cross[i0 / 2];
        }
        if constexpr (K == 1)
            sink.add(Sw[0], sum_dd - sum_d * sum_d / static_cast<double>(n));
        else
            sink.add(Sw[0], Sw[1], cr);
    }
}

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
    const kernel_set kernels = kernels_for(o.path);
    const uint64_t N = s[0].N, n = B.n;
    auto each_start = [&](auto &&take) {
        switch (o.layout) {
        case dfa_layout::forward:
            for (uint64_t b = w0 * n; b < w1 * n; b += n)
                take(b);
            break;
        case dfa_layout::both: { // the forward windows, then those laid from the end
            const uint64_t W = N / n;
            for (uint64_t w = w0; w < std::min(w1, W); ++w)
                take(w * n);
            for (uint64_t w = std::max(w0, W); w < w1; ++w)
                take(N - (w - W + 1) * n);
            break;
        }
        case dfa_layout::sliding:
            for (uint64_t w = w0; w < w1; ++w)
                take(w * o.step);
            break;
        }
    };
    if (segmented(w1 - w0, B.n)) {
        const bool check = o.omit_nonfinite && K == 1 && s[0].any_nonfinite;
        std::vector<uint64_t> starts;
        each_start([&](uint64_t b) {
            if (!check || window_is_finite(s[0], b, B.n))
                starts.push_back(b);
        });
        segmented_windows<K>(s, B, kernels, starts, sink, stop);
        return;
    }
    window_batch<K, Sink> batch(s, B, o.omit_nonfinite, kernels, sink, stop);
    each_start([&batch](uint64_t b) { batch.add(b); });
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
    // At least SEGMENTED_BELOW windows: runs of fewer are the last of their pair.
    return std::max<uint64_t>(SEGMENTED_BELOW, RUN_SAMPLES / n);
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
    // The first exception an item throws (std::bad_alloc, say) on any thread: it stops
    // the others, as a stop would, and the calling thread throws it once every thread
    // is joined, for the gateway to turn into a host error.
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto work = [&] {
        try {
            for (uint64_t i = next++; i < items && !stop.raised(); i = next++)
                fn(i);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failure_lock);
            if (!failure)
                failure = std::current_exception();
            stop.raise();
        }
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
        if (failure)
            std::rethrow_exception(failure);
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
    if (failure)
        std::rethrow_exception(failure);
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
// finite.
void scan_block(const double *x, uint64_t from, uint64_t to, block_read &r)
{
    r.largest = largest_finite(x + from, static_cast<uint32_t>(to - from), r.nonfinite);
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
    std::vector<block_read> blocks(static_cast<size_t>(per_column * C));
    auto column_of = [&](uint64_t i) { return x + (i / per_column) * uint64_t{N}; };
    auto from_of = [&](uint64_t i) { return (i % per_column) * READ_BLOCK; };
    auto to_of = [&](uint64_t i) { return std::min<uint64_t>(N, from_of(i) + READ_BLOCK); };
    share_items(
        blocks.size(), threads,
        [&](uint64_t i) { scan_block(column_of(i), from_of(i), to_of(i), blocks[static_cast<size_t>(i)]); },
        stop);

    std::vector<sequence> columns;
    columns.reserve(C);
    for (uint32_t c = 0; c < C; ++c) {
        sequence s{x + size_t{c} * N, N, 1.0, 0.0, false};
        double largest = 0.0;
        for (uint64_t i = c * per_column; i < (c + 1) * per_column; ++i) {
            largest = std::max(largest, blocks[static_cast<size_t>(i)].largest);
            s.any_nonfinite = s.any_nonfinite || blocks[static_cast<size_t>(i)].nonfinite;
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
        [&](uint64_t i) {
            sum_block(column_of(i), from_of(i), to_of(i), columns[static_cast<size_t>(i / per_column)].scale,
                      blocks[static_cast<size_t>(i)]);
        },
        stop);
    for (uint32_t c = 0; c < C; ++c) {
        dd sum = exact(0.0);
        uint64_t finite = 0;
        for (uint64_t i = c * per_column; i < (c + 1) * per_column; ++i) {
            sum = sum + blocks[static_cast<size_t>(i)].sum;
            finite += blocks[static_cast<size_t>(i)].finite;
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

bool engine_path_available(engine_path path)
{
    switch (path) {
    case engine_path::best:
    case engine_path::generic: return true;
#if defined(__x86_64__) || defined(__i386__)
    case engine_path::avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case engine_path::avx512: return __builtin_cpu_supports("avx512f");
#else
    case engine_path::avx2:
    case engine_path::avx512: return false;
#endif
    }
    return false;
}

engine_path engine_path_resolved(engine_path path)
{
    if (path == engine_path::best) {
        for (engine_path p : {engine_path::avx512, engine_path::avx2})
            if (engine_path_available(p))
                return p;
        return engine_path::generic;
    }
    return engine_path_available(path) ? path : engine_path::generic;
}

const char *engine_path_name(engine_path path)
{
    switch (path) {
    case engine_path::best: return "best";
    case engine_path::generic: return "generic";
    case engine_path::avx2: return "avx2";
    case engine_path::avx512: return "avx512";
    }
    return "?";
}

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
        cs.sinks<mfdfa_sink>([&cs, q, nq, &options](uint64_t pr) {
            return mfdfa_sink(q, nq, cs.size(pr), kernels_for(options.path).moments);
        });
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
