// The DFA engine against a long-double reference of its definition, and its
// invariances: scaling, columns, threads, gaps, extreme magnitudes.
#include "bits.h"
#include "dfa_engine.h"
#include "exact_dfa.h"
#include "exact_fluctuations.h"
#include "signals.h"
#include "stable_dfa.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using real = long double;

// F of x at size n by the definition, in long double, for orders up to 3: per window the profile relative
// to the window's start, the normal equations of the polynomial in the centred,
// scaled index solved by Gaussian elimination, the residuals summed explicitly.
struct reference_result {
    // NaN when no window could be used, or when a non-finite sample is present and gaps are not to
    // be left out.
    double F;
    double windows;
};

reference_result reference(const std::vector<double> &x, uint32_t n, const dfa_options &o)
{
    const size_t N = x.size();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    real mean = 0;
    size_t finite = 0;
    bool any_bad = false;
    // Only finite samples enter the mean, so that a gap does not turn the whole profile into NaN.
    for (double v : x) {
        if (std::isfinite(v)) {
            mean += v;
            ++finite;
        } else {
            any_bad = true;
        }
    }
    mean = o.demean && finite > 0 ? mean / static_cast<real>(finite) : 0;
    std::vector<size_t> starts;
    // For N = 10 and n = 4 with step 1, the starts run from 0 to 6. The step must be at least 1 or
    // the loop would not end.
    if (o.layout == dfa_layout::sliding) {
        for (size_t b = 0; b + n <= N; b += o.step)
            starts.push_back(b);
    } else {
        for (size_t b = 0; b + n <= N; b += n)
            starts.push_back(b);
        // The second set is laid from the end backwards. With N = 10 and n = 4 the forward starts
        // are 0 and 4, and the backward ones are 6 and 2. When n divides N, both sets hold the
        // same windows and each one counts twice.
        if (o.layout == dfa_layout::both)
            for (size_t e = N; e >= n; e -= n)
                starts.push_back(e - n);
    }
    // Every size becomes NaN, even one whose windows all miss the bad sample, while the count
    // still covers every window laid out.
    if (any_bad && !o.omit_nonfinite)
        return {nan, static_cast<double>(starts.size())};
    const uint32_t m = o.order;
    real total = 0;
    size_t kept = 0;
    std::vector<real> d(n), t(n);
    for (size_t b : starts) {
        bool ok = true;
        real z = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const double v = x[b + k];
            ok = ok && std::isfinite(v);
            // The profile starts at 0 on the first sample and adds from the second on. Leaving out
            // x[b] shifts the whole window by a constant, which the polynomial's constant term
            // absorbs. A non-finite x[b] still rejects the window, as ok is updated before this
            // test.
            if (k > 0)
                z += std::isfinite(v) ? static_cast<real>(v) - mean : 0;
            d[k] = z;
            // For n = 4 this gives -0.75, -0.25, 0.25 and 0.75. Keeping the index inside (-1, 1)
            // and symmetric about 0 stops the high powers from growing and keeps the equations
            // well conditioned.
            t[k] = (2 * static_cast<real>(k) - (static_cast<real>(n) - 1)) / static_cast<real>(n);
        }
        if (!ok)
            continue;
        // The normal equations: A[i][j] = sum t^(i+j), A[i][m+1] = sum t^i d.
        real moments[7] = {}, rhs[4] = {};
        for (uint32_t k = 0; k < n; ++k) {
            real pw = 1;
            // The matrix needs powers up to 2m, but the right-hand side only up to m. The fixed
            // arrays, with 7 moments and 4 right-hand sides, are what limit this function to order
            // 3.
            for (uint32_t p = 0; p <= 2 * m; ++p, pw *= t[k]) {
                moments[p] += pw;
                if (p <= m)
                    rhs[p] += pw * d[k];
            }
        }
        real A[4][5];
        for (uint32_t i = 0; i <= m; ++i) {
            for (uint32_t j = 0; j <= m; ++j)
                A[i][j] = moments[i + j];
            A[i][m + 1] = rhs[i];
        }
        for (uint32_t i = 0; i <= m; ++i) // elimination with partial pivoting
        {
            // Taking the largest entry left in the column as pivot keeps the multipliers at or
            // below the pivot small, and so limits the growth of rounding errors.
            uint32_t piv = i;
            for (uint32_t r = i + 1; r <= m; ++r)
                if (std::fabs(A[r][i]) > std::fabs(A[piv][i]))
                    piv = r;
            for (uint32_t c = 0; c <= m + 1; ++c)
                std::swap(A[i][c], A[piv][c]);
            // Rows above the pivot are cleared as well as those below, which leaves a diagonal
            // matrix. Each coefficient is then A[i][m + 1] / A[i][i], with no back substitution.
            for (uint32_t r = 0; r <= m; ++r) {
                if (r == i)
                    continue;
                const real f = A[r][i] / A[i][i];
                // Starting at column i is enough, because the pivot row already holds zeros to the
                // left of it. The last column is the right-hand side and must be carried along.
                for (uint32_t c = i; c <= m + 1; ++c)
                    A[r][c] -= f * A[i][c];
            }
        }
        real S = 0;
        for (uint32_t k = 0; k < n; ++k) {
            real fit = 0, pw = 1;
            for (uint32_t i = 0; i <= m; ++i, pw *= t[k])
                fit += A[i][m + 1] / A[i][i] * pw;
            const real r = d[k] - fit;
            S += r * r;
        }
        total += S;
        ++kept;
    }
    // Without this, a size whose windows all hold gaps would divide by zero below.
    if (kept == 0)
        return {nan, 0.0};
    // Per sample, the sum is divided by N, or by 2N for both directions, even if the windows do
    // not cover the sequence. Otherwise it is divided by the samples in the kept windows. With N =
    // 10, n = 4 and both directions, that is 20 against 4 * 4 = 16.
    const real F2 = o.normalize_samples
                        ? total / (static_cast<real>(N) * (o.layout == dfa_layout::both ? 2 : 1))
                        : total / (static_cast<real>(kept) * n);
    return {static_cast<double>(std::sqrt(F2)), static_cast<double>(kept)};
}

struct engine_result {
    std::vector<double> F, windows;
};

// x holds C columns one after the other, each of x.size() / C samples. The results follow the same
// plan: all sizes of the first column, then all sizes of the next.
engine_result run(const std::vector<double> &x, uint32_t C, const std::vector<uint32_t> &sizes, const dfa_options &o)
{
    const auto N = static_cast<uint32_t>(x.size() / C);
    const auto count = static_cast<uint32_t>(sizes.size());
    // Neither a fluctuation nor a count can be negative, so a -1 left in the results reveals an
    // entry the engine did not write.
    engine_result r{std::vector<double>(size_t{count} * C, -1.0), std::vector<double>(size_t{count} * C, -1.0)};
    dfa_engine(x.data(), N, C, sizes.data(), count, o, r.F.data(), r.windows.data());
    return r;
}

// Sizes too short for the order are dropped, since a polynomial with as many coefficients as
// points would leave no residual to compare.
std::vector<uint32_t> sizes_for(uint32_t N, uint32_t order)
{
    std::vector<uint32_t> sizes;
    for (uint32_t n : default_sizes(N))
        if (n >= dfa_min_size(order))
            sizes.push_back(n);
    return sizes;
}

// want must not be zero. If got is NaN the result is NaN too, and EXPECT_LE then fails, so a stray
// NaN cannot pass a tolerance check.
double relative(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

// omit_nonfinite, threads and path keep their defaults here. Tests that need other values set them
// on the returned object.
dfa_options options(uint32_t order, dfa_layout layout, bool samples, uint32_t step = 1, bool demean = false)
{
    dfa_options o;
    o.order = order;
    o.layout = layout;
    o.normalize_samples = samples;
    o.step = step;
    o.demean = demean;
    return o;
}

std::string name_of(const dfa_options &o)
{
    // Indexed by the enumerator's value, so the names must stay in the order in which dfa_layout
    // declares its layouts.
    const char *layouts[] = {"forward", "both", "sliding"};
    return std::string(layouts[static_cast<int>(o.layout)]) + ", order " + std::to_string(o.order) + ", step " +
           std::to_string(o.step) + (o.normalize_samples ? ", samples" : ", windows") +
           (o.demean ? ", demean" : "") + (o.omit_nonfinite ? ", omit" : "");
}

// The engine takes all sizes in one call, while the reference is worked out size by size. Window
// counts must match exactly, a NaN must be met by a NaN, and other values may differ by the
// relative tolerance.
void expect_near_reference(const std::vector<double> &x, const std::vector<uint32_t> &sizes, const dfa_options &o,
                           double tolerance)
{
    const engine_result got = run(x, 1, sizes, o);
    for (size_t k = 0; k < sizes.size(); ++k) {
        const reference_result want = reference(x, sizes[k], o);
        EXPECT_EQ(want.windows, got.windows[k]) << name_of(o) << ", size " << sizes[k];
        if (std::isnan(want.F))
            EXPECT_TRUE(std::isnan(got.F[k])) << name_of(o) << ", size " << sizes[k];
        else
            EXPECT_LE(relative(got.F[k], want.F), tolerance)
                << name_of(o) << ", size " << sizes[k] << ": " << got.F[k] << " against " << want.F;
    }
}

} // namespace

// Long inputs on x86, where long double is the x87 format in hardware; shorter ones
// where it is emulated (AArch64's quad precision, under qemu in our Arm tree).
#if defined(__x86_64__) || defined(__i386__)
constexpr bool FAST_REFERENCE = true;
#else
constexpr bool FAST_REFERENCE = false;
#endif

TEST(DfaEngine, RandomWalkAgainstTheReferenceAtEverySizeAndOrder)
{
    const uint32_t N = FAST_REFERENCE ? 1u << 20 : 20000;
    const std::vector<double> x = random_walk(N, 17);
    for (uint32_t order = 0; order <= 3; ++order)
        for (dfa_layout layout : {dfa_layout::forward, dfa_layout::both})
            expect_near_reference(x, sizes_for(N, order), options(order, layout, true), 1e-9);
    // Sliding windows: every position of two short sizes, whose moments move over
    // the whole sequence (the reference refits every window, n samples a position,
    // which is why longer sizes are checked on shorter inputs below).
    for (uint32_t order : {1u, 3u})
        expect_near_reference(x, {32, 64}, options(order, dfa_layout::sliding, false, 1), 1e-9);
}

TEST(DfaEngine, EveryLayoutNormalisationAndStepAgainstTheReference)
{
    // Sliding windows with short steps move their moments; with long ones, and the
    // other layouts, each window is fitted apart: both ways against the definition.
    const uint32_t N = FAST_REFERENCE ? 3001 : 601;
    const std::vector<double> walk = random_walk(N, 5), noise = uniform_noise(N, 6, 40.0);
    // The last two sizes leave few windows: N / 3 gives about three side by side, and N gives a
    // single one that covers the whole input whatever the step.
    const std::vector<uint32_t> sizes = {5, 6, 16, 50, 199, N / 3, N};
    for (const auto *x : {&walk, &noise})
        for (uint32_t order = 0; order <= 3; ++order)
            for (uint32_t step : {1u, 2u, 7u, 64u}) {
                // The list is filtered for each order, because the shortest sizes cannot carry the
                // higher polynomials.
                std::vector<uint32_t> fit;
                for (uint32_t n : sizes)
                    if (n >= dfa_min_size(order))
                        fit.push_back(n);
                expect_near_reference(*x, fit, options(order, dfa_layout::sliding, false, step), 1e-9);
                expect_near_reference(*x, fit, options(order, dfa_layout::sliding, false, step, true), 1e-9);
            }
    for (dfa_layout layout : {dfa_layout::forward, dfa_layout::both})
        for (bool samples : {true, false})
            for (bool demean : {false, true})
                expect_near_reference(noise, sizes_for(N, 2), options(2, layout, samples, 1, demean), 1e-9);
}

TEST(DfaEngine, GapsAreLeftOutOrPropagated)
{
    std::vector<double> x = random_walk(2000, 8);
    x[17] = std::numeric_limits<double>::quiet_NaN();
    x[999] = INFINITY;
    for (size_t i = 1500; i < 1530; ++i)
        x[i] = std::numeric_limits<double>::quiet_NaN();
    // With size 500 the forward windows starting at 0, 500 and 1500 each hold a bad sample, so
    // only the one at 1000 counts. Sizes 1999 and 2000 cannot avoid the gaps, so they must give
    // NaN and a count of 0.
    const std::vector<uint32_t> sizes = {3, 10, 64, 500, 1999, 2000};
    for (dfa_layout layout : {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding}) {
        dfa_options o = options(1, layout, false, layout == dfa_layout::sliding ? 3 : 1, true);
        o.omit_nonfinite = true;
        expect_near_reference(x, sizes, o, 1e-9); // windows counted, sizes with none NaN
        // With omission off, the bad samples must turn every size into NaN, including those that
        // had usable windows just before.
        o.omit_nonfinite = false;
        const engine_result r = run(x, 1, sizes, o);
        for (size_t k = 0; k < sizes.size(); ++k)
            EXPECT_TRUE(std::isnan(r.F[k])) << name_of(o) << ", size " << sizes[k];
    }
}

TEST(DfaEngine, ScalesWithTheInput)
{
    const std::vector<double> x = random_walk(5000, 9);
    const std::vector<uint32_t> sizes = sizes_for(5000, 2);
    for (dfa_layout layout : {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding}) {
        const dfa_options o = options(2, layout, layout != dfa_layout::sliding, 1, true);
        const engine_result unit = run(x, 1, sizes, o);
        // A power of two, however far, scales F exactly; 1e-6 to rounding.
        for (int e : {-1000, -40, 3, 900}) {
            std::vector<double> scaled = x;
            for (double &v : scaled)
                v = std::ldexp(v, e);
            const engine_result r = run(scaled, 1, sizes, o);
            for (size_t k = 0; k < sizes.size(); ++k)
                EXPECT_TRUE(same_double(std::ldexp(unit.F[k], e), r.F[k])) << name_of(o) << ", 2^" << e;
        }
        std::vector<double> micro = x;
        // Unlike a power of two, 1e-6 is not exact in binary and each product is rounded, so only
        // a tolerance can be asked for.
        for (double &v : micro)
            v *= 1e-6;
        const engine_result r = run(micro, 1, sizes, o);
        for (size_t k = 0; k < sizes.size(); ++k)
            EXPECT_LE(relative(r.F[k], unit.F[k] * 1e-6), 1e-12) << name_of(o) << ", size " << sizes[k];
    }
}

TEST(DfaEngine, ExtremeMagnitudesStayFinite)
{
    const std::vector<double> x = uniform_noise(1000, 10);
    const std::vector<uint32_t> sizes = sizes_for(1000, 1);
    const engine_result unit = run(x, 1, sizes, options(1, dfa_layout::forward, true));
    // Squared directly, 1e-300 would vanish to zero and 1e200 would overflow to infinity. A plain
    // sum of squares would therefore fail the finite and positive check below.
    for (double scale : {1e-300, 1e200, 1e300}) {
        std::vector<double> scaled = x;
        for (double &v : scaled)
            v *= scale;
        const engine_result r = run(scaled, 1, sizes, options(1, dfa_layout::forward, true));
        for (size_t k = 0; k < sizes.size(); ++k) {
            EXPECT_TRUE(std::isfinite(r.F[k]) && r.F[k] > 0) << scale << ", size " << sizes[k];
            EXPECT_LE(relative(r.F[k], unit.F[k] * scale), 1e-12) << scale << ", size " << sizes[k];
        }
    }
}

TEST(DfaEngine, ColumnsAndThreadsChangeNoBit)
{
    const uint32_t N = 4000, C = 3;
    std::vector<double> x;
    for (uint32_t c = 0; c < C; ++c) {
        // Each column has its own seed, so results swapped or mixed between columns would show up
        // as differences.
        const std::vector<double> col = random_walk(N, 20 + c);
        x.insert(x.end(), col.begin(), col.end());
    }
    x[N + 7] = std::numeric_limits<double>::quiet_NaN(); // a gap in the second column only
    // Size 4000 spans a whole column, so in the second column its window always holds the gap and
    // has to be left out, while the other columns keep theirs.
    const std::vector<uint32_t> sizes = {4000, 900, 128, 16, 5};
    for (dfa_layout layout : {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding}) {
        dfa_options o = options(2, layout, false, 1, true);
        o.omit_nonfinite = true;
        const engine_result all = run(x, C, sizes, o);
        for (uint32_t threads : {2u, 3u, 16u}) {
            o.threads = threads;
            const engine_result r = run(x, C, sizes, o);
            EXPECT_TRUE(same_doubles(all.F, r.F)) << name_of(o) << ", " << threads << " threads";
            EXPECT_TRUE(same_doubles(all.windows, r.windows)) << name_of(o) << ", " << threads << " threads";
        }
        // Back to one thread, so that the comparison below varies only the number of columns.
        o.threads = 1;
        for (uint32_t c = 0; c < C; ++c) {
            const std::vector<double> col(x.data() + size_t{c} * N, x.data() + size_t{c + 1} * N);
            const engine_result one = run(col, 1, sizes, o);
            // The results of column c occupy sizes.size() consecutive entries starting at c *
            // sizes.size().
            const std::vector<double> F(all.F.data() + c * sizes.size(), all.F.data() + (c + 1) * sizes.size());
            EXPECT_TRUE(same_doubles(one.F, F)) << name_of(o) << ", column " << c;
        }
    }
}

TEST(DfaEngine, AgreesWithTheFirstStableRoutineOnItsQuantity)
{
    // Order 1, forward, samples, no mean removed: the quantity of the stable routine
    // that kelvara_dfa used before the engine.
    const std::vector<double> x = random_walk(100000, 11);
    const std::vector<uint32_t> sizes = sizes_for(100000, 1);
    std::vector<double> before(sizes.size());
    stable_fluctuations(x.data(), 100000, sizes.data(), before.data(), static_cast<uint32_t>(sizes.size()));
    const engine_result r = run(x, 1, sizes, options(1, dfa_layout::forward, true));
    for (size_t k = 0; k < sizes.size(); ++k)
        EXPECT_LE(relative(r.F[k], before[k]), 1e-12) << "size " << sizes[k];
}

// Every option against the exact reference (rational arithmetic) on small cases: each
// order up to the highest, on the shortest windows it takes and on longer ones, in
// every layout and normalisation, with and without the mean, with gaps left out.
TEST(DfaEngine, EveryOptionAgainstTheExactReference)
{
    struct layout_case {
        dfa_layout layout;
        uint32_t step;
        bool samples;
    };
    // Of the sliding steps, 40 is longer than the shortest windows and skips samples between them.
    // For size 50 it gives the starts 0, 40 and 80, as a window at 120 would run past the 150
    // samples.
    const layout_case layouts[] = {{dfa_layout::forward, 1, true},  {dfa_layout::forward, 1, false},
                                   {dfa_layout::both, 1, true},     {dfa_layout::both, 1, false},
                                   {dfa_layout::sliding, 1, false}, {dfa_layout::sliding, 3, false},
                                   {dfa_layout::sliding, 40, false}};
    const uint32_t N = 150;
    std::vector<double> walk = random_walk(N, 30), noise = uniform_noise(N, 31, 1000.0);
    std::vector<double> gaps = random_walk(N, 32);
    // Forward windows of size 50 show the effect: those at 0 and 100 hold a gap and only the one
    // at 50 is kept. Size 150 has no usable window and must give NaN.
    gaps[40] = std::numeric_limits<double>::quiet_NaN();
    gaps[41] = INFINITY;
    gaps[120] = std::numeric_limits<double>::quiet_NaN();
    for (uint32_t order = 0; order <= DFA_MAX_ORDER; ++order) {
        const uint32_t least = dfa_min_size(order);
        const std::vector<uint32_t> sizes = {least, least + 1, 2 * least + 3, 50, N};
        for (const layout_case &lc : layouts)
            for (bool demean : {false, true}) {
                dfa_options o = options(order, lc.layout, lc.samples, lc.step, demean);
                for (const auto *x : {&walk, &noise, &gaps}) {
                    // Compares addresses, so omission is switched on for the input with gaps alone
                    // and off again for the next.
                    o.omit_nonfinite = x == &gaps;
                    if (o.omit_nonfinite && lc.samples)
                        continue; // not a combination kelvara_dfa offers
                    const engine_result got = run(*x, 1, sizes, o);
                    for (size_t k = 0; k < sizes.size(); ++k) {
                        const exact_dfa_result want = exact_dfa(*x, sizes[k], o);
                        EXPECT_EQ(want.windows, got.windows[k]) << name_of(o) << ", size " << sizes[k];
                        if (std::isnan(want.F))
                            EXPECT_TRUE(std::isnan(got.F[k])) << name_of(o) << ", size " << sizes[k];
                        else
                            EXPECT_LE(relative(got.F[k], want.F), 1e-10)
                                << name_of(o) << ", size " << sizes[k] << ": " << got.F[k] << " against "
                                << want.F;
                    }
                }
            }
    }
}

TEST(DfaEngine, ALongSequenceSharedAmongThreadsKeepsItsBits)
{
    // Long enough that the windows of each size are shared among threads in several
    // runs, the moving windows of the sliding layout included.
    const std::vector<double> x = random_walk(600000, 12);
    // The sizes run from a single window over the whole sequence to size 7, which slides through
    // 599994 positions. Work is thus split both where windows are few and where they are many.
    const std::vector<uint32_t> sizes = {600000, 40000, 1000, 100, 7};
    for (dfa_layout layout : {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding}) {
        dfa_options o = options(2, layout, layout != dfa_layout::sliding, 1, true);
        // The run with the default thread count is the yardstick. Sums of doubles depend on their
        // order, so equal bits mean that the split among threads does not alter how the partial
        // sums are combined.
        const engine_result one = run(x, 1, sizes, o);
        for (uint32_t threads : {2u, 5u, 12u}) {
            o.threads = threads;
            const engine_result r = run(x, 1, sizes, o);
            EXPECT_TRUE(same_doubles(one.F, r.F)) << name_of(o) << ", " << threads << " threads";
        }
    }
}
