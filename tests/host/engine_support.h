// Shared pieces of the tests of the engine's gateways (kelvara_engine,
// kelvara_mfdfa_engine, kelvara_dcca_engine) through the stand-in host: the settings
// row they all take, seeded matrices, and [] for the default sizes.
#pragma once

#include "core_support.h"
#include "dfa_engine.h"

#include <cstdint>
#include <vector>

namespace engine_test {

using standin::array;

// The settings row in its slot order; the defaults are those of kelvara_dfa(x).
struct settings {
    double order = 1, demean = 0, layout = 0, step = 1, normalize_samples = 1, omit_nonfinite = 0, threads = 1;

    array as_row() const
    {
        return standin::row({order, demean, layout, step, normalize_samples, omit_nonfinite, threads});
    }

    // The engine's options for settings that the gateways accept.
    dfa_options as_options() const
    {
        const dfa_layout layouts[] = {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding};
        dfa_options o;
        o.order = static_cast<uint32_t>(order);
        o.demean = demean != 0;
        o.layout = layouts[static_cast<int>(layout)];
        o.step = static_cast<uint32_t>(step);
        o.normalize_samples = normalize_samples != 0;
        o.omit_nonfinite = omit_nonfinite != 0;
        o.threads = static_cast<uint32_t>(threads);
        return o;
    }
};

inline settings with_order(double order)
{
    settings s;
    s.order = order;
    return s;
}

// The settings s with one slot set to v.
inline settings with(double settings::*slot, double v, settings s = settings())
{
    s.*slot = v;
    return s;
}

// An N-by-C matrix, column after column, and the array that holds it.
struct matrix {
    size_t N, C;
    std::vector<double> values;
    array as_array() const { return standin::full(mxDOUBLE_CLASS, N, C, values); }
};

// Seeded noise.
inline matrix noise_matrix(size_t N, size_t C, uint64_t seed) { return {N, C, uniform_noise(N * C, seed)}; }

inline std::vector<double> as_doubles(const std::vector<uint32_t> &sizes) { return {sizes.begin(), sizes.end()}; }

// A call that a gateway must refuse, with the message it must end with.
struct rejected_call {
    const char *what;
    int nlhs;
    std::vector<array> args;
    const char *message;
};

// Each call of `cases` ends with its message, having read no argument's data before
// knowing what it holds.
template <class Cases>
void expect_rejected(const standin::plugin &gateway, const Cases &cases, standin::result_rule rule = {})
{
    for (const rejected_call &c : cases) {
        SCOPED_TRACE(c.what);
        const standin::call_result r = gateway.call(c.nlhs, c.args, rule);
        EXPECT_TRUE(core_test::ended_with_text(c.message, r));
        EXPECT_TRUE(core_test::data_read_only_when_known(r));
    }
}

// [] as the toolbox passes it for the default sizes.
inline array default_request() { return standin::full(mxDOUBLE_CLASS, 0, 0, {}); }

// A normal return without errors or violations whose result k is rows-by-cols and holds
// the bits of want[k], for every k.
inline ::testing::AssertionResult returned_bits(const standin::call_result &r,
                                                const std::vector<std::vector<double>> &want, size_t rows,
                                                const std::vector<size_t> &cols)
{
    if (!r.returned() || r.errors_raised != 0 || !r.violations.empty() || r.results.size() != want.size())
        return ::testing::AssertionFailure() << standin::describe(r);
    for (size_t k = 0; k < want.size(); ++k) {
        if (r.results[k].rows != rows || r.results[k].cols != cols[k])
            return ::testing::AssertionFailure() << "result " << k << " is " << r.results[k].rows << "x"
                                                 << r.results[k].cols << ", expected " << rows << "x" << cols[k];
        ::testing::AssertionResult same = same_doubles(want[k], r.values(k));
        if (!same)
            return same << " (result " << k << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace engine_test
