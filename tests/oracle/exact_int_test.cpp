// big_int against the machine's own integers, against a table of hand edge cases
// (expected values from an independent big-integer implementation), and against
// algebraic identities on random multi-limb values built from carry-prone limbs.
#include "exact_int.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The limbs and sign of a native value, split by shifts alone, as the reference.
::testing::AssertionResult same_as_native(const big_int &v, bool negative, uint64_t hi, uint64_t lo)
{
    big_int::limbs want = {static_cast<uint32_t>(lo), static_cast<uint32_t>(lo >> 32), static_cast<uint32_t>(hi),
                           static_cast<uint32_t>(hi >> 32)};
    while (!want.empty() && want.back() == 0)
        want.pop_back();
    const int sign = want.empty() ? 0 : negative ? -1 : 1;
    if (v.magnitude() == want && v.sign() == sign)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << v.to_hex() << ", magnitude hi " << std::hex << hi << " lo "
                                         << lo << (negative ? " negative" : "");
}

uint32_t random_u32(seeded_rng &r) { return static_cast<uint32_t>(r.uniform() * 0x1p32); }

// A value of a random number of bits in 0..63 and a random sign.
int64_t random_int64(seeded_rng &r)
{
    const uint32_t bits = r.below(64);
    const uint64_t u = uint64_t{random_u32(r)} << 32 | random_u32(r);
    const auto m = bits == 0 ? int64_t{0} : static_cast<int64_t>(u >> (64 - bits));
    return r.below(2) == 0 ? m : -m;
}

// A value of 0..max_limbs limbs, each limb 0, 1, 2^31 - 1, 2^31, 2^32 - 1 or random
// (the values that make carries, borrows and quotient estimates go wrong), random sign.
big_int random_big(seeded_rng &r, uint32_t max_limbs)
{
    static constexpr uint32_t special[] = {0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu};
    big_int v;
    const uint32_t limbs = r.below(max_limbs + 1);
    for (uint32_t i = 0; i < limbs; ++i) {
        const uint32_t k = r.below(7);
        const uint32_t limb = k < 5 ? special[k] : random_u32(r);
        v = (v << 32) + big_int::from_u64(limb);
    }
    return r.below(2) == 0 ? v : -v;
}

big_int power_of_two(size_t k)
{
    big_int p(1);
    for (size_t i = 0; i < k; ++i)
        p = p * big_int(2);
    return p;
}

} // namespace

TEST(BigInt, AgreesWithNativeIntegers)
{
    seeded_rng r(20240611);
    for (int it = 0; it < 3000; ++it) {
        const int64_t a = random_int64(r) / 2, b = random_int64(r) / 2; // sums fit in int64
        const big_int A(a), B(b);
        SCOPED_TRACE(::testing::Message() << a << " and " << b);
        const int64_t s = a + b, d = a - b;
        EXPECT_TRUE(same_as_native(A + B, s < 0, 0, s < 0 ? 0 - static_cast<uint64_t>(s) : static_cast<uint64_t>(s)));
        EXPECT_TRUE(same_as_native(A - B, d < 0, 0, d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d)));
        EXPECT_EQ(a < b ? -1 : a > b ? 1 : 0, compare(A, B));
        if (b != 0) {
            const int64_t q = a / b, m = a % b;
            EXPECT_TRUE(same_as_native(A / B, q < 0, 0, q < 0 ? 0 - static_cast<uint64_t>(q) : static_cast<uint64_t>(q)));
            EXPECT_TRUE(same_as_native(A % B, m < 0, 0, m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m)));
        }
#ifdef __SIZEOF_INT128__
        // Full 64 x 64-bit products, and 128-bit dividends over 64-bit divisors: four
        // limbs over two, through the long division proper.
        const __int128 p = static_cast<__int128>(a) * b;
        const auto pm = static_cast<unsigned __int128>(p < 0 ? -p : p);
        EXPECT_TRUE(same_as_native(A * B, p < 0, static_cast<uint64_t>(pm >> 64), static_cast<uint64_t>(pm)));
        const int64_t c = random_int64(r);
        if (c != 0) {
            const __int128 num = p + a; // a number of up to 127 bits
            const __int128 q = num / c, m = num % c;
            const big_int N = A * B + A, Cb(c);
            const auto qm = static_cast<unsigned __int128>(q < 0 ? -q : q);
            const auto mm = static_cast<unsigned __int128>(m < 0 ? -m : m);
            EXPECT_TRUE(same_as_native(N / Cb, q < 0, static_cast<uint64_t>(qm >> 64), static_cast<uint64_t>(qm)));
            EXPECT_TRUE(same_as_native(N % Cb, m < 0, static_cast<uint64_t>(mm >> 64), static_cast<uint64_t>(mm)));
        }
#else
        // Without a 128-bit type: 32 x 32-bit products in uint64.
        const uint64_t ua = static_cast<uint64_t>(a) & 0xffffffffu, ub = static_cast<uint64_t>(b) & 0xffffffffu;
        EXPECT_TRUE(same_as_native(big_int::from_u64(ua) * big_int::from_u64(ub), false, 0, ua * ub));
#endif
    }
}

TEST(BigInt, EdgeCases)
{
    // Expected values computed with Python's integers. The three divisions marked
    // need the add-back step of the long division (the estimated quotient limb is
    // one too large even after the two-limb test).
    const struct {
        char op;
        const char *a, *b, *want, *rem;
    } cases[] = {
        {'+', "ffffffff", "1", "100000000", nullptr},
        {'+', "ffffffffffffffffffffffff", "1", "1000000000000000000000000", nullptr},
        {'-', "1000000000000000000000000", "1", "ffffffffffffffffffffffff", nullptr},
        {'-', "0", "1", "-1", nullptr},
        {'+', "-5", "5", "0", nullptr},
        {'-', "ffffffff00000000", "ffffffff00000001", "-1", nullptr},
        {'*', "-ffffffffffffffff", "ffffffffffffffff", "-fffffffffffffffe0000000000000001", nullptr},
        {'*', "0", "-7", "0", nullptr},
        {'*', "ffffffffffffffffffffffff", "ffffffffffffffffffffffff",
         "fffffffffffffffffffffffe000000000000000000000001", nullptr},
        {'/', "-7", "2", "-3", "-1"},
        {'/', "7", "-2", "-3", "1"},
        {'/', "-7", "-2", "3", "-1"},
        {'/', "5", "100000000000", "0", "5"},
        {'/', "ffffffffffffffff00000000", "ffffffffffffffff", "100000000", "0"},
        {'/', "fffffffe000000017fffffff00000001", "ffffffff00000000fffffffe", "fffffffe",
         "fffffffe80000002fffffffd"}, // add-back
        {'/', "80000000000000017fffffff80000000", "8000000000000001ffffffff", "ffffffff",
         "7fffffff800000027fffffff"}, // add-back
        {'/', "2000000007fffffff80000000", "1fffffffe80000001", "100000000", "1fffffffe80000000"}, // add-back
        {'/', "-1000000000000000000000000", "3", "-555555555555555555555555", "-1"},
        {'/', "123456789abcdef0123456789abcdef0", "123456789abcdef0", "10000000000000001", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << ' ' << c.op << ' ' << c.b);
        const big_int a = big_int::from_hex(c.a), b = big_int::from_hex(c.b);
        big_int got, rem;
        switch (c.op) {
        case '+': got = a + b; break;
        case '-': got = a - b; break;
        case '*': got = a * b; break;
        default: divmod(a, b, got, rem); break;
        }
        EXPECT_EQ(c.want, got.to_hex());
        if (c.rem != nullptr) {
            EXPECT_EQ(c.rem, rem.to_hex());
        }
        // Zero is never negative, whatever the signs that made it.
        if (got.is_zero()) {
            EXPECT_EQ(0, got.sign());
        }
    }
}

TEST(BigInt, IdentitiesOnMultiLimbValues)
{
    seeded_rng r(77);
    for (int it = 0; it < 1500; ++it) {
        const big_int a = random_big(r, 9), b = random_big(r, 9), c = random_big(r, 5);
        SCOPED_TRACE("a = " + a.to_hex() + ", b = " + b.to_hex() + ", c = " + c.to_hex());
        EXPECT_EQ(a, a + b - b);
        EXPECT_EQ((a + b) + c, a + (b + c));
        EXPECT_EQ(a * b, b * a);
        EXPECT_EQ(a * (b + c), a * b + a * c);
        EXPECT_EQ((a - b).sign(), compare(a, b));
        EXPECT_EQ(a, big_int::from_hex(a.to_hex()));
        if (!b.is_zero()) {
            big_int q, m;
            divmod(a, b, q, m);
            EXPECT_EQ(a, q * b + m);
            EXPECT_LT(abs(m), abs(b));
            EXPECT_TRUE(m.is_zero() || m.sign() == a.sign());
            EXPECT_EQ(a, a * b / b);
            EXPECT_TRUE((a * b % b).is_zero());
        }
        const size_t k = r.below(100);
        EXPECT_EQ(a * power_of_two(k), a << k);
        EXPECT_EQ(a, (a << k) >> k);
        EXPECT_EQ(a / power_of_two(k), a >> k);
        // g divides both, and what is left has no common factor: g is the gcd.
        const big_int g = gcd(a, b);
        if (!g.is_zero()) {
            EXPECT_TRUE((a % g).is_zero() && (b % g).is_zero());
            EXPECT_EQ(big_int(1), gcd(a / g, b / g));
            EXPECT_EQ(g * abs(c), gcd(a * c, b * c));
        } else {
            EXPECT_TRUE(a.is_zero() && b.is_zero());
        }
        const big_int s = isqrt(abs(a));
        EXPECT_LE(s * s, abs(a));
        EXPECT_GT((s + 1) * (s + 1), abs(a));
    }
}

TEST(BigInt, SquareRootsAtPerfectSquares)
{
    for (const char *h : {"1", "ffffffff", "100000000", "fffffffffffffffffffffffff", "123456789abcdef0123"}) {
        const big_int v = big_int::from_hex(h);
        EXPECT_EQ(v, isqrt(v * v)) << h;
        EXPECT_EQ(v - 1, isqrt(v * v - 1)) << h;
        EXPECT_EQ(v, isqrt(v * v + v + v)) << h; // (v + 1)^2 - 1
    }
    EXPECT_EQ(big_int(0), isqrt(big_int(0)));
}
