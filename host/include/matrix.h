/* Array interface of the stand-in host (library libmx).
 *
 * Declares the part of the host's array interface that the gateways use, each
 * operation with the behaviour the plug-ins rely on. This is the interface with
 * 32-bit dimensions: sizes and indices passed to and from the array library are
 * 32-bit integers, and the operations whose arguments depend on that width reach
 * their "_700" symbols (mxCreateDoubleMatrix_700, mxGetIr_700, mxGetJc_700).
 * mxGetM and mxGetN return size_t under either interface.
 */
#ifndef KELVARA_STANDIN_MATRIX_H
#define KELVARA_STANDIN_MATRIX_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A host array: opaque to plug-ins, handled only through the functions below. */
typedef struct mxArray_standin mxArray;

/* Dimension and index types of the 32-bit-dimension interface. */
typedef int mwSize;
typedef int mwIndex;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX } mxComplexity;

#ifdef __cplusplus
typedef bool mxLogical;
#else
typedef unsigned char mxLogical;
#endif

typedef int8_t int8_T;
typedef uint8_t uint8_T;
typedef int16_t int16_T;
typedef uint16_t uint16_T;
typedef int32_t int32_T;
typedef uint32_t uint32_T;
typedef int64_t int64_T;
typedef uint64_t uint64_T;

/* Row and column counts. */
size_t mxGetM(const mxArray *a);
size_t mxGetN(const mxArray *a);

/* Class and storage. */
#ifdef __cplusplus
bool mxIsDouble(const mxArray *a);
bool mxIsComplex(const mxArray *a);
bool mxIsSparse(const mxArray *a);
#else
_Bool mxIsDouble(const mxArray *a);
_Bool mxIsComplex(const mxArray *a);
_Bool mxIsSparse(const mxArray *a);
#endif
mxClassID mxGetClassID(const mxArray *a);

/* Data: the real part of a double array, the real part of any numeric or logical array,
 * and the row indices and column starts of a sparse array. */
double *mxGetPr(const mxArray *a);
void *mxGetData(const mxArray *a);
#define mxGetIr mxGetIr_700
#define mxGetJc mxGetJc_700
mwIndex *mxGetIr_700(const mxArray *a);
mwIndex *mxGetJc_700(const mxArray *a);

/* Call-scoped memory: zero-filled blocks, reclaimed by the host if the call ends by an
 * error. A request that cannot be met ends the call inside the host. */
void *mxCalloc(size_t n, size_t size);
void mxFree(void *block);

/* A new full m-by-n double array, zero-filled. */
#define mxCreateDoubleMatrix mxCreateDoubleMatrix_700
mxArray *mxCreateDoubleMatrix_700(mwSize m, mwSize n, mxComplexity complexity);

/* Destroys an array created in the call, which must then not be returned. */
void mxDestroyArray(mxArray *a);

#ifdef __cplusplus
}
#endif

#endif
