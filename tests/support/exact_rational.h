// Exact rationals on big_int, and the exact passage between them and doubles: every
// finite double is a dyadic rational and converts without rounding; a rational goes
// back to the nearest double (ties to even, subnormals and overflow to infinity as
// IEEE 754 rounds), and so does its square root.
#pragma once

#include "exact_int.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <utility>

// num / den in lowest terms with den > 0; zero is 0 / 1.
class rational {
public:
    rational() : num_(0), den_(1) {}
    rational(int64_t v) : num_(v), den_(1) {} // NOLINT: implicit, like the integers
    rational(big_int v) : num_(std::move(v)), den_(1) {} // NOLINT
    rational(big_int n, big_int d) : num_(std::move(n)), den_(std::move(d)) { reduce(); }

    const big_int &num() const { return num_; }
    const big_int &den() const { return den_; }
    int sign() const { return num_.sign(); }
    bool is_zero() const { return num_.is_zero(); }
    std::string to_string() const { return "0x" + num_.to_hex() + " / 0x" + den_.to_hex(); }
    friend std::ostream &operator<<(std::ostream &os, const rational &q) { return os << q.to_string(); }

    rational operator-() const { return rational(-num_, den_, already_reduced{}); }
    friend rational operator+(const rational &a, const rational &b)
    {
        return rational(a.num_ * b.den_ + b.num_ * a.den_, a.den_ * b.den_);
    }
    friend rational operator-(const rational &a, const rational &b) { return a + (-b); }
    friend rational operator*(const rational &a, const rational &b)
    {
        return rational(a.num_ * b.num_, a.den_ * b.den_);
    }
    friend rational operator/(const rational &a, const rational &b)
    {
        assert(!b.is_zero());
        return rational(a.num_ * b.den_, a.den_ * b.num_);
    }
    rational &operator+=(const rational &b) { return *this = *this + b; }
    rational &operator-=(const rational &b) { return *this = *this - b; }
    rational &operator*=(const rational &b) { return *this = *this * b; }
    rational &operator/=(const rational &b) { return *this = *this / b; }

    friend int compare(const rational &a, const rational &b) { return compare(a.num_ * b.den_, b.num_ * a.den_); }
    // Lowest terms make equal values equal representations.
    friend bool operator==(const rational &a, const rational &b) { return a.num_ == b.num_ && a.den_ == b.den_; }
    friend bool operator!=(const rational &a, const rational &b) { return !(a == b); }
    friend bool operator<(const rational &a, const rational &b) { return compare(a, b) < 0; }
    friend bool operator>(const rational &a, const rational &b) { return compare(a, b) > 0; }
    friend bool operator<=(const rational &a, const rational &b) { return compare(a, b) <= 0; }
    friend bool operator>=(const rational &a, const rational &b) { return compare(a, b) >= 0; }

private:
    struct already_reduced {};
    rational(big_int n, big_int d, already_reduced) : num_(std::move(n)), den_(std::move(d)) {}

    void reduce()
    {
        assert(!den_.is_zero());
        if (den_.sign() < 0) {
            num_ = -num_;
            den_ = -den_;
        }
        const big_int g = gcd(num_, den_); // >= 1 since den_ != 0
        if (g != 1) {
            num_ = num_ / g;
            den_ = den_ / g;
        }
    }

    big_int num_, den_;
};

// A finite double as m 2^e with m an integer of at most 53 bits (from its bits, so
// subnormals and -0.0, which gives m = 0, are exact).
struct dyadic {
    big_int m;
    int e;
};

inline dyadic dyadic_of(double v)
{
    assert(std::isfinite(v));
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    const bool negative = (u >> 63) != 0;
    const int biased = static_cast<int>((u >> 52) & 0x7ffu);
    uint64_t frac = u & ((uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        frac |= uint64_t{1} << 52;
        e = biased - 1075;
    }
    big_int m = big_int::from_u64(frac);
    return {negative ? -m : m, e};
}

inline rational rational_of(double v)
{
    const dyadic d = dyadic_of(v);
    if (d.e >= 0)
        return rational(d.m << static_cast<size_t>(d.e));
    return rational(d.m, big_int(1) << static_cast<size_t>(-d.e));
}

namespace exact_detail {

// The nearest double to (s + f) 2^e, for s > 0 of at least 61 bits and some f in
// [0, 1) that is zero exactly when !inexact. With 61 bits or more, every bit that
// decides the rounding of a normal result lies in s, and `inexact` only breaks ties.
inline double round_scaled(const big_int &s, long e, bool inexact)
{
    const long L = static_cast<long>(s.bit_length());
    assert(L >= 61);
    const long top = L - 1 + e; // the exponent of the leading bit
    if (top > 1023)
        return std::numeric_limits<double>::infinity();
    // Significand bits the result keeps: 53, fewer below 2^-1022 (0 or less when
    // the value is below the smallest subnormal's scale).
    const long keep = top >= -1022 ? 53 : top + 1075;
    const long drop = L - keep; // >= 8
    big_int mant = s >> static_cast<size_t>(drop);
    const big_int rest = s - (mant << static_cast<size_t>(drop));
    const int vs_half = compare(rest, big_int(1) << static_cast<size_t>(drop - 1));
    if (vs_half > 0 || (vs_half == 0 && (inexact || mant.bit(0))))
        mant += 1;
    // mant <= 2^53 converts exactly, and mant 2^(drop + e) is a double or overflows.
    return std::ldexp(static_cast<double>(mant.low_u64()), static_cast<int>(drop + e));
}

} // namespace exact_detail

// The nearest double to q (ties to even; beyond the largest double, infinity). As in
// IEEE arithmetic, a negative q that rounds to zero gives -0.0; q = 0 gives +0.0.
inline double to_double(const rational &q)
{
    if (q.is_zero())
        return 0.0;
    const big_int p = abs(q.num());
    const long k = 61 - static_cast<long>(p.bit_length()) + static_cast<long>(q.den().bit_length());
    // floor(p 2^k / d) >= 2^60: p / d > 2^(bits(p) - 1 - bits(d)).
    big_int s, rest;
    if (k >= 0)
        divmod(p << static_cast<size_t>(k), q.den(), s, rest);
    else
        divmod(p, q.den() << static_cast<size_t>(-k), s, rest);
    const double v = exact_detail::round_scaled(s, -k, !rest.is_zero());
    return q.sign() < 0 ? -v : v;
}

// The nearest double to sqrt(q), q >= 0.
inline double sqrt_to_double(const rational &q)
{
    assert(q.sign() >= 0);
    if (q.is_zero())
        return 0.0;
    const long t = 121 - static_cast<long>(q.num().bit_length()) + static_cast<long>(q.den().bit_length());
    const long k = t >= 0 ? (t + 1) / 2 : -((-t) / 2); // ceil(t / 2)
    // r = floor(q 4^k) >= 2^120, so s = floor(sqrt(r)) = floor(sqrt(q) 2^k) >= 2^60
    // (the floor of the root of a floor is the floor of the root).
    big_int r, rest;
    if (k >= 0)
        divmod(q.num() << static_cast<size_t>(2 * k), q.den(), r, rest);
    else
        divmod(q.num(), q.den() << static_cast<size_t>(-2 * k), r, rest);
    const big_int s = isqrt(r);
    return exact_detail::round_scaled(s, -k, !rest.is_zero() || s * s != r);
}
