// Stopping the DFA engine on request (stop_probe.h): the three analyses, each layout's
// way of laying windows (apart, moving, one long window), one thread and several. A
// probe that never says stop changes no bit; one that says stop ends the call at that
// poll, whether it says so before any work or while the workers are inside long runs
// of windows.
#include "bits.h"
#include "dfa_engine.h"
#include "signals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A probe that counts its polls and says stop from poll `stop_at` on (0: never).
struct counting_probe {
    uint64_t polls = 0;
    uint64_t stop_at = 0;

    static bool pending(void *context)
    {
        auto *p = static_cast<counting_probe *>(context);
        ++p->polls;
        return p->stop_at != 0 && p->polls >= p->stop_at;
    }
};

enum class analysis { dfa, mfdfa, dcca };

const char *name_of(analysis a) { return a == analysis::dfa ? "dfa" : a == analysis::mfdfa ? "mfdfa" : "dcca"; }

struct outcome {
    run_status status;
    uint64_t polls;
    std::vector<double> values; // every result array, one after the other
};

// One call of an analysis on the columns of x (and of y for DCCA), with a probe that
// says stop from poll `stop_at` on, or with no probe at all (`probed` false).
outcome call(analysis a, const std::vector<double> &x, const std::vector<double> &y, uint32_t C,
             const std::vector<uint32_t> &sizes, const dfa_options &o, bool probed, uint64_t stop_at = 0)
{
    const auto N = static_cast<uint32_t>(x.size() / C);
    const auto count = static_cast<uint32_t>(sizes.size());
    const std::vector<double> q = {-3, 0, 2};
    const size_t per = size_t{count} * C;
    counting_probe p;
    p.stop_at = stop_at;
    const stop_probe probe = probed ? stop_probe{counting_probe::pending, &p} : stop_probe{};
    outcome out{run_status::complete, 0, {}};
    switch (a) {
    case analysis::dfa:
        out.values.assign(2 * per, -1.0);
        out.status = dfa_engine(x.data(), N, C, sizes.data(), count, o, out.values.data(), out.values.data() + per,
                                probe);
        break;
    case analysis::mfdfa:
        out.values.assign((q.size() + 2) * per, -1.0);
        out.status = mfdfa_engine(x.data(), N, C, sizes.data(), count, o, q.data(), 3, out.values.data(),
                                  out.values.data() + 3 * per, out.values.data() + 4 * per, probe);
        break;
    case analysis::dcca:
        out.values.assign(3 * per, -1.0);
        out.status = dcca_engine(x.data(), y.data(), N, C, sizes.data(), count, o, out.values.data(),
                                 out.values.data() + per, out.values.data() + 2 * per, probe);
        break;
    }
    out.polls = p.polls;
    return out;
}

dfa_options options(uint32_t order, dfa_layout layout, uint32_t step, uint32_t threads)
{
    dfa_options o;
    o.order = order;
    o.layout = layout;
    o.step = step;
    o.normalize_samples = layout != dfa_layout::sliding;
    o.threads = threads;
    return o;
}

const analysis all_analyses[] = {analysis::dfa, analysis::mfdfa, analysis::dcca};

} // namespace

// The probe is asked before any work, on the calling thread, and a run it never stops
// gives the bits of a run without a probe, where the calling thread shares the work:
// with a probe it only asks, and the workers do it all.
TEST(EngineStop, AProbeThatNeverSaysStopChangesNoBit)
{
    const uint32_t N = 6000, C = 2;
    std::vector<double> x = random_walk(N * C, 5), y = uniform_noise(N * C, 6);
    x[N + 100] = INFINITY; // the second column holds a gap
    const std::vector<uint32_t> sizes = {N, 1500, 200, 64, 12};
    const struct {
        const char *what;
        dfa_options o;
    } cases[] = {
        {"forward, order 1", options(1, dfa_layout::forward, 1, 1)},
        {"both, order 3, gaps left out", [] {
             dfa_options o = options(3, dfa_layout::both, 1, 1);
             o.omit_nonfinite = true;
             o.normalize_samples = false;
             return o;
         }()},
        {"sliding by one: moving windows, with the mean removed", [] {
             dfa_options o = options(2, dfa_layout::sliding, 1, 1);
             o.demean = true;
             return o;
         }()},
        {"sliding by a long step: windows apart", options(0, dfa_layout::sliding, 500, 1)},
    };
    for (const auto &c : cases)
        for (analysis a : all_analyses)
            for (uint32_t threads : {1u, 3u}) {
                SCOPED_TRACE(std::string(c.what) + ", " + name_of(a) + ", " + std::to_string(threads) + " threads");
                dfa_options o = c.o;
                o.threads = threads;
                const outcome plain = call(a, x, y, C, sizes, o, false);
                const outcome asked = call(a, x, y, C, sizes, o, true);
                EXPECT_EQ(run_status::complete, plain.status);
                EXPECT_EQ(run_status::complete, asked.status);
                EXPECT_GE(asked.polls, 1u);
                EXPECT_TRUE(same_doubles(plain.values, asked.values));
            }
}

// A call ends at the poll that says stop, and asks no more: at its first, before any
// sample is read; at its second, while x is read (a poll every 2^20 samples, four
// for x and four more for y); at its tenth and twelfth, tens of milliseconds into
// work that takes seconds whole: one window of 2^22 samples of order 10, moving
// windows of 2^16 samples whose run of windows is the whole sequence, many sizes on
// four threads.
TEST(EngineStop, EndsAtThePollThatSaysStop)
{
    const uint32_t N = uint32_t{1} << 22;
    const std::vector<double> x = random_walk(N, 7), y = uniform_noise(N, 8);
    const struct {
        const char *what;
        std::vector<uint32_t> sizes;
        dfa_options o;
    } cases[] = {
        {"one long window", {N, N / 2}, options(10, dfa_layout::forward, 1, 1)},
        {"moving windows", {uint32_t{1} << 16, 1000}, options(3, dfa_layout::sliding, 1, 1)},
        {"many sizes on several threads", {N / 3, N / 5, 100000, 4000, 300, 20}, options(4, dfa_layout::both, 1, 4)},
    };
    for (const auto &c : cases)
        for (analysis a : all_analyses)
            for (uint64_t stop_at : {1u, 2u, 10u, 12u}) {
                SCOPED_TRACE(std::string(c.what) + ", " + name_of(a) + ", stopped at poll " + std::to_string(stop_at));
                const outcome r = call(a, x, y, 1, c.sizes, c.o, true, stop_at);
                EXPECT_EQ(run_status::stopped, r.status);
                EXPECT_EQ(stop_at, r.polls);
            }
}
