// The fluctuation kernel for x86 processors with AVX2 and FMA (four doubles a
// vector), chosen at run time. Both are enabled for the functions of this file only.
// Contraction stays off, so every product is rounded apart; the kernel's one use of
// FMA is some of its sums, as a·1 + b (see simd4::add), which round like a + b.
#if defined(__x86_64__) || defined(__i386__)

// Everything this file includes comes first, compiled for the baseline (the vector
// primitives compile their four-lane set for AVX2 themselves).
#include "exact_fp.h"

#include "kernel/kernels.h"
#include "kernel/simd.h"
#include "kernel/targets.h"
#include "window_fit.h"

#include <cstdint>
#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace {
constexpr target_traits TARGET = AVX2_TARGET;
using simd = simd_of<TARGET.lanes>::type;
} // namespace

#include "run_plan.inc"

void run_plan_avx2(const fluct_plan &plan, const double *y, unsigned char *workspace)
{
    run_plan_here(plan, y, workspace);
}

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

#endif
