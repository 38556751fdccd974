#include "exact_fp.h"

#include "dfa.h"
#include "scratch.h"
#include "windows.h"

#include <cmath>

namespace {

// Least-squares line t = slope * j + intercept through y[b..b+n-1], in the absolute index j.
// The sums of j and j^2 over the window come from closed forms; only Sy and Siy are
// accumulated, each from 0.0 upward in j.
void fit_window(const double *y, uint64_t b, uint32_t n, double *trend)
{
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
        trend[j] = static_cast<double>(j) * slope + intercept;
}

} // namespace

void detrended_fluctuations(const double *y, uint32_t N, const uint32_t *sizes, double *flucts,
                            uint32_t count)
{
    auto *trend = static_cast<double *>(scratch_calloc(N, sizeof(double)));
    for (uint32_t k = count; k-- > 0;) {
        const uint32_t n = sizes[k];
        const window_layout lay = layout_windows(N, n);
        for (uint64_t w = 0; w < lay.windows; ++w)
            fit_window(y, w * n, n, trend);
        for (uint64_t j = lay.tail_begin; j < N; ++j)
            trend[j] = y[j];
        double S = 0.0;
        for (uint32_t j = 0; j < N; ++j) {
            const double d = y[j] - trend[j];
            S = S + d * d;
        }
        flucts[k] = std::sqrt(S / static_cast<double>(N));
    }
    scratch_free(trend);
}
