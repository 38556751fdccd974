/*
 * Running sums of x into y, added in sample order from 0.0; the overload with a probe carries its
 * sum across pieces of 2^20 samples, and a stop leaves y filled only up to a piece boundary.
 */
#include "exact_fp.h"

#include "dfa.h"

void cumulative_profile(uint32_t N, const double *x, double *y)
{
    double s = 0.0;
    for (uint32_t i = 0; i < N; ++i) {
        s = s + x[i];
        y[i] = s;
    }
}

run_status cumulative_profile(uint32_t N, const double *x, double *y, stop_probe stop)
{
    constexpr uint32_t PIECE = uint32_t{1} << 20;
    double s = 0.0;
    for (uint32_t from = 0; from < N;) {
        if (stop.pending != nullptr && stop.pending(stop.context))
            return run_status::stopped;
        // Comparing the remainder N - from keeps from + PIECE from wrapping when N is near 2^32.
        const uint32_t to = N - from > PIECE ? from + PIECE : N;
        for (uint32_t i = from; i < to; ++i) {
            s = s + x[i];
            y[i] = s;
        }
        from = to;
    }
    return run_status::complete;
}
