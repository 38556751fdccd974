// The fluctuation kernel for the baseline instruction set of the target: SSE2 on
// x86 (two doubles a vector), NEON on AArch64, plain scalar code elsewhere.
#define KERNEL_NAME fluct_kernel_generic
#define VECTOR_BYTES 16
#if defined(__i386__)
// 32-bit x86 has only eight vector registers, and its 64-bit integer lane
// arithmetic, which window events need, is slow: sizes up to 256 fare better with
// their windows side by side, and none of them is worth a free lane.
#define VECTORS 2
#define TINY_LIMIT 256
#define LANE_FILL_FROM (TINY_LIMIT + 1)
#else
#define VECTORS 4
#define TINY_LIMIT 96
#define LANE_FILL_FROM 48
#endif
#include "fluct_kernel.inc"
