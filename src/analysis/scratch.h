// The one allocation seam of the analysis: scratch memory for the duration of one call.
//
// A host build (MATLAB_MEX_FILE defined) takes it from the host's call-scoped
// allocator, which ends the call itself when a request cannot be met and reclaims
// the block if the call is ended by an error; the host-free build takes it from the
// C++ standard allocator. Either way a zero-element request is valid and its result
// is only passed back to scratch_free.
#pragma once

#include <cstddef>

void *scratch_calloc(size_t count, size_t size);
void scratch_free(void *block);
