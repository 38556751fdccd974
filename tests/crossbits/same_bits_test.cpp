// The same bits everywhere: every part of the corpus (corpus.h) in every configuration
// this build has, against the values committed in expected_bits.txt.
//
// What the committed values cover, in every build make test checks (the 64-bit tree,
// g++ -O3; make testbits' g++ -O0, g++ -O3 -march=native and clang++ -O3 trees on
// x86-64; the 32-bit x86 tree, SSE2; the 64-bit Arm tree, clang, under qemu):
//   inputs   the corpus itself: sequences, size lists and q, from seeded_rng;
//   profile  cumulative_profile of every sequence;
//   core     detrended_fluctuations, and detrended_fluctuations_on every path the CPU
//            has: the documented order of operations, bit for bit;
//   dfa      dfa_engine's fluctuations and window counts, and
//   dcca     dcca_engine's Fxy, Fx and Fy, for every engine case, thread count and
//            input: the engine uses + - * / and sqrt (each correctly rounded) and
//            scales by powers of two (frexp, ldexp: exact), in an order fixed by the
//            source, with contraction and x87 precision ruled out by the build;
//   mfdfa    mfdfa_engine's window counts and the counts of negligible windows, which
//            are decided by that same arithmetic on each window's sums.
// What they do not cover: mfdfa_engine's Fq. It is formed from std::log and std::exp
// of the C library, whose last bit is not fixed. glibc on x86-64 picks FMA variants
// of them at run time on CPUs that have FMA, so that one binary gives other Fq on
// another CPU (as it does here with those variants masked by
// GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA), and the 32-bit x86 library is other
// code again (its Fq differ from x86-64's in a few last bits, by up to some ten
// units). Fq must still be the same bits for every thread count within one build
// (the engine merges its runs in an order that the threads do not change), and that
// is checked here, against the first configuration.
//
// Should a committed value no longer hold (a deliberate change of results), check the
// change, then write the file again from the 64-bit tree:
//   build/tests/crossbits/crossbits_print > tests/crossbits/expected_bits.txt
#include "bits.h"
#include "committed_bits.h"
#include "corpus.h"

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct case_name {
    std::string part;
    size_t config;
    std::string name;
    bool available;
};

std::vector<case_name> every_case()
{
    std::vector<case_name> cases;
    for (const std::string &part : part_names()) {
        const std::vector<part_config> configs = part_configs(part);
        for (size_t k = 0; k < configs.size(); ++k)
            cases.push_back({part, k, configs[k].name, configs[k].available});
    }
    return cases;
}

void PrintTo(const case_name &c, std::ostream *os) { *os << c.part << ", " << c.name; }

std::string test_name(const case_name &c)
{
    std::string s = c.part + "_" + c.name;
    for (char &ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
}

// The first few values of an item, for a look beside another build's.
std::string some_values(const std::vector<double> &values)
{
    std::string s;
    for (size_t k = 0; k < values.size() && k < 6; ++k)
        s += "\n    [" + std::to_string(k) + "] " + hex_of(values[k]);
    if (values.size() > 6)
        s += "\n    ... (" + std::to_string(values.size()) + " values)";
    return s;
}

} // namespace

class SameBits : public ::testing::TestWithParam<case_name> {
};

TEST_P(SameBits, AsCommitted)
{
    const case_name &c = GetParam();
    if (!c.available)
        GTEST_SKIP() << c.name << " is not available on this machine";
    const std::map<std::string, committed_part> file = read_committed(KELVARA_EXPECTED_BITS);
    const auto found = file.find(c.part);
    ASSERT_TRUE(found != file.end()) << "no part " << c.part << " in " << KELVARA_EXPECTED_BITS;
    const committed_part &want = found->second;

    const corpus corp = make_corpus();
    const bits_part part = make_part(corp, c.part);
    ASSERT_EQ(want.items.size(), part.items.size())
        << "the corpus of " << c.part << " has changed: write " << KELVARA_EXPECTED_BITS << " again";

    bool within = false;
    const part_values got = run_part(part, c.config, [&](size_t i, const item_result &r) {
        within = within || !r.within.empty();
        if (r.within.empty() || c.config == 0)
            return;
        const item_result reference = part.items[i].run(0);
        EXPECT_TRUE(same_doubles(reference.within, r.within))
            << c.part << " item " << i << " (" << part.items[i].what << "), " << c.name << " against "
            << part.configs[0].name;
    });
    std::printf("%-8s %-12s %s%s  (%zu items)\n", c.part.c_str(), c.name.c_str(), hex64(got.value).c_str(),
                got.value == want.value ? "" : (" committed " + hex64(want.value)).c_str(), part.items.size());
    if (within)
        std::printf("%-8s %-12s %s  values of this build only\n", c.part.c_str(), c.name.c_str(),
                    hex64(got.within).c_str());

    size_t i = 0;
    while (i < part.items.size() && got.items[i] == want.items[i].value && part.items[i].what == want.items[i].what)
        ++i;
    if (i < part.items.size()) {
        const std::string &what = part.items[i].what;
        ADD_FAILURE() << c.part << ", " << c.name << ": value " << hex64(got.value) << ", committed "
                      << hex64(want.value) << "; first differing item " << i << ": " << what << "\n  value "
                      << hex64(got.items[i]) << ", committed " << hex64(want.items[i].value)
                      << (what != want.items[i].what ? " for " + want.items[i].what : "")
                      << some_values(part.items[i].run(c.config).across) << "\n  every value: crossbits_print "
                      << c.part << " " << i;
    } else if (got.value != want.value) {
        ADD_FAILURE() << c.part << ", " << c.name << ": value " << hex64(got.value) << ", committed "
                      << hex64(want.value) << ", but every item is as committed: the part's line is wrong";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, SameBits, ::testing::ValuesIn(every_case()),
                         [](const ::testing::TestParamInfo<case_name> &p) { return test_name(p.param); });
