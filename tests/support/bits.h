// Bit-level comparison of doubles for the exact-results tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>

inline uint64_t bits_of(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline std::string hex_of(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a (0x%016llx)", v, static_cast<unsigned long long>(bits_of(v)));
    return buf;
}

// Same bits, or both NaN: the payload and sign of a NaN are not part of a result.
inline ::testing::AssertionResult same_double(double expected, double actual)
{
    if (bits_of(expected) == bits_of(actual) || (std::isnan(expected) && std::isnan(actual)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << hex_of(expected) << ", got " << hex_of(actual);
}

#define EXPECT_SAME_DOUBLE(expected, actual) EXPECT_TRUE(same_double((expected), (actual)))
