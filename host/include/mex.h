/* Host interface of the stand-in host (library libmex), and the plug-in's entry point.
 *
 * Declares the part of the host interface that the gateways use.
 */
#ifndef KELVARA_STANDIN_MEX_H
#define KELVARA_STANDIN_MEX_H

#include "matrix.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The entry point every plug-in defines and exports: nlhs results requested into
 * plhs[0..nlhs-1], nrhs read-only arguments in prhs[0..nrhs-1]. */
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

/* Shows `message` to the user and ends the call: it does not return. */
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void mexErrMsgTxt(const char *message);

/* The same with an identifier ("component:mnemonic") and a printf format. */
#if defined(__GNUC__)
__attribute__((noreturn, format(printf, 2, 3)))
#endif
void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...);

#ifdef __cplusplus
}
#endif

#endif
