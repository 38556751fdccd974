#include "exact_fp.h"

#include "dfa.h"
#include "fluct_paths.h"
#include "kernel/kernels.h"
#include "plan.h"
#include "window_fit.h"
#include "windows.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

// How the routine gets the plain loop's bits faster:
// - each distinct size is computed once, however often the list repeats it;
// - a tail's residual is y - y, which is +0.0 for finite y and leaves S unchanged, and
//   NaN otherwise, which makes S NaN whatever follows; so a tail is only scanned for
//   values that are not finite, and no trend buffer is needed;
// - the fitted samples go to a vector kernel that runs several sizes side by side,
//   as the plan lays them out; sequences too short to repay the kernel's set-up take
//   the per-window loop.

bool fluct_path_available(fluct_path path)
{
    switch (path) {
    case fluct_path::generic:
        return true;
    case fluct_path::avx2:
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
        return false;
#endif
    }
    return false;
}

fluct_path fluct_best_path()
{
    return fluct_path_available(fluct_path::avx2) ? fluct_path::avx2 : fluct_path::generic;
}

namespace {

// One past the last sample of y[from..N-1] that is not finite; `from` when there is
// none.
uint64_t end_of_nonfinite(const double *y, uint64_t from, uint32_t N)
{
    for (uint64_t j = N; j > from; --j)
        if (!std::isfinite(y[j - 1]))
            return j;
    return from;
}

// A size's value from its S: NaN where its tail [tail_begin, N) holds a value that is
// not finite, which is exactly where bad_end (from end_of_nonfinite) lies past
// tail_begin.
double fluctuation(double S, uint64_t tail_begin, uint64_t bad_end, double divisor)
{
    if (bad_end > tail_begin)
        S = std::numeric_limits<double>::quiet_NaN();
    return std::sqrt(S / divisor);
}

// A short sequence: each size in turn through the per-window loop.
void per_window_fluctuations(const fluct_plan &p, const double *y, double *flucts)
{
    const double divisor = static_cast<double>(p.N);
    const uint64_t bad_end = end_of_nonfinite(y, 0, p.N);
    for (uint32_t k = 0; k < p.count; ++k) {
        const window_layout lay = layout_windows(p.N, p.sizes[k]);
        const double S = lay.windows != 0 ? plain_window_sum(y, p.sizes[k], lay.tail_begin) : 0.0;
        flucts[k] = fluctuation(S, lay.tail_begin, bad_end, divisor);
    }
}

// Each list position's value from its size's job. Only the longest tail is scanned
// for values that are not finite. (Sizes of 0 or above N fit no window and leave the
// whole sequence as tail.)
void deliver(const fluct_plan &p, const double *y, double *flucts)
{
    const double divisor = static_cast<double>(p.N);
    const uint64_t bad_end = end_of_nonfinite(y, p.first_tail, p.N);
    uint32_t job = 0;
    for (uint32_t i = 0; i < p.count; ++i) {
        const uint32_t n = p.sizes[p.order[i]];
        const window_layout lay = layout_windows(p.N, n);
        double S = 0.0;
        if (lay.windows != 0) {
            while (p.jobs[job].n != n)
                ++job;
            S = p.jobs[job].S;
        }
        flucts[p.order[i]] = fluctuation(S, lay.tail_begin, bad_end, divisor);
    }
}

// Blocks for the library's own callers, from the standard allocator: zero-filled, as
// the plan's workspace must be, never null for a request that was met (a zero-byte
// request included), and std::bad_alloc where one cannot be met.
void *zeroed_block(size_t bytes)
{
    void *block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

size_t fluct_plan_bytes(uint32_t count) { return plan_bytes(count); }

fluct_plan *plan_fluctuations(uint32_t N, const uint32_t *sizes, uint32_t count, void *block)
{
    return make_plan(fluct_best_path(), N, sizes, count, block);
}

size_t fluct_workspace_bytes(const fluct_plan *plan) { return plan->workspace_bytes; }

run_status run_fluctuations(fluct_plan *plan, const double *y, double *flucts, void *workspace, stop_probe stop)
{
    if (plan->per_window) { // a fraction of a millisecond: never asked to stop
        per_window_fluctuations(*plan, y, flucts);
        return run_status::complete;
    }
    stop_checks checks{stop, false};
    if (plan->njobs > 0) {
        auto *w = static_cast<unsigned char *>(workspace);
        plan->stop = &checks;
#if defined(__x86_64__) || defined(__i386__)
        if (plan->path == fluct_path::avx2)
            run_plan_on<fluct_path::avx2>(*plan, y, w);
        else
#endif
            run_plan_on<fluct_path::generic>(*plan, y, w);
        plan->stop = nullptr;
    }
    if (checks.stopped)
        return run_status::stopped;
    deliver(*plan, y, flucts);
    return run_status::complete;
}

void detrended_fluctuations_on(fluct_path path, const double *y, uint32_t N, const uint32_t *sizes,
                               double *flucts, uint32_t count)
{
    void *block = zeroed_block(plan_bytes(count));
    fluct_plan *plan = make_plan(path, N, sizes, count, block);
    void *workspace = nullptr;
    try {
        workspace = zeroed_block(plan->workspace_bytes);
    } catch (...) {
        std::free(block);
        throw;
    }
    run_fluctuations(plan, y, flucts, workspace);
    std::free(workspace);
    std::free(block);
}

void detrended_fluctuations(const double *y, uint32_t N, const uint32_t *sizes, double *flucts,
                            uint32_t count)
{
    detrended_fluctuations_on(fluct_best_path(), y, N, sizes, flucts, count);
}
