// The exact core as the gateway calls it, for tests and benchmarks: the default sizes
// of a length, and the profile of x followed by the fluctuation of every size. These
// run the product routines; the oracle they are checked against is plain_dfa.h.
#pragma once

#include "dfa.h"

#include <cstdint>
#include <vector>

// The default window sizes of a sequence of N samples, largest first.
inline std::vector<uint32_t> default_sizes(uint32_t N)
{
    std::vector<uint32_t> sizes(default_interval_count(N));
    default_intervals(N, static_cast<uint32_t>(sizes.size()), sizes.data());
    return sizes;
}

// Each slot starts at -1, so that one left unwritten shows.
inline std::vector<double> fluctuations_of(const std::vector<double> &x, const std::vector<uint32_t> &sizes)
{
    const auto N = static_cast<uint32_t>(x.size());
    std::vector<double> y(N), flucts(sizes.size(), -1.0);
    cumulative_profile(N, x.data(), y.data());
    detrended_fluctuations(y.data(), N, sizes.data(), flucts.data(), static_cast<uint32_t>(sizes.size()));
    return flucts;
}
