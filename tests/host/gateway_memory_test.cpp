// Memory discipline of kelvara_core through the stand-in host: its working arrays and
// the analysis' plan and workspace taken in order and released in order on success, nothing leaked, nothing released
// after an error, argument data left alone, zero-byte blocks never touched (the
// stand-in makes each of those a fault or a recorded violation).
#include "core_support.h"
#include "dfa.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace core_test;
using standin::column;
using standin::full;
using standin::mem_event;
using standin::mem_op;
using standin::sparse;

namespace {

struct working_arrays {
    size_t N;
    size_t count;
};

// On success the call takes five blocks, in this order: the profile (N x 8), the size
// list (count x 4), the fluctuation list (count x 8), then what the analysis asks for
// through its plan: the plan (fluct_plan_bytes(count) bytes) and the kernels'
// workspace (fluct_workspace_bytes of that plan). It releases the workspace and the
// plan once the fluctuations are computed, then the profile, the size list and the
// fluctuation list, in that order, and nothing is left for the host to reclaim.
void expect_working_arrays(const call_result &r, working_arrays w)
{
    std::vector<uint32_t> sizes;
    for (double n : sizes_of(r))
        sizes.push_back(static_cast<uint32_t>(n));
    ASSERT_EQ(w.count, sizes.size());
    const auto N = static_cast<uint32_t>(w.N), count = static_cast<uint32_t>(w.count);
    std::vector<unsigned char> block(fluct_plan_bytes(count));
    const size_t workspace = fluct_workspace_bytes(plan_fluctuations(N, sizes.data(), count, block.data()));
    const size_t bytes[5] = {8 * w.N, 4 * w.count, 8 * w.count, block.size(), workspace};
    const std::vector<std::pair<mem_op, size_t>> order = {
        {mem_op::alloc, 0},   {mem_op::alloc, 1},   {mem_op::alloc, 2},   {mem_op::alloc, 3},  {mem_op::alloc, 4},
        {mem_op::release, 4}, {mem_op::release, 3}, {mem_op::release, 0}, {mem_op::release, 1}, {mem_op::release, 2}};
    ASSERT_EQ(order.size(), r.memory.events.size()) << describe(r);
    for (size_t i = 0; i < order.size(); ++i) {
        const mem_event &e = r.memory.events[i];
        EXPECT_TRUE(e.op == order[i].first && e.block == order[i].second) << "event " << i << ": " << describe(r);
        if (e.op == mem_op::alloc && e.block < 5) {
            EXPECT_EQ(bytes[e.block], e.bytes) << "block " << e.block;
        }
    }
    const std::vector<mem_event> allocs = r.memory.allocs();
    for (size_t b = 0; b < 3; ++b) // the lists are taken as count-by-size requests
        EXPECT_EQ(bytes[b] / (b == 1 ? 4 : 8), allocs[b].count) << "block " << b;
    EXPECT_EQ(0u, r.memory.reclaimed_blocks);
    EXPECT_EQ(0u, r.memory.reclaimed_bytes);
}

} // namespace

TEST(GatewayMemory, WorkingArraysReleasedInOrderOnSuccess)
{
    const struct {
        const char *what;
        std::vector<array> args;
        working_arrays w;
    } cases[] = {
        {"default sizes, N = 10", {column(ramp(10))}, {10, 3}},
        {"default sizes, N = 1000", {column(uniform_noise(1000, 2))}, {1000, 9}},
        {"given sizes", {column(ramp(10)), column({3, 10.7})}, {10, 2}},
        {"given sizes of a narrower class", {column(ramp(10)), full(mxINT8_CLASS, 4, 1, {3, 4, 5, 6})}, {10, 4}},
        {"sparse x and sparse sizes",
         {sparse(mxDOUBLE_CLASS, 10, 1, {{2, 0, 1.0}}), sparse(mxDOUBLE_CLASS, 2, 1, {{0, 0, 4.0}, {1, 0, 5.0}})},
         {10, 2}},
        {"N = 3: one default size", {column({1, 2, 3})}, {3, 1}},
        {"N = 2: no default size, zero-byte lists", {column({1, 2})}, {2, 0}},
        {"N = 0: every block zero bytes", {column({})}, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const call_result r = call2(c.args);
        ASSERT_TRUE(returned_cleanly(r));
        expect_working_arrays(r, c.w);
    }
}

namespace {

// Peak bytes of live mxCalloc blocks that one call may reach: the profile's 8N bytes and
// nothing else that grows with N. Per window size the gateway holds 12 bytes (a 4-byte
// size and an 8-byte value) and the fluctuation routine may keep a small record (its
// position in the list, a sum, the extent of the fitted part); 64 bytes per size covers
// both with room to spare. Beyond that the routine may use working buffers of a fixed
// size, whatever N and the sizes are: 256 KiB. A trend or residual buffer of N doubles
// would add another 8N and exceed the bound from N = 10^5 on.
size_t peak_bound(size_t N, size_t count) { return 8 * N + 256 * 1024 + 64 * count; }

// `count` sizes for a sequence of N samples: 64 distinct sizes spread geometrically over
// 3..N (fewer for small N), repeated in a scrambled order to fill the list.
std::vector<double> long_size_list(size_t N, size_t count)
{
    std::vector<double> distinct;
    for (int i = 0; i < 64; ++i) {
        const double n = std::floor(3.0 * std::pow(static_cast<double>(N) / 3.0, i / 63.0));
        if (distinct.empty() || n != distinct.back())
            distinct.push_back(n);
    }
    std::vector<double> sizes(count);
    for (size_t k = 0; k < count; ++k)
        sizes[k] = distinct[(k * 37) % distinct.size()];
    return sizes;
}

} // namespace

TEST(GatewayMemory, PeakWorkingMemoryIsTheProfileAndASmallConstant)
{
    for (size_t N : {size_t{1000}, size_t{100000}, size_t{1000000}}) {
        const std::vector<double> x = uniform_noise(N, 3);
        const struct {
            std::string what;
            std::vector<double> sizes;  // empty: default sizes
        } cases[] = {
            {"default sizes", {}},
            {"4096 given sizes", long_size_list(N, 4096)},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE("N = " + std::to_string(N) + ", " + c.what);
            const call_result r = c.sizes.empty() ? call2({column(x)}) : call2({column(x), column(c.sizes)});
            ASSERT_TRUE(returned_cleanly(r));
            const size_t count = sizes_of(r).size();
            // The three working arrays are live together, so the peak holds them at least.
            EXPECT_GE(r.memory.peak_bytes, 8 * N + 12 * count) << describe(r);
            EXPECT_LE(r.memory.peak_bytes, peak_bound(N, count)) << describe(r);
        }
    }
}

TEST(GatewayMemory, NothingReleasedAfterAnError)
{
    // Which working arrays exist when each check fails: none before the profile, the
    // profile from the checks on intervals on, the size list too at the size check.
    const struct {
        const char *what;
        int nlhs;
        std::vector<array> args;
        int message;
        std::vector<size_t> held_bytes;
    } cases[] = {
        {"message 1", 1, {column(ramp(10))}, 1, {}},
        {"message 2", 2, {standin::row(ramp(10))}, 2, {}},
        {"message 3", 2, {full(mxSINGLE_CLASS, 10, 1, ramp(10))}, 3, {}},
        {"message 4", 2, {column(ramp(10)), standin::row({3, 4})}, 4, {80}},
        {"message 5", 2, {column(ramp(10)), standin::without_data(mxCELL_CLASS, 2, 1)}, 5, {80}},
        {"message 6", 2, {column(ramp(10)), column({3})}, 6, {80}},
        {"message 7", 2, {column(ramp(10)), column({3, 4, 11})}, 7, {80, 12}},
        {"message 7 with N = 0: zero-byte profile", 2, {column({}), column({3, 3})}, 7, {0, 8}},
        {"message 7 from sparse sizes", 2, {column(ramp(10)), sparse(mxDOUBLE_CLASS, 2, 1, {})}, 7, {80, 8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const call_result r = core().call(c.nlhs, c.args);
        ASSERT_TRUE(ended_with(c.message, r));
        const std::vector<mem_event> allocs = r.memory.allocs();
        ASSERT_EQ(c.held_bytes.size(), allocs.size()) << describe(r);
        size_t total = 0;
        for (size_t b = 0; b < allocs.size(); ++b) {
            EXPECT_EQ(c.held_bytes[b], allocs[b].bytes) << "block " << b;
            total += allocs[b].bytes;
        }
        EXPECT_TRUE(r.memory.releases().empty());
        EXPECT_EQ(allocs.size(), r.memory.reclaimed_blocks);
        EXPECT_EQ(total, r.memory.reclaimed_bytes);
        EXPECT_TRUE(r.results.empty()) << "no results after an error";
    }
}

TEST(GatewayMemory, CallsAreSelfContained)
{
    // A call in between, of another shape and with default sizes, changes nothing in a
    // repeated call on the same argument arrays: no state survives a call, and the
    // arguments (read-only to the plug-in) still hold what they held.
    const array x = column(uniform_noise(64, 4)), sizes = column({64, 16, 4});
    const call_result first = call2({x, sizes});
    ASSERT_TRUE(returned_cleanly(first));
    const call_result other = call2({column(ramp(1000))});
    ASSERT_TRUE(returned_cleanly(other));
    const call_result again = call2({x, sizes});
    ASSERT_TRUE(returned_cleanly(again));
    ASSERT_EQ(first.memory.events.size(), again.memory.events.size());
    for (size_t k = 0; k < first.memory.events.size(); ++k) {
        EXPECT_EQ(first.memory.events[k].block, again.memory.events[k].block);
        EXPECT_EQ(first.memory.events[k].bytes, again.memory.events[k].bytes);
    }
    EXPECT_TRUE(same_doubles(sizes_of(first), sizes_of(again)));
    EXPECT_TRUE(same_doubles(flucts_of(first), flucts_of(again)));
}
