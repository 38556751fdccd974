#include "scratch.h"

#if defined(MATLAB_MEX_FILE)
#include "mex.h"

void *scratch_calloc(size_t count, size_t size) { return mxCalloc(count, size); }
void scratch_free(void *block) { mxFree(block); }

#else
#include <cstdlib>
#include <new>

void *scratch_calloc(size_t count, size_t size)
{
    // Match the host allocator: never return null for a request that was met,
    // and end the call (here: throw) when it cannot be.
    void *block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
void scratch_free(void *block) { std::free(block); }
#endif
