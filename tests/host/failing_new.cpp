// Replaceable operator new and delete for the program that tests what the gateways do
// when the C++ library runs out of memory (see failing_new.h). Memory comes from malloc
// and goes back to free, so a sanitizer still sees every block.
#include "failing_new.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace failing_new {
namespace {

struct watch_state {
    const void *module = nullptr; // load address of the watched plug-in
    size_t refused = 0;
    refusal how = refusal::bad_alloc;
    size_t counted = 0;
};

// Only the watching thread reads or changes its own state.
thread_local watch_state watching;

// The other threads' watch: one for all of them, set while none of them runs.
std::atomic<const void *> others_module{nullptr};
std::atomic<size_t> others_refused{0}, others_counted{0};
std::thread::id others_watcher;

const void *module_of(const void *address)
{
    Dl_info info;
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

// Called by every counted form of operator new with the address it returns to.
void count(const void *caller)
{
    const void *others = others_module.load();
    if (others != nullptr && std::this_thread::get_id() != others_watcher && module_of(caller) == others &&
        ++others_counted == others_refused.load())
        throw std::bad_alloc();
    watch_state &w = watching;
    if (w.module == nullptr || module_of(caller) != w.module)
        return;
    if (++w.counted != w.refused)
        return;
    if (w.how == refusal::system_error)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "refused by the test");
    throw std::bad_alloc();
}

void *take(std::size_t n)
{
    void *p = std::malloc(n != 0 ? n : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

} // namespace

void watch(const std::string &file, size_t k, refusal how)
{
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        throw std::runtime_error("failing_new: " + file + " is not loaded");
    const void *entry = dlsym(handle, "mexFunction");
    dlclose(handle);
    const void *module = entry != nullptr ? module_of(entry) : nullptr;
    if (module == nullptr)
        throw std::runtime_error("failing_new: no mexFunction in " + file);
    watching = watch_state{module, k, how, 0};
}

size_t stop()
{
    const size_t counted = watching.counted;
    watching = watch_state{};
    return counted;
}

void watch_others(const std::string &file, size_t k)
{
    watch(file, 0);
    const void *module = watching.module;
    watching = watch_state{};
    others_watcher = std::this_thread::get_id();
    others_counted = 0;
    others_refused = k;
    others_module = module;
}

size_t stop_others()
{
    others_module = nullptr;
    return others_counted.load();
}

} // namespace failing_new

// The address each form returns to is the allocating code's own: the call into
// operator new is made from the plug-in (the allocator templates are inlined there).
void *operator new(std::size_t n)
{
    failing_new::count(__builtin_return_address(0));
    return failing_new::take(n);
}

void *operator new[](std::size_t n)
{
    failing_new::count(__builtin_return_address(0));
    return failing_new::take(n);
}

void *operator new(std::size_t n, const std::nothrow_t &) noexcept
{
    try {
        failing_new::count(__builtin_return_address(0));
        return failing_new::take(n);
    } catch (...) {
        return nullptr;
    }
}

void *operator new[](std::size_t n, const std::nothrow_t &) noexcept
{
    try {
        failing_new::count(__builtin_return_address(0));
        return failing_new::take(n);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
