// The hash of the same-bits check: FNV-1a 64 over a byte stream, fed with texts and
// with the bits of doubles. It is not cryptographic; it only has to tell two streams
// apart, and be the same on every machine: every double is fed as its 8 bytes in
// little-endian order whatever the machine's byte order, and every NaN as the one
// pattern 0x7ff8000000000000, since the payload and sign of a NaN are not part of a
// result.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class bit_hash {
public:
    static constexpr uint64_t OFFSET_BASIS = 0xcbf29ce484222325u;
    static constexpr uint64_t PRIME = 0x100000001b3u;

    void byte(unsigned char b)
    {
        state_ = (state_ ^ b) * PRIME;
    }

    // The text's bytes and a terminating 0, so that "ab" "c" and "a" "bc" differ.
    void text(const std::string &s)
    {
        for (char c : s)
            byte(static_cast<unsigned char>(c));
        byte(0);
    }

    void number(double v)
    {
        uint64_t u = 0x7ff8000000000000u;
        if (!std::isnan(v))
            std::memcpy(&u, &v, sizeof u);
        for (int i = 0; i < 8; ++i)
            byte(static_cast<unsigned char>(u >> (8 * i)));
    }

    void numbers(const std::vector<double> &values)
    {
        for (double v : values)
            number(v);
    }

    uint64_t value() const { return state_; }

private:
    uint64_t state_ = OFFSET_BASIS;
};

// 0x followed by 16 hexadecimal digits.
inline std::string hex64(uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    std::string s = "0x";
    for (int i = 15; i >= 0; --i)
        s += digits[(v >> (4 * i)) & 0xf];
    return s;
}
