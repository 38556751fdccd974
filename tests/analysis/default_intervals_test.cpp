#include "dfa.h"
#include "default_sizes_table.h"
#include "exact_fluctuations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// N / 2^i rounded half up, in integers: floor((N + 2^(i-1)) / 2^i).
uint32_t rounded_quotient(uint32_t N, uint32_t i)
{
    const uint64_t half = i == 0 ? 0 : uint64_t{1} << (i - 1);
    return static_cast<uint32_t>((uint64_t{N} + half) >> i);
}

// The halving series written independently of the routine: every i >= 0 with
// N / 2^i >= 2.5, that is 2N >= 5 * 2^i.
std::vector<uint32_t> halving_series(uint32_t N)
{
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; 2 * uint64_t{N} >= 5 * (uint64_t{1} << i); ++i)
        sizes.push_back(rounded_quotient(N, i));
    return sizes;
}

} // namespace

TEST(DefaultIntervals, Table)
{
    for (uint32_t N : {0u, 1u, 2u})
        EXPECT_TRUE(default_sizes(N).empty()) << "N = " << N;
    for (const auto &c : default_sizes_table())
        EXPECT_EQ(c.sizes, default_sizes(c.N)) << "N = " << c.N;
}

TEST(DefaultIntervals, LargestLengths)
{
    const struct {
        uint32_t N;
        uint32_t count;
        std::vector<uint32_t> head, tail;
    } cases[] = {
        {2684354559u, 30, {2684354559u, 1342177280u, 671088640u}, {20, 10, 5}},
        {2684354560u, 31, {2684354560u, 1342177280u, 671088640u}, {10, 5, 3}},
        {4294967295u, 31, {4294967295u, 2147483648u, 1073741824u}, {16, 8, 4}},
    };
    for (const auto &c : cases) {
        const auto sizes = default_sizes(c.N);
        ASSERT_EQ(c.count, sizes.size()) << "N = " << c.N;
        EXPECT_EQ(c.head, std::vector<uint32_t>(sizes.begin(), sizes.begin() + 3)) << "N = " << c.N;
        EXPECT_EQ(c.tail, std::vector<uint32_t>(sizes.end() - 3, sizes.end())) << "N = " << c.N;
        EXPECT_EQ(halving_series(c.N), sizes) << "N = " << c.N;
    }
}

TEST(DefaultIntervals, PowersOfTwo)
{
    // The quotient of two rounded logarithms may land on either side of k at N = 2^k;
    // the count must come out as k - 1 all the same, with sizes 2^k, 2^(k-1), ..., 4.
    for (uint32_t k = 2; k <= 31; ++k) {
        const uint32_t N = uint32_t{1} << k;
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i + 1 < k; ++i)
            expected.push_back(N >> i);
        EXPECT_EQ(expected, default_sizes(N)) << "N = 2^" << k;
    }
    EXPECT_TRUE(default_sizes(2).empty());
}

TEST(DefaultIntervals, AgreesWithHalvingSeriesNearEveryBoundary)
{
    // The count changes where N / 2^i crosses 2.5, at N = 5 * 2^(i-1); check every
    // length near each such boundary and near each power of two, plus all small N.
    std::vector<uint32_t> lengths;
    for (uint32_t N = 0; N <= 5000; ++N)
        lengths.push_back(N);
    for (uint32_t k = 1; k <= 31; ++k)
        for (uint64_t edge : {uint64_t{1} << k, uint64_t{5} << (k - 1)})
            for (int64_t d = -3; d <= 3; ++d)
                if (static_cast<int64_t>(edge) + d >= 0 && static_cast<int64_t>(edge) + d <= int64_t{UINT32_MAX})
                    lengths.push_back(static_cast<uint32_t>(static_cast<int64_t>(edge) + d));
    for (uint32_t N : lengths) {
        const auto sizes = default_sizes(N);
        ASSERT_EQ(halving_series(N), sizes) << "N = " << N;
        if (!sizes.empty()) {
            EXPECT_EQ(N, sizes.front());
            EXPECT_GE(sizes.back(), 3u);
            EXPECT_LE(sizes.back(), 5u);
        }
    }
}
