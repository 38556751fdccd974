// Bit-level comparison of doubles, the one every C++ suite uses for exact results.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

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

// The same length, and same_double at every index. The message names the first few
// elements that differ, by index, and how many do.
inline ::testing::AssertionResult same_doubles(const std::vector<double> &expected, const std::vector<double> &actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "expected " << expected.size() << " values, got " << actual.size();
    constexpr size_t shown = 8;
    size_t differ = 0;
    std::string where;
    for (size_t k = 0; k < expected.size(); ++k) {
        const ::testing::AssertionResult one = same_double(expected[k], actual[k]);
        if (one)
            continue;
        if (differ++ < shown)
            where += "\n  element " + std::to_string(k) + ": " + one.message();
    }
    if (differ == 0)
        return ::testing::AssertionSuccess();
    if (differ > shown)
        where += "\n  ...";
    return ::testing::AssertionFailure() << differ << " of " << expected.size() << " values differ" << where;
}
