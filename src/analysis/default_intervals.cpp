#include "exact_fp.h"

#include "dfa.h"

#include <cmath>

uint32_t default_interval_count(uint32_t N)
{
    if (N <= 2)
        return 0;
    // n is floor(log2 N); where the quotient of rounded logarithms lands just below an
    // integer (at powers of two) the test below still settles on the same count.
    const double L = std::log10(static_cast<double>(N)) / std::log10(2.0);
    const auto n = static_cast<uint32_t>(L);
    const double half_top = std::ldexp(1.0, static_cast<int>(n) - 1); // 2^(n-1), exact
    return half_top > static_cast<double>(N) / 2.5 ? n - 1 : n;
}

void default_intervals(uint32_t N, uint32_t count, uint32_t *sizes)
{
    // N / 2^i is exact (a power-of-two scaling of a 32-bit integer) and so is adding
    // 0.5 to it, so the truncation rounds N / 2^i half up without error.
    for (uint32_t i = count; i-- > 0;)
        sizes[i] = static_cast<uint32_t>(static_cast<double>(N) / std::ldexp(1.0, static_cast<int>(i)) + 0.5);
}
