// The fixed corpus of the same-bits check, and its parts.
//
// A part is one routine (or the inputs themselves) run on the corpus: a list of items,
// each one call with its inputs described in words, and the configurations of one
// build that must give the same bits (the exact core's instruction-set paths, the
// engine's thread counts). Every value comes from seeded_rng (signals.h), so the
// corpus is the same on every machine and word size.
//
// What an item yields:
//   across  values that must be the same bits in every build this project makes:
//           hashed into the part's committed value (expected_bits.txt);
//   within  values whose last bit may differ between builds, but never between the
//           configurations of one build: compared with the first configuration only.
#pragma once

#include "dfa_engine.h"
#include "fluct_paths.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct item_result {
    std::vector<double> across;
    std::vector<double> within;
};

// One configuration of a part. `available` is false for an instruction-set path this
// machine cannot run, which the check skips by name.
struct part_config {
    std::string name;
    bool available;
};

struct bits_item {
    std::string what;
    std::function<item_result(size_t config)> run;
};

struct bits_part {
    std::string name;
    std::vector<part_config> configs; // configs[0] is the reference of `within`
    std::vector<bits_item> items;
};

// The sequences of the corpus, generated once and shared by the parts made from it.
struct corpus_sequence {
    std::string what; // kind, N and seed
    std::vector<double> x;
};

struct corpus {
    std::vector<corpus_sequence> sequences;
};

corpus make_corpus();

// The parts, in the order they are checked and written; a part's configurations
// (without making its items); the part itself, on the corpus.
std::vector<std::string> part_names();
std::vector<part_config> part_configs(const std::string &name);
bits_part make_part(const corpus &c, const std::string &name);

// The configurations of the engine whose results must be the same bits in one build.
struct engine_config {
    std::string name;
    bool available;
    std::function<void(dfa_options &)> apply;
};
std::vector<engine_config> engine_configurations();

// The name of an exact-core path.
const char *path_name(fluct_path path);
