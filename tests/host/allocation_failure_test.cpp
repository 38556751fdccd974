// Every gateway when the host runs out of memory: the stand-in refuses each of the
// call's requests for host memory in turn (mxCalloc, mxCreateDoubleMatrix), as MATLAB's
// allocator does, by ending the call inside the host. The call must then end with that
// error alone, hold nothing the host does not take back, return no result, and leave
// nothing behind that changes the next call.
#include "core_support.h"
#include "engine_support.h"

#include <memory>
#include <string>
#include <vector>

using namespace core_test;
using namespace engine_test;
using standin::column;
using standin::result_rule;

namespace {

const standin::plugin &open_once(const char *file)
{
    // One object per file for the whole program; dlopen counts the opens.
    static std::vector<std::unique_ptr<standin::plugin>> opened;
    for (const auto &p : opened)
        if (p->file() == file)
            return *p;
    opened.push_back(std::make_unique<standin::plugin>(file));
    return *opened.back();
}

// One call of a gateway, and the requests for host memory it makes when none is refused.
struct gateway_call {
    const char *what;
    const char *file;
    int nlhs;
    std::vector<array> args;
    result_rule rule;
    size_t requests;
};

std::vector<gateway_call> calls()
{
    const matrix x = noise_matrix(600, 2, 21), y = noise_matrix(600, 2, 22);
    const array sizes = column({4, 16, 150, 600}), q = column({-2, 0, 2});
    const array fine = settings().as_row(), two_threads = with(&settings::threads, 2).as_row();
    // kelvara_core: the profile, the size list, the fluctuation list, the plan, the
    // workspace, then its two results. The engines: the size list, then their results.
    return {
        {"kelvara_core, default sizes", KELVARA_PLUGIN_PATH, 2, {column(uniform_noise(1000, 23))}, {}, 7},
        {"kelvara_core, given sizes", KELVARA_PLUGIN_PATH, 2, {column(uniform_noise(1000, 23)), sizes}, {}, 7},
        {"kelvara_engine, default sizes", KELVARA_ENGINE_PLUGIN_PATH, 2, {x.as_array(), default_request(), fine},
         {}, 3},
        {"kelvara_engine, given sizes, two threads", KELVARA_ENGINE_PLUGIN_PATH, 2,
         {x.as_array(), sizes, two_threads}, {}, 3},
        {"kelvara_mfdfa_engine", KELVARA_MFDFA_ENGINE_PLUGIN_PATH, 3, {x.as_array(), sizes, fine, q}, {3, false}, 4},
        {"kelvara_dcca_engine", KELVARA_DCCA_ENGINE_PLUGIN_PATH, 3, {x.as_array(), y.as_array(), sizes, two_threads},
         {3, true}, 4},
    };
}

// The call ended with the host's out-of-memory error at request k, raised once, with
// no violation; every block the plug-in had not released yet was reclaimed by the host,
// and no result came back.
::testing::AssertionResult ended_out_of_memory_at(size_t k, const call_result &r)
{
    auto failure = [&](const char *why) { return ::testing::AssertionFailure() << why << "\n  " << describe(r); };
    if (!r.failed() || !r.host_error || r.message != "Out of memory.")
        return failure("not ended by the host's out-of-memory error");
    if (r.errors_raised != 1)
        return failure("more than one error raised");
    if (!r.violations.empty())
        return failure("violations recorded");
    if (r.memory.host_allocations != k)
        return failure("the call went on asking for host memory after a refusal");
    if (r.memory.reclaimed_blocks != r.memory.allocs().size() - r.memory.releases().size())
        return failure("blocks neither released nor reclaimed");
    if (!r.results.empty())
        return failure("results returned");
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(AllocationFailure, EveryRequestOfEveryGatewayRefusedInTurn)
{
    for (const gateway_call &c : calls()) {
        SCOPED_TRACE(c.what);
        const standin::plugin &gateway = open_once(c.file);
        const call_result whole = gateway.call(c.nlhs, c.args, c.rule);
        ASSERT_TRUE(whole.returned() && whole.violations.empty()) << describe(whole);
        ASSERT_EQ(c.requests, whole.memory.host_allocations) << describe(whole);
        for (size_t k = 1; k <= c.requests; ++k) {
            SCOPED_TRACE("request " + std::to_string(k) + " refused");
            standin::refuse_allocation_in_next_call(k);
            EXPECT_TRUE(ended_out_of_memory_at(k, gateway.call(c.nlhs, c.args, c.rule)));
        }
        // Nothing of the refused calls is left over: the next call gives the same bits.
        const call_result again = gateway.call(c.nlhs, c.args, c.rule);
        ASSERT_TRUE(again.returned() && again.violations.empty()) << describe(again);
        ASSERT_EQ(whole.results.size(), again.results.size());
        for (size_t slot = 0; slot < whole.results.size(); ++slot)
            EXPECT_TRUE(same_doubles(whole.values(slot), again.values(slot))) << "result " << slot;
    }
}
