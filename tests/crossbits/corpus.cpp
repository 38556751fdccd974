// The corpus of the same-bits check: its sequences, size lists and engine options,
// and the parts run on them. See corpus.h.
#include "corpus.h"

#include "dfa.h"
#include "kernel/targets.h"
#include "signals.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

// ---- Sequences --------------------------------------------------------------------

enum class kind { noise, walk, offset, tiny, subnormal, huge, signed_zeros, nonfinite, flat, ramp };

const char *name_of(kind k)
{
    switch (k) {
    case kind::noise: return "noise";
    case kind::walk: return "walk";
    case kind::offset: return "offset";
    case kind::tiny: return "tiny";
    case kind::subnormal: return "subnormal";
    case kind::huge: return "huge";
    case kind::signed_zeros: return "signed-zeros";
    case kind::nonfinite: return "nonfinite";
    case kind::flat: return "flat";
    case kind::ramp: return "ramp";
    }
    return "?";
}

// N samples of a kind, from seeded_rng(seed): u - 0.5 for each uniform u, then
//   walk          their running sum, left to right from 0.0;
//   offset        each plus 1e6, a mean far above the variation;
//   tiny, huge    each times 2^-1000 or 2^1000 (the exact core's sums of j y[j] overflow);
//   subnormal     each times 2^-1060, subnormal throughout;
//   signed_zeros  -0.0 in runs of five, every other run;
//   nonfinite     1 + N / 1000 samples, at drawn places, made NaN, +Inf or -Inf;
//   flat          0.25 outside every third run of 64 samples: windows whose profile is
//                 a line, whose residual is zero or negligible;
//   ramp          i / 2 at sample i, whose profile a parabola fits exactly.
std::vector<double> generate(kind k, uint32_t N, uint64_t seed)
{
    seeded_rng r(seed);
    std::vector<double> x(N);
    for (double &v : x)
        v = r.uniform() - 0.5;
    switch (k) {
    case kind::noise:
        break;
    case kind::walk: {
        double walk = 0.0;
        for (double &v : x)
            v = walk = walk + v;
        break;
    }
    case kind::offset:
        for (double &v : x)
            v = v + 1e6;
        break;
    case kind::tiny:
        for (double &v : x)
            v = v * 0x1p-1000;
        break;
    case kind::subnormal:
        for (double &v : x)
            v = v * 0x1p-1060;
        break;
    case kind::huge:
        for (double &v : x)
            v = v * 0x1p1000;
        break;
    case kind::signed_zeros:
        for (uint32_t i = 0; i < N; ++i)
            if ((i / 5) % 2 == 0)
                x[i] = -0.0;
        break;
    case kind::nonfinite: {
        const double bad[] = {std::numeric_limits<double>::quiet_NaN(), INFINITY, -INFINITY};
        for (uint32_t j = 0; N > 0 && j < 1 + N / 1000; ++j) {
            const uint32_t at = r.below(N);
            x[at] = bad[r.below(3)];
        }
        break;
    }
    case kind::flat:
        for (uint32_t i = 0; i < N; ++i)
            if ((i / 64) % 3 != 0)
                x[i] = 0.25;
        break;
    case kind::ramp:
        for (uint32_t i = 0; i < N; ++i)
            x[i] = 0.5 * i;
        break;
    }
    return x;
}

struct sequence_row {
    kind k;
    uint32_t N;
};

// Sequence i has seed 1000 + i. The lengths: the shortest (no default size below 3),
// either side of the exact core's per-window limit (VECTOR_FROM = 256), 19200 = 128 *
// 150 and 24767 = 128 * 193 + 63 (sizes whose window counts cross SIDE_MANY_WINDOWS
// inside the side-by-side sizes of AVX2), 10^5 for the exact core alone, and 300007,
// on which the engine cuts the windows of a size into three runs of about 2^17 samples
// (threads share them; three, so that merging them in another order would change the
// sums, which two would not).
const sequence_row SEQUENCES[] = {
    {kind::noise, 0},          {kind::noise, 1},        {kind::walk, 2},         {kind::noise, 3},
    {kind::walk, 4},           {kind::nonfinite, 5},    {kind::walk, 8},         {kind::signed_zeros, 12},
    {kind::walk, 17},          {kind::huge, 31},        {kind::noise, 100},      {kind::walk, 255},
    {kind::noise, 256},        {kind::walk, 257},       {kind::offset, 300},     {kind::subnormal, 300},
    {kind::tiny, 1000},        {kind::noise, 1000},     {kind::walk, 1000},      {kind::nonfinite, 1000},
    {kind::flat, 1000},        {kind::ramp, 500},       {kind::signed_zeros, 1000}, {kind::huge, 1000},
    {kind::walk, 4099},        {kind::offset, 4099},    {kind::nonfinite, 4099}, {kind::noise, 19200},
    {kind::walk, 24767},       {kind::walk, 100000},    {kind::offset, 100000},  {kind::nonfinite, 100000},
    {kind::walk, 300007},
};

uint32_t length_of(const corpus_sequence &s) { return static_cast<uint32_t>(s.x.size()); }

// ---- Size lists -------------------------------------------------------------------

struct size_list {
    std::string what;
    std::vector<uint32_t> sizes;
};

std::vector<uint32_t> default_sizes_of(uint32_t N)
{
    std::vector<uint32_t> sizes(default_interval_count(N));
    default_intervals(N, static_cast<uint32_t>(sizes.size()), sizes.data());
    return sizes;
}

// 3, then each n followed by n + 1 + n / 7, up to N.
std::vector<uint32_t> dense_sizes(uint32_t N)
{
    std::vector<uint32_t> sizes;
    for (uint32_t n = 3; n <= N; n = n + 1 + n / 7)
        sizes.push_back(n);
    return sizes;
}

// Twenty drawn sizes in 3..N, then 3 and N, then four of them again, all shuffled.
std::vector<uint32_t> shuffled_sizes(uint32_t N, uint64_t seed)
{
    std::vector<uint32_t> sizes;
    if (N < 3)
        return sizes;
    seeded_rng r(seed);
    for (int k = 0; k < 20; ++k)
        sizes.push_back(3 + r.below(N - 2));
    sizes.push_back(3);
    sizes.push_back(N);
    for (int k = 0; k < 4; ++k)
        sizes.push_back(sizes[r.below(static_cast<uint32_t>(sizes.size()))]);
    for (uint32_t i = static_cast<uint32_t>(sizes.size()); i-- > 1;)
        std::swap(sizes[i], sizes[r.below(i + 1)]);
    return sizes;
}

// Sizes either side of every form threshold of the exact core, of every build's
// targets (targets.h), so that every build runs the boundaries of all of them: the
// side-by-side limits, the smallest size that may take a free lane, and the sizes
// whose window count crosses SIDE_MANY_WINDOWS; with 3, 4 and N. Ascending, in 3..N.
std::vector<uint32_t> threshold_sizes(uint32_t N)
{
    std::vector<uint32_t> sizes = {3, 4, N};
    for (const target_traits &t : EVERY_BUILD_TARGETS)
        for (uint32_t v : {t.side_always, t.side_limit, t.lane_fill_from})
            sizes.insert(sizes.end(), {v - 1, v, v + 1});
    const auto many = static_cast<uint32_t>(N / SIDE_MANY_WINDOWS);
    sizes.insert(sizes.end(), {many, many + 1});
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [N](uint32_t n) { return n < 3 || n > N; }),
                sizes.end());
    return sizes;
}

std::vector<size_list> core_lists(uint32_t N, uint64_t seed)
{
    return {{"default sizes", default_sizes_of(N)},
            {"dense sizes", dense_sizes(N)},
            {"shuffled sizes with repeats", shuffled_sizes(N, seed)},
            {"sizes at the kernel's thresholds", threshold_sizes(N)}};
}

// ---- Engine options ---------------------------------------------------------------

enum : unsigned { DFA = 1, DCCA = 2, MFDFA = 4, ALL = DFA | DCCA | MFDFA };

struct engine_case {
    std::string what;
    dfa_options options;
    uint32_t shortest, longest;  // the lengths of the sequences it runs on
    std::vector<uint32_t> sizes; // its own sizes, or none for engine_sizes
    unsigned analyses;           // which of them run it: DFA, DCCA, MFDFA
};

dfa_options options_of(uint32_t order, dfa_layout layout, uint32_t step, bool demean, bool samples, bool omit)
{
    dfa_options o;
    o.order = order;
    o.layout = layout;
    o.step = step;
    o.demean = demean;
    o.normalize_samples = samples;
    o.omit_nonfinite = omit;
    return o;
}

// Every layout (forward, both, sliding with a step that moves the moments and with one
// that lays windows apart), orders 0 to 3 and 10, both normalisations, demean and
// omit; the costly ones on shorter sequences only (under qemu the engine runs some
// forty times slower). On the longest sequence a size's windows make three runs,
// merged in order (the sums of DFA, the log-sum-exp moments of MF-DFA): forward
// windows there, and for DFA moving ones too, of a few sizes.
std::vector<engine_case> engine_cases()
{
    using L = dfa_layout;
    const uint32_t all = 1u << 20, runs = 1u << 17;
    return {
        {"forward, order 1, samples", options_of(1, L::forward, 1, false, true, false), 0, 25000, {}, ALL},
        {"forward, order 0, demean, samples", options_of(0, L::forward, 1, true, true, false), 0, 25000, {}, ALL},
        {"forward, order 2, windows", options_of(2, L::forward, 1, false, false, false), 0, 25000, {}, ALL},
        {"both, order 3, demean, windows", options_of(3, L::both, 1, true, false, false), 0, 25000, {}, ALL},
        {"both, order 10, windows", options_of(10, L::both, 1, false, false, false), 0, 5000, {}, ALL},
        {"sliding step 1, order 1, demean, windows", options_of(1, L::sliding, 1, true, false, false), 0, 1000, {},
         ALL},
        {"sliding step 3, order 2, windows", options_of(2, L::sliding, 3, false, false, false), 0, 1000, {}, ALL},
        {"sliding step 40, order 1, samples", options_of(1, L::sliding, 40, false, true, false), 0, 5000, {}, ALL},
        {"forward, order 1, omit, windows", options_of(1, L::forward, 1, false, false, true), 0, 25000, {}, ALL},
        {"sliding step 1, order 2, omit, windows", options_of(2, L::sliding, 1, false, false, true), 0, 1000, {},
         ALL},
        {"both, order 1, demean, omit, windows", options_of(1, L::both, 1, true, false, true), 0, 25000, {}, ALL},
        {"forward, order 1, samples", options_of(1, L::forward, 1, false, true, false), runs, all,
         {3, 4, 17, 100, 1000, 20000}, DFA | MFDFA},
        {"sliding step 4, order 1, windows", options_of(1, L::sliding, 4, false, false, false), runs, all, {5, 1000},
         DFA},
    };
}

bool is_sliding(const dfa_options &o) { return o.layout == dfa_layout::sliding; }

// The sizes of an engine case on N samples, in [dfa_min_size(order), N]: its own, or
// the default series; then the engine's own edges: the smallest sizes, either side of
// where sliding windows start to move their moments (step * 15 * (order + 1)), and
// either side of where a size has fewer windows than a pass of eight lanes holds;
// then, on short single sequences, shuffled sizes with repeats. Unsorted, with repeats.
std::vector<uint32_t> engine_sizes(const engine_case &e, uint32_t N, uint32_t C, uint64_t seed)
{
    const uint32_t least = dfa_min_size(e.options.order);
    std::vector<uint32_t> sizes;
    auto add = [&](const std::vector<uint32_t> &more) {
        for (uint32_t n : more)
            if (n >= least && n <= N)
                sizes.push_back(n);
    };
    if (!e.sizes.empty()) {
        add(e.sizes);
        return sizes;
    }
    add(default_sizes_of(N));
    const uint32_t moving = e.options.step * 15 * (e.options.order + 1);
    add({least, least + 1, N / 8, N / 8 + 1, N / 4, N / 4 + 1, N / 2, N});
    if (is_sliding(e.options))
        add({moving, moving + 1});
    if (N <= 300 && C == 1)
        add(shuffled_sizes(N, seed));
    return sizes;
}

// ---- Engine inputs: one sequence, or several of one length as columns ---------------

struct columns {
    std::string what;
    uint32_t N, C;
    std::shared_ptr<const std::vector<double>> x;
    uint64_t seed; // for the shuffled sizes
    bool gaps;     // some sample is not finite
};

bool any_nonfinite(const std::vector<double> &x)
{
    return std::any_of(x.begin(), x.end(), [](double v) { return !std::isfinite(v); });
}

// Whether an engine case runs on an input: the input's length in the case's range,
// and omit only where there is something to leave out (elsewhere it is the same call
// as without).
bool runs_on(const engine_case &e, const columns &in)
{
    return in.N >= e.shortest && in.N <= e.longest && (in.gaps || !e.options.omit_nonfinite);
}

std::vector<columns> engine_inputs(const corpus &c)
{
    std::vector<columns> inputs;
    for (size_t i = 0; i < c.sequences.size(); ++i) {
        const corpus_sequence &s = c.sequences[i];
        inputs.push_back(
            {s.what, length_of(s), 1, std::make_shared<const std::vector<double>>(s.x), 2000 + i, any_nonfinite(s.x)});
    }
    // Columns of one length side by side: each column its own scale, mean and gaps.
    for (uint32_t N : {1000u, 4099u}) {
        std::vector<double> x;
        std::string what;
        uint32_t C = 0;
        for (const corpus_sequence &s : c.sequences)
            if (length_of(s) == N && C < 4) {
                x.insert(x.end(), s.x.begin(), s.x.end());
                what += (C++ == 0 ? "" : " + ") + s.what;
            }
        const bool gaps = any_nonfinite(x);
        inputs.push_back(
            {"columns " + what, N, C, std::make_shared<const std::vector<double>>(std::move(x)), 3000 + N, gaps});
    }
    return inputs;
}

// Each column reversed in time: the second sequence of a DCCA item.
std::vector<double> reversed_columns(const std::vector<double> &x, uint32_t N, uint32_t C)
{
    std::vector<double> y(x.size());
    for (uint32_t c = 0; c < C; ++c)
        for (uint32_t i = 0; i < N; ++i)
            y[size_t{c} * N + i] = x[size_t{c} * N + (N - 1 - i)];
    return y;
}

// The moments of the multifractal items: negative, zero and positive, large and small.
const std::vector<double> Q = {-20, -2, -0.5, 0, 0.5, 2, 20};

std::vector<double> as_doubles(const std::vector<uint32_t> &sizes)
{
    return std::vector<double>(sizes.begin(), sizes.end());
}

// ---- The parts --------------------------------------------------------------------

const fluct_path CORE_PATHS[] = {fluct_path::generic, fluct_path::avx2};

bits_part inputs_part(const corpus &c)
{
    bits_part p{"inputs", part_configs("inputs"), {}};
    for (const corpus_sequence &s : c.sequences) {
        const std::vector<double> *x = &s.x;
        p.items.push_back({s.what, [x](size_t) { return item_result{*x, {}}; }});
    }
    for (size_t i = 0; i < c.sequences.size(); ++i)
        for (const size_list &l : core_lists(length_of(c.sequences[i]), 2000 + i)) {
            const std::vector<double> sizes = as_doubles(l.sizes);
            p.items.push_back({c.sequences[i].what + " | " + l.what, [sizes](size_t) { return item_result{sizes, {}}; }});
        }
    for (const columns &in : engine_inputs(c))
        for (const engine_case &e : engine_cases())
            if (runs_on(e, in)) {
                const std::vector<double> sizes = as_doubles(engine_sizes(e, in.N, in.C, in.seed));
                p.items.push_back(
                    {in.what + " | " + e.what + " | engine sizes", [sizes](size_t) { return item_result{sizes, {}}; }});
            }
    p.items.push_back({"multifractal q", [](size_t) { return item_result{Q, {}}; }});
    return p;
}

bits_part profile_part(const corpus &c)
{
    bits_part p{"profile", part_configs("profile"), {}};
    for (const corpus_sequence &s : c.sequences) {
        const std::vector<double> *x = &s.x;
        p.items.push_back({s.what, [x](size_t) {
                               std::vector<double> y(x->size());
                               cumulative_profile(static_cast<uint32_t>(x->size()), x->data(), y.data());
                               return item_result{y, {}};
                           }});
    }
    return p;
}

// The exact core: configuration 0 is detrended_fluctuations (the best path), then
// each path of fluct_paths.h.
bits_part core_part(const corpus &c)
{
    bits_part p{"core", part_configs("core"), {}};
    for (size_t i = 0; i < c.sequences.size(); ++i) {
        const corpus_sequence &s = c.sequences[i];
        auto y = std::make_shared<std::vector<double>>(s.x.size());
        cumulative_profile(length_of(s), s.x.data(), y->data());
        for (const size_list &l : core_lists(length_of(s), 2000 + i)) {
            const std::vector<uint32_t> sizes = l.sizes;
            p.items.push_back({s.what + " | " + l.what + " (" + std::to_string(sizes.size()) + ")",
                               [y, sizes](size_t config) {
                                   const auto N = static_cast<uint32_t>(y->size());
                                   const auto count = static_cast<uint32_t>(sizes.size());
                                   std::vector<double> flucts(count, -1.0);
                                   if (config == 0)
                                       detrended_fluctuations(y->data(), N, sizes.data(), flucts.data(), count);
                                   else
                                       detrended_fluctuations_on(CORE_PATHS[config - 1], y->data(), N, sizes.data(),
                                                                 flucts.data(), count);
                                   return item_result{flucts, {}};
                               }});
        }
    }
    return p;
}

enum class analysis { dfa, dcca, mfdfa };

// The engine's items of one analysis: every input by every case that runs on it (DCCA
// leaves out the cases with omit, which it ignores; it and MF-DFA ignore the
// normalisation).
bits_part engine_part(const corpus &c, analysis a, const std::string &name)
{
    bits_part p{name, part_configs(name), {}};
    const std::vector<engine_config> configs = engine_configurations();
    const unsigned mask = a == analysis::dfa ? DFA : a == analysis::dcca ? DCCA : MFDFA;
    for (const columns &in : engine_inputs(c))
        for (const engine_case &e : engine_cases()) {
            if (!runs_on(e, in) || !(e.analyses & mask) || (a == analysis::dcca && e.options.omit_nonfinite))
                continue;
            const std::vector<uint32_t> sizes = engine_sizes(e, in.N, in.C, in.seed);
            const dfa_options base = e.options;
            std::shared_ptr<const std::vector<double>> x = in.x, y;
            if (a == analysis::dcca)
                y = std::make_shared<const std::vector<double>>(reversed_columns(*x, in.N, in.C));
            const uint32_t N = in.N, C = in.C;
            p.items.push_back(
                {in.what + " | " + e.what + " | " + std::to_string(sizes.size()) + " sizes",
                 [=](size_t config) {
                     dfa_options o = base;
                     configs[config].apply(o);
                     const auto count = static_cast<uint32_t>(sizes.size());
                     const size_t cells = size_t{count} * C;
                     item_result r;
                     switch (a) {
                     case analysis::dfa: {
                         std::vector<double> F(cells, -1.0), W(cells, -1.0);
                         dfa_engine(x->data(), N, C, sizes.data(), count, o, F.data(), W.data());
                         r.across = F;
                         r.across.insert(r.across.end(), W.begin(), W.end());
                         break;
                     }
                     case analysis::dcca: {
                         std::vector<double> Fxy(cells, -1.0), Fx(cells, -1.0), Fy(cells, -1.0);
                         dcca_engine(x->data(), y->data(), N, C, sizes.data(), count, o, Fxy.data(), Fx.data(),
                                     Fy.data());
                         r.across = Fxy;
                         r.across.insert(r.across.end(), Fx.begin(), Fx.end());
                         r.across.insert(r.across.end(), Fy.begin(), Fy.end());
                         break;
                     }
                     case analysis::mfdfa: {
                         const auto nq = static_cast<uint32_t>(Q.size());
                         std::vector<double> Fq(cells * nq, -1.0), W(cells, -1.0), neg(cells, -1.0);
                         mfdfa_engine(x->data(), N, C, sizes.data(), count, o, Q.data(), nq, Fq.data(), W.data(),
                                      neg.data());
                         // The window counts are arithmetic on S_w alone; Fq goes through
                         // the logarithms and exponentials of the C library (see
                         // same_bits_test.cpp).
                         r.across = W;
                         r.across.insert(r.across.end(), neg.begin(), neg.end());
                         r.within = Fq;
                         break;
                     }
                     }
                     return r;
                 }});
        }
    return p;
}

} // namespace

const char *path_name(fluct_path path) { return path == fluct_path::avx2 ? "avx2" : "generic"; }

// Thread counts: one, two, and more threads than most sizes have runs. When
// dfa_options has its instruction-set path, each engine path joins here, by these
// counts, `available` where engine_path_available says so: the check then skips the
// paths this CPU lacks by name, and needs no other change.
std::vector<engine_config> engine_configurations()
{
    std::vector<engine_config> configs;
    for (uint32_t threads : {1u, 2u, 7u})
        configs.push_back({std::to_string(threads) + (threads == 1 ? " thread" : " threads"), true,
                           [threads](dfa_options &o) { o.threads = threads; }});
    return configs;
}

corpus make_corpus()
{
    corpus c;
    for (size_t i = 0; i < sizeof SEQUENCES / sizeof SEQUENCES[0]; ++i) {
        const sequence_row &s = SEQUENCES[i];
        const uint64_t seed = 1000 + i;
        c.sequences.push_back({std::string(name_of(s.k)) + " N " + std::to_string(s.N) + " seed " +
                                   std::to_string(seed),
                               generate(s.k, s.N, seed)});
    }
    return c;
}

std::vector<std::string> part_names() { return {"inputs", "profile", "core", "dfa", "dcca", "mfdfa"}; }

std::vector<part_config> part_configs(const std::string &name)
{
    std::vector<part_config> configs;
    if (name == "inputs" || name == "profile") {
        configs.push_back({"one", true});
    } else if (name == "core") {
        configs.push_back({"best", true});
        for (fluct_path path : CORE_PATHS)
            configs.push_back({path_name(path), fluct_path_available(path)});
    } else {
        for (const engine_config &e : engine_configurations())
            configs.push_back({e.name, e.available});
    }
    return configs;
}

bits_part make_part(const corpus &c, const std::string &name)
{
    if (name == "inputs")
        return inputs_part(c);
    if (name == "profile")
        return profile_part(c);
    if (name == "core")
        return core_part(c);
    if (name == "dfa")
        return engine_part(c, analysis::dfa, name);
    if (name == "dcca")
        return engine_part(c, analysis::dcca, name);
    if (name == "mfdfa")
        return engine_part(c, analysis::mfdfa, name);
    throw std::invalid_argument("no part " + name);
}
