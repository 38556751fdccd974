// Internal interface between the fluctuation planner and its vector kernels.
#pragma once

#include <cstdint>

// One distinct window size to evaluate. The kernel fills S with the sum of squared
// residuals over the fitted samples [0, tail_begin), accumulated from 0.0 in sample
// order, exactly as the plain loop would; the tail is the planner's business.
struct size_job {
    uint32_t n;          // window size, at least 1, with at least one full window
    uint64_t tail_begin; // number of fitted samples: full windows times n
    double S;
};

// Kernels, one per instruction set. `jobs` are sorted by size, largest first.
// Each takes its scratch through the analysis allocation seam.
void fluct_kernel_generic(const double *y, size_job *jobs, uint32_t njobs);
#if defined(__x86_64__) || defined(__i386__)
void fluct_kernel_avx2(const double *y, size_job *jobs, uint32_t njobs);
#endif
