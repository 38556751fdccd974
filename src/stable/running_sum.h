// Compensated running sum of the stable routines: hi + lo carries the exact partial
// sum to about twice the precision of a double. TwoSum: s + e == hi + v exactly,
// without a branch. V is a double or a vector of doubles (every lane on its own).
// The sources that use it include exact_fp.h, whose guards keep the compiler from
// folding the error term away.
#pragma once

template <typename V>
struct running_sum {
    V hi;
    V lo;

    V add(V v)
    {
        const V s = hi + v;
        const V vv = s - hi;
        const V e = (hi - (s - vv)) + (v - vv);
        hi = s;
        lo = lo + e;
        return hi + lo;
    }
};
