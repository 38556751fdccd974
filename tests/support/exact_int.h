// Arbitrary-precision signed integers for the exact test oracles: sign and magnitude,
// the magnitude in 32-bit limbs, least significant first, with no leading zero limb
// (zero is the empty magnitude and is never negative). Every intermediate product
// of two limbs plus two carries fits in uint64_t, so the code is the same on every
// word size. Written to be plainly correct, not fast: schoolbook multiplication,
// Knuth's long division (The Art of Computer Programming, vol. 2, 4.3.1, algorithm D),
// Euclid's gcd, Newton's integer square root.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class big_int {
public:
    using limbs = std::vector<uint32_t>;

    big_int() = default;
    big_int(int64_t v) // NOLINT: implicit, so that small constants read naturally
    {
        // The magnitude of INT64_MIN in unsigned arithmetic, without overflow.
        const uint64_t m = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        set_u64(m);
        neg_ = v < 0;
    }
    static big_int from_u64(uint64_t v)
    {
        big_int r;
        r.set_u64(v);
        return r;
    }
    // Hexadecimal digits with an optional leading '-' (no prefix); the test tables'
    // notation. Asserts on any other character.
    static big_int from_hex(const std::string &s)
    {
        big_int r;
        size_t i = 0;
        const bool negative = !s.empty() && s[0] == '-';
        if (negative)
            i = 1;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            uint32_t d = 0;
            if (c >= '0' && c <= '9')
                d = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<uint32_t>(c - 'A' + 10);
            else
                assert(false && "not a hex digit");
            r = (r << 4) + big_int(static_cast<int64_t>(d));
        }
        if (negative)
            r = -r;
        return r;
    }
    std::string to_hex() const
    {
        if (mag_.empty())
            return "0";
        static const char digits[] = "0123456789abcdef";
        std::string s;
        for (size_t i = 0; i < mag_.size(); ++i)
            for (unsigned k = 0; k < 8; ++k)
                s.push_back(digits[(mag_[i] >> (4 * k)) & 15u]);
        while (s.size() > 1 && s.back() == '0')
            s.pop_back();
        if (neg_)
            s.push_back('-');
        std::reverse(s.begin(), s.end());
        return s;
    }

    // In hex, as from_hex reads it (test failures print this).
    friend std::ostream &operator<<(std::ostream &os, const big_int &v) { return os << "0x" << v.to_hex(); }

    int sign() const { return mag_.empty() ? 0 : neg_ ? -1 : 1; }
    bool is_zero() const { return mag_.empty(); }
    const limbs &magnitude() const { return mag_; }
    // The number of bits of |*this|: 0 for zero.
    size_t bit_length() const
    {
        if (mag_.empty())
            return 0;
        size_t b = 32 * (mag_.size() - 1);
        for (uint32_t top = mag_.back(); top != 0; top >>= 1)
            ++b;
        return b;
    }
    // Bit k of |*this|.
    bool bit(size_t k) const { return k / 32 < mag_.size() && ((mag_[k / 32] >> (k % 32)) & 1u) != 0; }
    // |*this| modulo 2^64.
    uint64_t low_u64() const { return low64(mag_); }

    big_int operator-() const
    {
        big_int r = *this;
        r.neg_ = !r.mag_.empty() && !neg_;
        return r;
    }
    friend big_int abs(big_int a)
    {
        a.neg_ = false;
        return a;
    }

    friend big_int operator+(const big_int &a, const big_int &b)
    {
        if (a.neg_ == b.neg_)
            return make(add_mag(a.mag_, b.mag_), a.neg_);
        // Opposite signs: the larger magnitude gives the sign.
        const int c = cmp_mag(a.mag_, b.mag_);
        if (c == 0)
            return big_int();
        return c > 0 ? make(sub_mag(a.mag_, b.mag_), a.neg_) : make(sub_mag(b.mag_, a.mag_), b.neg_);
    }
    friend big_int operator-(const big_int &a, const big_int &b) { return a + (-b); }
    friend big_int operator*(const big_int &a, const big_int &b)
    {
        return make(mul_mag(a.mag_, b.mag_), a.neg_ != b.neg_);
    }
    // Truncating division, as for C++ integers: a = q b + r, |r| < |b|, r zero or of
    // the sign of a. b must not be zero.
    friend void divmod(const big_int &a, const big_int &b, big_int &q, big_int &r)
    {
        assert(!b.is_zero());
        limbs qm, rm;
        divmod_mag(a.mag_, b.mag_, qm, rm);
        q = make(std::move(qm), a.neg_ != b.neg_);
        r = make(std::move(rm), a.neg_);
    }
    friend big_int operator/(const big_int &a, const big_int &b)
    {
        big_int q, r;
        divmod(a, b, q, r);
        return q;
    }
    friend big_int operator%(const big_int &a, const big_int &b)
    {
        big_int q, r;
        divmod(a, b, q, r);
        return r;
    }
    // a times 2^k.
    friend big_int operator<<(const big_int &a, size_t k) { return make(shl_mag(a.mag_, k), a.neg_); }
    // |a| / 2^k truncated, with the sign of a: the same as a / 2^k.
    friend big_int operator>>(const big_int &a, size_t k) { return make(shr_mag(a.mag_, k), a.neg_); }

    big_int &operator+=(const big_int &b) { return *this = *this + b; }
    big_int &operator-=(const big_int &b) { return *this = *this - b; }
    big_int &operator*=(const big_int &b) { return *this = *this * b; }

    friend int compare(const big_int &a, const big_int &b)
    {
        if (a.neg_ != b.neg_)
            return a.neg_ ? -1 : 1;
        const int c = cmp_mag(a.mag_, b.mag_);
        return a.neg_ ? -c : c;
    }
    friend bool operator==(const big_int &a, const big_int &b) { return a.neg_ == b.neg_ && a.mag_ == b.mag_; }
    friend bool operator!=(const big_int &a, const big_int &b) { return !(a == b); }
    friend bool operator<(const big_int &a, const big_int &b) { return compare(a, b) < 0; }
    friend bool operator>(const big_int &a, const big_int &b) { return compare(a, b) > 0; }
    friend bool operator<=(const big_int &a, const big_int &b) { return compare(a, b) <= 0; }
    friend bool operator>=(const big_int &a, const big_int &b) { return compare(a, b) >= 0; }

    // The greatest common divisor of |a| and |b|, by Euclid; gcd(0, 0) = 0.
    friend big_int gcd(big_int a, big_int b)
    {
        a.neg_ = false;
        b.neg_ = false;
        while (!b.is_zero()) {
            if (a.mag_.size() <= 2 && b.mag_.size() <= 2) {
                // The rest in machine integers: most gcds of the oracles end here.
                uint64_t x = a.low_u64(), y = b.low_u64();
                while (y != 0) {
                    const uint64_t m = x % y;
                    x = y;
                    y = m;
                }
                return from_u64(x);
            }
            big_int r = a % b;
            a = std::move(b);
            b = std::move(r);
        }
        return a;
    }
    // floor(sqrt(a)) for a >= 0, by Newton's iteration from above: from any start
    // x >= floor(sqrt(a)) the iterates (x + a / x) / 2 decrease strictly until the
    // first that does not, which is floor(sqrt(a)).
    friend big_int isqrt(const big_int &a)
    {
        assert(a.sign() >= 0);
        if (a.is_zero())
            return a;
        big_int x = big_int(1) << ((a.bit_length() + 1) / 2); // > sqrt(a)
        for (;;) {
            big_int y = (x + a / x) >> 1;
            if (y >= x)
                return x;
            x = std::move(y);
        }
    }

private:
    limbs mag_;
    bool neg_ = false;

    void set_u64(uint64_t v)
    {
        mag_.clear();
        if (v != 0)
            mag_.push_back(static_cast<uint32_t>(v));
        if ((v >> 32) != 0)
            mag_.push_back(static_cast<uint32_t>(v >> 32));
    }
    static uint64_t low64(const limbs &m)
    {
        return (m.size() > 1 ? uint64_t{m[1]} << 32 : 0u) | (m.empty() ? 0u : m[0]);
    }
    static void trim(limbs &m)
    {
        while (!m.empty() && m.back() == 0)
            m.pop_back();
    }
    static big_int make(limbs m, bool negative)
    {
        trim(m);
        big_int r;
        r.mag_ = std::move(m);
        r.neg_ = negative && !r.mag_.empty();
        return r;
    }
    static int cmp_mag(const limbs &a, const limbs &b)
    {
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        for (size_t i = a.size(); i-- > 0;)
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        return 0;
    }
    static limbs add_mag(const limbs &a, const limbs &b)
    {
        const limbs &big = a.size() >= b.size() ? a : b;
        const limbs &small = a.size() >= b.size() ? b : a;
        limbs r(big.size() + 1);
        uint64_t carry = 0;
        for (size_t i = 0; i < big.size(); ++i) {
            const uint64_t t = uint64_t{big[i]} + (i < small.size() ? small[i] : 0u) + carry;
            r[i] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        r[big.size()] = static_cast<uint32_t>(carry);
        trim(r);
        return r;
    }
    // a - b for |a| >= |b|.
    static limbs sub_mag(const limbs &a, const limbs &b)
    {
        assert(cmp_mag(a, b) >= 0);
        limbs r(a.size());
        uint64_t borrow = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            // Wraps modulo 2^64; the top bit is set exactly when the limb borrowed.
            const uint64_t t = uint64_t{a[i]} - (i < b.size() ? b[i] : 0u) - borrow;
            r[i] = static_cast<uint32_t>(t);
            borrow = t >> 63;
        }
        assert(borrow == 0);
        trim(r);
        return r;
    }
    static limbs mul_mag(const limbs &a, const limbs &b)
    {
        if (a.empty() || b.empty())
            return {};
        limbs r(a.size() + b.size(), 0);
        for (size_t i = 0; i < a.size(); ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; j < b.size(); ++j) {
                // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1.
                const uint64_t t = uint64_t{a[i]} * b[j] + r[i + j] + carry;
                r[i + j] = static_cast<uint32_t>(t);
                carry = t >> 32;
            }
            r[i + b.size()] = static_cast<uint32_t>(carry);
        }
        trim(r);
        return r;
    }
    static limbs shl_mag(const limbs &a, size_t k)
    {
        if (a.empty())
            return {};
        const size_t whole = k / 32;
        const unsigned part = static_cast<unsigned>(k % 32);
        limbs r(a.size() + whole + 1, 0);
        for (size_t i = 0; i < a.size(); ++i) {
            const uint64_t t = uint64_t{a[i]} << part;
            r[i + whole] |= static_cast<uint32_t>(t);
            r[i + whole + 1] |= static_cast<uint32_t>(t >> 32);
        }
        trim(r);
        return r;
    }
    static limbs shr_mag(const limbs &a, size_t k)
    {
        const size_t whole = k / 32;
        if (whole >= a.size())
            return {};
        const unsigned part = static_cast<unsigned>(k % 32);
        limbs r(a.size() - whole);
        for (size_t i = 0; i < r.size(); ++i) {
            const uint64_t hi = i + whole + 1 < a.size() ? a[i + whole + 1] : 0u;
            const uint64_t t = (hi << 32 | a[i + whole]) >> part;
            r[i] = static_cast<uint32_t>(t);
        }
        trim(r);
        return r;
    }
    // q = floor(u / v), r = u - q v, for v != 0 (magnitudes).
    static void divmod_mag(const limbs &u, const limbs &v, limbs &q, limbs &r)
    {
        assert(!v.empty());
        q.clear();
        r.clear();
        if (cmp_mag(u, v) < 0) {
            r = u;
            return;
        }
        if (u.size() <= 2) {
            // Both fit in 64 bits.
            const uint64_t a = low64(u), b = low64(v);
            q = from_u64(a / b).mag_;
            r = from_u64(a % b).mag_;
            return;
        }
        const size_t n = v.size();
        const size_t m = u.size() - n; // quotient limbs: m + 1
        constexpr uint64_t B = uint64_t{1} << 32;
        if (n == 1) {
            q.assign(u.size(), 0);
            uint64_t rem = 0;
            for (size_t i = u.size(); i-- > 0;) {
                const uint64_t cur = rem << 32 | u[i];
                q[i] = static_cast<uint32_t>(cur / v[0]);
                rem = cur % v[0];
            }
            trim(q);
            if (rem != 0)
                r.push_back(static_cast<uint32_t>(rem));
            return;
        }
        // Normalise so that the divisor's top limb has its top bit set; then each
        // estimated quotient limb is at most 2 too large and the test on two divisor
        // limbs below leaves it at most 1 too large (Knuth, theorem 4.3.1 B).
        unsigned s = 0;
        while ((v[n - 1] << s & 0x80000000u) == 0)
            ++s;
        limbs vn = shl_mag(v, s);
        limbs un = u;
        un.push_back(0);
        un = shl_mag(un, s);
        un.resize(u.size() + 1, 0); // shl_mag trims; the algorithm wants m + n + 1 limbs
        q.assign(m + 1, 0);
        for (size_t j = m + 1; j-- > 0;) {
            const uint64_t num = uint64_t{un[j + n]} << 32 | un[j + n - 1];
            uint64_t qhat = num / vn[n - 1];
            uint64_t rhat = num % vn[n - 1];
            // qhat <= B + 1 here, so qhat * vn[n - 2] < 2^64; rhat < B in the test.
            while (qhat >= B || qhat * vn[n - 2] > (rhat << 32 | un[j + n - 2])) {
                --qhat;
                rhat += vn[n - 1];
                if (rhat >= B)
                    break;
            }
            // un[j .. j + n] -= qhat * vn.
            uint64_t carry = 0, borrow = 0;
            for (size_t i = 0; i < n; ++i) {
                const uint64_t p = qhat * vn[i] + carry; // <= 2^64 - 2^32
                carry = p >> 32;
                const uint64_t t = uint64_t{un[i + j]} - static_cast<uint32_t>(p) - borrow;
                un[i + j] = static_cast<uint32_t>(t);
                borrow = t >> 63;
            }
            const uint64_t t = uint64_t{un[j + n]} - carry - borrow;
            un[j + n] = static_cast<uint32_t>(t);
            if ((t >> 63) != 0) {
                // qhat was one too large: add the divisor back once.
                --qhat;
                uint64_t c = 0;
                for (size_t i = 0; i < n; ++i) {
                    const uint64_t a = uint64_t{un[i + j]} + vn[i] + c;
                    un[i + j] = static_cast<uint32_t>(a);
                    c = a >> 32;
                }
                un[j + n] = static_cast<uint32_t>(un[j + n] + c);
            }
            q[j] = static_cast<uint32_t>(qhat);
        }
        trim(q);
        un.resize(n);
        r = shr_mag(un, s);
    }
};
