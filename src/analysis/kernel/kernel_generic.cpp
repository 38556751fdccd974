// The fluctuation kernel for the baseline instruction set of the target: SSE2 on
// x86 (two doubles a vector), NEON on AArch64, plain scalar code elsewhere.
#include "exact_fp.h"

#include "kernel/kernels.h"
#include "kernel/simd.h"
#include "kernel/targets.h"
#include "window_fit.h"

#include <cstdint>
#include <cstring>

namespace {
constexpr target_traits TARGET = BASELINE_TARGET;
using simd = simd_of<TARGET.lanes>::type;
} // namespace

#include "run_plan.inc"

void run_plan_generic(const fluct_plan &plan, const double *y, unsigned char *workspace)
{
    run_plan_here(plan, y, workspace);
}
