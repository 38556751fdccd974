// Vector primitives of the fluctuation kernels: the one file that names compiler
// builtins. Each set is a struct of static functions over one vector width:
//   simd2   two doubles a vector: SSE2 on x86, NEON on AArch64, scalar code elsewhere;
//   simd4   four doubles a vector with AVX2 and FMA (x86 only), compiled for those
//           instructions whichever file includes it, and so only to be called from
//           code compiled for them too.
// simd_of<L>::type is the set of L lanes. Everything has internal linkage: the same
// code compiled for different instruction sets must never be merged by the linker.
//
// Every operation here is exact or rounds as the plain double operation does: loads,
// stores, broadcasts, lane shuffles and bitwise choices move bits; the one fused
// multiply-add multiplies by +1 or -1, which is exact, and so rounds the exact sum
// once, as an add does.
#pragma once

#include "exact_fp.h"

#include <cstdint>
#include <cstring>

namespace {

// Index of the lowest set bit of a nonzero word.
inline uint32_t lowest_bit(unsigned bits) { return static_cast<uint32_t>(__builtin_ctz(bits)); }

template <uint32_t L>
struct simd_of;

struct simd2 {
    static constexpr uint32_t lanes = 2;
    typedef double vec __attribute__((vector_size(16)));
    typedef int64_t ivec __attribute__((vector_size(16))); // lane masks, and sample positions
    static constexpr vec iota = {0.0, 1.0};

    static vec splat(double x) { return vec{x, x}; }
    static vec zero_where(vec v, ivec m) { return reinterpret_cast<vec>(reinterpret_cast<ivec>(v) & ~m); }

    // a + b, or a - b. Two-lane kernels issue every sum on the adder.
    template <bool ON_FMA>
    static vec add(vec a, vec b)
    {
        static_assert(!ON_FMA, "no fused sums with two lanes");
        return a + b;
    }
    template <bool ON_FMA>
    static vec sub(vec a, vec b)
    {
        static_assert(!ON_FMA, "no fused sums with two lanes");
        return a - b;
    }

    // Lanes of b where m is set, of a elsewhere, bitwise: without a blend instruction,
    // a ^ ((a ^ b) & m), with a ^ b formed once for every mask.
    struct chooser {
        ivec a, a_xor_b;
        chooser(vec a_, vec b_)
            : a(reinterpret_cast<ivec>(a_)), a_xor_b(reinterpret_cast<ivec>(a_) ^ reinterpret_cast<ivec>(b_))
        {
        }
        vec operator()(ivec m) const { return reinterpret_cast<vec>(a ^ (a_xor_b & m)); }
    };

    // Bit i set where lane i of m is set.
    static unsigned lane_bits(ivec m)
    {
#if defined(__x86_64__) || defined(__i386__)
        return static_cast<unsigned>(__builtin_ia32_movmskpd(reinterpret_cast<vec>(m)));
#else
        return (m[0] != 0 ? 1u : 0u) | (m[1] != 0 ? 2u : 0u);
#endif
    }

    // Two rows in, their transpose out: r[k][c] becomes r[c][k].
    static void transpose(vec *r)
    {
        const vec t0 = __builtin_shufflevector(r[0], r[1], 0, 2);
        r[1] = __builtin_shufflevector(r[0], r[1], 1, 3);
        r[0] = t0;
    }

    // Every lane of v as a vector of copies, into out, out + 2.
    static void store_copies(double *out, vec v)
    {
        const vec c0 = __builtin_shufflevector(v, v, 0, 0), c1 = __builtin_shufflevector(v, v, 1, 1);
        std::memcpy(out, &c0, sizeof c0);
        std::memcpy(out + 2, &c1, sizeof c1);
    }
};

template <>
struct simd_of<2> {
    typedef simd2 type;
};

#if defined(__x86_64__) || defined(__i386__)
// The functions between these two compile for AVX2 and FMA, whatever the baseline.
#if defined(__clang__)
#define KELVARA_BEGIN_AVX2 _Pragma("clang attribute push(__attribute__((target(\"avx2,fma\"))), apply_to = function)")
#define KELVARA_END_AVX2 _Pragma("clang attribute pop")
#else
#define KELVARA_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")")
#define KELVARA_END_AVX2 _Pragma("GCC pop_options")
#endif

KELVARA_BEGIN_AVX2

struct simd4 {
    static constexpr uint32_t lanes = 4;
    typedef double vec __attribute__((vector_size(32)));
    typedef int64_t ivec __attribute__((vector_size(32)));
    static constexpr vec iota = {0.0, 1.0, 2.0, 3.0};

    static vec splat(double x) { return vec{x, x, x, x}; }
    static vec zero_where(vec v, ivec m) { return reinterpret_cast<vec>(reinterpret_cast<ivec>(v) & ~m); }

    // a + b and a - b, on the FMA pipes where ON_FMA: as a·1 + b and b·-1 + a, whose
    // products are exact, so that the fused form rounds the exact sum once and gives
    // the add's bits for every input, signed zeros and infinities included (NaN
    // payloads aside). Processors that add on two pipes and multiply on two others
    // (AMD Zen) can then share the sums of an add-bound loop among all four. An FMA
    // takes a cycle longer than an add: for chains that are not latency-bound.
    template <bool ON_FMA>
    static vec add(vec a, vec b)
    {
        if constexpr (ON_FMA)
            return __builtin_ia32_vfmaddpd256(a, vec{1.0, 1.0, 1.0, 1.0}, b);
        else
            return a + b;
    }
    template <bool ON_FMA>
    static vec sub(vec a, vec b)
    {
        if constexpr (ON_FMA)
            return __builtin_ia32_vfmaddpd256(b, vec{-1.0, -1.0, -1.0, -1.0}, a);
        else
            return a - b;
    }

    // Lanes of b where m is set, of a elsewhere: one blend.
    struct chooser {
        vec a, b;
        chooser(vec a_, vec b_) : a(a_), b(b_) {}
        vec operator()(ivec m) const { return __builtin_ia32_blendvpd256(a, b, reinterpret_cast<vec>(m)); }
    };

    static unsigned lane_bits(ivec m)
    {
        return static_cast<unsigned>(__builtin_ia32_movmskpd256(reinterpret_cast<vec>(m)));
    }

    // Four rows in, their transpose out: r[k][c] becomes r[c][k].
    static void transpose(vec *r)
    {
        const vec t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
        const vec t1 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
        const vec t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
        const vec t3 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
        r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        r[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        r[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    }

    static void store_copies(double *out, vec v)
    {
        const vec c0 = __builtin_shufflevector(v, v, 0, 0, 0, 0), c1 = __builtin_shufflevector(v, v, 1, 1, 1, 1);
        const vec c2 = __builtin_shufflevector(v, v, 2, 2, 2, 2), c3 = __builtin_shufflevector(v, v, 3, 3, 3, 3);
        std::memcpy(out, &c0, sizeof c0);
        std::memcpy(out + 4, &c1, sizeof c1);
        std::memcpy(out + 8, &c2, sizeof c2);
        std::memcpy(out + 12, &c3, sizeof c3);
    }
};

template <>
struct simd_of<4> {
    typedef simd4 type;
};

KELVARA_END_AVX2
#endif

} // namespace
