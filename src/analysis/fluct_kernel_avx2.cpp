// The fluctuation kernel for x86 processors with AVX2 and FMA (four doubles a
// vector), chosen at run time. Both are enabled for the functions of this file only.
// Contraction stays off, so every product is rounded apart; the kernel's one use of
// FMA is some of its sums, as a·1 + b (see add_on_fma), which round like a + b.
#if defined(__x86_64__) || defined(__i386__)

// Everything this file includes comes first, compiled for the baseline.
#include "exact_fp.h"
#include "fluct_kernel.h"
#include "scratch.h"
#include <cstdint>
#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#define KERNEL_NAME fluct_kernel_avx2
#define VECTOR_BYTES 32
#define SUMS_ON_FMA 1
#define VECTORS 4
#define TINY_LIMIT 192
#define TINY_ALWAYS 96
#define LANE_FILL_FROM 48
#include "fluct_kernel.inc"

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

#endif
