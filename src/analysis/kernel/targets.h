// What each instruction-set target of the fluctuation kernel runs: its vector width,
// the size of a lane group, and which sizes take which of the kernel's two forms.
// Read by the plan (a runtime value, compiled once for all targets) and by each
// kernel (a compile-time constant), so that a threshold is stated here and nowhere
// else; the tests take their boundary cases from these figures too.
//
// The two forms:
// - the lane-per-size form: one window size per vector lane, `vectors` vectors of
//   lanes a group; window ends and starts are per-lane events, tens of cycles each;
// - the side-by-side form: consecutive windows of one size side by side in the lanes
//   of a vector, walked in blocks; a fixed set-up per size and block, and no events.
// Small sizes, whose windows end every few samples, take the side-by-side form.
#pragma once

#include "fluct_paths.h"

#include <cstdint>

struct target_traits {
    uint32_t lanes;          // doubles a vector
    uint32_t vectors;        // vectors a lane group of the lane-per-size form
    uint32_t registers;      // vector registers the compiler has
    bool sums_on_fma;        // some sums of add-bound loops issued as fma(a, 1, b)
    uint32_t side_always;    // sizes up to this take the side-by-side form...
    uint32_t side_limit;     // ...and those up to this where they have SIDE_MANY_WINDOWS
    uint32_t lane_fill_from; // side-by-side sizes from this on may take a free lane
                             // of the last lane group instead
};

// Sizes above side_always (and up to side_limit) take the side-by-side form only
// with at least this many windows: its set-up per size, and the last windows it fits
// one at a time, are repaid only over many windows (sizes 97 to 192 with AVX2 run
// slower that way at 4000 samples, as fast at 10^4, faster from 3·10^4 on).
constexpr uint64_t SIDE_MANY_WINDOWS = 128;

// 32-bit x86: eight vector registers, and slow 64-bit integer lane arithmetic, which
// window events need: sizes up to 256 fare better side by side, and none of them is
// worth a free lane.
constexpr target_traits I386_BASELINE_TARGET = {2, 2, 8, false, 256, 256, 257};
constexpr target_traits I386_AVX2_TARGET = {4, 4, 8, true, 96, 192, 48};
// Every other build: SSE2 on x86-64, NEON on AArch64, scalar code elsewhere.
constexpr target_traits DEFAULT_BASELINE_TARGET = {2, 4, 16, false, 96, 96, 48};
constexpr target_traits DEFAULT_AVX2_TARGET = {4, 4, 16, true, 96, 192, 48};

// Every build's traits, visible in every build: a test that must run the same cases
// on every machine takes the thresholds of all of them.
constexpr target_traits EVERY_BUILD_TARGETS[] = {I386_BASELINE_TARGET, I386_AVX2_TARGET, DEFAULT_BASELINE_TARGET,
                                                  DEFAULT_AVX2_TARGET};

#if defined(__i386__)
constexpr target_traits BASELINE_TARGET = I386_BASELINE_TARGET;
constexpr target_traits AVX2_TARGET = I386_AVX2_TARGET;
#else
constexpr target_traits BASELINE_TARGET = DEFAULT_BASELINE_TARGET;
constexpr target_traits AVX2_TARGET = DEFAULT_AVX2_TARGET;
#endif

// The traits a path's kernel is compiled with.
inline constexpr target_traits traits_for(fluct_path path)
{
    return path == fluct_path::avx2 ? AVX2_TARGET : BASELINE_TARGET;
}

// ---- Constants of the forms, the same for every target -------------------------

// Lane-per-size form. The residual sweep trails the sum sweep by at most the largest
// window of a band plus one CHUNK of samples; putting only sizes within MAX_RATIO of
// each other in a band bounds the lines a lane holds queued between the sweeps.
constexpr uint64_t CHUNK = 2048;
constexpr uint64_t MAX_RATIO = 128;
// The residual sweep runs per band of BAND_VECTORS vectors, each with its own
// position, so that a band of small sizes trails the sum closely even while another
// band waits for the end of a window that spans most of the sequence.
constexpr uint32_t BAND_VECTORS = 2;
// A group whose sizes lie within this ratio of each other is one band: one residual
// sweep with more chains side by side, which waits little longer for its largest
// window than a band of its smallest sizes would. Beyond it, the band of the smaller
// sizes trailing within the sum sweep's loop is worth more (groups of sixteen sizes
// spanning a factor of eight run faster as two bands).
constexpr uint64_t ONE_BAND_RATIO = 4;

inline constexpr bool one_band(uint64_t largest, uint64_t smallest) { return largest <= ONE_BAND_RATIO * smallest; }

// Side-by-side form. Samples a block: each block costs every size a few hundred
// cycles of set-up in both stages, under 0.1 cycle a sample at 2048, and a group's
// line buffer stays in the second-level cache (1024 is slower, 4096 no faster).
constexpr uint64_t SIDE_BLOCK = 2048;
// Sizes walking a block together in the residual stage.
constexpr uint32_t SIDE_WAYS = 8;

// Samples a step of the side-by-side residual stage: four vectors.
inline constexpr uint32_t side_span(const target_traits &t) { return 4 * t.lanes; }

// Whether size n takes the side-by-side form with `windows` full windows.
inline constexpr bool side_form(const target_traits &t, uint32_t n, uint64_t windows)
{
    return n <= t.side_always || (n <= t.side_limit && windows >= SIDE_MANY_WINDOWS);
}

// Windows a step of the side-by-side line stage: vectors of `lanes` windows, so that
// as many independent chains overlap their latencies. Two vectors in general; three
// for sizes of few columns with four lanes a vector, whose steps are short and wait on
// the latency of their sums and of the fit (with longer windows, or two lanes, the
// extra chains spill instead).
inline constexpr uint32_t side_line_steps(const target_traits &t, uint32_t n)
{
    return t.lanes == 4 && n < 8 * t.lanes ? 3 : 2;
}

// Doubles a line of size n takes in the side-by-side line buffer: one for a size that
// divides the step (no vector of it is split by a window boundary, so it is read by
// broadcast), a copy for each lane otherwise.
inline constexpr uint32_t side_stride(const target_traits &t, uint32_t n)
{
    return n % t.lanes == 0 && side_span(t) % n == 0 ? 1 : t.lanes;
}

// Lines a size keeps: the windows that meet one block, those a step of the line stage
// may run ahead, and the one after the last (read, never used).
inline constexpr uint64_t side_lines_kept(const target_traits &t, uint32_t n)
{
    return SIDE_BLOCK / n + side_line_steps(t, n) * t.lanes + 3;
}

// Doubles of slope copies a size of `windows` windows takes in its group's buffer
// (as many again of intercept copies follow them).
inline constexpr uint64_t side_copies(const target_traits &t, uint32_t n, uint64_t windows)
{
    const uint64_t kept = side_lines_kept(t, n);
    return side_stride(t, n) * (kept < windows + 1 ? kept : windows + 1);
}

// How the side-by-side residual stage reads a size's lines in one step, for each
// phase of the size's windows against the steps: phase r - 1 where r samples of the
// current window lie ahead at the step's first sample (r = 1..n). Lane i of vector h
// of the step reads copy copy[h] + i from the current window's copies on: a copy of
// the window its sample lies in. Every size is at least 3, so no vector of up to four
// samples meets more than two windows. A step is four vectors on every target.
struct side_phase {
    int16_t next;    // rows to the phase of the next step
    uint8_t advance; // copies the step moves the current window past
    uint8_t copy[4];
};
