#include "plan.h"

#include "windows.h"

#include <algorithm>
#include <new>

namespace {

constexpr size_t align_up(size_t bytes, size_t to) { return (bytes + to - 1) / to * to; }

// The plan block: the plan, then the list positions, the jobs and the lane groups.
struct block_layout {
    size_t order, jobs, groups, total;
};

block_layout layout_block(uint32_t count)
{
    block_layout b{};
    b.order = align_up(sizeof(fluct_plan), alignof(size_job));
    b.jobs = align_up(b.order + size_t{count} * sizeof(uint32_t), alignof(size_job));
    b.groups = align_up(b.jobs + size_t{count} * sizeof(size_job), alignof(lane_group));
    b.total = b.groups + size_t{count} * sizeof(lane_group);
    return b;
}

// Lines a lane can hold queued between the sum sweep and its band's residual sweep:
// those completed within the largest window of the band plus one chunk, and one on
// either side; never more than all the windows of the lane's fitted samples. (A band
// trailing within the sum sweep's loop keeps less than its largest window plus its
// smallest behind it: at most one window more than the largest alone, which the
// side windows cover.)
uint32_t queue_capacity(uint64_t largest, uint64_t smallest, uint64_t fitted)
{
    const uint64_t span = largest + CHUNK < fitted ? largest + CHUNK : fitted;
    const uint64_t need = span / smallest + 3;
    uint32_t capacity = 1;
    while (capacity < need)
        capacity *= 2;
    return capacity;
}

// Sizes of the lane-per-size form from jobs[first] on (before `end`) that one group
// takes: up to all its lanes, each band of them within MAX_RATIO.
uint32_t group_size(const fluct_plan &p, uint32_t first, uint32_t end)
{
    const uint32_t all = p.target.lanes * p.target.vectors;
    const uint32_t band = BAND_VECTORS * p.target.lanes;
    uint32_t lanes = 1;
    while (first + lanes < end && lanes < all &&
           p.jobs[first + lanes / band * band].n <= MAX_RATIO * uint64_t{p.jobs[first + lanes].n})
        ++lanes;
    return lanes;
}

// Distinct sizes that fit a window, largest first, and where the longest tail starts.
void plan_jobs(fluct_plan &p)
{
    for (uint32_t k = 0; k < p.count; ++k)
        p.order[k] = k;
    const uint32_t *sizes = p.sizes;
    std::sort(p.order, p.order + p.count, [sizes](uint32_t a, uint32_t b) { return sizes[a] > sizes[b]; });
    p.first_tail = p.N;
    for (uint32_t i = 0; i < p.count; ++i) {
        const uint32_t n = sizes[p.order[i]];
        const window_layout lay = layout_windows(p.N, n);
        p.first_tail = std::min(p.first_tail, lay.tail_begin);
        if (lay.windows == 0 || (p.njobs > 0 && p.jobs[p.njobs - 1].n == n))
            continue;
        p.jobs[p.njobs++] = size_job{n, lay.tail_begin, 0.0};
    }
}

// The form of each job. Sizes below 3 (never given by the gateway) take the
// per-window loop; the smallest of the rest the side-by-side form, as far as
// side_form allows. Free lanes in the last vector of the last lane group cost that
// group nothing but their window events: the largest side-by-side sizes fill them
// where those events are rare enough.
void plan_forms(fluct_plan &p)
{
    uint32_t rest = p.njobs;
    while (rest > 0 && p.jobs[rest - 1].n < 3)
        --rest;
    uint32_t side = 0;
    while (side < rest) {
        const size_job &job = p.jobs[rest - 1 - side];
        if (!side_form(p.target, job.n, job.tail_begin / job.n))
            break;
        ++side;
    }
    uint32_t large = rest - side;
    if (large > 0 && side > 0) {
        uint32_t first = 0;
        while (first + group_size(p, first, large) < large)
            first += group_size(p, first, large);
        uint32_t lanes = large - first;
        while (side > 0 && lanes % p.target.lanes != 0 && p.jobs[large].n >= p.target.lane_fill_from &&
               group_size(p, first, large + 1) == lanes + 1) {
            ++large;
            --side;
            ++lanes;
        }
    }
    p.lane_jobs = large;
    p.side_jobs = side;
}

// Groups of the side-by-side form, as many sizes a group as keeps the groups even (a
// group of few sizes waits on the latency of its sums), and the buffers the largest
// group needs: its slope copies (and as many intercept copies) and a row of phases
// per sample of each of its windows.
void plan_side_groups(fluct_plan &p)
{
    if (p.side_jobs == 0)
        return;
    const uint32_t groups = (p.side_jobs + SIDE_WAYS - 1) / SIDE_WAYS;
    p.side_ways = (p.side_jobs + groups - 1) / groups;
    const size_job *jobs = p.jobs + p.lane_jobs;
    for (uint32_t first = 0; first < p.side_jobs; first += p.side_ways) {
        size_t copies = 0, phases = 0;
        for (uint32_t s = first; s < p.side_jobs && s < first + p.side_ways; ++s) {
            // At most a few thousand: side_lines_kept is bounded by the block.
            copies += static_cast<size_t>(side_copies(p.target, jobs[s].n, jobs[s].tail_begin / jobs[s].n));
            phases += jobs[s].n;
        }
        p.side_lines = std::max(p.side_lines, 2 * copies);
        p.side_phases = std::max(p.side_phases, phases);
    }
}

// Groups of the lane-per-size form, their bands, and the queue every lane's ring
// must hold.
void plan_lane_groups(fluct_plan &p)
{
    p.queue_capacity = 1;
    const uint32_t all = p.target.lanes * p.target.vectors;
    for (uint32_t first = 0; first < p.lane_jobs;) {
        const uint32_t lanes = group_size(p, first, p.lane_jobs);
        const bool single = one_band(p.jobs[first].n, p.jobs[first + lanes - 1].n);
        const uint32_t vectors = (lanes + p.target.lanes - 1) / p.target.lanes;
        p.groups[p.ngroups++] = lane_group{first, lanes, single ? vectors : BAND_VECTORS};
        const uint32_t band_lanes = single ? all : BAND_VECTORS * p.target.lanes;
        for (uint32_t b = 0; b < lanes; b += band_lanes) {
            const uint32_t last = std::min(b + band_lanes, lanes) - 1;
            const uint32_t c = queue_capacity(p.jobs[first + b].n, p.jobs[first + last].n,
                                              p.jobs[first + last].tail_begin);
            p.queue_capacity = std::max(p.queue_capacity, c);
        }
        first += lanes;
    }
}

// The kernel runs the side-by-side groups first and the lane groups after them, so
// the lane-per-size form's queue may reuse the side-by-side buffers' bytes: the
// workspace is the larger of the two.
void plan_workspace(fluct_plan &p)
{
    const size_t lanes = size_t{p.target.lanes} * p.target.vectors;
    const size_t queue = p.ngroups > 0 ? lanes * p.queue_capacity * 2 * sizeof(double) : 0;
    p.queue_at = 0;
    p.lines_at = 0;
    p.phases_at = align_up(p.side_lines * sizeof(double), 64);
    p.workspace_bytes = std::max(queue, p.phases_at + p.side_phases * sizeof(side_phase));
}

} // namespace

size_t plan_bytes(uint32_t count) { return layout_block(count).total; }

fluct_plan *make_plan(fluct_path path, uint32_t N, const uint32_t *sizes, uint32_t count, void *block)
{
    const block_layout b = layout_block(count);
    auto *base = static_cast<unsigned char *>(block);
    auto *p = new (base) fluct_plan{};
    p->path = path;
    p->target = traits_for(path);
    p->N = N;
    p->count = count;
    p->sizes = sizes;
    p->per_window = N < VECTOR_FROM;
    p->order = reinterpret_cast<uint32_t *>(base + b.order);
    p->jobs = reinterpret_cast<size_job *>(base + b.jobs);
    p->groups = reinterpret_cast<lane_group *>(base + b.groups);
    if (!p->per_window) {
        plan_jobs(*p);
        plan_forms(*p);
        plan_side_groups(*p);
        plan_lane_groups(*p);
    }
    plan_workspace(*p);
    return p;
}

bool should_stop(stop_checks *checks)
{
    if (checks == nullptr)
        return false;
    if (!checks->stopped && checks->probe.pending != nullptr)
        checks->stopped = checks->probe.pending(checks->probe.context);
    return checks->stopped;
}

size_form form_of(const fluct_plan &p, uint32_t n)
{
    if (layout_windows(p.N, n).windows == 0)
        return size_form::none;
    if (p.per_window)
        return size_form::per_window;
    for (uint32_t i = 0; i < p.njobs; ++i)
        if (p.jobs[i].n == n)
            return i < p.lane_jobs ? size_form::lanes
                   : i < p.lane_jobs + p.side_jobs ? size_form::side_by_side
                                                   : size_form::per_window;
    return size_form::none; // not in the list
}
