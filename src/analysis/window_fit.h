// The least-squares line of one window, and the plain scalar evaluation of one size,
// shared by the planner and the vector kernels. Internal linkage on purpose: each
// kernel is compiled for its own instruction set, and the linker must never merge
// its copy with another.
#pragma once

#include "exact_fp.h"

#include <cstdint>

// Sum of j^2 over the window [b, b + n) by its closed form, B and E its first and
// last index. While 6·n·(b + n)^2 < 2^53 every intermediate of that form is a whole
// number below 2^53, so it gives the exact sum, and so does n·b^2 + n(n-1)·b +
// (n-1)n(2n-1)/6 taken as (n·b + c1)·b + c2 in whole numbers below 2^53: the same
// bits without the division.
static inline double window_sum_of_squares(uint64_t b, uint32_t n, double B, double E, double M)
{
    const uint64_t m = n;
    const double end = static_cast<double>(b + n); // the bound errs high, never low
    if (6.0 * M * end * end < 0x1p53)
        return (M * B + static_cast<double>(m * (m - 1))) * B + static_cast<double>((m - 1) * m * (2 * m - 1) / 6);
    return (((((2 * E) * E + (2 * B) * B) + (2 * B) * E) + E) - B) * M / 6;
}

// Line through the window [b, b + n) with sums Sy and Siy, in the absolute index;
// the sums of j and j^2 over the window come from closed forms.
static inline void fit_line(double Sy, double Siy, uint64_t b, uint32_t n, double *slope, double *intercept)
{
    const double E = static_cast<double>(b + n - 1);
    const double B = static_cast<double>(b);
    const double M = static_cast<double>(n);
    const double Sii = window_sum_of_squares(b, n, B, E, M);
    const double Si = ((B + E) * M) * 0.5;
    const double D = M * Sii - Si * Si;
    *intercept = (Sii * Sy - Si * Siy) / D;
    *slope = (M * Siy - Si * Sy) / D;
}

// Sum of squared residuals of windows of n samples over [0, fitted), one window at a
// time: the plain order, with each window's residuals taken while it is in cache.
static inline double plain_window_sum(const double *y, uint32_t n, uint64_t fitted)
{
    double S = 0.0;
    for (uint64_t b = 0; b < fitted; b += n) {
        double Sy = 0.0, Siy = 0.0;
        double jd = static_cast<double>(b); // exact: every index is below 2^32
        for (uint64_t j = b; j < b + n; ++j, jd += 1.0) {
            Sy = Sy + y[j];
            Siy = Siy + jd * y[j];
        }
        double slope, intercept;
        fit_line(Sy, Siy, b, n, &slope, &intercept);
        jd = static_cast<double>(b);
        for (uint64_t j = b; j < b + n; ++j, jd += 1.0) {
            const double d = y[j] - (jd * slope + intercept);
            S = S + d * d;
        }
    }
    return S;
}
