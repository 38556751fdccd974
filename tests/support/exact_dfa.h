// The exact reference for the DFA engine (dfa_engine.h): every quantity the engine
// defines, for every option, computed in rational arithmetic with no rounding until
// the final conversion of F to the nearest double. For small cases (N in the
// hundreds, orders 0..DFA_MAX_ORDER); the engine's tests compare with it.
//
//   exact_dfa(x, n, options)           F, the window count and F^2 exactly, for one size
//   exact_dfa_engine(x, N, C, sizes, options)
//                                      the arrays dfa_engine fills, laid out the same way
//   exact_dfa_windows(x, n, options)   each fitted window's start and exact S_w
//   exact_profile_of, exact_window_starts, exact_rss
//                                      the steps on their own
//
// The quantity, as the engine's header states it: the profile is the running sum of
// x (of x - mean with `demean`, the mean of the finite samples); windows of n samples
// are laid as options.layout says; in each the least-squares polynomial of degree
// options.order in the sample index is fitted to the profile and S_w is the sum of
// squared residuals; F^2 is sum(S_w) / N (normalize_samples; sum(S_w) / (2N) with
// the both layout) or mean(S_w / n) over the windows. A non-finite sample counts as
// 0 in the profile; it makes every F NaN, or with omit_nonfinite each window that
// holds one is left out. A size with no window to fit gives NaN.
// Choices where the engine's header leaves room, to be kept in step with it: the
// divisor of normalize_samples is N for the sliding layout too, and stays N (the
// whole length) when omit_nonfinite leaves windows out; when a non-finite sample
// makes F NaN without omit_nonfinite, the window count is that of every window laid.
// options.threads plays no part.
#pragma once

#include "dfa_engine.h"
#include "exact_int.h"
#include "exact_rational.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The profile Y of x exactly, as integers over one common positive denominator:
// Y_j = scaled[j] / scale. A non-finite x_j adds nothing (finite[j] is false).
struct exact_profile {
    std::vector<big_int> scaled;
    big_int scale;
    std::vector<bool> finite;

    rational at(size_t j) const { return rational(scaled[j], scale); }
};

inline exact_profile exact_profile_of(const std::vector<double> &x, bool demean)
{
    const size_t N = x.size();
    exact_profile p;
    p.finite.resize(N);
    std::vector<dyadic> d(N, dyadic{big_int(), 0});
    // Every finite x_i is m_i 2^e_i; with E = max(0, -min e_i) each is the integer
    // a_i = m_i 2^(e_i + E) over 2^E.
    int emin = 0;
    size_t M = 0;
    for (size_t i = 0; i < N; ++i) {
        p.finite[i] = std::isfinite(x[i]);
        if (!p.finite[i])
            continue;
        ++M;
        d[i] = dyadic_of(x[i]);
        if (!d[i].m.is_zero() && d[i].e < emin)
            emin = d[i].e;
    }
    const size_t E = static_cast<size_t>(-emin);
    std::vector<big_int> a(N);
    big_int total;
    for (size_t i = 0; i < N; ++i) {
        if (p.finite[i] && !d[i].m.is_zero())
            a[i] = d[i].m << static_cast<size_t>(d[i].e + static_cast<int>(E));
        total += a[i];
    }
    // With demean, x_i - mean = (M a_i - total) / (M 2^E) for each finite x_i.
    const bool centre = demean && M > 0;
    const big_int count = big_int(static_cast<int64_t>(M));
    p.scale = centre ? count << E : big_int(1) << E;
    p.scaled.resize(N);
    big_int run;
    for (size_t i = 0; i < N; ++i) {
        if (p.finite[i])
            run += centre ? count * a[i] - total : a[i];
        p.scaled[i] = run;
    }
    return p;
}

// The first sample of each window, in the order the layout lays them: forward 0, n,
// 2n, ... (floor(N / n) windows); both those, then N - n, N - 2n, ... (as many
// again); sliding 0, step, 2 step, ... while start + n <= N. None for n = 0 or n > N.
inline std::vector<uint32_t> exact_window_starts(uint32_t N, uint32_t n, const dfa_options &o)
{
    std::vector<uint32_t> starts;
    if (n == 0 || n > N)
        return starts;
    if (o.layout == dfa_layout::sliding) {
        assert(o.step >= 1);
        for (uint64_t s = 0; s + n <= N; s += o.step)
            starts.push_back(static_cast<uint32_t>(s));
        return starts;
    }
    const uint32_t W = N / n;
    for (uint32_t k = 0; k < W; ++k)
        starts.push_back(k * n);
    if (o.layout == dfa_layout::both)
        for (uint32_t k = 1; k <= W; ++k)
            starts.push_back(N - k * n);
    return starts;
}

// An orthogonal basis of the polynomials of degree <= order on the points t = 0..n-1,
// as integer vectors: q[k][t] is a polynomial of degree exactly k in t, and
// q[j] . q[k] = 0 for j != k. Built by Gram-Schmidt in integers: q_k starts as
// u q_{k-1} (u = 2t - (n - 1), the centred index doubled, only to keep the integers
// small), and each projection w <- |q_j|^2 w - (w . q_j) q_j keeps w integer, scales
// it by a positive factor and leaves it orthogonal to q_j. Each q_k is divided by
// the gcd of its entries. When order + 1 > n the vectors stop at q_{n-1}, which
// already span every vector on n points.
struct exact_basis {
    std::vector<std::vector<big_int>> q;
    std::vector<big_int> norm2; // q[k] . q[k], > 0
};

inline exact_basis exact_basis_of(uint32_t n, uint32_t order)
{
    exact_basis b;
    const auto dot = [n](const std::vector<big_int> &v, const std::vector<big_int> &w) {
        big_int s;
        for (uint32_t t = 0; t < n; ++t)
            s += v[t] * w[t];
        return s;
    };
    for (uint32_t k = 0; k <= order && k < n; ++k) {
        std::vector<big_int> w(n);
        for (uint32_t t = 0; t < n; ++t)
            w[t] = k == 0 ? big_int(1) : big_int(2 * int64_t{t} - (int64_t{n} - 1)) * b.q[k - 1][t];
        for (uint32_t j = 0; j < k; ++j) {
            const big_int c = dot(w, b.q[j]);
            if (c.is_zero())
                continue;
            for (uint32_t t = 0; t < n; ++t)
                w[t] = b.norm2[j] * w[t] - c * b.q[j][t];
        }
        big_int g;
        for (const big_int &v : w)
            g = gcd(g, v);
        assert(!g.is_zero()); // degree k < n: never zero on n points
        for (big_int &v : w)
            v = v / g;
        b.norm2.push_back(dot(w, w));
        b.q.push_back(std::move(w));
    }
    return b;
}

namespace exact_detail {

// The sums a least-squares residual is made of, over one window or several fitted
// in the same basis: sum z^2 and, for each basis vector, sum (z . q_k)^2. The
// residual sum of squares is then sum z^2 - sum_k (z . q_k)^2 / |q_k|^2 (Pythagoras:
// the fit is the orthogonal projection of z on the span of the q_k).
struct rss_terms {
    big_int sum_sq;
    std::vector<big_int> proj_sq;
};

inline void add_window(rss_terms &terms, const big_int *z, const exact_basis &b)
{
    const size_t n = b.q.empty() ? 0 : b.q[0].size();
    terms.proj_sq.resize(b.q.size());
    for (size_t t = 0; t < n; ++t)
        terms.sum_sq += z[t] * z[t];
    for (size_t k = 0; k < b.q.size(); ++k) {
        big_int p;
        for (size_t t = 0; t < n; ++t)
            p += z[t] * b.q[k][t];
        terms.proj_sq[k] += p * p;
    }
}

inline rational rss_of(const rss_terms &terms, const exact_basis &b)
{
    rational S(terms.sum_sq);
    for (size_t k = 0; k < terms.proj_sq.size(); ++k)
        S -= rational(terms.proj_sq[k], b.norm2[k]);
    assert(S.sign() >= 0);
    return S;
}

} // namespace exact_detail

// The residual sum of squares of the least-squares polynomial of degree `order` in
// t through the points (t, y[t]), t = 0..y.size()-1. Zero when order + 1 >= y.size()
// (the polynomial then passes through every point).
inline rational exact_rss(const std::vector<rational> &y, uint32_t order)
{
    const auto n = static_cast<uint32_t>(y.size());
    if (n == 0)
        return rational();
    // Over the least common denominator L the points are integers z = L y, and the
    // residuals scale by L.
    big_int L(1);
    for (const rational &v : y)
        L = L / gcd(L, v.den()) * v.den();
    std::vector<big_int> z(n);
    for (uint32_t t = 0; t < n; ++t)
        z[t] = y[t].num() * (L / y[t].den());
    const exact_basis b = exact_basis_of(n, order);
    exact_detail::rss_terms terms;
    exact_detail::add_window(terms, z.data(), b);
    return exact_detail::rss_of(terms, b) / rational(L * L);
}

struct exact_window {
    uint32_t start;
    rational rss; // S_w, the window's residual sum of squares
};

struct exact_dfa_result {
    double F = std::numeric_limits<double>::quiet_NaN(); // nearest double to sqrt(F2), or NaN
    double windows = 0;   // windows fitted: those kept under omit_nonfinite, else every one laid
    bool defined = false; // false where F is NaN
    rational F2;          // F^2 exactly where defined, else 0
};

namespace exact_detail {

// The windows that are fitted: those of the layout that hold no non-finite sample.
inline std::vector<uint32_t> fitted_starts(const exact_profile &p, uint32_t n, const dfa_options &o)
{
    const auto N = static_cast<uint32_t>(p.scaled.size());
    std::vector<uint32_t> bad_before(N + 1, 0); // non-finite samples among the first j
    for (uint32_t j = 0; j < N; ++j)
        bad_before[j + 1] = bad_before[j] + (p.finite[j] ? 0u : 1u);
    std::vector<uint32_t> kept;
    for (const uint32_t s : exact_window_starts(N, n, o))
        if (bad_before[s + n] == bad_before[s])
            kept.push_back(s);
    return kept;
}

inline exact_dfa_result dfa_of_profile(const exact_profile &p, uint32_t n, const dfa_options &o,
                                       const exact_basis &b)
{
    const auto N = static_cast<uint32_t>(p.scaled.size());
    exact_dfa_result r;
    bool any_nonfinite = false;
    for (const bool f : p.finite)
        any_nonfinite = any_nonfinite || !f;
    if (any_nonfinite && !o.omit_nonfinite) {
        r.windows = static_cast<double>(exact_window_starts(N, n, o).size());
        return r;
    }
    const std::vector<uint32_t> kept = fitted_starts(p, n, o);
    r.windows = static_cast<double>(kept.size());
    if (kept.empty())
        return r;
    rss_terms terms;
    for (const uint32_t s : kept)
        add_window(terms, &p.scaled[s], b);
    const rational sum = rss_of(terms, b) / rational(p.scale * p.scale);
    int64_t divisor = 0;
    if (o.normalize_samples)
        divisor = (o.layout == dfa_layout::both ? 2 : 1) * int64_t{N};
    else
        divisor = static_cast<int64_t>(kept.size()) * int64_t{n};
    r.F2 = sum / rational(divisor);
    r.F = sqrt_to_double(r.F2);
    r.defined = true;
    return r;
}

} // namespace exact_detail

// F, the window count and F^2 of x at window size n (any n; the engine takes
// n >= max(3, order + 2)).
inline exact_dfa_result exact_dfa(const std::vector<double> &x, uint32_t n, const dfa_options &o)
{
    assert(o.order <= DFA_MAX_ORDER);
    return exact_detail::dfa_of_profile(exact_profile_of(x, o.demean), n, o, exact_basis_of(n, o.order));
}

// The windows exact_dfa fits, in layout order, each with its S_w (in the profile's
// own units: sum over the window of squared residuals, before any normalisation).
// Those holding a non-finite sample are not listed, with or without omit_nonfinite.
inline std::vector<exact_window> exact_dfa_windows(const std::vector<double> &x, uint32_t n, const dfa_options &o)
{
    const exact_profile p = exact_profile_of(x, o.demean);
    const exact_basis b = exact_basis_of(n, o.order);
    const rational scale2(p.scale * p.scale);
    std::vector<exact_window> out;
    for (const uint32_t s : exact_detail::fitted_starts(p, n, o)) {
        exact_detail::rss_terms terms;
        exact_detail::add_window(terms, &p.scaled[s], b);
        out.push_back({s, exact_detail::rss_of(terms, b) / scale2});
    }
    return out;
}

// What dfa_engine writes for the same arguments, in the same places:
// flucts[k + count c] and windows[k + count c] for column c (x holds C columns of N
// samples, one after the other) and size sizes[k], count = sizes.size().
struct exact_dfa_arrays {
    std::vector<double> flucts, windows;
};

inline exact_dfa_arrays exact_dfa_engine(const std::vector<double> &x, uint32_t N, uint32_t C,
                                         const std::vector<uint32_t> &sizes, const dfa_options &o)
{
    assert(x.size() == size_t{N} * C);
    assert(o.order <= DFA_MAX_ORDER);
    const size_t count = sizes.size();
    exact_dfa_arrays out{std::vector<double>(count * C), std::vector<double>(count * C)};
    std::vector<exact_profile> profiles;
    for (uint32_t c = 0; c < C; ++c)
        profiles.push_back(exact_profile_of(
            std::vector<double>(x.begin() + static_cast<std::ptrdiff_t>(size_t{N} * c),
                                x.begin() + static_cast<std::ptrdiff_t>(size_t{N} * (c + 1))),
            o.demean));
    for (size_t k = 0; k < count; ++k) {
        const exact_basis b = exact_basis_of(sizes[k], o.order);
        for (uint32_t c = 0; c < C; ++c) {
            const exact_dfa_result r = exact_detail::dfa_of_profile(profiles[c], sizes[k], o, b);
            out.flucts[k + count * c] = r.F;
            out.windows[k + count * c] = r.windows;
        }
    }
    return out;
}
