// Fluctuations of small fixtures whose every step can be followed by hand, as the
// documented order gives them (hex floats, compared by bits). Shared by the tests of
// the analysis and of the plug-in, which must return the same bits.
#pragma once

#include "signals.h"

#include <cstdint>
#include <vector>

struct exact_results_case {
    const char *what;
    std::vector<double> x;
    std::vector<uint32_t> sizes;
    std::vector<double> flucts;
};

inline const std::vector<exact_results_case> &exact_results_table()
{
    static const std::vector<exact_results_case> table = {
        {"ramp 10", ramp(10), {10, 5, 3}, {0x1.d10c0e60be308p+1, 0x1.ac5eb3f7ab2f8p-1, 0x1.c9f25c5bfedd1p-3}},
        {"ramp 10, size 4: a tail of two", ramp(10), {4}, {0x1.c9f25c5bfedd9p-2}},
        {"alternating 10", alternating(10), {10, 5, 3},
         {0x1.f82ec882c0f9bp-2, 0x1.f5a7cecdb684bp-2, 0x1.c9f25c5bfedd9p-2}},
        {"alternating 10, size 4", alternating(10), {4}, {0x1.999999999999ap-2}},
        {"ones", std::vector<double>(10, 1.0), {10, 5, 3}, {0.0, 0.0, 0.0}},
        {"tenths: rounding of the running sum", std::vector<double>(10, 0.1), {10, 5, 3},
         {0x1.235bb2ea68a59p-53, 0x1.9c2abda8a4958p-50, 0x1.36cd07d763193p-49}},
        {"1 2 3", {1, 2, 3}, {3}, {0x1.e2b7dddfefa6bp-3}},
        {"1 -1 1", {1, -1, 1}, {3}, {0x1.e2b7dddfefa66p-2}},
        {"ramp 7, tail of one, repeat", ramp(7), {7, 3, 3},
         {0x1.bb67ae8584caap+0, 0x1.bee9056fb9c3bp-3, 0x1.bee9056fb9c3bp-3}},
        {"3 1 4 1", {3, 1, 4, 1}, {4}, {0x1.5775c544ff263p-1}},
        // Size 3: flat fits with residuals 1/3, 2/3, 1/3 in two windows, and the tail
        // sample counts in the divisor 7: sqrt(4/21), correctly rounded. Size 7: one
        // flat line at 4/7 over the whole profile, sqrt(12)/7.
        {"alternating 7, divisor counts the tail", alternating(7), {3, 7},
         {0x1.bee9056fb9c39p-2, 0x1.fabfa2e1bc555p-2}},
        {"zeros", std::vector<double>(64, 0.0), {64, 17, 5, 3}, {0.0, 0.0, 0.0, 0.0}},
    };
    return table;
}
