// The engine gateways when the C++ library runs out: the engine takes its working
// memory and threads from it, and what it throws on the calling thread
// (std::bad_alloc, std::system_error) must not leave mexFunction. Each allocation the
// plug-in makes on the calling thread is refused in turn (failing_new.h); the call must
// end with the gateway's error (kelvara:outOfMemory, kelvara:systemError), having freed
// its size list and destroyed its results, and the next call must give the engine's
// bits.
#include "core_support.h"
#include "engine_support.h"
#include "failing_new.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace core_test;
using namespace engine_test;
using failing_new::refusal;
using standin::column;
using standin::result_rule;

namespace {

struct gateway_call {
    const char *what;
    const char *gateway; // its name, which its messages carry
    const char *file;
    int nlhs;
    std::vector<array> args;
    result_rule rule;
};

std::vector<gateway_call> calls(double threads)
{
    const matrix x = noise_matrix(700, 2, 31), y = noise_matrix(700, 2, 32);
    const array sizes = column({4, 9, 100, 700}), q = column({-3, 0, 0.5, 4});
    const array sliding = with(&settings::threads, threads, {2, 1, 2, 3, 0, 0, 1}).as_row();
    const array forward = with(&settings::threads, threads).as_row();
    return {
        {"DFA, sliding", "kelvara_engine", KELVARA_ENGINE_PLUGIN_PATH, 2, {x.as_array(), sizes, sliding}, {}},
        {"DFA, default sizes", "kelvara_engine", KELVARA_ENGINE_PLUGIN_PATH, 2,
         {x.as_array(), default_request(), forward}, {}},
        {"MF-DFA", "kelvara_mfdfa_engine", KELVARA_MFDFA_ENGINE_PLUGIN_PATH, 3, {x.as_array(), sizes, forward, q},
         {3, false}},
        {"DCCA", "kelvara_dcca_engine", KELVARA_DCCA_ENGINE_PLUGIN_PATH, 3,
         {x.as_array(), y.as_array(), sizes, sliding}, {3, true}},
    };
}

const standin::plugin &open(const gateway_call &c)
{
    static std::vector<std::unique_ptr<standin::plugin>> opened;
    for (const auto &p : opened)
        if (p->file() == c.file)
            return *p;
    opened.push_back(std::make_unique<standin::plugin>(c.file));
    return *opened.back();
}

// The call ended with the gateway's error for `how`, raised once by the plug-in, with
// no violation; the plug-in released its one block, the size list, and destroyed the
// arrays it had made for its results, and no result came back.
::testing::AssertionResult ended_refused(const gateway_call &c, refusal how, const call_result &r)
{
    const std::string name = c.gateway;
    auto failure = [&](const char *why) { return ::testing::AssertionFailure() << why << "\n  " << describe(r); };
    if (!r.failed() || r.host_error || r.errors_raised != 1)
        return failure("not ended by one error of the plug-in");
    if (!r.violations.empty())
        return failure("violations recorded");
    if (how == refusal::bad_alloc && (r.identifier != "kelvara:outOfMemory" || r.message != name + ": out of memory"))
        return failure("not the gateway's out-of-memory error");
    if (how == refusal::system_error &&
        (r.identifier != "kelvara:systemError" ||
         r.message.rfind(name + ": the system refused a resource the call needs (refused by the test", 0) != 0))
        return failure("not the gateway's error for a refused resource");
    if (r.memory.allocs().size() != 1 || r.memory.releases().size() != 1 || r.memory.reclaimed_blocks != 0)
        return failure("the size list was not released before the error");
    if (r.reclaimed_arrays != 0)
        return failure("the results were not destroyed before the error");
    if (!r.results.empty())
        return failure("results returned");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_results(const call_result &want, const call_result &r)
{
    if (!r.returned() || !r.violations.empty() || r.results.size() != want.results.size())
        return ::testing::AssertionFailure() << describe(r);
    for (size_t slot = 0; slot < want.results.size(); ++slot) {
        ::testing::AssertionResult same = same_doubles(want.values(slot), r.values(slot));
        if (!same)
            return same << " (result " << slot << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Each allocation of the calling thread refused in turn, on one thread and on four. A
// refusal may fall on starting a thread (the calling thread waits on its workers while
// it watches for Ctrl-C), which the engine absorbs by sharing the work among the
// threads it has: such a call returns the bits of an unrefused one. Any other refusal
// ends the call with the gateway's error, never the process, and some always do: the
// engine's own lists of columns, runs and sums.
TEST(EngineAllocator, EachAllocationOfTheCallingThreadRefusedInTurn)
{
    for (double threads : {1.0, 4.0}) {
        for (refusal how : {refusal::bad_alloc, refusal::system_error}) {
            for (const gateway_call &c : calls(threads)) {
                SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(static_cast<int>(threads)) + " thread(s), " +
                             (how == refusal::bad_alloc ? "bad_alloc" : "system_error"));
                const standin::plugin &gateway = open(c);
                failing_new::watch(c.file, 0);
                const call_result whole = gateway.call(c.nlhs, c.args, c.rule);
                const size_t allocations = failing_new::stop();
                ASSERT_TRUE(whole.returned() && whole.violations.empty()) << describe(whole);
                size_t ended = 0;
                for (size_t k = 1; k <= allocations; ++k) {
                    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(allocations) +
                                 " refused");
                    failing_new::watch(c.file, k, how);
                    const call_result r = gateway.call(c.nlhs, c.args, c.rule);
                    failing_new::stop();
                    if (r.returned()) {
                        EXPECT_TRUE(same_results(whole, r));
                    } else {
                        ++ended;
                        EXPECT_TRUE(ended_refused(c, how, r));
                    }
                }
                EXPECT_GT(ended, 0u) << "no refusal reached the gateway";
                EXPECT_TRUE(same_results(whole, gateway.call(c.nlhs, c.args, c.rule)));
            }
        }
    }
}

// Each allocation of the engine's worker threads refused in turn (at most the first 40
// in the order they come): what a worker throws stops the others and ends the call on
// the calling thread with the gateway's error, never the process; an allocation that
// is not reached leaves the call's bits.
TEST(EngineAllocator, AllocationsOfTheWorkersRefused)
{
    for (const gateway_call &c : calls(4.0)) {
        SCOPED_TRACE(c.what);
        const standin::plugin &gateway = open(c);
        failing_new::watch_others(c.file, 0);
        const call_result whole = gateway.call(c.nlhs, c.args, c.rule);
        const size_t allocations = failing_new::stop_others();
        ASSERT_TRUE(whole.returned() && whole.violations.empty()) << describe(whole);
        ASSERT_GT(allocations, 0u) << "the workers allocate nothing: the test shows nothing";
        size_t ended = 0;
        for (size_t k = 1; k <= std::min<size_t>(allocations, 40); ++k) {
            SCOPED_TRACE("worker allocation " + std::to_string(k) + " of " + std::to_string(allocations));
            failing_new::watch_others(c.file, k);
            const call_result r = gateway.call(c.nlhs, c.args, c.rule);
            failing_new::stop_others();
            if (r.returned()) {
                EXPECT_TRUE(same_results(whole, r));
            } else {
                ++ended;
                EXPECT_TRUE(ended_refused(c, refusal::bad_alloc, r));
            }
        }
        EXPECT_GT(ended, 0u) << "no refusal reached the gateway";
    }
}
