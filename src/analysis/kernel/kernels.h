// The fluctuation kernels, one per instruction-set target: each runs the jobs of a
// plan made for its target (plan.h), filling every job's S, with its buffers in
// `workspace` (the plan's workspace_bytes, zero-filled).
#pragma once

#include "plan.h"

void run_plan_generic(const fluct_plan &plan, const double *y, unsigned char *workspace);
#if defined(__x86_64__) || defined(__i386__)
void run_plan_avx2(const fluct_plan &plan, const double *y, unsigned char *workspace);
#endif
