// The fluctuation kernel for the baseline instruction set of the target: SSE2 on
// x86 (two doubles a vector), NEON on AArch64, plain scalar code elsewhere.
#include "exact_fp.h"

#include "kernel/kernels.h"
#include "kernel/simd.h"
#include "kernel/targets.h"

#include <cstdint>
#include <cstring>

namespace {
constexpr fluct_path PATH = fluct_path::generic;
} // namespace

#include "run_plan.inc"
