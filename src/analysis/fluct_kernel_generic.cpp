// The fluctuation kernel for the baseline instruction set of the target: SSE2 on
// x86 (two doubles a vector), NEON on AArch64, plain scalar code elsewhere.
#define KERNEL_NAME fluct_kernel_generic
#define VECTOR_BYTES 16
#if defined(__i386__)
#define VECTORS 2 // 32-bit x86 has only eight vector registers
#else
#define VECTORS 4
#endif
#include "fluct_kernel.inc"
