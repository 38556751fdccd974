// Layout of the windows of one size over a sequence.
#pragma once

#include <cstdint>

// Windows of n samples laid from sample 0: `windows` full windows cover samples
// [0, tail_begin), and [tail_begin, N) is the unfitted tail. Window w spans
// [w*n, w*n + n). Computed in 64 bits, so that window bounds cannot wrap for any
// 32-bit N and n (with 32-bit arithmetic b + n - 1 wraps once N >= 2^31). A size
// of 0 fits no window and leaves the whole sequence as tail.
struct window_layout {
    uint64_t windows;
    uint64_t tail_begin;
};

inline window_layout layout_windows(uint32_t N, uint32_t n)
{
    const uint64_t windows = n == 0 ? 0 : uint64_t{N} / n;
    return {windows, windows * n};
}
