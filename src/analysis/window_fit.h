// The least-squares line of one window, and the plain scalar evaluation of one size,
// shared by the planner and the vector kernels. Internal linkage on purpose: each
// kernel is compiled for its own instruction set, and the linker must never merge
// its copy with another.
#pragma once

#include "exact_fp.h"

#include <cstdint>

// The sum of j^2 over a window [B, E] of n samples has the closed form
// ((2E·E + 2B·B + 2B·E) + E - B)·n / 6. While every intermediate of that form is a
// whole number below 2^53 (`exact`) it yields the exact sum, and so does
// n·B^2 + n(n-1)·B + (n-1)n(2n-1)/6 evaluated as (n·B + c1)·B + c2 in whole numbers
// below 2^53: the same bits without the division. This holds for every window of n
// samples that ends before `end`: the largest intermediate is 6 times the sum, the
// sum is below n·end^2, and 6·n·end^2 computed in doubles is below 2^53 only if it
// is so exactly. The sum of j, ((B + E)·n)·0.5, is then exact too (it is below
// n·end), and so is n·B + n(n-1)/2 evaluated as n·B + c3, with one operation fewer.
struct squares_form {
    bool exact;
    double c1, c2, c3;
};

static inline squares_form squares_for(uint32_t n, uint64_t end)
{
    const double bound = 6.0 * static_cast<double>(n) * static_cast<double>(end) * static_cast<double>(end);
    const uint64_t m = n;
    return squares_form{bound < 0x1p53, static_cast<double>(m * (m - 1)),
                        static_cast<double>((m - 1) * m * (2 * m - 1) / 6), static_cast<double>(m * (m - 1) / 2)};
}

// The line of a window [B, E] of n = M samples with sums Sy and Siy, in the absolute
// index; the sums of j and j^2 over the window come from closed forms. T is double
// or a vector of doubles (one window a lane, every lane the same operations).
// q is squares_for(n, e) for any e >= E + 1: where the window's own form would be
// exact, both forms give the same bits.
template <typename T>
static inline void fit_window(T Sy, T Siy, T B, T E, double M, const squares_form &q, T *slope, T *intercept)
{
    const T Sii = q.exact ? (M * B + q.c1) * B + q.c2 : (((((2 * E) * E + (2 * B) * B) + (2 * B) * E) + E) - B) * M / 6;
    const T Si = q.exact ? M * B + q.c3 : ((B + E) * M) * 0.5;
    const T D = M * Sii - Si * Si;
    *intercept = (Sii * Sy - Si * Siy) / D;
    *slope = (M * Siy - Si * Sy) / D;
}

// fit_window for the window [b, b + n).
static inline void fit_line(double Sy, double Siy, uint64_t b, uint32_t n, const squares_form &q, double *slope,
                            double *intercept)
{
    // Window bounds are below 2^33: the signed conversion is exact and needs no fix-up.
    const double E = static_cast<double>(static_cast<int64_t>(b + n - 1));
    const double B = static_cast<double>(static_cast<int64_t>(b));
    fit_window(Sy, Siy, B, E, static_cast<double>(n), q, slope, intercept);
}

// Sum of squared residuals of windows of n samples over [0, fitted), one window at a
// time: the plain order, with each window's residuals taken while it is in cache.
static inline double plain_window_sum(const double *y, uint32_t n, uint64_t fitted)
{
    double S = 0.0;
    const squares_form q = squares_for(n, fitted);
    for (uint64_t b = 0; b < fitted; b += n) {
        double Sy = 0.0, Siy = 0.0;
        double jd = static_cast<double>(b); // exact: every index is below 2^32
        for (uint64_t j = b; j < b + n; ++j, jd += 1.0) {
            Sy = Sy + y[j];
            Siy = Siy + jd * y[j];
        }
        double slope, intercept;
        fit_line(Sy, Siy, b, n, q, &slope, &intercept);
        jd = static_cast<double>(b);
        for (uint64_t j = b; j < b + n; ++j, jd += 1.0) {
            const double d = y[j] - (jd * slope + intercept);
            S = S + d * d;
        }
    }
    return S;
}
