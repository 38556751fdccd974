// Replacements of the global operator new and delete (failing_new.cpp) that can make one
// chosen allocation of a plug-in fail, as the C++ library fails it when memory or a
// system resource runs out. Only the program that links failing_new.cpp has them.
//
// Counted are the allocations through operator new and new[] (plain and nothrow, not
// the over-aligned forms) that code of one loaded plug-in makes on the thread that
// called watch(): the calling thread of a gateway, where what the library throws must
// be turned into a host error. Allocations of other modules (the host, the test) and of
// other threads are never counted nor refused.
#pragma once

#include <cstddef>
#include <string>

namespace failing_new {

enum class refusal {
    bad_alloc,    // std::bad_alloc, as an exhausted heap
    system_error, // std::system_error (resource_unavailable_try_again), as a refused thread
};

// From now on, counts the allocations of the plug-in loaded from `file` on this thread,
// and refuses the k-th of them (from 1) with `how`; k = 0 refuses none.
void watch(const std::string &file, size_t k, refusal how = refusal::bad_alloc);

// Stops counting; returns how many allocations were counted since watch().
size_t stop();

// The same for the allocations that code of the plug-in makes on every other thread
// (the engine's workers), counted together in whatever order they come: refuses the
// k-th of them with std::bad_alloc (k = 0 refuses none).
void watch_others(const std::string &file, size_t k);
size_t stop_others();

} // namespace failing_new
