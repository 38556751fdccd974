// The engine's kernels for the baseline instruction set: two doubles a vector (SSE2 on
// x86, NEON on AArch64, the compiler's own code for its vector extension elsewhere).
#include "exact_fp.h"

#include "engine_kernels.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

struct vops {
    static constexpr int W = 2;
    typedef double vec __attribute__((vector_size(16)));
    static inline __attribute__((always_inline)) vec splat(double x) { return vec{x, x}; }
    static inline __attribute__((always_inline)) vec load(const double *p)
    {
        vec v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static inline __attribute__((always_inline)) void store(double *p, vec v) { std::memcpy(p, &v, sizeof v); }
    static inline __attribute__((always_inline)) vec add(vec a, vec b) { return a + b; }
    static inline __attribute__((always_inline)) vec sub(vec a, vec b) { return a - b; }
    static inline __attribute__((always_inline)) void transpose(vec *r)
    {
        const vec t0 = __builtin_shufflevector(r[0], r[1], 0, 2);
        r[1] = __builtin_shufflevector(r[0], r[1], 1, 3);
        r[0] = t0;
    }
};

constexpr engine_path PATH = engine_path::generic;
// 16 registers of two lanes: four windows' chains side by side.
constexpr int WHOLE_VECTORS = 4;
constexpr int SEGMENT_VECTORS = 4;

} // namespace

#include "window_kernel.inc"
