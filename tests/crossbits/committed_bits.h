// The committed values of the same-bits check (expected_bits.txt), and how a part's
// values are formed from its items.
//
// An item's stream is its description, a 0 byte, and then the bits of its `across`
// values (bit_hash.h). The item's value is FNV-1a 64 of its stream; the part's is
// FNV-1a 64 of the streams of all its items, one after the other, in order. The file
// holds, after comment lines that start with '#', for each part
//   part <name> <value> <items>
//   <name> <index> <item value> <description>        one line per item
// The part's line is the value every build must reproduce; the item lines say which
// item differs when one does not.
#pragma once

#include "bit_hash.h"
#include "corpus.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct committed_item {
    uint64_t value = 0;
    std::string what;
};

struct committed_part {
    uint64_t value = 0;
    std::vector<committed_item> items;
};

// The parts of the file by name; empty when it cannot be read. A malformed line is
// kept out, and then shows as a missing item.
inline std::map<std::string, committed_part> read_committed(const std::string &path)
{
    std::map<std::string, committed_part> parts;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first, second, value;
        words >> first >> second >> value;
        if (first == "part") {
            parts[second].value = std::stoull(value, nullptr, 16);
            continue;
        }
        committed_part &p = parts[first];
        const size_t index = std::stoul(second);
        std::string what;
        std::getline(words >> std::ws, what);
        if (p.items.size() <= index)
            p.items.resize(index + 1);
        p.items[index] = {std::stoull(value, nullptr, 16), what};
    }
    return parts;
}

// What one configuration of a part gives.
struct part_values {
    uint64_t value = 0;          // the part's value, to be the committed one
    std::vector<uint64_t> items; // each item's value
    uint64_t within = 0;         // FNV-1a 64 of every item's `within` values, in order
};

// Runs every item of the part in one configuration. each(i, result) sees each item's
// values as they come, for comparisons of its own.
template <class Each>
part_values run_part(const bits_part &p, size_t config, const Each &each)
{
    part_values v;
    bit_hash part, within;
    for (size_t i = 0; i < p.items.size(); ++i) {
        const item_result r = p.items[i].run(config);
        bit_hash item;
        item.text(p.items[i].what);
        item.numbers(r.across);
        part.text(p.items[i].what);
        part.numbers(r.across);
        within.numbers(r.within);
        v.items.push_back(item.value());
        each(i, r);
    }
    v.value = part.value();
    v.within = within.value();
    return v;
}

// The lines of the file for one part.
inline std::string committed_lines(const bits_part &p, const part_values &v)
{
    std::string s = "part " + p.name + " " + hex64(v.value) + " " + std::to_string(p.items.size()) + "\n";
    for (size_t i = 0; i < p.items.size(); ++i)
        s += p.name + " " + std::to_string(i) + " " + hex64(v.items[i]) + " " + p.items[i].what + "\n";
    return s;
}
