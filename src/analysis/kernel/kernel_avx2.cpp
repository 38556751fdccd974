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

#include <cstdint>
#include <cstring>

KELVARA_BEGIN_AVX2

namespace {
constexpr fluct_path PATH = fluct_path::avx2;
} // namespace

#include "run_plan.inc"

KELVARA_END_AVX2

#endif
