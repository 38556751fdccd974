// Ctrl-C through the stand-in host, MATLAB's way (utIsInterruptPending): a call of
// kelvara_core or of an engine gateway that finds an interrupt pending at any of its
// polls ends with the error "kelvara:interrupted", having freed every block and
// destroyed every array it made itself; it returns nothing, asks no more, and the
// next call gives the bits of a call never interrupted.
#include "core_support.h"
#include "dfa_engine.h"
#include "engine_support.h"

#include <functional>
#include <string>

using namespace core_test;
using namespace engine_test;
using standin::column;
using standin::result_rule;
using standin::sparse;

namespace {

const char *const INTERRUPTED = "Interrupted (Ctrl-C): the call stopped and returned nothing.";

// The call ended at poll `polls` with the interrupt's error, and released what it
// took before it ended: the host had nothing left to reclaim.
::testing::AssertionResult interrupted_cleanly(const call_result &r, size_t polls)
{
    auto failure = [&](const char *why) { return ::testing::AssertionFailure() << why << "\n  " << describe(r); };
    if (!r.failed() || r.host_error || r.errors_raised != 1)
        return failure("not ended by one error of the plug-in");
    if (r.message != INTERRUPTED || r.identifier != "kelvara:interrupted")
        return failure("not the interrupt's error");
    if (!r.violations.empty())
        return failure("violations recorded");
    if (r.interrupt_polls != polls)
        return failure(("not ended at poll " + std::to_string(polls)).c_str());
    if (r.memory.releases().size() != r.memory.allocs().size() || r.memory.reclaimed_blocks != 0)
        return failure("blocks left for the host to reclaim");
    if (r.reclaimed_arrays != 0)
        return failure("arrays left for the host to destroy");
    return ::testing::AssertionSuccess();
}

} // namespace

// kelvara_core asks as it forms the profile and throughout the kernel's sweeps, the same
// number of times in every call: interrupted at its first poll (in the profile), its
// second, its middle one or its last, it stops there; one poll later, it completes.
TEST(Interrupt, KelvaraCoreStopsAtAnyPoll)
{
    const uint32_t N = 600000;
    std::vector<standin::sparse_entry> steps;
    for (uint32_t i = 0; i < N; i += 997)
        steps.push_back({i, 0, static_cast<double>(i % 7) - 3.0});
    const struct {
        const char *what;
        std::vector<array> args;
    } cases[] = {
        {"default sizes of a walk", {column(random_walk(N, 1))}},
        {"sizes of both forms, sparse x",
         {sparse(mxDOUBLE_CLASS, N, 1, steps), column({double(N), 400000, 99999, 5000, 700, 64, 17, 5, 4, 3})}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const call_result whole = call2(c.args);
        ASSERT_TRUE(returned_cleanly(whole));
        const size_t P = whole.interrupt_polls;
        ASSERT_GE(P, 3u) << describe(whole);
        for (size_t k : {size_t{1}, size_t{2}, P / 2, P}) {
            standin::interrupt_after(k);
            EXPECT_TRUE(interrupted_cleanly(call2(c.args), k));
        }
        standin::interrupt_after(P + 1);
        const call_result late = call2(c.args);
        ASSERT_TRUE(returned_cleanly(late));
        EXPECT_EQ(P, late.interrupt_polls);
        EXPECT_TRUE(same_doubles(flucts_of(whole), flucts_of(late)));
        EXPECT_TRUE(same_doubles(flucts_of(whole), flucts_of(call2(c.args))));
    }
}

namespace {

struct engine_gateway {
    const char *name;
    const char *path;
    result_rule rule;
    // The arguments of a call on x (and y), the given sizes and settings.
    std::function<std::vector<array>(const matrix &, const matrix &, const array &, const settings &)> args;
    size_t sequences; // read before the work: x, or x and y
};

const std::vector<double> Q = {-3, 0, 2};

const engine_gateway GATEWAYS[] = {
    {"kelvara_engine", KELVARA_ENGINE_PLUGIN_PATH, {2, true},
     [](const matrix &x, const matrix &, const array &sizes, const settings &s) {
         return std::vector<array>{x.as_array(), sizes, s.as_row()};
     },
     1},
    {"kelvara_mfdfa_engine", KELVARA_MFDFA_ENGINE_PLUGIN_PATH, {3, false},
     [](const matrix &x, const matrix &, const array &sizes, const settings &s) {
         return std::vector<array>{x.as_array(), sizes, s.as_row(), column(Q)};
     },
     1},
    {"kelvara_dcca_engine", KELVARA_DCCA_ENGINE_PLUGIN_PATH, {3, true},
     [](const matrix &x, const matrix &y, const array &sizes, const settings &s) {
         return std::vector<array>{x.as_array(), y.as_array(), sizes, s.as_row()};
     },
     2},
};

} // namespace

// Each engine gateway asks first before it reads anything, then every 2^20 samples as
// it reads each sequence, then at once and every 10 ms while its workers run (the
// calling thread asks; the workers only see a flag). Interrupted at its first poll, at
// its second (reading x), and at the second and third polls of the work (10 and 20 ms
// into work that takes a large part of a second), each call ends there.
TEST(Interrupt, EngineGatewaysStopBeforeAndDuringTheirWork)
{
    const uint32_t N = uint32_t{1} << 21;
    const matrix long_x = noise_matrix(N, 1, 3), long_y = noise_matrix(N, 1, 4);
    const matrix small_x = noise_matrix(3000, 2, 5), small_y = noise_matrix(3000, 2, 6);
    settings heavy = with_order(10);
    settings shared = with_order(2);
    shared.threads = 3;
    for (const engine_gateway &g : GATEWAYS) {
        SCOPED_TRACE(g.name);
        const standin::plugin gateway(g.path);
        const std::vector<array> small = g.args(small_x, small_y, column({3000, 500, 37, 4}), shared);
        const call_result before = gateway.call(g.rule.count, small, g.rule);
        ASSERT_TRUE(before.returned() && before.violations.empty()) << describe(before);
        EXPECT_GE(before.interrupt_polls, 1u);

        const std::vector<array> big = g.args(long_x, long_y, column({double(N), N / 2, N / 4}), heavy);
        const size_t reading = g.sequences * (N >> 20);
        for (size_t k : {size_t{1}, size_t{2}, reading + 2, reading + 3}) {
            standin::interrupt_after(k);
            EXPECT_TRUE(interrupted_cleanly(gateway.call(g.rule.count, big, g.rule), k)) << "poll " << k;
        }

        const call_result after = gateway.call(g.rule.count, small, g.rule);
        ASSERT_TRUE(after.returned() && after.violations.empty()) << describe(after);
        for (int k = 0; k < g.rule.count; ++k)
            EXPECT_TRUE(same_doubles(before.values(static_cast<size_t>(k)), after.values(static_cast<size_t>(k))))
                << "result " << k;
    }
}
