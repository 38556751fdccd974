// The stable routine against the exact core where the core is accurate, against a
// careful long-double reference where it is not, and against the core's rules for
// tails, non-finite values and sizes outside 3..N.
//
// Tolerances where accuracy is the contract: the stable routine has no fixed
// operation order to reproduce. Each bound below says what it rests on. Rules that
// fix a value (NaN, 0.0, the same value for the same size) are compared by bits.
#include "bits.h"
#include "dfa.h"
#include "exact_fluctuations.h"
#include "signals.h"
#include "stable_dfa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

std::vector<double> stable(const std::vector<double> &x, const std::vector<uint32_t> &sizes)
{
    std::vector<double> flucts(sizes.size(), -1.0);
    stable_fluctuations(x.data(), static_cast<uint32_t>(x.size()), sizes.data(), flucts.data(),
                        static_cast<uint32_t>(sizes.size()));
    return flucts;
}

double relative_error(double reference, double value)
{
    if (reference == value)
        return 0.0;
    return std::fabs(value - reference) / std::fabs(reference);
}

// The fluctuations of x from its exact profile, as carefully as long double allows:
// the profile summed in long double (64-bit significand, 2^11 times finer than a
// double's), each window shifted by its mean and fitted in its centred index, with
// every sum of the normal equations formed explicitly over the window.
std::vector<double> careful_reference(const std::vector<double> &x, const std::vector<uint32_t> &sizes)
{
    const size_t N = x.size();
    std::vector<long double> y(N);
    long double s = 0.0L;
    for (size_t i = 0; i < N; ++i)
        y[i] = s += x[i];
    std::vector<double> flucts;
    for (const uint32_t n : sizes) {
        long double S = 0.0L;
        for (size_t b = 0; b + n <= N; b += n) {
            long double mean = 0.0L;
            for (size_t j = b; j < b + n; ++j)
                mean += y[j];
            mean /= n;
            const long double centre = b + (n - 1) / 2.0L;
            long double Suy = 0.0L, Suu = 0.0L;
            for (size_t j = b; j < b + n; ++j) {
                const long double u = j - centre;
                Suy += u * (y[j] - mean);
                Suu += u * u;
            }
            const long double slope = Suy / Suu;
            for (size_t j = b; j < b + n; ++j) {
                const long double r = (y[j] - mean) - slope * (j - centre);
                S += r * r;
            }
        }
        flucts.push_back(static_cast<double>(std::sqrt(S / N)));
    }
    return flucts;
}

} // namespace

// Where the exact order loses little (short sequences, small indices), both methods
// compute the same quantity and agree to about 1e-12: the core's own error there is
// a few thousand units in the last place at most (its cancellation grows with the
// square of the index, at most 1000 here). The cases reach every way the routine
// splits its work: four or more windows side by side, a few windows left over, one
// long window cut into segments with a remainder, and short windows on their own.
TEST(StableAgreement, WithExactCoreOnWellConditionedInput)
{
    const struct {
        const char *what;
        std::vector<double> x;
        std::vector<uint32_t> sizes;
    } cases[] = {
        {"ramp", ramp(10), {10, 5, 4, 3}},
        {"alternating", alternating(10), {10, 5, 4, 3}},
        {"N = 7, size 3: one sample of tail, divisor 7", alternating(7), {7, 3}},
        {"3, 1, 4, 1", {3, 1, 4, 1}, {4}},
        {"noise, 97 samples, sizes with tails", uniform_noise(97, 1), {97, 48, 24, 12, 7, 5, 3}},
        {"random walk, 64 samples", random_walk(64, 2), default_sizes(64)},
        {"noise, 1000 samples, long windows", uniform_noise(1000, 5), {1000, 999, 300, 129, 128, 130, 250}},
    };
    for (const auto &c : cases) {
        const std::vector<double> want = fluctuations_of(c.x, c.sizes);
        const std::vector<double> got = stable(c.x, c.sizes);
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_LE(relative_error(want[k], got[k]), 1e-12)
                << c.what << ", size " << c.sizes[k] << ": core " << want[k] << ", stable " << got[k];
    }
}

// Long sequences: the stable routine within 1e-9 of the careful reference at every
// default size, and the exact order far from it at some size, which shows that these
// inputs do test accuracy. The 1e-9 leaves room for the reference itself, whose
// long-double profile drifts by about sqrt(N) roundings of values up to 1e8.
TEST(StableAgreement, WithCarefulReferenceWhereTheExactOrderLosesDigits)
{
    if (std::numeric_limits<long double>::digits < 64)
        GTEST_SKIP() << "long double has no more precision than double here; no careful reference";
    const struct {
        const char *what;
        std::vector<double> x;
        double core_worst_at_least; // the core's largest relative error is above this
    } cases[] = {
        {"random walk, 1e6 samples", random_walk(1000000, 3), 1e3},
        {"white noise, 1e6 samples", uniform_noise(1000000, 6), 1e-3},
        {"noise with mean 1e3, 1e5 samples", uniform_noise(100000, 4, 1e3), 1.0},
    };
    for (const auto &c : cases) {
        const std::vector<uint32_t> sizes = default_sizes(static_cast<uint32_t>(c.x.size()));
        const std::vector<double> ref = careful_reference(c.x, sizes);
        const std::vector<double> got = stable(c.x, sizes);
        const std::vector<double> core = fluctuations_of(c.x, sizes);
        double core_worst = 0.0;
        for (size_t k = 0; k < sizes.size(); ++k) {
            EXPECT_LE(relative_error(ref[k], got[k]), 1e-9)
                << c.what << ", size " << sizes[k] << ": reference " << ref[k] << ", stable " << got[k];
            core_worst = std::max(core_worst, relative_error(ref[k], core[k]));
        }
        EXPECT_GT(core_worst, c.core_worst_at_least) << c.what;
    }
}

// A constant added to the whole profile (here through the first sample) changes no
// fitted line's residuals; the stable routine never lets it in, where the exact
// order loses digits in proportion to it.
TEST(StableAgreement, IgnoresAConstantOffsetOfTheProfile)
{
    const std::vector<double> x = uniform_noise(1000, 7);
    std::vector<double> shifted = x;
    shifted[0] += 1e12;
    const std::vector<uint32_t> sizes = default_sizes(static_cast<uint32_t>(x.size()));
    EXPECT_TRUE(same_doubles(stable(x, sizes), stable(shifted, sizes)));
}

// The core's rules where a value is fixed: non-finite input, sizes outside 3..N,
// exact fits, an empty sequence.
TEST(StableRules, SameAsTheExactCoreWhereTheValueIsFixed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> with_nan = uniform_noise(20, 8), nan_in_tail = uniform_noise(20, 8), with_inf = uniform_noise(20, 8);
    with_nan[9] = nan;
    nan_in_tail[19] = nan; // size 3 leaves samples 18 and 19 unfitted
    with_inf[0] = -inf;
    std::vector<double> overflow(20, 1e308); // finite samples, profile overflows
    std::vector<double> two_exact = uniform_noise(20, 9);
    const struct {
        const char *what;
        std::vector<double> x;
        std::vector<uint32_t> sizes;
        double want; // every size
    } cases[] = {
        {"NaN inside a window", with_nan, {20, 6, 3}, nan},
        {"NaN in the tail only", nan_in_tail, {3}, nan},
        {"infinity", with_inf, {20, 6, 3}, nan},
        {"profile overflows", overflow, {20, 3}, nan},
        {"all zeros", std::vector<double>(20, 0.0), {20, 7, 3}, 0.0},
        {"constant: a straight profile", std::vector<double>(20, 1.0), {20, 7, 3}, 0.0},
        {"size 2: a line through two samples", two_exact, {2}, 0.0},
        {"size 1: no line through one sample", uniform_noise(20, 10), {1}, nan},
        {"size 0 and sizes above N fit nothing", uniform_noise(20, 11), {0, 21, 4000000000u}, 0.0},
        {"N = 0", {}, {3, 0}, nan},
    };
    for (const auto &c : cases) {
        const std::vector<double> got = stable(c.x, c.sizes);
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_SAME_DOUBLE(c.want, got[k]) << c.what << ", size " << c.sizes[k];
    }
}

// Sizes are independent: a size gives the same bits wherever it stands in the list,
// repeated or alone.
TEST(StableRules, EachSizeIndependentOfTheOthers)
{
    const std::vector<double> x = random_walk(5000, 12);
    const std::vector<uint32_t> sizes = {5000, 3, 1250, 7, 3, 5000, 640};
    const std::vector<double> together = stable(x, sizes);
    for (size_t k = 0; k < sizes.size(); ++k)
        EXPECT_SAME_DOUBLE(stable(x, {sizes[k]})[0], together[k]) << "size " << sizes[k];
}
