// Multifractal DFA and detrended cross-correlation on the engine: against the exact
// windows of the reference, the identities with DFA, and their invariances.
#include "bits.h"
#include "dfa_engine.h"
#include "exact_dfa.h"
#include "signals.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Values run by size first, then by q (for Fq only), then by column: with count sizes and nq
// moments, Fq for size k, moment i and column c is at k + count * (i + nq * c), and the other two
// arrays use k + count * c. The tests index by this rule.
struct mfdfa_result {
    std::vector<double> Fq, windows, negligible;
};

// x holds its C columns one after the other, all of the same length. N comes from the division by
// C, so C must not be zero, and samples beyond a multiple of C would be ignored.
mfdfa_result mfdfa(const std::vector<double> &x, uint32_t C, const std::vector<uint32_t> &sizes,
                   const std::vector<double> &q, const dfa_options &o)
{
    const auto N = static_cast<uint32_t>(x.size() / C);
    const auto count = static_cast<uint32_t>(sizes.size()), nq = static_cast<uint32_t>(q.size());
    // The products are formed in size_t, so they cannot wrap in 32 bits. The fill of -1 is a value
    // that neither a fluctuation nor a count of windows can take, so an entry the engine left
    // unwritten fails its check.
    mfdfa_result r{std::vector<double>(size_t{count} * nq * C, -1.0), std::vector<double>(size_t{count} * C, -1.0),
                   std::vector<double>(size_t{count} * C, -1.0)};
    mfdfa_engine(x.data(), N, C, sizes.data(), count, o, q.data(), nq, r.Fq.data(), r.windows.data(),
                 r.negligible.data());
    return r;
}

// Fx and Fy are mean squares, not their roots: the tests compare them with F * F. Fxy is in the
// same units but has a sign. Each array is indexed by size, then by column.
struct dcca_result {
    std::vector<double> Fxy, Fx, Fy;
};

dcca_result dcca(const std::vector<double> &x, const std::vector<double> &y, uint32_t C,
                 const std::vector<uint32_t> &sizes, const dfa_options &o)
{
    const auto N = static_cast<uint32_t>(x.size() / C);
    const auto count = static_cast<uint32_t>(sizes.size());
    dcca_result r{std::vector<double>(size_t{count} * C, -9.0), std::vector<double>(size_t{count} * C, -9.0),
                  std::vector<double>(size_t{count} * C, -9.0)};
    dcca_engine(x.data(), y.data(), N, C, sizes.data(), count, o, r.Fxy.data(), r.Fx.data(), r.Fy.data());
    return r;
}

// One column only. The engine needs somewhere to write its second result array, W, but no test
// here reads it.
std::vector<double> dfa(const std::vector<double> &x, const std::vector<uint32_t> &sizes, const dfa_options &o)
{
    std::vector<double> F(sizes.size()), W(sizes.size());
    dfa_engine(x.data(), static_cast<uint32_t>(x.size()), 1, sizes.data(), static_cast<uint32_t>(sizes.size()), o,
               F.data(), W.data());
    return F;
}

// Fields not set here, threads among them, keep the defaults of dfa_options. Normalisation by
// samples is turned off so that means are taken over the number of windows, as reference_Fq takes
// them.
dfa_options options(uint32_t order, dfa_layout layout, uint32_t step = 1, bool demean = true)
{
    dfa_options o;
    o.order = order;
    o.layout = layout;
    o.step = step;
    o.demean = demean;
    o.normalize_samples = false;
    return o;
}

std::string name_of(const dfa_options &o)
{
    // Indexed by the numeric value of the layout, so the names must stay in the order of the
    // enumerators, and a new layout needs a name here.
    const char *layouts[] = {"forward", "both", "sliding"};
    return std::string(layouts[static_cast<int>(o.layout)]) + ", order " + std::to_string(o.order) + ", step " +
           std::to_string(o.step) + (o.demean ? ", demean" : "");
}

// want must not be zero. A NaN on either side gives NaN, which fails EXPECT_LE, so the tests need
// no separate check for it.
double relative(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

// Fq by its definition from the exact windows, in long double: the windows' F2 are
// exact rationals rounded once.
long double reference_Fq(const std::vector<exact_window> &windows, uint32_t n, double q)
{
    long double sum = 0;
    for (const exact_window &w : windows) {
        const long double F2 = static_cast<long double>(to_double(w.rss)) / n;
        // The power mean has no value at q = 0, where its limit, the geometric mean, takes its
        // place. For two windows with F2 of 1 and 4, q = 2 gives sqrt(2.5) = 1.58, q = 0 gives
        // exp(ln(4) / 4) = 1.41 and q = -2 gives 0.625^(-1/2) = 1.26. A window with F2 of zero
        // would pull the result to zero for q of zero or less, so the input must have none.
        sum += q == 0.0 ? std::log(F2) : std::pow(F2, static_cast<long double>(q) / 2);
    }
    const long double mean = sum / static_cast<long double>(windows.size());
    return q == 0.0 ? std::exp(mean / 2) : std::pow(mean, 1 / static_cast<long double>(q));
}

// Whole and half q, and beyond them q that take exp (1.7, and |q| past the table of powers).
const std::vector<double> Q = {-50, -20, -5, -2, -0.5, 0, 0.5, 1.7, 2, 5, 20, 50};

} // namespace

TEST(Mfdfa, AgainstTheDefinitionOnTheExactWindows)
{
    const uint32_t N = 160;
    const std::vector<double> walk = random_walk(N, 40), noise = uniform_noise(N, 41);
    for (const auto *x : {&walk, &noise})
        for (uint32_t order : {0u, 1u, 2u, 5u})
            for (dfa_layout layout : {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding}) {
                const dfa_options o = options(order, layout, layout == dfa_layout::sliding ? 1 : 1);
                const uint32_t least = dfa_min_size(order);
                // From the smallest size the order allows up to the whole sequence.
                const std::vector<uint32_t> sizes = {least, 16, 40, N};
                const mfdfa_result r = mfdfa(*x, 1, sizes, Q, o);
                for (size_t k = 0; k < sizes.size(); ++k) {
                    const std::vector<exact_window> windows = exact_dfa_windows(*x, sizes[k], o);
                    EXPECT_EQ(static_cast<double>(windows.size()), r.windows[k]);
                    // The reference averages over every window, so the comparison below holds only
                    // if the engine has left none out.
                    EXPECT_EQ(0.0, r.negligible[k]);
                    for (size_t i = 0; i < Q.size(); ++i) {
                        const auto want = static_cast<double>(reference_Fq(windows, sizes[k], Q[i]));
                        // The bound can be the same for every q because the root undoes the power:
                        // a relative error e common to the F2 becomes about e / 2 in Fq, at q = 50
                        // as at q = 2.
                        EXPECT_LE(relative(r.Fq[k + sizes.size() * i], want), 1e-10)
                            << name_of(o) << ", size " << sizes[k] << ", q " << Q[i];
                    }
                }
            }
}

TEST(Mfdfa, AtQ2ItIsDfaWithWindowsNormalisation)
{
    const std::vector<double> x = random_walk(20000, 42);
    const std::vector<uint32_t> sizes = {4, 10, 100, 1000, 6000, 20000};
    for (dfa_layout layout : {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding})
        for (uint32_t order : {1u, 3u}) {
            // Both sides must divide by the same thing. Size 6000 fits three times into 20000 and
            // leaves 2000 samples over, so a mean over samples would differ from one over windows
            // there.
            const dfa_options o = options(order, layout, 3);
            // At q = 2 the power q / 2 is 1, so Fq is the root of the mean F2, which is DFA's own
            // definition. With one moment and one column, the index is k alone.
            const mfdfa_result r = mfdfa(x, 1, sizes, {2.0}, o);
            const std::vector<double> F = dfa(x, sizes, o);
            for (size_t k = 0; k < sizes.size(); ++k)
                EXPECT_LE(relative(r.Fq[k], F[k]), 1e-12) << name_of(o) << ", size " << sizes[k];
        }
}

TEST(Mfdfa, FlatRunsAreLeftOutOfTheNegativeMomentsAndCounted)
{
    // 600 samples of a constant: its profile is a line, which every fit of order 1 or
    // more takes whole, so the windows inside it have a residual of rounding size.
    std::vector<double> x = uniform_noise(3000, 43);
    // The run starts and ends on multiples of both sizes, so no window lies across its edge and
    // the counts below are exact: 600 / 10 = 60 and 600 / 100 = 6. Moving the run by a few samples
    // would change them.
    for (size_t i = 1000; i < 1600; ++i)
        x[i] = 0.75;
    const std::vector<uint32_t> sizes = {10, 100};
    const dfa_options o = options(1, dfa_layout::forward);
    const mfdfa_result r = mfdfa(x, 1, sizes, Q, o);
    EXPECT_EQ(60.0, r.negligible[0]); // the windows of size 10 from sample 1000 to 1599
    EXPECT_EQ(6.0, r.negligible[1]);  // those of size 100
    // A residual of rounding size would swamp the negative moments if it were kept: F2 = 1e-30 at
    // q = -50 contributes (1e-30)^-25 = 1e750, far beyond the range of a double.
    for (size_t k = 0; k < sizes.size(); ++k)
        for (size_t i = 0; i < Q.size(); ++i)
            EXPECT_TRUE(std::isfinite(r.Fq[k + sizes.size() * i]) && r.Fq[k + sizes.size() * i] > 0)
                << "size " << sizes[k] << ", q " << Q[i];
}

TEST(Mfdfa, ScalesWithTheInputAndStaysFiniteAtLargeQ)
{
    const std::vector<double> x = random_walk(5000, 44);
    const std::vector<uint32_t> sizes = {8, 64, 500, 5000};
    const dfa_options o = options(2, dfa_layout::both);
    const mfdfa_result unit = mfdfa(x, 1, sizes, Q, o);
    // The outer scales have squares of 1e-600 and 1e600, which a double cannot hold, so a plain
    // sum of squares would give zero or infinity. 1024 is a power of two and scales the samples
    // without rounding.
    for (double scale : {1e-300, 1e-6, 1024.0, 1e300}) {
        std::vector<double> scaled = x;
        for (double &v : scaled)
            v *= scale;
        const mfdfa_result r = mfdfa(scaled, 1, sizes, Q, o);
        for (size_t i = 0; i < unit.Fq.size(); ++i) {
            EXPECT_TRUE(std::isfinite(r.Fq[i]));
            // Fq is of the first degree in the data whatever q is, because the root 1 / q undoes
            // the power q.
            EXPECT_LE(relative(r.Fq[i], unit.Fq[i] * scale), 1e-12) << "scale " << scale << ", entry " << i;
        }
    }
}

TEST(Dcca, CrossProductsAgainstTheExactWindowsByPolarisation)
{
    // Residuals are linear in the data, so the sum of products of x's and y's is a
    // quarter of the difference of those of x + y and x - y: exact for whole-number
    // samples, whose sums and differences are exact too.
    const uint32_t N = 150;
    std::vector<double> x(N), y(N);
    seeded_rng r(45);
    for (uint32_t i = 0; i < N; ++i) {
        x[i] = static_cast<double>(r.below(201)) - 100.0;
        // The share of x makes the two sequences correlated. Halves are exact in binary too: x = 7
        // with a draw of 3 gives y = 6.5, a sum of 13.5 and a difference of 0.5.
        y[i] = static_cast<double>(r.below(201)) - 100.0 + 0.5 * x[i];
    }
    std::vector<double> sum(N), diff(N);
    for (uint32_t i = 0; i < N; ++i) {
        sum[i] = x[i] + y[i];
        diff[i] = x[i] - y[i];
    }
    for (uint32_t order : {0u, 1u, 3u})
        for (dfa_layout layout : {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding})
            for (bool demean : {false, true}) {
                // Removing the mean takes a straight line off the profile. Fits of order 1 or more
                // absorb that line anyway, but order 0 does not, so there the flag changes the
                // values. It is a linear step, so the identity holds with it or without.
                const dfa_options o = options(order, layout, 1, demean);
                const std::vector<uint32_t> sizes = {dfa_min_size(order), 20, 75, N};
                const dcca_result got = dcca(x, y, 1, sizes, o);
                for (size_t k = 0; k < sizes.size(); ++k) {
                    const double Fs = exact_dfa(sum, sizes[k], o).F, Fd = exact_dfa(diff, sizes[k], o).F;
                    const double Fx = exact_dfa(x, sizes[k], o).F, Fy = exact_dfa(y, sizes[k], o).F;
                    // F is a root, so it is squared first. For residuals 3 and 2 the sum is 5 and
                    // the difference 1, and (25 - 1) / 4 = 6 is their product.
                    const long double want = (static_cast<long double>(Fs) * Fs - static_cast<long double>(Fd) * Fd) / 4;
                    // The products can cancel to nearly zero, where a relative error means
                    // nothing. Fx * Fy is the largest size Fxy can have, by the Cauchy-Schwarz
                    // inequality, so the error is measured against that.
                    EXPECT_LE(std::fabs(got.Fxy[k] - static_cast<double>(want)), 1e-10 * Fx * Fy)
                        << name_of(o) << ", size " << sizes[k];
                    EXPECT_LE(relative(got.Fx[k], Fx * Fx), 1e-10) << name_of(o) << ", size " << sizes[k];
                    EXPECT_LE(relative(got.Fy[k], Fy * Fy), 1e-10) << name_of(o) << ", size " << sizes[k];
                }
            }
}

TEST(Dcca, ASequenceWithItselfAndItsNegation)
{
    const std::vector<double> x = random_walk(20000, 46);
    std::vector<double> minus = x;
    for (double &v : minus)
        v = -v;
    const std::vector<uint32_t> sizes = {4, 30, 300, 3000, 20000};
    for (dfa_layout layout : {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding}) {
        const dfa_options o = options(2, layout, 1);
        // Changing a sign is exact in floating point, so both results can be held to the bits of
        // Fx. The comparison with DFA has a tolerance because its F has been through a root and is
        // squared again.
        const dcca_result same = dcca(x, x, 1, sizes, o), opposite = dcca(x, minus, 1, sizes, o);
        const std::vector<double> F = dfa(x, sizes, o);
        for (size_t k = 0; k < sizes.size(); ++k) {
            EXPECT_TRUE(same_double(same.Fx[k], same.Fxy[k])) << name_of(o) << ", size " << sizes[k];
            EXPECT_TRUE(same_double(-opposite.Fx[k], opposite.Fxy[k])) << name_of(o) << ", size " << sizes[k];
            EXPECT_LE(relative(same.Fx[k], F[k] * F[k]), 1e-12) << name_of(o) << ", size " << sizes[k];
        }
    }
}

TEST(MfdfaAndDcca, ColumnsAndThreadsChangeNoBit)
{
    const uint32_t N = 3000, C = 3;
    std::vector<double> x, y;
    for (uint32_t c = 0; c < C; ++c) {
        const std::vector<double> a = random_walk(N, 50 + c), b = uniform_noise(N, 60 + c);
        // Column c starts at c * N. Each column has its own seed, so a result taken from the wrong
        // column would show.
        x.insert(x.end(), a.begin(), a.end());
        y.insert(y.end(), b.begin(), b.end());
    }
    const std::vector<uint32_t> sizes = {3000, 400, 50, 5};
    for (dfa_layout layout : {dfa_layout::forward, dfa_layout::sliding}) {
        dfa_options o = options(1, layout, 1);
        const mfdfa_result m1 = mfdfa(x, C, sizes, Q, o);
        const dcca_result d1 = dcca(x, y, C, sizes, o);
        // Seven threads divide neither the 3 columns, the 4 sizes nor their 12 pairs evenly.
        o.threads = 7;
        const mfdfa_result m7 = mfdfa(x, C, sizes, Q, o);
        const dcca_result d7 = dcca(x, y, C, sizes, o);
        EXPECT_TRUE(same_doubles(m1.Fq, m7.Fq)) << name_of(o);
        EXPECT_TRUE(same_doubles(d1.Fxy, d7.Fxy)) << name_of(o);
        o.threads = 1;
        // The middle column, which has neighbours on both sides, is copied out to be run alone.
        const std::vector<double> x2(x.data() + N, x.data() + 2 * N), y2(y.data() + N, y.data() + 2 * N);
        const mfdfa_result one = mfdfa(x2, 1, sizes, Q, o);
        // Adding Q.size() to the moment's index selects column 1. For k = 1 and i = 2, entry 1 + 4
        // * 2 = 9 of the single run must equal entry 1 + 4 * (2 + 12) = 57 of the run on three
        // columns.
        for (size_t i = 0; i < Q.size(); ++i)
            for (size_t k = 0; k < sizes.size(); ++k)
                EXPECT_TRUE(same_double(one.Fq[k + sizes.size() * i], m1.Fq[k + sizes.size() * (i + Q.size())]));
        const dcca_result d = dcca(x2, y2, 1, sizes, o);
        // DCCA has no moments, so column 1 starts just one count of sizes further on.
        for (size_t k = 0; k < sizes.size(); ++k)
            EXPECT_TRUE(same_double(d.Fxy[k], d1.Fxy[k + sizes.size()]));
    }
}
