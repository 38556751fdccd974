% KELVARA_CORE  Detrended fluctuation analysis of one sequence, bit-reproducible.
%
%   [intervals, flucts] = kelvara_core(x, intervals)
%   [intervals, flucts] = kelvara_core(x)
%
%   Arguments
%     x          The sequence: a real double column of N samples, full or
%                sparse (a sparse x is read as its full equivalent). Any height
%                is accepted, 0 and 1 included.
%     intervals  Window sizes (optional): a column of two or more elements of
%                any real numeric class or logical, read by value. Each element
%                is truncated toward zero (10.7 is used as 10) and must then lie
%                in 3..N. Sizes may repeat and may come in any order; they are
%                used in the order given. When intervals is left out, the sizes
%                are the halving series N, N/2, N/4, ... rounded half up, down to
%                the last one that is at least 2.5 before rounding (for N = 1000:
%                1000 500 250 125 63 31 16 8 4); for N < 3 there are none.
%
%   Results, two real double columns with one row per window size
%     intervals  The window sizes used, after truncation.
%     flucts     flucts(k) is the fluctuation at window size intervals(k).
%
%   Errors, checked in this order; the first one met ends the call
%     1. Not one or two arguments, or not exactly two results (a call that
%        asks for no result or for one is rejected too):
%        "Incorrect number of parameters." and, on a second line,
%        "Syntax: [intervals, flucts] = kelvara_core(x, intervals)"
%     2. x does not have exactly one column (a row, a matrix, a 0x0 array):
%        "Input sequence must be a vector."
%     3. x is not of class double (single, integer, logical, char, cell, ...)
%        or is complex: "Input sequence must be floating-point real."
%     4. intervals does not have exactly one column:
%        "Intervals must be a vector."
%     5. intervals is complex, or is not numeric or logical (char, cell,
%        struct, function handle): "Intervals must be real."
%     6. intervals has fewer than two elements:
%        "Number of intervals must be greater than one."
%     7. Some size, after truncation, is below 3 or above N (negative, NaN
%        and infinite elements included): "Invalid interval size: must be
%        between size of sequence x and 3."
%
%   What is computed
%     The profile is the running sum of x, y(i) = x(1) + ... + x(i), with no
%     mean removed first. For a window size n the profile is cut into
%     consecutive windows of n samples laid from the first sample; in every
%     full window a least-squares straight line is fitted and subtracted. The
%     fit uses the absolute index of each sample in the sequence, not its
%     offset inside the window. A trailing part shorter than n is not fitted
%     and adds no residual, but its samples still count in the divisor:
%     flucts = sqrt(sum of squared residuals / N).
%
%     Every step is one IEEE double operation, without fused multiply-add, in
%     one fixed order, so the results are the same bits on every machine and
%     word size.
%
%   Accuracy
%     That order loses digits where the fit becomes the difference of large,
%     nearly equal sums: for small windows far from the start of long
%     sequences, and for sequences with a large mean next to their variation.
%     The smallest sizes lose the most, and their F comes out too large.
%     Against the stable method, on seeded randn (F(n): F at window size n):
%       white noise    N = 2^19: F(3) off by 1e-4; 2^21: F(3) 58% too large,
%                      F(4) 7%; 2^24: F(3) 36 times too large.
%       random walk    cumsum(randn): N = 1e4: F(3) off by 3e-6; 1e5: F(3) 27
%                      times too large; 1e6: F(4) 2e4 times.
%       heart beats    800 + 50*randn: alpha 0.483 instead of 0.516 at N = 1e5,
%                      0.16 instead of 0.51 at N = 1e6.
%     F becomes NaN where the two products whose difference is the fit's
%     denominator D = n^2 (n^2 - 1) / 12 (sums of squared indices, about
%     n^2 N^2 each) grow past the 53 bits of a double and D rounds to 0: for
%     windows of 3 and 4 from about 2^26 samples. [~, F] = kelvara_core(zeros(2^26, 1), [3; 4]) gives
%     F(3) = NaN, so does white noise of 2^26 samples, and
%     kelvara_dfa(randn(2^27, 1), 'Method', 'exact') gives alpha = NaN. A
%     finite x of magnitude near 1e300 gives Inf or NaN (overflow), and one
%     below about 1e-150 an F of 0 or with few digits (its squares underflow).
%     kelvara_core does not warn. kelvara_dfa(x, 'Method', 'exact') returns the
%     same bits and warns (kelvara_dfa:inexact) where a bound on their error
%     exceeds 1e-6 of some F. kelvara_dfa(..., 'Method', 'stable'), the
%     default, fits each window in its own centred index and computes the same
%     quantity without this loss.
%
%   Stopping a call
%     Ctrl-C stops a call within a fraction of a second, however long x is
%     and however many sizes are asked for. The call returns nothing and
%     keeps nothing: in Octave the prompt comes back as after any interrupted
%     command, and in MATLAB the call ends with the error
%     kelvara:interrupted. The next call is not affected.
%
%   Example
%     [intervals, flucts] = kelvara_core((1:10)', [10; 5; 3])
%     % intervals = [10; 5; 3], flucts = [3.6332; 0.8367; 0.2236]
%
%     x = randn(1000, 1);                 % uncorrelated noise
%     [n, F] = kelvara_core(x);           % n = [1000; 500; ...; 8; 4]
%     p = polyfit(log10(n), log10(F), 1);
%     alpha = p(1)                        % near 0.5 for uncorrelated noise
