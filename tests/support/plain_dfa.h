// The fluctuation routine written as a plain loop in the order dfa.h documents: a trend
// buffer of N doubles, one pass per size to fit every window, one pass for the
// residuals. The one oracle that the product routine (on every path, and through every
// gateway) is compared with, bit for bit, and the baseline of the benchmarks.
#pragma once

#include "exact_fp.h"

#include <cmath>
#include <cstdint>
#include <vector>

inline void plain_fluctuations(const double *y, uint32_t N, const uint32_t *sizes, double *flucts,
                               uint32_t count)
{
    std::vector<double> t(N);
    for (uint32_t k = count; k-- > 0;) {
        const uint32_t n = sizes[k];
        const uint64_t windows = n == 0 ? 0 : uint64_t{N} / n;
        for (uint64_t b = 0; b < windows * n; b += n) {
            const uint64_t e = b + n - 1;
            double Sy = 0.0;
            double Siy = 0.0;
            for (uint64_t j = b; j <= e; ++j) {
                Sy = Sy + y[j];
                Siy = Siy + static_cast<double>(j) * y[j];
            }
            const double E = static_cast<double>(e);
            const double B = static_cast<double>(b);
            const double M = static_cast<double>(n);
            const double Sii = (((((2 * E) * E + (2 * B) * B) + (2 * B) * E) + E) - B) * M / 6;
            const double Si = ((B + E) * M) * 0.5;
            const double D = M * Sii - Si * Si;
            const double intercept = (Sii * Sy - Si * Siy) / D;
            const double slope = (M * Siy - Si * Sy) / D;
            for (uint64_t j = b; j <= e; ++j)
                t[static_cast<size_t>(j)] = static_cast<double>(j) * slope + intercept;
        }
        for (uint64_t j = windows * n; j < N; ++j)
            t[static_cast<size_t>(j)] = y[j];
        double S = 0.0;
        for (uint32_t j = 0; j < N; ++j) {
            const double d = y[j] - t[j];
            S = S + d * d;
        }
        flucts[k] = std::sqrt(S / static_cast<double>(N));
    }
}

// The oracle from the sequence itself: the profile as dfa.h documents it (a running sum
// from +0.0, left to right), then plain_fluctuations.
inline std::vector<double> plain_fluctuations_of(const std::vector<double> &x, const std::vector<uint32_t> &sizes)
{
    const auto N = static_cast<uint32_t>(x.size());
    std::vector<double> y(N), flucts(sizes.size());
    double s = 0.0;
    for (uint32_t i = 0; i < N; ++i)
        y[i] = s = s + x[i];
    plain_fluctuations(y.data(), N, sizes.data(), flucts.data(), static_cast<uint32_t>(sizes.size()));
    return flucts;
}
