// The engine's kernels for x86 processors with AVX2 and FMA: four doubles a vector,
// chosen at run time and compiled for those instructions in this file only.
#if defined(__x86_64__) || defined(__i386__)

#include "exact_fp.h"

#include "engine_kernels.h"
#include "engine_targets.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// Supplies four-lane vector operations and then includes the kernel source shared by the paths,
// which is compiled against them. The target region opens after the headers, so their inline
// functions keep the baseline instruction set, and before vops, whose always_inline members are
// expanded inside kernels built for the same target.
KELVARA_ENGINE_BEGIN_AVX2

namespace {

struct vops {
    static constexpr int W = 4;
    typedef double vec __attribute__((vector_size(32)));
    static inline __attribute__((always_inline)) vec splat(double x) { return vec{x, x, x, x}; }
    static inline __attribute__((always_inline)) vec load(const double *p)
    {
        vec v;
        // memcpy puts no alignment demand on p, where reading through a vec pointer would require
        // 32-byte alignment.
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static inline __attribute__((always_inline)) void store(double *p, vec v) { std::memcpy(p, &v, sizeof v); }
    static inline __attribute__((always_inline)) vec add(vec a, vec b) { return a + b; }
    static inline __attribute__((always_inline)) vec sub(vec a, vec b) { return a - b; }
    static inline __attribute__((always_inline)) void transpose(vec *r)
    {
        const vec t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
        const vec t1 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
        const vec t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
        const vec t3 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
        // t0 holds columns 0 and 2 of rows 0 and 1, and t2 the same of rows 2 and 3, so joining
        // their low halves gives column 0.
        r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        r[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        r[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    }
};

constexpr engine_path PATH = engine_path::avx2;
constexpr int WHOLE_VECTORS = 2;
constexpr int SEGMENT_VECTORS = 2;

} // namespace

#include "window_kernel.inc"

KELVARA_ENGINE_END

#endif
