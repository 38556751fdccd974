// The exact core as the gateway calls it, for tests: the profile of x, then the
// fluctuation of every size (each slot starts at -1 so that one left unwritten shows).
#pragma once

#include "dfa.h"

#include <cstdint>
#include <vector>

inline std::vector<double> fluctuations_of(const std::vector<double> &x, const std::vector<uint32_t> &sizes)
{
    const auto N = static_cast<uint32_t>(x.size());
    std::vector<double> y(N), flucts(sizes.size(), -1.0);
    cumulative_profile(N, x.data(), y.data());
    detrended_fluctuations(y.data(), N, sizes.data(), flucts.data(), static_cast<uint32_t>(sizes.size()));
    return flucts;
}
