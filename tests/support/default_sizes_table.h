// Default window sizes of a few lengths, worked by hand from the halving rule: N / 2^i
// rounded half up, for every i with N / 2^i >= 2.5. Shared by the tests of the
// analysis and of the plug-in, which must agree on them.
#pragma once

#include <cstdint>
#include <vector>

struct default_sizes_case {
    uint32_t N;
    std::vector<uint32_t> sizes;
};

inline const std::vector<default_sizes_case> &default_sizes_table()
{
    static const std::vector<default_sizes_case> table = {
        {3, {3}},
        {4, {4}},
        {5, {5, 3}}, // 2^1 equals 5 / 2.5: equality keeps the count
        {7, {7, 4}},
        {8, {8, 4}},
        {9, {9, 5}}, // 4.5 rounds up
        {10, {10, 5, 3}},
        {16, {16, 8, 4}},
        {17, {17, 9, 4}},
        {20, {20, 10, 5, 3}},
        {100, {100, 50, 25, 13, 6, 3}},
        {1000, {1000, 500, 250, 125, 63, 31, 16, 8, 4}},
        {1024, {1024, 512, 256, 128, 64, 32, 16, 8, 4}},
        {100000, {100000, 50000, 25000, 12500, 6250, 3125, 1563, 781, 391, 195, 98, 49, 24, 12, 6, 3}},
    };
    return table;
}
