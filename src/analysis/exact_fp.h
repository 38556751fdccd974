// Floating-point guards for the exact routines.
//
// Every figure this library returns is defined by a fixed order of IEEE double
// operations, each rounded to double. Three compiler behaviours would change the
// bits: contracting a*b + c into one fused multiply-add, evaluating in x87
// extended precision, and the reassociations of -ffast-math. The build turns
// them off with flags; this header also refuses or disables them in the source,
// so that a hand build with mex or mkoctfile gets the same bits.
#pragma once

#include <cfloat>

#if defined(__FAST_MATH__)
#error "kelvara: -ffast-math reorders floating-point operations and changes results; build without it"
#endif

#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "kelvara: doubles must be evaluated in double precision (on 32-bit x86 use -msse2 -mfpmath=sse)"
#endif

#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#endif
