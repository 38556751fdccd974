// The code between a BEGIN and KELVARA_ENGINE_END compiles for that instruction set,
// whatever the baseline (x86 only). Contraction stays off there too (exact_fp.h).
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#if defined(__clang__)
#define KELVARA_ENGINE_BEGIN_AVX2                                                                                  \
    _Pragma("clang attribute push(__attribute__((target(\"avx2,fma\"))), apply_to = function)")
#define KELVARA_ENGINE_BEGIN_AVX512                                                                                \
    _Pragma("clang attribute push(__attribute__((target(\"avx512f,avx2,fma\"))), apply_to = function)")
#define KELVARA_ENGINE_END _Pragma("clang attribute pop")
#else
#define KELVARA_ENGINE_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")")
#define KELVARA_ENGINE_BEGIN_AVX512 _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx2,fma\")")
#define KELVARA_ENGINE_END _Pragma("GCC pop_options")
#endif
#endif
