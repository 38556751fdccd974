// The engine's kernels for x86 processors with AVX-512F: eight doubles a vector,
// chosen at run time and compiled for those instructions in this file only.
#if defined(__x86_64__) || defined(__i386__)

#include "exact_fp.h"

#include "engine_kernels.h"
#include "engine_targets.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// Gives window_kernel.inc an eight-lane vops and the constants it is compiled with, inside a
// region that permits AVX-512F instructions. Code from this region may run only once the CPU is
// known to have them, since another processor would fault.
KELVARA_ENGINE_BEGIN_AVX512

namespace {

struct vops {
    static constexpr int W = 8;
    typedef double vec __attribute__((vector_size(64)));
    static inline __attribute__((always_inline)) vec splat(double x) { return vec{x, x, x, x, x, x, x, x}; }
    static inline __attribute__((always_inline)) vec load(const double *p)
    {
        vec v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static inline __attribute__((always_inline)) void store(double *p, vec v) { std::memcpy(p, &v, sizeof v); }
    static inline __attribute__((always_inline)) vec add(vec a, vec b) { return a + b; }
    static inline __attribute__((always_inline)) vec sub(vec a, vec b) { return a - b; }
    // Eight rows in, their transpose out: pairs, then quadruples, then halves.
    static inline __attribute__((always_inline)) void transpose(vec *r)
    {
        vec t[8], q[8];
        for (int i = 0; i < 8; i += 2) {
            // Even columns go to t[i] and odd ones to t[i + 1]: t[0] begins r[0][0], r[1][0],
            // r[0][2], r[1][2].
            t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
            t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
        }
        for (int i = 0; i < 8; i += 4)
            for (int j = 0; j < 2; ++j) {
                // q[0] gets column 0 of rows 0 to 3 in its low half and column 4 in its high half;
                // q[4] gets the same of rows 4 to 7.
                q[i + j] = __builtin_shufflevector(t[i + j], t[i + j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
                q[i + j + 2] = __builtin_shufflevector(t[i + j], t[i + j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            }
        for (int j = 0; j < 4; ++j) {
            // The rows are overwritten only here, after t and q have taken all their values.
            r[j] = __builtin_shufflevector(q[j], q[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            r[j + 4] = __builtin_shufflevector(q[j], q[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
};

constexpr engine_path PATH = engine_path::avx512;
// Two vectors of eight lanes make 16, exactly MOST_LANES, by which whole_windows_work sizes the
// block; raising this means raising that bound too.
constexpr int WHOLE_VECTORS = 2;
constexpr int SEGMENT_VECTORS = 2;

} // namespace

#include "window_kernel.inc"

KELVARA_ENGINE_END

#endif
