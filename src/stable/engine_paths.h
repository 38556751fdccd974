// Instruction-set paths of the DFA engine. Every path gives the same bits, for every
// thread count: each vector lane is one window's (or one segment's) arithmetic, the
// lanes never mix, and the windows, segments and merges are laid out from N, the
// sizes and the options alone. The choice only changes speed; tests and benchmarks
// name a path to compare or time each one the machine can run.
#pragma once

enum class engine_path {
    best,    // the fastest available, chosen at run time
    generic, // the build's baseline: SSE2 on x86, NEON on AArch64, plain code elsewhere
    avx2,    // x86 with AVX2 and FMA, four lanes a vector
    avx512,  // x86 with AVX-512F, eight lanes a vector
};

// True when this build has the path and the CPU can run it (best and generic always).
bool engine_path_available(engine_path path);

// The path `path` stands for on this machine: best resolved, or generic for a path
// the build or the CPU lacks.
engine_path engine_path_resolved(engine_path path);

// The path's name, as tests and benchmarks print it.
const char *engine_path_name(engine_path path);
