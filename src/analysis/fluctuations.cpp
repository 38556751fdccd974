#include "exact_fp.h"

#include "dfa.h"
#include "fluct_kernel.h"
#include "fluct_paths.h"
#include "scratch.h"
#include "window_fit.h"
#include "windows.h"

#include <algorithm>
#include <cmath>
#include <limits>

// How the routine gets the plain loop's bits faster:
// - each distinct size is computed once, however often the list repeats it;
// - a tail's residual is y - y, which is +0.0 for finite y and leaves S unchanged, and
//   NaN otherwise, which makes S NaN whatever follows; so a tail is only scanned for
//   values that are not finite, and no trend buffer is needed;
// - the fitted samples go to a vector kernel that runs several sizes side by side;
//   sequences too short to repay the kernel's set-up take the per-window loop.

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

// Below this length the kernels' set-up, and the planner's, cost more than they save.
constexpr uint32_t VECTOR_FROM = 256;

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

} // namespace

void detrended_fluctuations_on(fluct_path path, const double *y, uint32_t N, const uint32_t *sizes,
                               double *flucts, uint32_t count)
{
    const double divisor = static_cast<double>(N);
    if (N < VECTOR_FROM) {
        // A short sequence: each size in turn through the per-window loop, with nothing
        // to plan and no scratch.
        const uint64_t bad_end = end_of_nonfinite(y, 0, N);
        for (uint32_t k = 0; k < count; ++k) {
            const window_layout lay = layout_windows(N, sizes[k]);
            const double S = lay.windows != 0 ? plain_window_sum(y, sizes[k], lay.tail_begin) : 0.0;
            flucts[k] = fluctuation(S, lay.tail_begin, bad_end, divisor);
        }
        return;
    }

    // Scratch, one block: one job per distinct size that fits a window, then the list
    // positions sorted by size.
    auto *jobs = static_cast<size_job *>(scratch_calloc(count, sizeof(size_job) + sizeof(uint32_t)));
    auto *order = reinterpret_cast<uint32_t *>(jobs + count);
    for (uint32_t k = 0; k < count; ++k)
        order[k] = k;
    std::sort(order, order + count, [sizes](uint32_t a, uint32_t b) { return sizes[a] > sizes[b]; });

    uint32_t njobs = 0;
    uint64_t first_tail = N;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t n = sizes[order[i]];
        const window_layout lay = layout_windows(N, n);
        first_tail = std::min(first_tail, lay.tail_begin);
        if (lay.windows == 0 || (njobs > 0 && jobs[njobs - 1].n == n))
            continue;
        jobs[njobs++] = size_job{n, lay.tail_begin, 0.0};
    }
    if (njobs > 0) {
#if defined(__x86_64__) || defined(__i386__)
        if (path == fluct_path::avx2)
            fluct_kernel_avx2(y, jobs, njobs);
        else
#else
        (void)path; // the generic kernel is the only one elsewhere
#endif
            fluct_kernel_generic(y, jobs, njobs);
    }

    // Only the longest tail is scanned for values that are not finite. (Sizes of 0 or
    // above N fit no window and leave the whole sequence as tail.)
    const uint64_t bad_end = end_of_nonfinite(y, first_tail, N);
    uint32_t job = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t n = sizes[order[i]];
        const window_layout lay = layout_windows(N, n);
        double S = 0.0;
        if (lay.windows != 0) {
            while (jobs[job].n != n)
                ++job;
            S = jobs[job].S;
        }
        flucts[order[i]] = fluctuation(S, lay.tail_begin, bad_end, divisor);
    }
    scratch_free(jobs);
}

void detrended_fluctuations(const double *y, uint32_t N, const uint32_t *sizes, double *flucts,
                            uint32_t count)
{
    detrended_fluctuations_on(fluct_best_path(), y, N, sizes, flucts, count);
}
