// The exact DFA reference against hand-worked values (each derived on paper and
// confirmed with an independent rational implementation), against the normal
// equations solved by plain elimination, against identities between the layouts
// and the treatments of non-finite samples, and against a long-double computation
// of the same quantities as a check of its plumbing.
#include "bits.h"
#include "dfa_engine.h"
#include "exact_dfa.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

rational q_of(int64_t n, int64_t d = 1) { return rational(big_int(n), big_int(d)); }

dfa_options options(uint32_t order, dfa_layout layout = dfa_layout::forward, bool normalize_samples = true,
                    bool demean = false, uint32_t step = 1, bool omit_nonfinite = false)
{
    dfa_options o;
    o.order = order;
    o.layout = layout;
    o.normalize_samples = normalize_samples;
    o.demean = demean;
    o.step = step;
    o.omit_nonfinite = omit_nonfinite;
    return o;
}

std::string describe(uint32_t n, const dfa_options &o)
{
    const char *layouts[] = {"forward", "both", "sliding"};
    return "n " + std::to_string(n) + ", order " + std::to_string(o.order) + ", " +
           layouts[static_cast<int>(o.layout)] + (o.layout == dfa_layout::sliding ? " step " + std::to_string(o.step) : "") +
           (o.normalize_samples ? ", per sample" : ", per window") + (o.demean ? ", demean" : "") +
           (o.omit_nonfinite ? ", omit" : "");
}

// The least-squares residual by the textbook route: the normal equations of the
// monomials 1, t, ..., t^order (t = 0..n-1), solved by Gaussian elimination in
// rationals (the Gram matrix is positive definite for order < n, so no pivot is
// zero), then the residuals summed. Nothing shared with exact_rss but the rationals.
rational rss_by_normal_equations(const std::vector<rational> &y, uint32_t order)
{
    const size_t n = y.size(), k = order + 1;
    // powers[t][e] = t^e, e < 2k.
    std::vector<std::vector<big_int>> powers(n, std::vector<big_int>(2 * k, big_int(1)));
    for (size_t t = 0; t < n; ++t)
        for (size_t e = 1; e < 2 * k; ++e)
            powers[t][e] = powers[t][e - 1] * big_int(static_cast<int64_t>(t));
    std::vector<std::vector<rational>> G(k, std::vector<rational>(k + 1));
    for (size_t i = 0; i < k; ++i) {
        for (size_t j = 0; j < k; ++j) {
            big_int g;
            for (size_t t = 0; t < n; ++t)
                g += powers[t][i + j];
            G[i][j] = rational(g);
        }
        for (size_t t = 0; t < n; ++t)
            G[i][k] += rational(powers[t][i]) * y[t];
    }
    for (size_t c = 0; c < k; ++c)
        for (size_t r = 0; r < k; ++r) {
            if (r == c || G[r][c].is_zero())
                continue;
            const rational f = G[r][c] / G[c][c];
            for (size_t j = c; j <= k; ++j)
                G[r][j] -= f * G[c][j];
        }
    rational S;
    for (size_t t = 0; t < n; ++t) {
        rational fit;
        for (size_t i = 0; i < k; ++i)
            fit += G[i][k] / G[i][i] * rational(powers[t][i]);
        S += (y[t] - fit) * (y[t] - fit);
    }
    return S;
}

// F of x in long double, as directly as the definition reads: the profile summed in
// long double, the windows laid by their own loops, each fitted in its centred index
// scaled to [-1, 1] (after removing the window's mean) by Gaussian elimination with
// partial pivoting on the normal equations, the residuals squared and summed.
// Finite x only.
double long_double_dfa(const std::vector<double> &x, uint32_t n, const dfa_options &o, double &windows)
{
    const size_t N = x.size();
    long double mean = 0.0L;
    if (o.demean) {
        for (const double v : x)
            mean += v;
        mean /= static_cast<long double>(N);
    }
    std::vector<long double> y(N);
    long double run = 0.0L;
    for (size_t i = 0; i < N; ++i)
        y[i] = run += x[i] - mean;
    std::vector<size_t> starts;
    if (o.layout == dfa_layout::sliding) {
        for (size_t s = 0; s + n <= N; s += o.step)
            starts.push_back(s);
    } else {
        for (size_t s = 0; s + n <= N; s += n)
            starts.push_back(s);
        if (o.layout == dfa_layout::both)
            for (size_t e = N; e >= n; e -= n)
                starts.push_back(e - n);
    }
    const size_t k = o.order + 1;
    long double S = 0.0L;
    for (const size_t s : starts) {
        long double ybar = 0.0L;
        for (size_t t = 0; t < n; ++t)
            ybar += y[s + t];
        ybar /= n;
        const long double half = (n - 1) / 2.0L;
        std::vector<std::vector<long double>> G(k, std::vector<long double>(k + 1, 0.0L));
        for (size_t t = 0; t < n; ++t) {
            const long double v = (t - half) / half;
            std::vector<long double> p(2 * k, 1.0L);
            for (size_t e = 1; e < 2 * k; ++e)
                p[e] = p[e - 1] * v;
            for (size_t i = 0; i < k; ++i) {
                for (size_t j = 0; j < k; ++j)
                    G[i][j] += p[i + j];
                G[i][k] += p[i] * (y[s + t] - ybar);
            }
        }
        for (size_t c = 0; c < k; ++c) {
            size_t best = c;
            for (size_t r = c + 1; r < k; ++r)
                if (std::fabs(G[r][c]) > std::fabs(G[best][c]))
                    best = r;
            std::swap(G[c], G[best]);
            for (size_t r = c + 1; r < k; ++r) {
                const long double f = G[r][c] / G[c][c];
                for (size_t j = c; j <= k; ++j)
                    G[r][j] -= f * G[c][j];
            }
        }
        std::vector<long double> coef(k);
        for (size_t i = k; i-- > 0;) {
            long double v = G[i][k];
            for (size_t j = i + 1; j < k; ++j)
                v -= G[i][j] * coef[j];
            coef[i] = v / G[i][i];
        }
        for (size_t t = 0; t < n; ++t) {
            const long double v = (t - half) / half;
            long double fit = 0.0L;
            for (size_t i = k; i-- > 0;)
                fit = fit * v + coef[i];
            const long double r = (y[s + t] - ybar) - fit;
            S += r * r;
        }
    }
    windows = static_cast<double>(starts.size());
    const long double divisor = o.normalize_samples
                                    ? static_cast<long double>((o.layout == dfa_layout::both ? 2 : 1) * N)
                                    : static_cast<long double>(starts.size() * n);
    return static_cast<double>(std::sqrt(S / divisor));
}

} // namespace

TEST(ExactFit, HandWorkedCases)
{
    const struct {
        const char *what;
        std::vector<rational> y;
        uint32_t order;
        rational rss;
    } cases[] = {
        {"1 0 1, line: residuals 1/3, -2/3, 1/3", {1, 0, 1}, 1, q_of(2, 3)},
        {"1 0 1 0, line: slope -1/5, 1 - 1/5", {1, 0, 1, 0}, 1, q_of(4, 5)},
        {"1 0 1 0, parabola: orthogonal to the data, no gain", {1, 0, 1, 0}, 2, q_of(4, 5)},
        {"1 0 1 0, cubic through every point", {1, 0, 1, 0}, 3, q_of(0)},
        {"t^2 on 0..4, line: n (n^2 - 1)(n^2 - 4) / 180", {0, 1, 4, 9, 16}, 1, q_of(14)},
        {"1/2 1/3 1/4, constant: deviations 5/36, -1/36, -4/36", {q_of(1, 2), q_of(1, 3), q_of(1, 4)}, 0, q_of(7, 216)},
        {"1/2 1/3 1/4, line: (y0 - 2 y1 + y2)^2 / 6", {q_of(1, 2), q_of(1, 3), q_of(1, 4)}, 1, q_of(1, 864)},
        {"one point", {q_of(7)}, 0, q_of(0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.rss, exact_rss(c.y, c.order)) << c.what;
}

TEST(ExactFit, AgreesWithTheNormalEquations)
{
    seeded_rng r(3);
    for (int it = 0; it < 60; ++it) {
        const uint32_t n = 1 + r.below(14);
        std::vector<rational> y(n);
        for (rational &v : y)
            v = q_of(static_cast<int64_t>(r.below(2001)) - 1000, 1 + static_cast<int64_t>(r.below(12)));
        for (uint32_t order = 0; order <= DFA_MAX_ORDER; ++order) {
            const rational S = exact_rss(y, order);
            if (order + 1 >= n)
                EXPECT_TRUE(S.is_zero()) << "n " << n << " order " << order << ": " << S;
            else
                EXPECT_EQ(rss_by_normal_equations(y, order), S) << "n " << n << " order " << order;
        }
        // Order 0 leaves n times the variance.
        rational mean;
        for (const rational &v : y)
            mean += v;
        mean /= rational(static_cast<int64_t>(n));
        rational ss;
        for (const rational &v : y)
            ss += (v - mean) * (v - mean);
        EXPECT_EQ(ss, exact_rss(y, 0));
    }
}

TEST(ExactFit, PolynomialsOfTheFittedDegreeLeaveNothing)
{
    // p(t) = 3 - 2t + t^2/7 - t^5/3 on 12 points, and the same shifted along the index
    // (so the fit does not rely on the window starting at the polynomial's origin).
    for (int64_t shift : {0, 40}) {
        std::vector<rational> y;
        for (int64_t t = shift; t < shift + 12; ++t)
            y.push_back(q_of(3) - q_of(2 * t) + q_of(t * t, 7) - q_of(t * t * t * t * t, 3));
        for (uint32_t order = 5; order <= DFA_MAX_ORDER; ++order)
            EXPECT_TRUE(exact_rss(y, order).is_zero()) << "order " << order << ", shift " << shift;
        EXPECT_GT(exact_rss(y, 4).sign(), 0) << "shift " << shift;
    }
}

TEST(ExactProfile, RunningSumIsExact)
{
    // In doubles 1e16 + 1 rounds to 1e16 and the last sum to 0.
    const exact_profile p = exact_profile_of({1e16, 1.0, -1e16, 0x1p-60}, false);
    EXPECT_EQ(q_of(10000000000000000), p.at(0));
    EXPECT_EQ(q_of(10000000000000001), p.at(1));
    EXPECT_EQ(q_of(1), p.at(2));
    EXPECT_EQ(q_of(1) + rational(big_int(1), big_int(1) << 60), p.at(3));
}

TEST(ExactProfile, DemeanAndNonFiniteSamples)
{
    // The mean of a constant is that constant exactly, whatever its bits.
    for (double c : {5.0, 0.1, -0x1.fffffffffffffp+1000, 0x1p-1074}) {
        const exact_profile p = exact_profile_of(std::vector<double>(7, c), true);
        for (size_t j = 0; j < 7; ++j)
            EXPECT_TRUE(p.at(j).is_zero()) << hex_of(c) << " sample " << j;
    }
    // A non-finite sample adds nothing, and the mean is over the finite ones (2 here).
    const exact_profile p = exact_profile_of({1.0, nan_value, 3.0, -inf}, true);
    const rational want[] = {q_of(-1), q_of(-1), q_of(0), q_of(0)};
    for (size_t j = 0; j < 4; ++j)
        EXPECT_EQ(want[j], p.at(j)) << "sample " << j;
    EXPECT_EQ((std::vector<bool>{true, false, true, false}), p.finite);
    const exact_profile plain = exact_profile_of({1.0, nan_value, 3.0, -inf}, false);
    EXPECT_EQ(q_of(4), plain.at(3));
}

TEST(ExactDfa, WindowStarts)
{
    const struct {
        uint32_t N, n;
        dfa_layout layout;
        uint32_t step;
        std::vector<uint32_t> starts;
    } cases[] = {
        {7, 3, dfa_layout::forward, 1, {0, 3}},
        {7, 3, dfa_layout::both, 1, {0, 3, 4, 1}},
        {7, 3, dfa_layout::sliding, 1, {0, 1, 2, 3, 4}},
        {7, 3, dfa_layout::sliding, 2, {0, 2, 4}},
        {7, 3, dfa_layout::sliding, 5, {0}},
        {8, 4, dfa_layout::both, 1, {0, 4, 4, 0}},
        {7, 7, dfa_layout::both, 1, {0, 0}},
        {7, 8, dfa_layout::forward, 1, {}},
        {7, 8, dfa_layout::sliding, 1, {}},
        {7, 0, dfa_layout::both, 1, {}},
    };
    for (const auto &c : cases) {
        dfa_options o;
        o.layout = c.layout;
        o.step = c.step;
        EXPECT_EQ(c.starts, exact_window_starts(c.N, c.n, o)) << describe(c.n, o) << ", N " << c.N;
    }
}

TEST(ExactDfa, HandWorkedCases)
{
    using L = dfa_layout;
    const std::vector<double> alt7 = alternating(7);
    std::vector<double> ramp9_gap = ramp(9);
    ramp9_gap[4] = nan_value;
    // F is the correctly rounded sqrt(F2), written out; NaN cases have no F2.
    const struct {
        const char *what;
        std::vector<double> x;
        uint32_t n;
        dfa_options o;
        double F, windows;
        rational F2;
    } cases[] = {
        // Profile 1 0 1 0 1 0 1: every window of 3 is 1 0 1 or 0 1 0, S_w = 2/3; the
        // tail sample counts in N = 7.
        {"alternating 7, forward", alt7, 3, options(1), 0x1.bee9056fb9c39p-2, 2, q_of(4, 21)},
        {"per window: mean of (2/3) / 3", alt7, 3, options(1, L::forward, false), 0x1.e2b7dddfefa66p-2, 2, q_of(2, 9)},
        {"both: starts 0 3 4 1, over 2N", alt7, 3, options(1, L::both), 0x1.bee9056fb9c39p-2, 4, q_of(4, 21)},
        {"sliding step 1: 5 windows over N", alt7, 3, options(1, L::sliding), 0x1.615045e2f155fp-1, 5, q_of(10, 21)},
        {"sliding step 2, per window", alt7, 3, options(1, L::sliding, false, false, 2), 0x1.e2b7dddfefa66p-2, 3,
         q_of(2, 9)},
        // Demean subtracts (j + 1) / 7 from the profile: 6/7 -2/7 4/7 | -4/7 2/7 -6/7,
        // each with squared deviations from its mean 312/441.
        {"demean, order 0", alt7, 3, options(0, L::forward, true, true), 0x1.cc634fe7832aap-2, 2, q_of(208, 1029)},
        {"size 4: 1 0 1 0 and a tail of 3", alt7, 4, options(1), 0x1.5a2cd8c69d61ap-2, 1, q_of(4, 35)},
        {"size 4, order 0", alt7, 4, options(0), 0x1.83091e6a7f7e7p-2, 1, q_of(1, 7)},
        // The profile of 1..N is (j+1)(j+2)/2: a line leaves (1 -1 -1 1) / 2 in every
        // window of 4, S_w = 1, and a parabola nothing.
        {"ramp 8, line", ramp(8), 4, options(1), 0x1p-1, 2, q_of(1, 4)},
        {"ramp 8, parabola", ramp(8), 4, options(2), 0.0, 2, q_of(0)},
        {"ramp 8, order 0: 1 3 6 10 | 15 21 28 36", ramp(8), 4, options(0), 0x1.82a8500794e6cp+2, 2, q_of(73, 2)},
        {"ramp 9, both: 4 windows over 18", ramp(9), 4, options(1, L::both), 0x1.e2b7dddfefa66p-2, 4, q_of(2, 9)},
        {"ramp 9, sliding: 6 windows over 9", ramp(9), 4, options(1, L::sliding), 0x1.a20bd700c2c3ep-1, 6, q_of(2, 3)},
        {"constant, demean: zero profile", std::vector<double>(7, 5.0), 3, options(0, L::forward, true, true), 0.0, 2,
         q_of(0)},
        {"constant, order 0: 5 10 15 | 20 25 30", std::vector<double>(7, 5.0), 3, options(0), 0x1.e3cb66051f5e0p+1, 2,
         q_of(100, 7)},
        {"demeaned ramp on a cubic: nothing left", ramp(12), 5, options(3, L::sliding, true, true, 3), 0.0, 3, q_of(0)},
        // A gap at sample 4: the windows over it are left out, N stays 9; the window
        // after it sees the profile 5 lower, which the fit absorbs.
        {"gap, omit, forward: start 0 only", ramp9_gap, 4, options(1, L::forward, true, false, 1, true), 0x1.5555555555555p-2,
         1, q_of(1, 9)},
        {"gap, omit, both: starts 0 and 5", ramp9_gap, 4, options(1, L::both, true, false, 1, true), 0x1.5555555555555p-2, 2,
         q_of(1, 9)},
        {"gap, omit, per window", ramp9_gap, 4, options(1, L::forward, false, false, 1, true), 0x1p-1, 1, q_of(1, 4)},
        // Mean of the 8 finite samples 5; profile -4 -7 -9 -10 . -9 -7 -4 0: S_w 21 and 46.
        {"gap, omit, both, demean, order 0", ramp9_gap, 4, options(0, L::both, true, true, 1, true), 0x1.ede70204380fdp+0, 2,
         q_of(67, 18)},
        {"gap, propagated: NaN, every window laid", ramp9_gap, 4, options(1), nan_value, 2, q_of(0)},
        {"gap in every window, omit: none left", {1, nan_value, 2, 3, inf, 4}, 3, options(1, L::forward, true, false, 1, true),
         nan_value, 0, q_of(0)},
        {"size above N: no window", ramp(5), 6, options(1), nan_value, 0, q_of(0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const exact_dfa_result r = exact_dfa(c.x, c.n, c.o);
        EXPECT_SAME_DOUBLE(c.F, r.F);
        EXPECT_SAME_DOUBLE(c.windows, r.windows);
        EXPECT_EQ(!std::isnan(c.F), r.defined);
        EXPECT_EQ(c.F2, r.F2);
    }
}

TEST(ExactDfa, LayoutIdentities)
{
    seeded_rng r(8);
    for (int it = 0; it < 12; ++it) {
        const uint32_t n = 3 + r.below(8);
        const uint32_t order = r.below(std::min<uint32_t>(n - 1, 4));
        const uint32_t W = 1 + r.below(5);
        const bool demean = r.below(2) == 0;
        const std::vector<double> x = uniform_noise(W * n, 100 + static_cast<uint64_t>(it));
        std::vector<double> longer = x;
        for (uint32_t extra = r.below(n - 1) + 1; extra-- > 0;)
            longer.push_back(r.uniform());
        for (const bool per_sample : {true, false}) {
            const dfa_options forward = options(order, dfa_layout::forward, per_sample, demean);
            const dfa_options both = options(order, dfa_layout::both, per_sample, demean);
            const dfa_options sliding = options(order, dfa_layout::sliding, per_sample, demean, n);
            SCOPED_TRACE(describe(n, forward));
            // N a multiple of n: the backward windows are the forward ones again, so
            // twice the sum over twice the divisor.
            const exact_dfa_result f = exact_dfa(x, n, forward), b = exact_dfa(x, n, both);
            EXPECT_EQ(f.F2, b.F2);
            EXPECT_SAME_DOUBLE(f.F, b.F);
            EXPECT_SAME_DOUBLE(2 * f.windows, b.windows);
            rational fsum, bsum;
            for (const exact_window &w : exact_dfa_windows(x, n, forward))
                fsum += w.rss;
            for (const exact_window &w : exact_dfa_windows(x, n, both))
                bsum += w.rss;
            EXPECT_EQ(fsum * rational(2), bsum);
            EXPECT_GT(fsum.sign(), 0);
            // Sliding with step n lays the forward windows, tail or not.
            for (const std::vector<double> *v : std::vector<const std::vector<double> *>{&x, &longer}) {
                const exact_dfa_result fv = exact_dfa(*v, n, forward), sv = exact_dfa(*v, n, sliding);
                EXPECT_EQ(fv.F2, sv.F2) << "N " << v->size();
                EXPECT_SAME_DOUBLE(fv.windows, sv.windows) << "N " << v->size();
            }
        }
    }
}

TEST(ExactDfa, OmittedWindowsAreExactlyThoseOverTheGap)
{
    // Integer samples whose 24 finite ones have mean 3; the gap, filled with that mean,
    // leaves the mean and (with demean) the whole profile as they were, and without
    // demean shifts the profile after the gap by a constant the fit absorbs. So every
    // window that does not hold the gap has the same S_w either way.
    const uint32_t N = 25;
    seeded_rng r(21);
    std::vector<double> finite(N - 1);
    double sum = 0.0;
    for (uint32_t i = 0; i + 1 < N - 1; ++i)
        sum += finite[i] = static_cast<double>(r.below(11)) - 2.0;
    finite[N - 2] = 3.0 * (N - 1) - sum;
    for (const uint32_t gap : {0u, 7u, 13u}) {
        std::vector<double> x = finite;
        x.insert(x.begin() + gap, 3.0);
        std::vector<double> holed = x;
        holed[gap] = gap == 7 ? inf : nan_value;
        for (const dfa_layout layout : {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding})
            for (const bool demean : {false, true})
                for (const uint32_t n : {3u, 5u, 6u}) {
                    const dfa_options o = options(n == 3 ? 0 : 2, layout, true, demean, 2, true);
                    SCOPED_TRACE(describe(n, o) + ", gap at " + std::to_string(gap));
                    const std::vector<exact_window> all = exact_dfa_windows(x, n, o);
                    const std::vector<exact_window> kept = exact_dfa_windows(holed, n, o);
                    size_t k = 0;
                    rational sum_kept;
                    for (const exact_window &w : all) {
                        if (w.start <= gap && gap < w.start + n)
                            continue;
                        ASSERT_LT(k, kept.size());
                        EXPECT_EQ(w.start, kept[k].start);
                        EXPECT_EQ(w.rss, kept[k].rss) << "window at " << w.start;
                        sum_kept += w.rss;
                        ++k;
                    }
                    EXPECT_EQ(k, kept.size());
                    const exact_dfa_result res = exact_dfa(holed, n, o);
                    EXPECT_SAME_DOUBLE(static_cast<double>(k), res.windows);
                    const int64_t divisor = (layout == dfa_layout::both ? 2 : 1) * int64_t{N};
                    EXPECT_EQ(sum_kept / rational(divisor), res.F2);
                    EXPECT_LT(k, all.size()) << "some window held the gap";
                }
    }
}

TEST(ExactDfa, NonFiniteSampleMakesEveryFNaNUnlessOmitted)
{
    for (const double bad : {nan_value, inf, -inf})
        for (const uint32_t at : {0u, 10u, 19u}) {
            std::vector<double> x = uniform_noise(20, 4);
            x[at] = bad;
            for (const dfa_layout layout : {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding})
                for (const uint32_t n : {3u, 6u, 20u}) {
                    const dfa_options o = options(1, layout, true, true, 2);
                    SCOPED_TRACE(describe(n, o) + ", " + std::to_string(bad) + " at " + std::to_string(at));
                    const exact_dfa_result r = exact_dfa(x, n, o);
                    EXPECT_TRUE(std::isnan(r.F));
                    EXPECT_FALSE(r.defined);
                    EXPECT_SAME_DOUBLE(static_cast<double>(exact_window_starts(20, n, o).size()), r.windows);
                }
        }
}

TEST(ExactDfa, ScalingByAPowerOfTwoScalesFExactly)
{
    // F^2 of x 2^600 is far beyond the doubles, F is not; F of x 2^-600 is far below
    // 2^-1022 squared. F must come from F^2 exactly, not through a double F^2.
    const std::vector<double> x = uniform_noise(40, 9);
    for (const dfa_layout layout : {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding})
        for (const uint32_t order : {0u, 1u, 3u}) {
            const dfa_options o = options(order, layout, layout != dfa_layout::sliding, order == 1, 3);
            const exact_dfa_result base = exact_dfa(x, 7, o);
            for (const int k : {600, -600}) {
                std::vector<double> scaled = x;
                for (double &v : scaled)
                    v = std::ldexp(v, k);
                const exact_dfa_result r = exact_dfa(scaled, 7, o);
                EXPECT_SAME_DOUBLE(std::ldexp(base.F, k), r.F) << describe(7, o) << ", 2^" << k;
                const rational four_k = k > 0 ? rational(big_int(1) << size_t{1200}) : rational(big_int(1), big_int(1) << size_t{1200});
                EXPECT_EQ(base.F2 * four_k, r.F2) << describe(7, o) << ", 2^" << k;
            }
        }
}

TEST(ExactDfa, AgreesWithLongDouble)
{
    // Where long double computes F to well within 1e-15 (orders 1..3, uniform noise,
    // windows up to 40), the two must agree: this checks the oracle's layouts,
    // divisors and demean against code written separately, not long double.
    seeded_rng r(12);
    for (int it = 0; it < 24; ++it) {
        const auto N = static_cast<uint32_t>(60 + r.below(100));
        const std::vector<double> x = uniform_noise(N, 500 + static_cast<uint64_t>(it), it % 3 == 0 ? 2.5 : 0.0);
        const uint32_t order = 1 + r.below(3);
        const auto layout = static_cast<dfa_layout>(r.below(3));
        const dfa_options o = options(order, layout, r.below(2) == 0, r.below(2) == 0, 1 + r.below(4));
        for (const uint32_t n : {order + 2, 11u, 40u}) {
            double windows = 0;
            const double want = long_double_dfa(x, n, o, windows);
            const exact_dfa_result got = exact_dfa(x, n, o);
            EXPECT_NEAR(want, got.F, 1e-15 * want) << describe(n, o) << ", N " << N;
            EXPECT_SAME_DOUBLE(windows, got.windows) << describe(n, o) << ", N " << N;
        }
    }
}

TEST(ExactDfa, EngineShapedArrays)
{
    // Three columns (one with a gap) and sizes in any order: slot k + count c holds
    // what exact_dfa gives for that column and size.
    const uint32_t N = 30, C = 3;
    std::vector<double> x = uniform_noise(N * C, 31);
    x[N + 12] = nan_value;
    const std::vector<uint32_t> sizes = {10, 4, 30, 4, 7};
    for (const bool omit : {false, true}) {
        const dfa_options o = options(2, dfa_layout::both, false, true, 1, omit);
        const exact_dfa_arrays a = exact_dfa_engine(x, N, C, sizes, o);
        ASSERT_EQ(sizes.size() * C, a.flucts.size());
        ASSERT_EQ(sizes.size() * C, a.windows.size());
        for (uint32_t c = 0; c < C; ++c) {
            const auto first = x.begin() + static_cast<std::ptrdiff_t>(N * c);
            const std::vector<double> column(first, first + N);
            for (size_t k = 0; k < sizes.size(); ++k) {
                const exact_dfa_result r = exact_dfa(column, sizes[k], o);
                EXPECT_SAME_DOUBLE(r.F, a.flucts[k + sizes.size() * c]) << "column " << c << ", size " << sizes[k];
                EXPECT_SAME_DOUBLE(r.windows, a.windows[k + sizes.size() * c]) << "column " << c << ", size " << sizes[k];
            }
        }
    }
}
