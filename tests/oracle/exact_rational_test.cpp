// Rationals, and the passage between them and doubles. IEEE 754 arithmetic rounds
// +, -, *, / and sqrt correctly, so the machine's own operations on doubles are an
// exact reference for the conversions back to double, over the whole range,
// subnormals and overflow included.
#include "bits.h"
#include "exact_rational.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

uint64_t random_u64(seeded_rng &r)
{
    // Drawn in a statement of its own, so the order of the two draws is fixed and one seed gives
    // one sequence. uniform() has to stay below 1 for each half to fit in 32 bits.
    const auto hi = static_cast<uint64_t>(r.uniform() * 0x1p32);
    return hi << 32 | static_cast<uint64_t>(r.uniform() * 0x1p32);
}

// A finite double of random sign and significand, with a biased exponent in
// [lo, hi] (0 gives a subnormal).
double random_double(seeded_rng &r, uint32_t lo, uint32_t hi)
{
    // Both ends are included, hence the + 1. Callers keep hi at 2046 or below, because a biased
    // exponent of 2047 encodes infinity or NaN.
    const uint64_t biased = lo + r.below(hi - lo + 1);
    // The mask keeps bit 63, the sign, and bits 0 to 51, the fraction. It clears the eleven
    // exponent bits, which the shifted biased value then fills.
    const uint64_t u = (random_u64(r) & 0x800fffffffffffffu) | biased << 52;
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

big_int pow2(size_t k) { return big_int(1) << k; }

rational q_of(int64_t n, int64_t d) { return rational(big_int(n), big_int(d)); }

} // namespace

TEST(Rational, LowestTermsAndSigns)
{
    // num and den are the expected lowest terms with the sign carried by the numerator, so 3/-6
    // must read as -1 and 2, and zero must read as 0 and 1 whatever it was built from.
    const struct {
        rational value;
        int64_t num, den;
    } cases[] = {
        {q_of(2, 4), 1, 2},
        {q_of(-3, -6), 1, 2},
        {q_of(3, -6), -1, 2},
        {q_of(0, -5), 0, 1},
        {q_of(1, 2) + q_of(1, 3), 5, 6},
        {q_of(1, 6) - q_of(1, 3), -1, 6},
        {q_of(-4, 9) * q_of(3, -2), 2, 3},
        {q_of(-4, 9) / q_of(-8, 3), 1, 6},
        {q_of(1, 3) - q_of(1, 3), 0, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(big_int(c.num), c.value.num()) << c.value.to_string();
        EXPECT_EQ(big_int(c.den), c.value.den()) << c.value.to_string();
    }
    EXPECT_LT(q_of(-1, 2), q_of(-1, 3));
    EXPECT_LT(q_of(1, 3), q_of(1, 2));
    EXPECT_EQ(0, compare(q_of(2, 6), q_of(-1, -3)));
}

TEST(Rational, FieldIdentities)
{
    seeded_rng r(5);
    const auto random_rational = [&r] {
        // The random shift varies the length of the numerator, and subtracting 2^40 makes the
        // shorter draws negative. A draw of exactly 2^40 gives zero.
        const auto n = static_cast<int64_t>(random_u64(r) >> r.below(64)) - (int64_t{1} << 40);
        // Shifting by at least one bit clears the top bit, so the cast cannot turn negative, and
        // the + 1 keeps a draw of zero from becoming a zero denominator.
        const auto d = static_cast<int64_t>(random_u64(r) >> (1 + r.below(63))) + 1;
        // The second factor, with terms from 1 to 1000, gives the product common factors to cancel
        // and can push its terms past 64 bits.
        return q_of(n, d) * q_of(static_cast<int64_t>(r.below(1000)) + 1, static_cast<int64_t>(r.below(1000)) + 1);
    };
    for (int it = 0; it < 500; ++it) {
        const rational a = random_rational(), b = random_rational(), c = random_rational();
        SCOPED_TRACE(a.to_string() + ", " + b.to_string() + ", " + c.to_string());
        EXPECT_EQ(a, a + b - b);
        EXPECT_EQ(a * (b + c), a * b + a * c);
        // This asks compare for exactly the value that sign() returns, not merely for a number of
        // the same sign.
        EXPECT_EQ((a - b).sign(), compare(a, b));
        if (!b.is_zero()) {
            EXPECT_EQ(a, a * b / b);
        }
        // A gcd of 1 proves that the result was reduced. It holds for zero too, provided zero is
        // kept as 0/1, since gcd(0, 1) is 1.
        EXPECT_EQ(big_int(1), gcd((a * b + c).num(), (a * b + c).den()));
        EXPECT_GT((a * b + c).den().sign(), 0);
    }
}

TEST(DoubleConversion, ExactValuesOfDoubles)
{
    const struct {
        double v;
        rational want;
    } cases[] = {
        {0.1, rational(big_int::from_u64(3602879701896397), pow2(55))},
        {-1.5, q_of(-3, 2)},
        {0.0, rational()},
        {-0.0, rational()},
        {0x1p-1074, rational(big_int(1), pow2(1074))},
        {0x1.ffffffffffffep-1023, rational(big_int::from_u64((uint64_t{1} << 52) - 1), pow2(1074))},
        {std::numeric_limits<double>::max(), rational(big_int::from_u64((uint64_t{1} << 53) - 1) << 971)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.want, rational_of(c.v)) << hex_of(c.v);
        // A rational has no signed zero, so -0.0 must come back as +0.0. The comparison with 0.0
        // is true for both zeros and picks the positive one.
        EXPECT_SAME_DOUBLE(c.v == 0.0 ? 0.0 : c.v, to_double(rational_of(c.v)));
    }
}

TEST(DoubleConversion, RoundsLikeIeeeArithmetic)
{
    seeded_rng r(11);
    for (int it = 0; it < 2000; ++it) {
        // Every double converts back to itself; sums, products and quotients round
        // as the hardware rounds them, here across the subnormal range and overflow.
        const double a = random_double(r, 0, 2046);
        // A biased exponent of 0 with an empty fraction gives a zero of either sign, and the
        // rational drops that sign.
        EXPECT_SAME_DOUBLE(a == 0.0 ? 0.0 : a, to_double(rational_of(a)));
        const double b = random_double(r, 0, 2046);
        // Exponents within 600 of the bias keep c and d normal and nonzero, so c / d is defined
        // and no exact result of c * d or c / d is zero. The results still reach about 2^1200 and
        // 2^-1200, past both ends of the double range.
        const double c = random_double(r, 1023 - 600, 1023 + 600);
        const double d = random_double(r, 1023 - 600, 1023 + 600);
        const rational A = rational_of(a), B = rational_of(b), C = rational_of(c), D = rational_of(d);
        SCOPED_TRACE(hex_of(a) + " " + hex_of(b) + " " + hex_of(c) + " " + hex_of(d));
        // An exact zero is +0.0; a negative value that rounds to zero is -0.0, as in IEEE.
        const auto ieee = [](double v, const rational &exact) { return exact.is_zero() ? 0.0 : v; };
        EXPECT_SAME_DOUBLE(ieee(a * b, A * B), to_double(A * B));
        EXPECT_SAME_DOUBLE(c * d, to_double(C * D));
        EXPECT_SAME_DOUBLE(c / d, to_double(C / D));
        EXPECT_SAME_DOUBLE(ieee(a + b, A + B), to_double(A + B));
        // Quotients of integers of up to 53 bits: both operands are doubles.
        const auto p = static_cast<int64_t>(random_u64(r) >> (11 + r.below(53))) - (int64_t{1} << 40);
        // A shift of 11 to 63 leaves 53 bits down to 1, so q lies between 1 and 2^53. Both p and q
        // convert to double without rounding, and the hardware division is then the only rounding
        // in the reference.
        const auto q = static_cast<int64_t>(random_u64(r) >> (11 + r.below(53))) + 1;
        EXPECT_SAME_DOUBLE(static_cast<double>(p) / static_cast<double>(q), to_double(q_of(p, q)));
    }
}

TEST(DoubleConversion, RangeEdges)
{
    // The largest double is (2^53 - 1) 2^971, so its last place is worth 2^971 and half of that is
    // 2^970.
    const rational half_max_ulp(pow2(970));
    const rational max = rational_of(std::numeric_limits<double>::max());
    // Far smaller than any double's spacing, it moves a value off a tie without bringing it near
    // another one. This shows whether the conversion looks at every remaining bit.
    const rational tiny(big_int(1), pow2(1300));
    const rational sub(big_int(1), pow2(1074)); // the smallest subnormal
    const struct {
        const char *what;
        rational q;
        double want;
    } cases[] = {
        {"2^1024", rational(pow2(1024)), inf},
        {"max + half an ulp: a tie, to even, overflows", max + half_max_ulp, inf},
        {"just below that", max + half_max_ulp - tiny, std::numeric_limits<double>::max()},
        {"-(max + half an ulp)", -(max + half_max_ulp), -inf},
        {"2^-1075: a tie, to even, is 0", sub / rational(2), 0.0},
        {"just above 2^-1075", sub / rational(2) + tiny, 0x1p-1074},
        {"3 2^-1075: a tie, to even", sub * q_of(3, 2), 0x1p-1073},
        {"(2^53 - 1) 2^-1075: rounds up to the smallest normal", rational(big_int::from_u64((uint64_t{1} << 53) - 1), pow2(1075)), 0x1p-1022},
        {"2^53 + 1: a tie, to even", rational(big_int::from_u64((uint64_t{1} << 53) + 1)), 0x1p53},
        {"2^53 + 3: a tie, to even", rational(big_int::from_u64((uint64_t{1} << 53) + 3)), 0x1.0000000000002p53},
        {"1 / 3", q_of(1, 3), 0x1.5555555555555p-2},
        {"-1 / 3", q_of(-1, 3), -0x1.5555555555555p-2},
        {"2^-1200", tiny * rational(pow2(100)), 0.0},
    };
    for (const auto &c : cases)
        EXPECT_SAME_DOUBLE(c.want, to_double(c.q)) << c.what;
}

TEST(DoubleConversion, SquareRootsRoundCorrectly)
{
    seeded_rng r(13);
    for (int it = 0; it < 2000; ++it) {
        // A negative input would make std::sqrt return NaN, and the absolute value also turns -0.0
        // into +0.0.
        const double a = std::fabs(random_double(r, 0, 2046));
        EXPECT_SAME_DOUBLE(std::sqrt(a), sqrt_to_double(rational_of(a))) << hex_of(a);
    }
    // Of rationals that are not doubles: the result lies within half an ulp, which
    // the exact squares of the midpoints to its neighbours decide.
    for (int it = 0; it < 300; ++it) {
        // Each term has at most 63 bits before a power of two up to 2^299 is applied, so q stays
        // within about 2^-362 and 2^362. Its root is therefore a normal double, well away from
        // zero and overflow.
        const rational q = q_of(static_cast<int64_t>(random_u64(r) >> (1 + r.below(63))) + 1,
                                static_cast<int64_t>(random_u64(r) >> (1 + r.below(63))) + 1) *
                           rational(big_int(1) << r.below(300), big_int(1) << r.below(300));
        const double F = sqrt_to_double(q);
        const rational f = rational_of(F);
        // The midpoints are exact because they are formed as rationals. Since lo, hi and the root
        // are positive, lo * lo <= q <= hi * hi is the same as lo <= sqrt(q) <= hi, and no root
        // has to be computed for the check.
        const rational lo = (rational_of(std::nextafter(F, 0.0)) + f) / rational(2);
        const rational hi = (rational_of(std::nextafter(F, inf)) + f) / rational(2);
        EXPECT_LE(lo * lo, q) << q.to_string();
        EXPECT_GE(hi * hi, q) << q.to_string();
    }
    const rational max = rational_of(std::numeric_limits<double>::max());
    EXPECT_SAME_DOUBLE(0x1.bee9056fb9c39p-2, sqrt_to_double(q_of(4, 21))); // the exact core's sqrt(4/21)
    // The argument itself is far above the largest double, so this passes only if the root is
    // taken before any conversion to double.
    EXPECT_SAME_DOUBLE(std::numeric_limits<double>::max(), sqrt_to_double(max * max));
    EXPECT_SAME_DOUBLE(inf, sqrt_to_double(rational(pow2(2048))));
    EXPECT_SAME_DOUBLE(0x1p-1074, sqrt_to_double(rational(big_int(1), pow2(2148))));
    // The root is exactly 2^-1075, halfway between 0 and the smallest subnormal, and the tie goes
    // to the even neighbour, 0. The case above, with root 2^-1074, is the last that survives.
    EXPECT_SAME_DOUBLE(0.0, sqrt_to_double(rational(big_int(1), pow2(2150))));
    EXPECT_SAME_DOUBLE(0.0, sqrt_to_double(rational()));
}
