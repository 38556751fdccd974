// The fluctuation kernel for x86 processors with AVX2 (four doubles a vector),
// chosen at run time. AVX2 is enabled for the functions of this file only; FMA is
// not enabled, and contraction is off besides, so every product is rounded apart.
#if defined(__x86_64__) || defined(__i386__)

// Everything this file includes comes first, compiled for the baseline.
#include "exact_fp.h"
#include "fluct_kernel.h"
#include "scratch.h"
#include <cstdint>
#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define KERNEL_NAME fluct_kernel_avx2
#define VECTOR_BYTES 32
#define VECTORS 4
#define TINY_LIMIT 96
#define LANE_FILL_FROM 48
#include "fluct_kernel.inc"

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

#endif
