// Shared pieces of the tests that call the gateways (kelvara_core, kelvara_engine)
// through the stand-in host.
#pragma once

#include "bits.h"
#include "signals.h"
#include "standin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace core_test {

using standin::array;
using standin::call_result;

// The plug-in under test, loaded once per test program.
inline const standin::plugin &core()
{
    static const standin::plugin p(KELVARA_PLUGIN_PATH);
    return p;
}

// The seven messages of the gateway, by number.
inline const char *message(int k)
{
    static const char *const texts[] = {
        nullptr,
        "Incorrect number of parameters.\nSyntax: [intervals, flucts] = kelvara_core(x, intervals)",
        "Input sequence must be a vector.",
        "Input sequence must be floating-point real.",
        "Intervals must be a vector.",
        "Intervals must be real.",
        "Number of intervals must be greater than one.",
        "Invalid interval size: must be between size of sequence x and 3.",
    };
    return texts[k];
}

// [intervals, flucts] = kelvara_core(args...).
inline call_result call2(const std::vector<array> &args) { return core().call(2, args); }

// The call ended with the message `text`, raised once by the plug-in; no violation;
// the plug-in released nothing and the host reclaimed every block the call had taken.
inline ::testing::AssertionResult ended_with_text(const std::string &text, const call_result &r)
{
    auto failure = [&](const char *why) {
        return ::testing::AssertionFailure() << why << " (expected \"" << text << "\")\n  "
                                             << standin::describe(r);
    };
    if (!r.failed())
        return failure("the call did not end by an error");
    if (r.host_error)
        return failure("the error came from the host, not the plug-in");
    if (r.errors_raised != 1)
        return failure("not exactly one error raised");
    if (r.message != text)
        return failure("wrong message");
    if (!r.violations.empty())
        return failure("violations recorded");
    if (!r.memory.releases().empty())
        return failure("the plug-in released memory after an error");
    if (r.memory.reclaimed_blocks != r.memory.allocs().size())
        return failure("the host did not reclaim every block");
    return ::testing::AssertionSuccess();
}

// The call ended with kelvara_core's message k (see ended_with_text).
inline ::testing::AssertionResult ended_with(int k, const call_result &r) { return ended_with_text(message(k), r); }

// A normal return with no error and no violation (which includes: two real full double
// arrays of one shape, nothing leaked) whose results have `cols` columns: 1 for
// kelvara_core's two columns.
inline ::testing::AssertionResult returned_cleanly(const call_result &r, size_t cols = 1)
{
    if (!r.returned() || r.errors_raised != 0 || !r.violations.empty())
        return ::testing::AssertionFailure() << standin::describe(r);
    if (r.results.size() < 2 || r.results[0].cols != cols)
        return ::testing::AssertionFailure() << "results not of " << cols << " column(s)\n  "
                                             << standin::describe(r);
    return ::testing::AssertionSuccess();
}

// Every data pointer the plug-in took of an argument came after both its class
// (mxIsDouble or mxGetClassID) and its storage (mxIsSparse) had been asked.
inline ::testing::AssertionResult data_read_only_when_known(const call_result &r)
{
    std::set<int> class_known, storage_known;
    for (size_t i = 0; i < r.host_calls.size(); ++i) {
        const standin::host_call &c = r.host_calls[i];
        if (c.argument < 0)
            continue;
        if (c.function == "mxIsDouble" || c.function == "mxGetClassID")
            class_known.insert(c.argument);
        else if (c.function == "mxIsSparse")
            storage_known.insert(c.argument);
        else if (c.function == "mxGetPr" || c.function == "mxGetData" || c.function == "mxGetIr" ||
                 c.function == "mxGetJc")
            if (class_known.count(c.argument) == 0 || storage_known.count(c.argument) == 0)
                return ::testing::AssertionFailure() << "host call " << i << ", " << c.function << " of argument "
                                                     << c.argument << ", before its class and storage were known";
    }
    return ::testing::AssertionSuccess();
}

// Sizes and fluctuation values of a normal return.
inline std::vector<double> sizes_of(const call_result &r) { return r.values(0); }
inline std::vector<double> flucts_of(const call_result &r) { return r.values(1); }

} // namespace core_test
