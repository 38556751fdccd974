// The fluctuation kernels, one per instruction-set path: each runs the jobs of a plan
// made for its path (plan.h), filling every job's S, with its buffers in `workspace`
// (the plan's workspace_bytes, zero-filled). Each is defined by its path's
// translation unit (kernel_<path>.cpp).
#pragma once

#include "fluct_paths.h"
#include "plan.h"

template <fluct_path P>
void run_plan_on(const fluct_plan &plan, const double *y, unsigned char *workspace);

template <>
void run_plan_on<fluct_path::generic>(const fluct_plan &plan, const double *y, unsigned char *workspace);
#if defined(__x86_64__) || defined(__i386__)
template <>
void run_plan_on<fluct_path::avx2>(const fluct_plan &plan, const double *y, unsigned char *workspace);
#endif
