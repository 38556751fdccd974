// The DFA engine (dfa_engine, mfdfa_engine, dcca_engine) on options, sequences, sizes
// and q decoded from the input, in every configuration of engine_configurations: each
// must give the reference configuration's bits.
#include "dfa_engine.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// One way of running the engine whose results must be the reference's bits.
struct configuration {
    std::string name;
    dfa_options options;
};

// The configurations each input runs in; the first is the reference. The thread count
// changes no bit. This is the one place where further settings that must leave the
// bits alone are listed: the instruction-set path of the engine, once dfa_options
// chooses one, goes here (each path the CPU has against the generic one).
std::vector<configuration> engine_configurations(const dfa_options &base, uint32_t threads)
{
    std::vector<configuration> list;
    dfa_options o = base;
    o.threads = 1;
    list.push_back({"1 thread", o});
    for (uint32_t t : {2u, threads}) {
        o.threads = t;
        list.push_back({std::to_string(t) + " threads", o});
    }
    return list;
}

// Samples a sequence may have: enough for runs of windows to be split among threads
// (sliding windows of a few thousand samples), small enough for many inputs a second.
constexpr uint32_t LONGEST = 6000;
// A bound on an input's work, in samples fitted times (order + 1)^2, all columns: most
// inputs take the first, some the second, which lets one (column, size) pair's windows
// be split into runs shared among threads (sliding windows laid apart, a few hundred
// of several hundred samples).
constexpr uint64_t WORK = uint64_t{1} << 20;
constexpr uint64_t LONG_WORK = uint64_t{1} << 22;

dfa_options some_options(FuzzedDataProvider &in)
{
    const dfa_layout layouts[] = {dfa_layout::forward, dfa_layout::both, dfa_layout::sliding};
    dfa_options o;
    o.order = in.ConsumeIntegralInRange<uint32_t>(0, DFA_MAX_ORDER);
    o.demean = in.ConsumeBool();
    o.layout = layouts[in.ConsumeIntegralInRange<int>(0, 2)];
    o.step = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(1, 8) : in.ConsumeIntegralInRange<uint32_t>(1, UINT32_MAX);
    o.normalize_samples = in.ConsumeBool();
    o.omit_nonfinite = in.ConsumeBool();
    return o;
}

// About the work of size n in N samples: the windows the layout lays, each fitted over
// its n samples, or moved by `step` samples where sliding windows move (at some 15
// (order + 1) times the cost a sample).
uint64_t work_of(const dfa_options &o, uint32_t N, uint32_t n)
{
    const uint64_t terms = o.order + 1;
    const uint64_t per_window = std::min<uint64_t>(n, uint64_t{15} * o.step * terms) * terms * terms;
    switch (o.layout) {
    case dfa_layout::forward: return (N / n) * per_window;
    case dfa_layout::both: return 2 * uint64_t{N / n} * per_window;
    case dfa_layout::sliding: return ((N - n) / o.step + 2) * per_window;
    }
    return 0;
}

// Sizes the engine takes: each in dfa_min_size(order)..N, repeats and any order.
std::vector<uint32_t> some_sizes(FuzzedDataProvider &in, const dfa_options &o, uint32_t N, uint32_t C,
                                 uint64_t budget)
{
    const uint32_t smallest = dfa_min_size(o.order);
    std::vector<uint32_t> sizes;
    if (N < smallest)
        return sizes;
    if (in.ConsumeBool()) {
        for (uint32_t n : fuzz::halving_series(N))
            if (n >= smallest)
                sizes.push_back(n);
    } else {
        for (uint32_t k = in.ConsumeIntegralInRange<uint32_t>(0, 12); k > 0; --k) {
            switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: sizes.push_back(smallest + in.ConsumeIntegralInRange<uint32_t>(0, std::min(N - smallest, 4u))); break;
            case 1: sizes.push_back(N - in.ConsumeIntegralInRange<uint32_t>(0, std::min(N - smallest, 4u))); break;
            default: sizes.push_back(in.ConsumeIntegralInRange<uint32_t>(smallest, N)); break;
            }
        }
    }
    uint64_t work = 0;
    size_t kept = 0;
    for (; kept < sizes.size(); ++kept) {
        work += work_of(o, N, sizes[kept]) * C;
        if (work > budget)
            break;
    }
    sizes.resize(kept);
    return sizes;
}

std::vector<double> some_columns(FuzzedDataProvider &in, uint32_t N, uint32_t C)
{
    std::vector<double> x;
    x.reserve(size_t{N} * C);
    for (uint32_t c = 0; c < C; ++c) {
        const std::vector<double> column = fuzz::some_sequence(in, N);
        x.insert(x.end(), column.begin(), column.end());
    }
    return x;
}

std::vector<double> some_q(FuzzedDataProvider &in)
{
    std::vector<double> q;
    for (uint32_t k = in.ConsumeIntegralInRange<uint32_t>(1, 12); k > 0; --k) {
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: q.push_back(in.ConsumeIntegralInRange<int>(-40, 40) / 2.0); break;
        case 1: q.push_back(in.ConsumeIntegralInRange<int>(-1000, 1000) / 64.0); break;
        default: {
            const double v = fuzz::edge_double(in);
            q.push_back(std::isfinite(v) ? v : 0.0);
            break;
        }
        }
    }
    return q;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int function = in.ConsumeIntegralInRange<int>(0, 2);
    const dfa_options base = some_options(in);
    const uint32_t threads = in.ConsumeIntegralInRange<uint32_t>(3, 9);
    const uint32_t N = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 64)
                                        : in.ConsumeIntegralInRange<uint32_t>(0, LONGEST);
    const uint32_t C = in.ConsumeIntegralInRange<uint32_t>(1, 4);
    const uint64_t budget = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? LONG_WORK : WORK;
    const std::vector<uint32_t> sizes = some_sizes(in, base, N, C, budget);
    const auto count = static_cast<uint32_t>(sizes.size());
    const std::vector<double> x = some_columns(in, N, C);
    const size_t cells = size_t{count} * C;
    const std::vector<configuration> configs = engine_configurations(base, threads);
    fuzz::show("function %d, order %u, demean %d, layout %d, step %u, normalize_samples %d, omit_nonfinite %d, "
               "%u thread(s), N = %u, C = %u, %u size(s)%s",
               function, base.order, base.demean, static_cast<int>(base.layout), base.step, base.normalize_samples,
               base.omit_nonfinite, threads, N, C, count, count ? "" : " (none)");

    if (function == 0) {
        std::vector<double> want_f(cells), want_w(cells);
        for (const configuration &c : configs) {
            std::vector<double> f(cells, -1.0), w(cells, -1.0);
            dfa_engine(x.data(), N, C, sizes.data(), count, c.options, f.data(), w.data());
            if (&c == &configs.front()) {
                want_f = f;
                want_w = w;
                continue;
            }
            fuzz::require_same_bits(("dfa_engine flucts, " + c.name).c_str(), want_f.data(), f.data(), cells);
            fuzz::require_same_bits(("dfa_engine windows, " + c.name).c_str(), want_w.data(), w.data(), cells);
        }
    } else if (function == 1) {
        const std::vector<double> q = some_q(in);
        const auto nq = static_cast<uint32_t>(q.size());
        std::vector<double> want_fq, want_w, want_n;
        for (const configuration &c : configs) {
            std::vector<double> fq(cells * nq, -1.0), w(cells, -1.0), neg(cells, -1.0);
            mfdfa_engine(x.data(), N, C, sizes.data(), count, c.options, q.data(), nq, fq.data(), w.data(), neg.data());
            if (&c == &configs.front()) {
                want_fq = fq;
                want_w = w;
                want_n = neg;
                continue;
            }
            fuzz::require_same_bits(("mfdfa_engine Fq, " + c.name).c_str(), want_fq.data(), fq.data(), fq.size());
            fuzz::require_same_bits(("mfdfa_engine windows, " + c.name).c_str(), want_w.data(), w.data(), cells);
            fuzz::require_same_bits(("mfdfa_engine negligible, " + c.name).c_str(), want_n.data(), neg.data(), cells);
        }
    } else {
        const std::vector<double> y = in.ConsumeBool() ? x : some_columns(in, N, C);
        std::vector<double> want_xy, want_x, want_y;
        for (const configuration &c : configs) {
            std::vector<double> fxy(cells, -1.0), fx(cells, -1.0), fy(cells, -1.0);
            dcca_engine(x.data(), y.data(), N, C, sizes.data(), count, c.options, fxy.data(), fx.data(), fy.data());
            if (&c == &configs.front()) {
                want_xy = fxy;
                want_x = fx;
                want_y = fy;
                continue;
            }
            fuzz::require_same_bits(("dcca_engine Fxy, " + c.name).c_str(), want_xy.data(), fxy.data(), cells);
            fuzz::require_same_bits(("dcca_engine Fx, " + c.name).c_str(), want_x.data(), fx.data(), cells);
            fuzz::require_same_bits(("dcca_engine Fy, " + c.name).c_str(), want_y.data(), fy.data(), cells);
        }
    }
    return 0;
}
