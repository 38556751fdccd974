// Prints the committed values of the same-bits check as this build computes them (the
// content of expected_bits.txt); every value of one item, for a comparison of two
// builds that disagree on it; or, in the same format as the file, the values of the
// items' `within` values, which are not committed, for a comparison of two builds:
//   crossbits_print > tests/crossbits/expected_bits.txt
//   crossbits_print <part> <item index>
//   crossbits_print --within
#include "committed_bits.h"
#include "corpus.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void print_value(const char *which, size_t k, double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    std::printf("%s %zu %a 0x%016" PRIx64 "\n", which, k, v, u);
}

} // namespace

int main(int argc, char **argv)
{
    const corpus c = make_corpus();
    if (argc == 3) {
        const bits_part p = make_part(c, argv[1]);
        const size_t i = std::stoul(argv[2]);
        if (i >= p.items.size()) {
            std::fprintf(stderr, "%s has %zu items\n", argv[1], p.items.size());
            return 2;
        }
        const item_result r = p.items[i].run(0);
        std::printf("# %s %zu: %s\n", argv[1], i, p.items[i].what.c_str());
        for (size_t k = 0; k < r.across.size(); ++k)
            print_value("across", k, r.across[k]);
        for (size_t k = 0; k < r.within.size(); ++k)
            print_value("within", k, r.within[k]);
        return 0;
    }
    const bool within = argc == 2 && std::strcmp(argv[1], "--within") == 0;
    if (argc != 1 && !within) {
        std::fprintf(stderr, "usage: crossbits_print [<part> <item index> | --within]\n");
        return 2;
    }
    if (within) {
        for (const std::string &name : part_names()) {
            const bits_part p = make_part(c, name);
            for (size_t i = 0; i < p.items.size(); ++i) {
                const item_result r = p.items[i].run(0);
                if (r.within.empty())
                    continue;
                bit_hash h;
                h.numbers(r.within);
                std::printf("%s %zu %s %s\n", name.c_str(), i, hex64(h.value()).c_str(), p.items[i].what.c_str());
            }
        }
        return 0;
    }
    std::printf("# The committed values of the same-bits check: FNV-1a 64 of each part's result bits\n"
                "# (committed_bits.h: the format, and how the values are formed). Every build must\n"
                "# reproduce them (same_bits_test.cpp: what they cover, and what they do not).\n"
                "# Written by crossbits_print from the 64-bit tree, not by hand.\n");
    for (const std::string &name : part_names()) {
        const bits_part p = make_part(c, name);
        std::fputs(committed_lines(p, run_part(p, 0, [](size_t, const item_result &) {})).c_str(), stdout);
    }
    return 0;
}
