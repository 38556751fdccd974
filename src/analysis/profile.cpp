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
