// The plan of one call of the fluctuation routine: which distinct sizes there are,
// which form of the kernel evaluates each, how the sizes of each form are grouped,
// and where the kernel's buffers lie in the workspace that the caller provides.
// Plain scalar code, compiled once for every target: the target enters as its
// traits (kernel/targets.h), read at run time.
#pragma once

#include "fluct_paths.h"
#include "kernel/targets.h"
#include "stop_probe.h"

#include <cstddef>
#include <cstdint>

// One distinct window size to evaluate. The kernel fills S with the sum of squared
// residuals over the fitted samples [0, tail_begin), accumulated from 0.0 in sample
// order, exactly as the plain loop would; the tail is left to the caller.
struct size_job {
    uint32_t n;          // window size, at least 1, with at least one full window
    uint64_t tail_begin; // number of fitted samples: full windows times n
    double S;
};

// A group of the lane-per-size form: jobs [first, first + lanes), one a lane, whose
// residual sweeps run in bands of band_vectors vectors.
struct lane_group {
    uint32_t first;
    uint32_t lanes;
    uint32_t band_vectors;
};

// The stop checks of one run: the caller's probe, and whether it has said stop. Once it
// has, it is not asked again and every later check says stop.
struct stop_checks {
    stop_probe probe;
    bool stopped;
};

// Asks the run's probe, on the calling thread (the kernels call it between pieces of
// work); true when the run is to stop. A null `checks` never stops.
bool should_stop(stop_checks *checks);

// Samples of a group's sweeps between two stop checks in the kernels: tens of
// microseconds of work, beside which a check costs nothing; a multiple of the
// lane-per-size form's CHUNK and of the side-by-side form's SIDE_BLOCK.
constexpr uint64_t STOP_EVERY = uint64_t{1} << 15;
static_assert(STOP_EVERY % CHUNK == 0 && STOP_EVERY % SIDE_BLOCK == 0, "checks fall between chunks and blocks");

struct fluct_plan {
    fluct_path path;
    target_traits target;
    uint32_t N;
    uint32_t count;
    const uint32_t *sizes; // the caller's list, read again when the plan runs
    // A sequence too short to repay the kernel's set-up: every size of the list in
    // turn through the per-window loop. Nothing below is planned, and no workspace.
    bool per_window;

    uint32_t *order; // positions in the list, sizes largest first
    size_job *jobs;  // the distinct sizes that fit a window, largest first:
    uint32_t njobs;
    uint32_t lane_jobs; // [0, lane_jobs) the lane-per-size form,
    uint32_t side_jobs; // then side_jobs of the side-by-side form,
                        // then those below 3 samples, by the per-window loop
    uint32_t side_ways; // sizes in each group of the side-by-side form (the last may have fewer)
    lane_group *groups;
    uint32_t ngroups;
    uint32_t queue_capacity; // lines a lane of the lane-per-size form holds queued, a power of two
    uint64_t first_tail;     // the longest tail of any size starts here

    // Workspace: byte offsets of its buffers, and its size. It must be zero-filled. The
    // queue shares its bytes with the side-by-side buffers, which are done with first.
    size_t queue_at;  // LANES · queue_capacity (slope, intercept) pairs
    size_t lines_at;  // side_lines doubles: a group's slope copies, then its intercept copies
    size_t phases_at; // side_phases rows of side_phase
    size_t side_lines;
    size_t side_phases;
    size_t workspace_bytes;

    stop_checks *stop; // those of the run in progress (run_fluctuations); null outside one
};

// Bytes of the plan of a list of `count` sizes (fluct_plan_bytes in dfa.h).
size_t plan_bytes(uint32_t count);

// The plan of sizes[0..count-1] over N samples for the given path, laid out in
// `block` (plan_bytes(count) bytes, aligned for any scalar type).
fluct_plan *make_plan(fluct_path path, uint32_t N, const uint32_t *sizes, uint32_t count, void *block);

// Which form evaluates size n in a plan (for tests): none where no window fits.
enum class size_form { none, per_window, lanes, side_by_side };
size_form form_of(const fluct_plan &plan, uint32_t n);

// Below this length the kernels' set-up, and the plan's, cost more than they save.
constexpr uint32_t VECTOR_FROM = 256;
