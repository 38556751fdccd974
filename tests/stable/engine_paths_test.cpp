// The engine on every instruction-set path the machine has, against the generic path
// by bits, on one thread and on several: a table of cases that reaches every branch
// of the kernels (the last samples of a window short of a whole vector, the windows
// that keep their profile in the block and the longer ones that form it again, the
// segments of runs with few windows and their head, the three analyses, gaps, every
// layout). Paths the CPU lacks are skipped by name.
#include "bits.h"
#include "dfa_engine.h"
#include "signals.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

enum class analysis { dfa, mfdfa, dcca };
enum class input { walk, offset_noise, gaps };

struct path_case {
    const char *name;
    analysis how;
    input what;
    uint32_t N;
    uint32_t C;
    uint32_t order;
    dfa_layout layout;
    uint32_t step;
    bool demean;
    std::vector<uint32_t> sizes;
};

// Sizes either side of the vectors' widths (2, 4, 8 lanes; groups of up to 16), of the
// block (4096 samples), of the segments (windows of more than 2049 samples in runs of
// fewer than 8 windows) and of a segment's head ((n - 1) mod 2048 of 0 and 1).
const std::vector<uint32_t> short_sizes = {3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 33, 100};
const std::vector<uint32_t> long_sizes = {2049, 2050, 2051, 4096, 4097, 6145, 6146, 9999, 30000};

const path_case cases[] = {
    {"forward, short windows", analysis::dfa, input::walk, 3001, 1, 1, dfa_layout::forward, 1, false, short_sizes},
    {"forward, long windows", analysis::dfa, input::walk, 30000, 1, 1, dfa_layout::forward, 1, false, long_sizes},
    {"forward, order 0", analysis::dfa, input::offset_noise, 30000, 1, 0, dfa_layout::forward, 1, false,
     {3, 9, 17, 4097, 9999, 30000}},
    {"forward, order 2, demean", analysis::dfa, input::offset_noise, 30000, 2, 2, dfa_layout::forward, 1, true,
     {4, 9, 17, 4096, 6145, 30000}},
    {"forward, order 3", analysis::dfa, input::walk, 30000, 1, 3, dfa_layout::forward, 1, false,
     {5, 9, 17, 2051, 4097, 20000}},
    {"forward, order 5", analysis::dfa, input::walk, 20000, 1, 5, dfa_layout::forward, 1, false,
     {7, 9, 17, 33, 4097, 20000}},
    {"forward, order 10", analysis::dfa, input::offset_noise, 20000, 1, 10, dfa_layout::forward, 1, true,
     {12, 13, 17, 40, 4097, 9999}},
    {"both, demean", analysis::dfa, input::walk, 30001, 1, 1, dfa_layout::both, 1, true,
     {3, 8, 9, 17, 4096, 4097, 6146, 9999, 30001}},
    {"sliding, long steps", analysis::dfa, input::walk, 12000, 1, 2, dfa_layout::sliding, 97, true,
     {4, 9, 17, 100, 2051, 4097}},
    {"sliding, step 1", analysis::dfa, input::walk, 3000, 1, 1, dfa_layout::sliding, 1, true, {3, 5, 9, 17, 100}},
    {"gaps left out", analysis::dfa, input::gaps, 30000, 2, 1, dfa_layout::forward, 1, true,
     {3, 9, 17, 100, 4097, 9999, 30000}},
    {"gaps, both", analysis::dfa, input::gaps, 30000, 1, 2, dfa_layout::both, 1, true, {4, 9, 17, 2051, 9999}},
    {"mfdfa, forward", analysis::mfdfa, input::walk, 30000, 2, 1, dfa_layout::forward, 1, true,
     {3, 5, 9, 17, 100, 4097, 9999, 30000}},
    {"mfdfa, both, order 3", analysis::mfdfa, input::offset_noise, 20001, 1, 3, dfa_layout::both, 1, true,
     {5, 9, 17, 2051, 6145, 20001}},
    {"mfdfa, gaps", analysis::mfdfa, input::gaps, 20000, 1, 1, dfa_layout::forward, 1, true, {3, 9, 17, 4097}},
    {"dcca, forward", analysis::dcca, input::walk, 30000, 2, 1, dfa_layout::forward, 1, true,
     {3, 5, 9, 17, 100, 4097, 9999, 30000}},
    {"dcca, both, order 2", analysis::dcca, input::offset_noise, 20001, 1, 2, dfa_layout::both, 1, false,
     {4, 9, 17, 2051, 6145, 20001}},
    {"dcca, sliding", analysis::dcca, input::walk, 8000, 1, 1, dfa_layout::sliding, 50, true,
     {3, 9, 17, 100, 2051}},
};

std::vector<double> make_input(input what, uint32_t N, uint32_t C, uint64_t seed)
{
    std::vector<double> x;
    for (uint32_t c = 0; c < C; ++c) {
        const std::vector<double> col =
            what == input::offset_noise ? uniform_noise(N, seed + c, 1000.0) : random_walk(N, seed + c);
        x.insert(x.end(), col.begin(), col.end());
    }
    if (what == input::gaps) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (size_t i : {size_t{17}, size_t{5000}, size_t{5001}, size_t{N} - 1})
            x[i] = nan;
        x[N / 2] = INFINITY;
    }
    return x;
}

// Every value the analysis writes, one vector after the other.
std::vector<double> results(const path_case &pc, engine_path path, uint32_t threads)
{
    const std::vector<double> x = make_input(pc.what, pc.N, pc.C, 70), y = make_input(pc.what, pc.N, pc.C, 80);
    dfa_options o;
    o.order = pc.order;
    o.layout = pc.layout;
    o.step = pc.step;
    o.demean = pc.demean;
    o.normalize_samples = pc.layout != dfa_layout::sliding && pc.what != input::gaps;
    o.omit_nonfinite = pc.what == input::gaps;
    o.threads = threads;
    o.path = path;
    const auto count = static_cast<uint32_t>(pc.sizes.size());
    const size_t values = size_t{count} * pc.C;
    const std::vector<double> q = {-5, -2, 0, 0.5, 2, 5};
    const auto nq = static_cast<uint32_t>(q.size());
    std::vector<double> a(values * nq, -1.0), b(values, -1.0), c(values, -1.0);
    switch (pc.how) {
    case analysis::dfa:
        dfa_engine(x.data(), pc.N, pc.C, pc.sizes.data(), count, o, a.data(), b.data());
        break;
    case analysis::mfdfa:
        mfdfa_engine(x.data(), pc.N, pc.C, pc.sizes.data(), count, o, q.data(), nq, a.data(), b.data(), c.data());
        break;
    case analysis::dcca:
        dcca_engine(x.data(), y.data(), pc.N, pc.C, pc.sizes.data(), count, o, a.data(), b.data(), c.data());
        break;
    }
    if (pc.how != analysis::mfdfa)
        a.resize(values);
    a.insert(a.end(), b.begin(), b.end());
    if (pc.how != analysis::dfa)
        a.insert(a.end(), c.begin(), c.end());
    return a;
}

class EveryPath : public ::testing::TestWithParam<engine_path> {};

} // namespace

TEST_P(EveryPath, SameBitsAsTheGenericPathOnEveryThreadCount)
{
    const engine_path path = GetParam();
    if (!engine_path_available(path))
        GTEST_SKIP() << engine_path_name(path) << " is not available on this machine";
    for (const path_case &pc : cases) {
        const std::vector<double> want = results(pc, engine_path::generic, 1);
        // The generic results are real ones: the tests against the references check
        // their values; here, that nothing was left unwritten.
        size_t unwritten = 0;
        for (double v : want)
            unwritten += v == -1.0;
        EXPECT_EQ(0u, unwritten) << pc.name;
        for (uint32_t threads : {1u, 4u})
            EXPECT_TRUE(same_doubles(want, results(pc, path, threads)))
                << pc.name << ", " << engine_path_name(path) << ", " << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, EveryPath,
                         ::testing::Values(engine_path::generic, engine_path::avx2, engine_path::avx512,
                                           engine_path::best),
                         [](const ::testing::TestParamInfo<engine_path> &param) {
                             return std::string(engine_path_name(param.param));
                         });

TEST(EnginePaths, BestAndGenericAreAlwaysThere)
{
    EXPECT_TRUE(engine_path_available(engine_path::best));
    EXPECT_TRUE(engine_path_available(engine_path::generic));
    const engine_path best = engine_path_resolved(engine_path::best);
    EXPECT_NE(engine_path::best, best);
    EXPECT_TRUE(engine_path_available(best));
#if !defined(__x86_64__) && !defined(__i386__)
    EXPECT_FALSE(engine_path_available(engine_path::avx2));
    EXPECT_FALSE(engine_path_available(engine_path::avx512));
#endif
}
