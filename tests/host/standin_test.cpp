// The stand-in host's own checks, shown on a plug-in that breaks each rule on request.
#include "bad_plugin.h"
#include "standin.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <string>

using standin::array;
using standin::call_result;
using standin::column;
using standin::full;
using standin::mem_op;
using standin::violation_kind;
using standin::without_data;

namespace {

const standin::plugin &bad()
{
    static const standin::plugin p(KELVARA_BAD_PLUGIN_PATH);
    return p;
}

// The plug-in is steered by its first argument, a 1-by-1 double holding the mode's number.
array mode(bad_plugin_mode m) { return column({static_cast<double>(m)}); }

// Two is the default for nlhs because the host's default rule wants two filled results; tests of
// the slots pass other counts.
call_result run(bad_plugin_mode m, int nlhs = 2) { return bad().call(nlhs, {mode(m)}); }

// The operand follows the mode, so it is argument 1 of the plug-in. Modes that act on "the
// argument" work on this one.
call_result run_on(bad_plugin_mode m, const array &operand, int nlhs = 2)
{
    return bad().call(nlhs, {mode(m), operand});
}

// A normal return whose only violations are of `kind`.
::testing::AssertionResult returned_with_only(violation_kind kind, const call_result &r)
{
    // At least one violation of the kind is required here, and the loop then refuses any other
    // kind. Several of the same kind still pass; a test that cares about the number checks it
    // separately.
    if (!r.returned() || !r.has(kind))
        return ::testing::AssertionFailure() << "expected a return with \"" << standin::name_of(kind) << "\"\n  "
                                             << describe(r);
    for (const standin::violation &v : r.violations)
        if (v.kind != kind)
            return ::testing::AssertionFailure() << "unexpected violation\n  " << describe(r);
    return ::testing::AssertionSuccess();
}

// EXPECT_EXIT matches this as a regular expression against the child's standard error; the address
// differs from run to run, hence the pattern.
const char *const fault_report = "stand-in host: memory fault at 0x[0-9a-f]+ during a call of the plug-in";

// Whether this program is built with AddressSanitizer (GCC says so by a macro, clang
// by a feature).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool with_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own because a compiler without __has_feature could not
// parse the call, even behind a defined() check on the same line.
constexpr bool with_address_sanitizer = true;
#else
constexpr bool with_address_sanitizer = false;
#endif
#else
constexpr bool with_address_sanitizer = false;
#endif

// How a fault ends the process: by SIGSEGV; in a build with AddressSanitizer, whose
// handler the stand-in hands the fault on to, by its report and exit status 1.
bool ended_by_fault(int status)
{
    // Exit status 1 counts only in a sanitizer build. In a plain build it would be an ordinary
    // exit, not a fault, and must fail the test.
    if (with_address_sanitizer && WIFEXITED(status) && WEXITSTATUS(status) == 1)
        return true;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV;
}

} // namespace

TEST(StandinHost, CleanCallIsRecorded)
{
    const call_result r = run(mode_ok);
    ASSERT_TRUE(r.returned()) << describe(r);
    EXPECT_TRUE(r.violations.empty()) << describe(r);
    EXPECT_EQ(0, r.errors_raised);
    ASSERT_EQ(2u, r.results.size());
    EXPECT_EQ((std::vector<double>{1, 2, 3}), r.values(0));
    EXPECT_EQ((std::vector<double>{4, 5, 6}), r.values(1));
    ASSERT_EQ(2u, r.memory.events.size());
    EXPECT_EQ(mem_op::alloc, r.memory.events[0].op);
    // One request of 3 elements of 8 bytes gives the 24 bytes checked below, which are also the
    // peak, since no other block is ever live.
    EXPECT_EQ(3u, r.memory.events[0].count);
    EXPECT_EQ(8u, r.memory.events[0].size);
    EXPECT_EQ(24u, r.memory.events[0].bytes);
    EXPECT_EQ(mem_op::release, r.memory.events[1].op);
    // A release refers to its block by the order of allocation, so 0 is the block of the first
    // event.
    EXPECT_EQ(0u, r.memory.events[1].block);
    EXPECT_EQ(24u, r.memory.peak_bytes);
    EXPECT_EQ(0u, r.memory.reclaimed_blocks);
    // The list must hold something before its first entry is read. That entry is the plug-in
    // fetching its mode from argument 0.
    ASSERT_FALSE(r.host_calls.empty());
    EXPECT_EQ("mxGetPr", r.host_calls[0].function);
    EXPECT_EQ(0, r.host_calls[0].argument);
}

TEST(StandinHost, PeakOfLiveBytes)
{
    const call_result r = run(mode_peak);
    ASSERT_TRUE(r.returned() && r.violations.empty()) << describe(r);
    EXPECT_EQ(300u, r.memory.peak_bytes);
    ASSERT_EQ(6u, r.memory.events.size());
    // Each block appears twice, first allocated and then released: 0 and 1 are taken, 0 goes back,
    // 2 is taken, then 1 and 2 go back. At most two are live together, so the peak of 300 is the
    // larger of the pairs 0 + 1 and 1 + 2, not the sum of all three.
    const size_t blocks[] = {0, 1, 0, 2, 1, 2};
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ(blocks[k], r.memory.events[k].block) << k;
}

TEST(StandinHost, MemoryBreaches)
{
    const call_result leak = run(mode_leak);
    EXPECT_TRUE(returned_with_only(violation_kind::leaked_block, leak));
    // The host takes the block back after reporting it, so a leak shows both as a violation and in
    // the reclaimed counts.
    EXPECT_EQ(1u, leak.memory.reclaimed_blocks);
    EXPECT_EQ(24u, leak.memory.reclaimed_bytes);

    const call_result twice = run(mode_double_free);
    EXPECT_TRUE(returned_with_only(violation_kind::double_free, twice));
    // Only the first release is logged; the second becomes a violation and leaves no release
    // event.
    EXPECT_EQ(1u, twice.memory.releases().size());

    // Neither an argument's data nor a stack address came from the host's allocator, so freeing
    // either is reported as foreign, and the call still runs to its return.
    EXPECT_TRUE(returned_with_only(violation_kind::foreign_free, run_on(mode_free_argument_data, column({1, 2}))));
    EXPECT_TRUE(returned_with_only(violation_kind::foreign_free, run(mode_free_stack_address)));
}

TEST(StandinHost, ErrorEndsTheCallAndTheHostReclaims)
{
    const call_result r = run(mode_error_after_alloc);
    ASSERT_TRUE(r.failed()) << describe(r);
    EXPECT_EQ("after two blocks", r.message);
    EXPECT_FALSE(r.host_error);
    // Blocks held when an error is raised are no leak: unlike after a normal return, the host is
    // expected to reclaim them.
    EXPECT_TRUE(r.violations.empty()) << describe(r);
    // What the host reclaims is counted apart and never logged as a release, so this list shows
    // only what the plug-in freed itself.
    EXPECT_TRUE(r.memory.releases().empty());
    EXPECT_EQ(2u, r.memory.reclaimed_blocks);
    EXPECT_EQ(24u, r.memory.reclaimed_bytes);
    EXPECT_TRUE(r.results.empty());
}

// mode_peak asks for host memory five times: three blocks, then the two result arrays.
// Refusing any one of them ends the call there, inside the host, and the host takes
// back every block and array the call had; the choice lasts for one call only.
TEST(StandinHost, ARefusedAllocationEndsTheCallInsideTheHost)
{
    const call_result whole = run(mode_peak);
    ASSERT_TRUE(whole.returned() && whole.violations.empty()) << describe(whole);
    // The loop below depends on this count; if the mode made another number of requests, the
    // refusals would hit other steps.
    ASSERT_EQ(5u, whole.memory.host_allocations);
    // Refusing request 3 finds one block held, not two, because block 0 has gone back by then.
    // From request 4 on all three blocks are released. Entry 0 is only padding.
    const size_t held_blocks[] = {0, 0, 1, 1, 0, 0}; // by the refused request, from 1
    for (size_t k = 1; k <= 5; ++k) {
        SCOPED_TRACE("refusing request " + std::to_string(k));
        standin::refuse_allocation_in_next_call(k);
        const call_result r = run(mode_peak);
        ASSERT_TRUE(r.failed()) << describe(r);
        EXPECT_TRUE(r.host_error);
        EXPECT_EQ("Out of memory.", r.message);
        EXPECT_EQ(1, r.errors_raised);
        EXPECT_TRUE(r.violations.empty()) << describe(r);
        // The refused request is itself counted, so the count equals k.
        EXPECT_EQ(k, r.memory.host_allocations);
        // Only the first three requests are blocks. Refusing the fifth leaves 4 granted requests,
        // of which 3 are blocks and one is a result array, hence the cap.
        EXPECT_EQ(std::min<size_t>(k - 1, 3), r.memory.allocs().size());
        EXPECT_EQ(held_blocks[k], r.memory.reclaimed_blocks) << describe(r);
        EXPECT_TRUE(r.results.empty());
    }
    // The mode makes five requests, so a refusal set for the sixth is never reached and the call
    // must succeed.
    standin::refuse_allocation_in_next_call(6);
    const call_result beyond = run(mode_peak);
    EXPECT_TRUE(beyond.returned() && beyond.violations.empty()) << describe(beyond);
    // This refusal is used up by the failing call; the next run sets none and shows that nothing
    // carried over.
    standin::refuse_allocation_in_next_call(1);
    ASSERT_TRUE(run(mode_peak).failed());
    const call_result after = run(mode_peak);
    EXPECT_TRUE(after.returned() && after.violations.empty()) << "the choice outlived its call: " << describe(after);
}

TEST(StandinHost, ReturningAfterAnErrorIsAViolation)
{
    const call_result r = run(mode_swallow_error);
    // The plug-in catches the host's error and returns as if nothing had happened. The host still
    // keeps the message and the count of errors raised.
    EXPECT_TRUE(returned_with_only(violation_kind::returned_after_error, r));
    EXPECT_EQ("swallowed", r.message);
    EXPECT_EQ(1, r.errors_raised);
}

TEST(StandinHost, OtherExceptionsAreViolations)
{
    const call_result r = run(mode_foreign_exception);
    EXPECT_TRUE(r.failed());
    // The call does not return normally, so returned_with_only cannot be used and the violation is
    // looked for directly.
    EXPECT_TRUE(r.has(violation_kind::foreign_exception)) << describe(r);
}

// Arrays the plug-in destroys are gone: no violation for one it created and does not
// return; destroying one twice, or one it did not create, is a violation (and the
// argument stays the test's). After an error the host destroys those left, and the
// error keeps its identifier.
TEST(StandinHost, DestroyedArraysAndErrorIdentifiers)
{
    const call_result dropped = run(mode_destroy_unreturned);
    EXPECT_TRUE(dropped.returned() && dropped.violations.empty()) << describe(dropped);
    // The plug-in destroyed the array itself, so nothing was left for the host to reclaim.
    EXPECT_EQ(0u, dropped.reclaimed_arrays);

    EXPECT_TRUE(returned_with_only(violation_kind::foreign_destroy, run(mode_destroy_twice)));
    // The array is held here so that it outlives the first call; the second call then reads it to
    // show that the refused destroy left it intact.
    const array argument = column({1, 2});
    EXPECT_TRUE(returned_with_only(violation_kind::foreign_destroy, run_on(mode_destroy_argument, argument)));
    EXPECT_TRUE(run_on(mode_pr_of_argument, argument).returned()); // still a live array

    const call_result error = run(mode_error_with_id);
    ASSERT_TRUE(error.failed()) << describe(error);
    EXPECT_EQ("value 7", error.message);
    EXPECT_EQ("bad:id", error.identifier);
    EXPECT_EQ(1u, error.reclaimed_arrays);
    EXPECT_TRUE(error.violations.empty()) << describe(error);
}

// utIsInterruptPending finds an interrupt pending from the poll the test names on, in
// the next call only; every poll is counted.
TEST(StandinHost, InterruptPendingFromTheChosenPoll)
{
    const call_result quiet = run(mode_poll_interrupt);
    EXPECT_TRUE(quiet.returned() && quiet.violations.empty()) << describe(quiet);
    // Five is the number of polls the mode makes when nothing interrupts it; the choices 1, 3 and
    // 5 cover its first, middle and last poll.
    EXPECT_EQ(5u, quiet.interrupt_polls);
    for (size_t at : {1u, 3u, 5u}) {
        standin::interrupt_after(at);
        const call_result r = run(mode_poll_interrupt);
        EXPECT_TRUE(r.failed()) << describe(r);
        EXPECT_EQ("interrupted", r.message);
        // With 3 chosen, two polls find nothing and the third does. The plug-in stops there, so
        // the count equals the chosen poll.
        EXPECT_EQ(at, r.interrupt_polls);
    }
    // The sixth poll is never made, so the call ends normally.
    standin::interrupt_after(6);
    EXPECT_TRUE(run(mode_poll_interrupt).returned());
    // The setting is spent on a call of another mode, and the polling call after it must run all
    // five polls undisturbed.
    standin::interrupt_after(2);
    EXPECT_TRUE(run(mode_ok).returned()); // the setting holds for that call only
    const call_result after = run(mode_poll_interrupt);
    EXPECT_TRUE(after.returned()) << describe(after);
    EXPECT_EQ(5u, after.interrupt_polls);
}

TEST(StandinHost, RequestsTheHostCannotMeetEndTheCall)
{
    const call_result huge = run(mode_huge_request);
    EXPECT_TRUE(huge.failed()) << describe(huge);
    // This flag tells an error raised by the host itself from one the plug-in raises, for which it
    // is false.
    EXPECT_TRUE(huge.host_error);
    EXPECT_EQ("Out of memory.", huge.message);
    EXPECT_TRUE(huge.violations.empty()) << describe(huge);

    const call_result negative = run(mode_negative_dimension);
    EXPECT_TRUE(negative.failed());
    EXPECT_TRUE(negative.host_error);
    // A request too large for memory is only refused, while a negative dimension is also a
    // violation, because no host could meet it.
    EXPECT_TRUE(negative.has(violation_kind::bad_request)) << describe(negative);
}

TEST(StandinHost, DataPointersOfArraysWithoutData)
{
    // The double class is in the list too: what counts is that the array has no data, not its
    // class alone.
    for (mxClassID cls : {mxCHAR_CLASS, mxCELL_CLASS, mxSTRUCT_CLASS, mxFUNCTION_CLASS, mxDOUBLE_CLASS}) {
        SCOPED_TRACE(static_cast<int>(cls));
        // Asking for the pointer is a violation, but the call goes on to its return. Only reading
        // through the pointer faults, as the last death test shows.
        EXPECT_TRUE(returned_with_only(violation_kind::data_of_dataless,
                                       run_on(mode_data_of_argument, without_data(cls, 1, 1))));
        EXPECT_TRUE(returned_with_only(violation_kind::data_of_dataless,
                                       run_on(mode_pr_of_argument, without_data(cls, 1, 1))));
    }
    // An array that has data must pass through the same mode cleanly, which shows that the mode
    // itself is not what is reported.
    const call_result fine = run_on(mode_data_of_argument, full(mxINT8_CLASS, 2, 1, {1, 2}));
    EXPECT_TRUE(fine.returned() && fine.violations.empty()) << describe(fine);
}

TEST(StandinHost, RealDataOfTheWrongKind)
{
    for (mxClassID cls : {mxSINGLE_CLASS, mxINT32_CLASS, mxLOGICAL_CLASS}) {
        SCOPED_TRACE(static_cast<int>(cls));
        // The values 1 and 0 can be held by all three classes, logical included, so only the class
        // is at odds with the real-data accessor.
        EXPECT_TRUE(returned_with_only(violation_kind::pr_of_non_double,
                                       run_on(mode_pr_of_argument, full(cls, 2, 1, {1, 0}))));
    }
    const call_result fine = run_on(mode_pr_of_argument, column({1, 2}));
    EXPECT_TRUE(fine.returned() && fine.violations.empty()) << describe(fine);

    EXPECT_TRUE(returned_with_only(violation_kind::index_of_full, run_on(mode_ir_of_argument, column({1, 2}))));
    // The one entry lies in row 1 of column 0. With a sparse operand the same index request is
    // proper.
    const call_result sparse = run_on(mode_ir_of_argument, standin::sparse(mxDOUBLE_CLASS, 2, 1, {{1, 0, 3.0}}));
    EXPECT_TRUE(sparse.returned() && sparse.violations.empty()) << describe(sparse);
}

TEST(StandinHost, ResultSlots)
{
    // These rows run under the default rule of two real results of one shape. An unfilled slot is
    // a fault even when the caller made room for one result or none.
    const struct {
        const char *what;
        bad_plugin_mode m;
        int nlhs;
        violation_kind kind;
    } cases[] = {
        {"one result filled", mode_one_result, 2, violation_kind::bad_result},
        {"room for one result only", mode_one_result, 1, violation_kind::bad_result},
        {"room for none", mode_one_result, 0, violation_kind::bad_result},
        {"three results", mode_three_results, 3, violation_kind::bad_result},
        {"a row beside a column", mode_row_result, 2, violation_kind::bad_result},
        {"a complex column", mode_complex_result, 2, violation_kind::bad_result},
        {"uneven columns", mode_uneven_results, 2, violation_kind::bad_result},
        {"one array in both slots", mode_same_array_twice, 2, violation_kind::bad_result},
        {"an array not returned", mode_unreturned_array, 2, violation_kind::unreturned_array},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(returned_with_only(c.kind, run(c.m, c.nlhs)));
    }
    // This case needs an operand to hand back as a result, so it stands outside the table.
    EXPECT_TRUE(returned_with_only(violation_kind::bad_result, run_on(mode_argument_as_result, column({1, 2, 3}))));

    // Room for three results with slots 0 and 1 filled is a proper return, and so are
    // two arrays of one shape that are not columns; the slots record that shape.
    const call_result three = run(mode_ok, 3);
    EXPECT_TRUE(three.returned() && three.violations.empty()) << describe(three);
    const call_result matrices = run(mode_matrix_results);
    ASSERT_TRUE(matrices.returned() && matrices.violations.empty()) << describe(matrices);
    // Both slots must record 3 by 2; the six values checked below are one whole matrix, of which
    // only the last element is set.
    for (const standin::result_slot &slot : matrices.results) {
        EXPECT_EQ(3u, slot.rows);
        EXPECT_EQ(2u, slot.cols);
    }
    EXPECT_EQ((std::vector<double>{0, 0, 0, 0, 0, 1}), matrices.values(1));
}

// A call may name another result rule: how many slots a normal return fills, and
// whether all must share one shape. Each rule is held to whole, for every slot.
TEST(StandinHost, ResultRulesOfOtherGateways)
{
    // The first member is the number of slots to fill, the second whether they must share one
    // shape. The last two rules differ from their stricter forms only in that flag.
    const standin::result_rule one{1, true}, three{3, true}, three_shapes{3, false}, two_shapes{2, false};
    const struct {
        const char *what;
        bad_plugin_mode m;
        int nlhs;
        standin::result_rule rule;
        bool proper;
    } cases[] = {
        {"one result of one", mode_one_result, 1, one, true},
        {"three results of three", mode_three_results, 3, three, true},
        {"two results of three", mode_ok, 3, three, false},
        {"three results with room for two", mode_ok, 2, three, false},
        {"a third result of another shape", mode_third_result_a_row, 3, three, false},
        {"a third result of another shape, shapes free", mode_third_result_a_row, 3, three_shapes, true},
        {"a row beside a column, shapes free", mode_row_result, 2, two_shapes, true},
        {"uneven columns, shapes free", mode_uneven_results, 2, two_shapes, true},
        {"a complex column, shapes free", mode_complex_result, 2, two_shapes, false},
    };
    // Several modes judged bad under the default rule are proper here, so the verdict must come
    // from the rule passed with the call. A complex result stays bad even with shapes free.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const call_result r = bad().call(c.nlhs, {mode(c.m)}, c.rule);
        if (c.proper) {
            EXPECT_TRUE(r.returned() && r.violations.empty()) << describe(r);
            // In each proper row nlhs equals the number of results the rule asks for, so it serves
            // as the expected count.
            EXPECT_EQ(static_cast<size_t>(c.nlhs), r.results.size());
        } else {
            EXPECT_TRUE(returned_with_only(violation_kind::bad_result, r));
        }
    }
}

TEST(StandinHost, LoaderRefusesFilesWithoutAPlugin)
{
    // Loading happens in the constructor, so a missing file throws there and no plug-in object
    // without a library behind it can exist.
    EXPECT_THROW(standin::plugin("/nonexistent/kelvara_core.mexa64"), std::runtime_error);
}

TEST(StandinHostDeathTest, WritingArgumentDataFaults)
{
    // EXPECT_EXIT runs the call in a child process, so the fault ends the child and not the test
    // program. A call that returned instead would fail the test, as would a fault without the
    // host's report.
    EXPECT_EXIT(run_on(mode_write_argument, column({1, 2, 3})), ended_by_fault, fault_report);
}

TEST(StandinHostDeathTest, ReadingPastArgumentDataFaults)
{
    // The four doubles fill 32 bytes; a read past them must fault instead of quietly yielding
    // neighbouring memory.
    EXPECT_EXIT(run_on(mode_read_past_argument, column({1, 2, 3, 4})), ended_by_fault,
                fault_report);
}

TEST(StandinHostDeathTest, ZeroByteBlocksFaultWhenRead)
{
    // A zero-byte block has no readable byte, so a plug-in that looks at its first element must be
    // stopped, not handed a stray value.
    EXPECT_EXIT(run(mode_read_zero_block), ended_by_fault, fault_report);
}

TEST(StandinHostDeathTest, ZeroByteBlocksFaultWhenWritten)
{
    EXPECT_EXIT(run(mode_write_zero_block), ended_by_fault, fault_report);
}

TEST(StandinHostDeathTest, UseAfterFreeFaults)
{
    // Freed memory must become inaccessible, or a stale pointer would go on reading plausible old
    // values.
    EXPECT_EXIT(run(mode_use_after_free), ended_by_fault, fault_report);
}

TEST(StandinHostDeathTest, WritingPastABlockFaults)
{
    EXPECT_EXIT(run(mode_write_past_block), ended_by_fault, fault_report);
}

TEST(StandinHostDeathTest, ArgumentSlotsAreReadOnly)
{
    // This concerns the array of argument pointers itself, not the data behind them, which the
    // first death test covers.
    EXPECT_EXIT(run(mode_write_prhs), ended_by_fault, fault_report);
}

TEST(StandinHostDeathTest, DataOfAFunctionHandleFaultsWhenRead)
{
    // The pointer request alone would only be recorded as a violation; this mode also reads
    // through the pointer, and that ends the process.
    EXPECT_EXIT(run_on(mode_read_dataless, without_data(mxFUNCTION_CLASS, 1, 1)), ended_by_fault,
                fault_report);
}
