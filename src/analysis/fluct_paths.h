// Choice of instruction-set path for the fluctuation routine. Every path gives the
// same bits; the choice only changes speed. Exposed for tests and benchmarks, which
// exercise each path the machine can run.
#pragma once

#include <cstdint>

enum class fluct_path { generic, avx2 };

// True when this build has the path and the CPU can run it.
bool fluct_path_available(fluct_path path);

// The fastest available path.
fluct_path fluct_best_path();

// detrended_fluctuations on a given (available) path.
void detrended_fluctuations_on(fluct_path path, const double *y, uint32_t N, const uint32_t *sizes,
                               double *flucts, uint32_t count);
