## Tests of kelvara_dfa as GNU Octave runs it, with kelvara_core and the compiled
## engine of the stable method: every rejected call names the option at fault and
## what it allows; the shapes of the results; a matrix is its columns and every
## thread count gives the same bits; 'exact' is kelvara_core bit for bit; every
## option and each published convention of the help text agree with plain M
## references; today's quantity is kept; alpha is the log-log slope over the fit
## range; a call without outputs draws the plot; recordings run across processes
## with parcellfun.
##
## Run with the built plug-in folder on the path:
##   octave-cli --no-gui --norc --no-history tests/octave/run_test_file.m \
##     <build>/octave tests/octave/test_kelvara_dfa.m

## Seeded test signals, made in each test rather than shared: a failing block
## prints its shared variables.
%!function x = noise (N, seed)
%!  randn ("state", seed);
%!  x = randn (N, 1);
%!endfunction

## kelvara_dfa's quantity with its default options (kelvara_core's), one size,
## fitted window by window in the centred index to the profile shifted by its value
## at each window's first sample: accurate for small windows anywhere in the
## sequence. These are the values the stable method gave before its options.
%!function F = centred_reference (x, n)
%!  W = floor (numel (x) / n);
%!  D = cumsum ([zeros(1, W); reshape(x(1:W*n), n, W)(2:end, :)]);
%!  D = D - mean (D);
%!  u = (0:n-1)' - (n - 1) / 2;
%!  r = D - u * (sum (u .* D) / sum (u .^ 2));
%!  F = sqrt (sum (r(:) .^ 2) / numel (x));
%!endfunction

## The quantity of the help text for any options, one size, written plainly: the
## windows' starts listed by layout, and in each kept window polyfit in the
## window's centred index scaled to [-1, 1]. W is the number of windows fitted.
%!function [F, W] = reference_dfa (x, n, order, demean, layout, step, by_samples, omit)
%!  x = x(:);
%!  N = numel (x);
%!  finite = isfinite (x);
%!  if (! omit && ! all (finite))
%!    F = NaN;
%!    W = NaN;
%!    return;
%!  endif
%!  if (demean)
%!    x = x - mean (x(finite));
%!  endif
%!  x(! finite) = 0;
%!  Y = cumsum (x);
%!  switch (layout)
%!    case "forward"
%!      starts = (0:floor (N / n) - 1) * n;
%!    case "both"
%!      starts = [(0:floor(N / n) - 1) * n, N - (1:floor (N / n)) * n];
%!    case "sliding"
%!      starts = 0:step:N - n;
%!  endswitch
%!  u = ((0:n-1)' - (n - 1) / 2) / ((n - 1) / 2);
%!  S = 0;
%!  W = 0;
%!  for b = starts
%!    idx = b + (1:n);
%!    if (! all (finite(idx)))
%!      continue;
%!    endif
%!    y = Y(idx) - Y(idx(1));
%!    S += sum ((y - polyval (polyfit (u, y, order), u)) .^ 2);
%!    W += 1;
%!  endfor
%!  if (by_samples)
%!    F = sqrt (S / (N * (1 + strcmp (layout, "both"))));
%!  else
%!    F = sqrt (S / (W * n));
%!  endif
%!endfunction

## kelvara_dfa's 'exact' flucts and intervals, and the message of its
## kelvara_dfa:inexact warning ("" when there is none), caught rather than shown.
## Any other warning is an error.
%!function [why, F, n] = exact_call (x, varargin)
%!  lastwarn ("", "");
%!  evalc ("[~, n, F] = kelvara_dfa (x, varargin{:}, 'Method', 'exact');");
%!  [why, id] = lastwarn ();
%!  assert (isempty (id) || strcmp (id, "kelvara_dfa:inexact"), "warning %s: %s", id, why);
%!endfunction

## Asserts that got is within a relative tol of want (elementwise), saying what.
%!function assert_near (got, want, tol, what)
%!  err = abs (got - want) ./ abs (want);
%!  if (! (size_equal (got, want) && all (err(:) <= tol)))
%!    error ("%s: %.17g, reference %.17g (relative difference %g)", what, got(1), want(1), max (err(:)));
%!  endif
%!endfunction

## Residuals of the least-squares polynomial of degree m through the profile
## values y at the sample indices t.
%!function r = residuals (t, y, m)
%!  r = y - polyval (polyfit (t, y, m), t);
%!endfunction

## The published quantities, each as its paper or package states it (see the
## help text's conventions and the window counts they name).
%!function F = peng (x, n)
%!  ## Peng et al. 1994: profile of x - mean, consecutive windows from the first
%!  ## sample, a line in each, F = sqrt (sum r^2 / N'), N' = W n.
%!  Y = cumsum (x - mean (x));
%!  W = floor (numel (x) / n);
%!  t = (1:n)' - (n + 1) / 2;
%!  r2 = 0;
%!  for v = 1:W
%!    r2 += sum (residuals (t, Y((v - 1) * n + (1:n)), 1) .^ 2);
%!  endfor
%!  F = sqrt (r2 / (W * n));
%!endfunction
%!function F = kantelhardt2001 (x, n, m)
%!  ## DFA-m: F^2 = mean over windows of (1/n) sum r^2.
%!  Y = cumsum (x - mean (x));
%!  W = floor (numel (x) / n);
%!  t = (1:n)' - (n + 1) / 2;
%!  F2 = zeros (W, 1);
%!  for v = 1:W
%!    F2(v) = sum (residuals (t, Y((v - 1) * n + (1:n)), m) .^ 2) / n;
%!  endfor
%!  F = sqrt (mean (F2));
%!endfunction
%!function F = kantelhardt2002 (x, n, m, q)
%!  ## MF-DFA: F2(v, n) over W' windows from the start and W' from the end,
%!  ## F_q = ((1 / (2 W')) sum F2^(q/2))^(1/q).
%!  N = numel (x);
%!  Y = cumsum (x - mean (x));
%!  Ws = floor (N / n);
%!  t = (1:n)' - (n + 1) / 2;
%!  F2 = zeros (2 * Ws, 1);
%!  for v = 1:Ws
%!    F2(v) = sum (residuals (t, Y((v - 1) * n + (1:n)), m) .^ 2) / n;
%!    F2(Ws + v) = sum (residuals (t, Y(N - v * n + (1:n)), m) .^ 2) / n;
%!  endfor
%!  F = (sum (F2 .^ (q / 2)) / (2 * Ws)) ^ (1 / q);
%!endfunction
%!function F = nolds (x, n, m, overlap)
%!  ## nolds.dfa: profile cumsum (x - mean); windows of n from 0, or with overlap
%!  ## at 0, n//2, 2 (n//2), ... strictly below N - n; per window the mean of r^2;
%!  ## F = sqrt (mean over windows).
%!  N = numel (x);
%!  Y = cumsum (x - mean (x));
%!  if (overlap)
%!    starts = 0:floor (n / 2):N - n - 1;
%!  else
%!    starts = (0:floor (N / n) - 1) * n;
%!  endif
%!  t = (0:n-1)';
%!  ms = zeros (numel (starts), 1);
%!  for v = 1:numel (starts)
%!    ms(v) = mean (residuals (t, Y(starts(v) + (1:n)), m) .^ 2);
%!  endfor
%!  F = sqrt (mean (ms));
%!endfunction
%!function F = mfdfa (x, n, m, q)
%!  ## MFDFA 0.4: profile cumsum (x - mean); windows from the first sample and
%!  ## windows whose last ends at the last sample; per window the variance of the
%!  ## residuals of a fit to indices 1..n; F_q = (mean over all of F2^(q/2))^(1/q).
%!  N = numel (x);
%!  Y = cumsum (x - mean (x));
%!  Ws = floor (N / n);
%!  t = (1:n)';
%!  F2 = zeros (2 * Ws, 1);
%!  for v = 1:Ws
%!    F2(v) = var (residuals (t, Y((v - 1) * n + (1:n)), m), 1);
%!    F2(Ws + v) = var (residuals (t, Y(N - Ws * n + (v - 1) * n + (1:n)), m), 1);
%!  endfor
%!  F = mean (F2 .^ (q / 2)) ^ (1 / q);
%!endfunction

## Every rejected call has an identifier kelvara_dfa:<what>, a message that starts
## with kelvara_dfa, names the option or argument at fault and says what it
## allows; each row is {arguments, identifier, parts of the message}.
%!test
%! x = noise (1000, 11);
%! cases = {
%!   {},                                  "syntax",    {"kelvara_dfa(x, intervals, Name, Value"}
%!   {ones(3, 3, 2)},                     "sequence",  {"x must be", "N-by-C matrix"}
%!   {ones(1, 3, 2)},                     "sequence",  {"x must be", "vector"}
%!   {single(x)},                         "sequence",  {"x must be a real double"}
%!   {complex(x, 1)},                     "sequence",  {"x must be a real double"}
%!   {int16(x)},                          "sequence",  {"x must be a real double"}
%!   {zeros(0, 3)},                       "sequence",  {"N, C >= 2"}
%!   {x, 5},                              "intervals", {"intervals must be", "two or more window sizes"}
%!   {x, {}},                             "intervals", {"intervals must be [] or"}
%!   {x, struct([])},                     "intervals", {"intervals must be [] or"}
%!   {x, zeros(0, 3)},                    "intervals", {"intervals must be [] or"}
%!   {x, single([])},                     "intervals", {"intervals must be [] or"}
%!   {x, {10, 20}},                       "intervals", {"real numeric vector"}
%!   {x, [10; 2.9]},                      "intervals", {"intervals(2) is 2.9", "3..N"}
%!   {x, [10; 3], "Order", 2},            "intervals", {"intervals(2) is 3", "4..N", "Order 2"}
%!   {x, [12; 11], "order", 10},          "intervals", {"intervals(2) is 11", "12..N", "Order 10"}
%!   {x, [10; 1001]},                     "intervals", {"intervals(2) is 1001", "(N = 1000 samples"}
%!   {x, [10; NaN]},                      "intervals", {"intervals(2) is NaN"}
%!   {x, "intervals"},                    "options",   {"name-value pairs", "'Order'", "'FitRange'"}
%!   {x, "Bogus", 1},                     "options",   {"unknown option 'Bogus'", "'Threads'"}
%!   {x, ["Or"; "de"], 1},                "options",   {"one row of text"}
%!   {x, 3, "Method", "exact"},           "intervals", {"two or more"}
%!   {x, "Order", -1},                    "order",     {"Order", "whole number in 0..10"}
%!   {x, "Order", 1.5},                   "order",     {"Order", "whole number in 0..10"}
%!   {x, "Order", 11},                    "order",     {"Order", "whole number in 0..10"}
%!   {x, "Order", "2"},                   "order",     {"Order", "whole number in 0..10"}
%!   {x, "Order", [1 2]},                 "order",     {"Order", "whole number in 0..10"}
%!   {x, "Order", true},                  "order",     {"Order", "whole number in 0..10"}
%!   {x, "Demean", 2},                    "demean",    {"Demean", "true or false"}
%!   {x, "Demean", "yes"},                "demean",    {"Demean", "true or false"}
%!   {x, "Demean", []},                   "demean",    {"Demean", "true or false"}
%!   {x, "Windows", "up"},                "windows",   {"Windows", "'forward', 'both' or 'sliding'"}
%!   {x, "Windows", ["both"; "both"]},    "windows",   {"Windows", "one row of text"}
%!   {x, "Windows", 1},                   "windows",   {"Windows", "'forward', 'both' or 'sliding'"}
%!   {x, "Windows", "sliding", "Step", 0},   "step",   {"Step", "whole number >= 1"}
%!   {x, "Windows", "sliding", "Step", 1.5}, "step",   {"Step", "whole number >= 1"}
%!   {x, "Windows", "sliding", "Step", Inf}, "step",   {"Step", "whole number >= 1"}
%!   {x, "Step", 2},                      "step",      {"Step", "'sliding' only", "'forward'"}
%!   {x, "Windows", "both", "Step", 1},   "step",      {"Step", "'sliding' only", "'both'"}
%!   {x, "Normalize", "mean"},            "normalize", {"Normalize", "'samples' or 'windows'"}
%!   {x, "Windows", "sliding", "Normalize", "samples"}, "normalize", {"Normalize 'samples'", "'sliding'", "'windows'"}
%!   {x, "NaN", "omit", "Normalize", "samples"},        "normalize", {"Normalize 'samples'", "'omit'", "'windows'"}
%!   {x, "NaN", "skip"},                  "nan",       {"NaN", "'propagate' or 'omit'"}
%!   {x, "Threads", 0},                   "threads",   {"Threads", "whole number >= 1"}
%!   {x, "Threads", 2.5},                 "threads",   {"Threads", "whole number >= 1"}
%!   {x, "Threads", "all"},               "threads",   {"Threads", "whole number >= 1"}
%!   {x, "Method", "fast"},               "method",    {"Method", "'stable' or 'exact'"}
%!   {x, "Method", ["exact"; "exact"]},   "method",    {"Method", "one row of text"}
%!   {x, "Method", "exact", "Order", 2},  "method",    {"Method 'exact'", "not Order 2", "'stable'"}
%!   {x, "Method", "exact", "Demean", true},        "method", {"Method 'exact'", "not Demean true"}
%!   {x, "Method", "exact", "Windows", "both"},     "method", {"Method 'exact'", "not Windows 'both'"}
%!   {x, "Method", "exact", "Normalize", "windows"}, "method", {"Method 'exact'", "not Normalize 'windows'"}
%!   {x, "Method", "exact", "NaN", "omit"},         "method", {"Method 'exact'", "not NaN 'omit'"}
%!   {x, "FitRange", [100 10]},           "fitRange",  {"FitRange", "nmin <= nmax"}
%!   {x, "FitRange", 10},                 "fitRange",  {"FitRange", "nmin <= nmax"}
%!   {x, "FitRange", [600 900]},          "fitRange",  {"FitRange [600 900]", "the sizes are: 1000 500 250"}
%!   {x, "FitRange", [400 600], "Method", "exact"}, "fitRange", {"at least two different"}
%!   {x, [16; 16]},                       "fitRange",  {"at least two different"}
%!   {ones(4, 1)},                        "fitRange",  {"the sizes are: 4"}
%!   {ones(4, 1), "Order", 3},            "fitRange",  {"the sizes are: none"}
%! };
%! assert_error_table ("kelvara_dfa", cases);

## What the checks let through: a vector either way round or sparse, sizes of
## another class, truncated, names and text values in any letter case, [] for the
## default sizes, flags as 0/1, and the edges of the ranges.
%!test
%! x = noise (300, 21);
%! [~, ~, want] = kelvara_dfa (x, [12; 10; 3]);
%! [~, default_n, default_F] = kelvara_dfa (x);
%! cases = {
%!   {x', [12 10 3]},                                   "a row, sizes in a row"
%!   {sparse(x), int16([12; 10; 3])},                   "sparse x, int16 sizes"
%!   {x, [12.9; 10.2; 3.7]},                            "sizes truncated"
%!   {x, [12; 10; 3], "Demean", 0, "Windows", "Forward", "NaN", "PROPAGATE", "normalize", "Samples", "METHOD", "Stable"}, "defaults given, any case"
%! };
%! for i = 1:rows (cases)
%!   [args, what] = cases{i, :};
%!   [~, n, F] = kelvara_dfa (args{:});
%!   assert_same_bits (n, [12; 10; 3], [what ", sizes"]);
%!   assert_same_bits (F, want, what);
%! endfor
%! [~, n, F] = kelvara_dfa (x, [], "FITRANGE", [1 Inf], "oRdEr", 1);
%! assert_same_bits (n, default_n, "[] for the default sizes");
%! assert_same_bits (F, default_F, "[] for the default sizes, flucts");
%! ## The smallest size of each order, and order 10.
%! for m = [0 1 2 10]
%!   smallest = max (3, m + 2);
%!   [~, n, F] = kelvara_dfa (x, [smallest; 300], "Order", m);
%!   assert (n, [smallest; 300]);
%!   assert (all (F > 0));
%! endfor
%! ## A step of N or more lays the one window at the start; any thread count goes.
%! [~, ~, F, info] = kelvara_dfa (x, [3; 4], "Windows", "sliding", "Step", 1e12);
%! assert (info.windows, [1; 1]);
%! [~, ~, F1] = kelvara_dfa (x, [3; 4], "Windows", "sliding", "Step", 300);
%! assert_same_bits (F, F1, "step 1e12 and step N");
%! [~, ~, F] = kelvara_dfa (x, [3; 4], "Threads", 1e12);
%! [~, ~, F1] = kelvara_dfa (x, [3; 4], "Threads", 1);
%! assert_same_bits (F, F1, "1e12 threads");

## Shapes: alpha 1-by-C, intervals a column, flucts and info.windows count-by-C,
## for a vector either way round and for a matrix. The window counts are those of
## each layout, and under 'omit' those kept.
%!test
%! x = noise (1000, 12);
%! X = [x, noise(1000, 13), noise(1000, 14)];
%! cases = {{x}, 1; {x'}, 1; {X}, 3; {X, [7; 100; 1000], "Windows", "both"}, 3; {X, "Method", "exact"}, 3};
%! for i = 1:rows (cases)
%!   [args, C] = cases{i, :};
%!   [alpha, n, F, info] = kelvara_dfa (args{:});
%!   assert (size (alpha), [1 C]);
%!   assert (columns (n), 1);
%!   assert (size (F), [rows(n) C]);
%!   assert (size (info.windows), [rows(n) C]);
%! endfor
%! sizes = [7; 100; 1000];
%! counts = {{}, [142; 10; 1]
%!           {"Method", "exact"}, [142; 10; 1]
%!           {"Windows", "both"}, [284; 20; 2]
%!           {"Windows", "sliding"}, [994; 901; 1]
%!           {"Windows", "sliding", "Step", 3}, [332; 301; 1]};
%! for i = 1:rows (counts)
%!   [~, ~, ~, info] = kelvara_dfa (X, sizes, counts{i, 1}{:});
%!   assert (info.windows, repmat (counts{i, 2}, 1, 3));
%! endfor
%! ## A gap at sample 150 of column 2 takes one window of each size with it.
%! X(150, 2) = NaN;
%! [~, ~, F, info] = kelvara_dfa (X, sizes, "NaN", "omit");
%! assert (info.windows, [142 141 142; 10 9 10; 1 0 1]);
%! assert (isnan (F(3, 2)) && all (isfinite (F([1 2], 2))) && all (isfinite (F(:, [1 3])(:))));
%! [~, ~, F] = kelvara_dfa (X, sizes);
%! assert (all (isnan (F(:, 2))) && all (isfinite (F(:, [1 3])(:))));

## A matrix gives the bits of its columns one at a time, and every thread count
## gives the same bits, for each kind of option.
%!test
%! X = [noise(3000, 15), cumsum(noise(3000, 16)), noise(3000, 17) + 100, noise(3000, 18)];
%! X(1234, 4) = NaN;
%! options = {{}
%!            {"Order", 2, "Windows", "both", "Demean", true}
%!            {"Order", 3, "Windows", "sliding", "Step", 2}
%!            {"Order", 0, "NaN", "omit", "Normalize", "windows"}};
%! threads = unique ([2 3 4 7 16 nproc()]);
%! for i = 1:numel (options)
%!   [alpha, n, F, info] = kelvara_dfa (X, options{i}{:}, "Threads", 1);
%!   for c = 1:columns (X)
%!     [alpha_c, n_c, F_c, info_c] = kelvara_dfa (X(:, c), options{i}{:}, "Threads", 1);
%!     what = sprintf ("options %d, column %d", i, c);
%!     assert_same_bits (n_c, n, [what ", intervals"]);
%!     assert_same_bits (F_c, F(:, c), what);
%!     assert_same_bits (info_c.windows, info.windows(:, c), [what ", windows"]);
%!     assert_same_bits (alpha_c, alpha(c), [what ", alpha"]);
%!   endfor
%!   for k = threads
%!     [~, ~, Fk, info_k] = kelvara_dfa (X, options{i}{:}, "Threads", k);
%!     assert_same_bits (Fk, F, sprintf ("options %d, %d threads", i, k));
%!     assert_same_bits (info_k.windows, info.windows, sprintf ("options %d, %d threads, windows", i, k));
%!   endfor
%!   [~, ~, Fd] = kelvara_dfa (X, options{i}{:});
%!   assert_same_bits (Fd, F, sprintf ("options %d, the default thread count", i));
%! endfor

## 'exact' on a matrix is kelvara_core on each column, bit for bit, also where
## it is inaccurate (a random walk, which it warns about), for non-finite input,
## and with the sizes as given (truncated, repeated, of another class, in a row).
%!test
%! warning ("off", "kelvara_dfa:inexact", "local");
%! walk = cumsum (noise (1e5, 12));
%! X = [noise(1e5, 11), walk];
%! X(500, 1) = NaN;
%! cases = {
%!   {X},                             {}
%!   {X, [3; 10.7; 500; 3]},          {[3; 10.7; 500; 3]}
%!   {X, int16([8 4 16])},            {int16([8; 4; 16])}
%!   {walk', [3 4 1000]},             {[3; 4; 1000]}
%!   {sparse(walk(1:1000)), []},      {}
%! };
%! for i = 1:rows (cases)
%!   [dfa_args, core_sizes] = cases{i, :};
%!   [~, intervals, flucts] = kelvara_dfa (dfa_args{:}, "Method", "exact");
%!   x = full (dfa_args{1});
%!   if (rows (x) == 1)
%!     x = x';
%!   endif
%!   for c = 1:columns (x)
%!     [want_intervals, want_flucts] = kelvara_core (x(:, c), core_sizes{:});
%!     assert_same_bits (intervals, want_intervals, sprintf ("case %d, intervals", i));
%!     assert_same_bits (flucts(:, c), want_flucts, sprintf ("case %d, column %d", i, c));
%!   endfor
%! endfor

## The default sizes are kelvara_core's, for lengths on both sides of each
## rounding, without those the order cannot take; with one size only, the
## FitRange error lists it.
%!test
%! for N = [5 6 7 9 10 11 20 21 1000 1023 1024 1025 65535 65537 999999]
%!   x = noise (N, 3);
%!   [core_n, ~] = kelvara_core (x);
%!   [~, n] = kelvara_dfa ([x, x]);
%!   assert_same_bits (n, core_n, sprintf ("N = %d", N));
%!   if (nnz (core_n >= 5) >= 2)
%!     [~, n] = kelvara_dfa (x, "Order", 3);
%!     assert_same_bits (n, core_n(core_n >= 5), sprintf ("N = %d, order 3", N));
%!   endif
%! endfor
%! for N = [3 4]
%!   try
%!     kelvara_dfa (noise (N, 3));
%!     error ("N = %d: no error", N);
%!   catch err
%!     assert (! isempty (regexp (err.message, sprintf ("the sizes are: %d$", N))), err.message);
%!     assert (err.identifier, "kelvara_dfa:fitRange");
%!   end_try_catch
%! endfor

## Every option against the plain reference, to 1e-10 relative, with the window
## counts exact: each order, layout and step, with and without Demean, both
## normalisations where they apply, on noise, on a random walk with an offset,
## order 10 on windows of 12 and 13, and gaps under 'omit'.
%!test
%! walk = cumsum (noise (150, 42)) + 1e3;
%! fixtures = {"noise", noise(97, 41), [5 6 10 32 97]; "walk", walk, [5 7 19 150]};
%! layouts = {"forward", 1; "both", 1; "sliding", 1; "sliding", 4};
%! for f = 1:rows (fixtures)
%!   [name, x, sizes] = fixtures{f, :};
%!   for m = 0:3
%!     for l = 1:rows (layouts)
%!       [layout, step] = layouts{l, :};
%!       for demean = [false true]
%!         for by_samples = [true false]
%!           if (by_samples && strcmp (layout, "sliding"))
%!             continue;
%!           endif
%!           args = {"Order", m, "Windows", layout, "Demean", demean};
%!           if (strcmp (layout, "sliding"))
%!             args(end + (1:2)) = {"Step", step};
%!           endif
%!           if (! by_samples)
%!             args(end + (1:2)) = {"Normalize", "windows"};
%!           endif
%!           [~, n, F, info] = kelvara_dfa (x, sizes, args{:});
%!           for k = 1:numel (n)
%!             [want, W] = reference_dfa (x, n(k), m, demean, layout, step, by_samples, false);
%!             what = sprintf ("%s, order %d, %s step %d, demean %d, samples %d, n = %d", name, m,
%!                             layout, step, demean, by_samples, n(k));
%!             assert_near (F(k), want, 1e-10, what);
%!             assert (info.windows(k) == W, "%s: %d windows, reference %d", what, info.windows(k), W);
%!           endfor
%!         endfor
%!       endfor
%!     endfor
%!   endfor
%! endfor
%! ## Order 10 on its smallest windows and the next.
%! x = noise (60, 43);
%! for layout = {"forward", "both", "sliding"}
%!   [~, n, F] = kelvara_dfa (x, [12; 13; 60], "Order", 10, "Windows", layout{1}, "Normalize", "windows");
%!   for k = 1:numel (n)
%!     assert_near (F(k), reference_dfa (x, n(k), 10, false, layout{1}, 1, false, false), 1e-10,
%!                  sprintf ("order 10, %s, n = %d", layout{1}, n(k)));
%!   endfor
%! endfor
%! ## Gaps: 'omit' leaves out the windows that hold one; the mean for Demean is that
%! ## of the finite samples; 'propagate' makes the sequence NaN.
%! x = noise (120, 44) + 3;
%! x([10 50 51 119]) = [NaN Inf -Inf NaN];
%! for m = 0:2
%!   for layout = {"forward", "both", "sliding"}
%!     for demean = [false true]
%!       [~, n, F, info] = kelvara_dfa (x, [4; 9; 30; 120], "Order", m, "Windows", layout{1},
%!                                      "Demean", demean, "NaN", "omit");
%!       for k = 1:numel (n)
%!         [want, W] = reference_dfa (x, n(k), m, demean, layout{1}, 1, false, true);
%!         what = sprintf ("gaps, order %d, %s, demean %d, n = %d", m, layout{1}, demean, n(k));
%!         assert (info.windows(k) == W, "%s: %d windows, reference %d", what, info.windows(k), W);
%!         if (W == 0)
%!           assert (isnan (F(k)), what);
%!         else
%!           assert_near (F(k), want, 1e-10, what);
%!         endif
%!       endfor
%!     endfor
%!   endfor
%! endfor
%! [~, ~, F] = kelvara_dfa (x, [4; 9], "Order", 2, "Windows", "both");
%! assert (all (isnan (F)));

## The conventions table of the help text: each published quantity, computed as
## its paper or package states it, is what kelvara_dfa gives with the options the
## table names, to 1e-10, at sizes that do not divide N = 307.
%!test
%! fixtures = {noise(307, 51), cumsum(noise(307, 52))};
%! sizes = [5; 8; 13; 50; 100];
%! dfa2001 = {"Demean", true, "Normalize", "windows"};
%! dfa2002 = {"Demean", true, "Windows", "both", "Normalize", "windows"};
%! for f = 1:numel (fixtures)
%!   x = fixtures{f};
%!   [~, ~, F] = kelvara_dfa (x, sizes, dfa2001{:});
%!   for k = 1:numel (sizes)
%!     assert_near (F(k), peng (x, sizes(k)), 1e-10, sprintf ("Peng, fixture %d, n = %d", f, sizes(k)));
%!   endfor
%!   for m = 1:3
%!     [~, ~, F2001] = kelvara_dfa (x, sizes, "Order", m, dfa2001{:});
%!     [~, ~, F2002] = kelvara_dfa (x, sizes, "Order", m, dfa2002{:});
%!     for k = 1:numel (sizes)
%!       n = sizes(k);
%!       what = sprintf ("fixture %d, order %d, n = %d", f, m, n);
%!       assert_near (F2001(k), kantelhardt2001 (x, n, m), 1e-10, ["Kantelhardt 2001, " what]);
%!       assert_near (F2001(k), nolds (x, n, m, false), 1e-10, ["nolds without overlap, " what]);
%!       assert_near (F2002(k), kantelhardt2002 (x, n, m, 2), 1e-10, ["Kantelhardt 2002, " what]);
%!       assert_near (F2002(k), mfdfa (x, n, m, 2), 1e-10, ["MFDFA, " what]);
%!     endfor
%!   endfor
%!   ## nolds with overlap: sliding with Step floor(n/2), one size per call, lays
%!   ## its windows, except its last when that would end at the last sample
%!   ## (N - n a multiple of floor(n/2): n = 13 here), which kelvara_dfa keeps.
%!   for n = [8 13 50]
%!     [~, ~, F, info] = kelvara_dfa (x, [n; 307], "Windows", "sliding", "Step", floor (n / 2),
%!                                    "Demean", true);
%!     W_nolds = numel (0:floor (n / 2):307 - n - 1);
%!     if (mod (307 - n, floor (n / 2)) != 0)
%!       assert (info.windows(1), W_nolds);
%!       assert_near (F(1), nolds (x, n, 1, true), 1e-10, sprintf ("nolds with overlap, n = %d", n));
%!     else
%!       assert (info.windows(1), W_nolds + 1);
%!       assert (abs (F(1) / nolds (x, n, 1, true) - 1) > 1e-6, "n = %d differs from nolds", n);
%!     endif
%!   endfor
%! endfor
%! ## The normalisations: F_samples^2 N = F_windows^2 W n for forward (2N for
%! ## both), so the two agree when n divides N.
%! x = noise (300, 53);
%! for layout = {"forward", "both"}
%!   [~, n, Fs, info] = kelvara_dfa (x, [7; 50; 60; 300], "Windows", layout{1});
%!   [~, ~, Fw] = kelvara_dfa (x, n, "Windows", layout{1}, "Normalize", "windows");
%!   scale = 1 + strcmp (layout{1}, "both");
%!   assert (Fs .^ 2 * 300 * scale, Fw .^ 2 .* info.windows .* n, -1e-12);
%!   assert (Fs(2:end), Fw(2:end), -1e-12);
%! endfor

## The default options keep the quantity the stable method computed before the
## options came: to 1e-12 of that quantity computed here by the centred
## reference, at the default and at given sizes, and to 1e-12 of 'exact' where
## the exact order is accurate.
%!test
%! x1000 = noise (1000, 11);
%! [~, n, F] = kelvara_dfa (x1000);
%! [want_n, want_exact] = kelvara_core (x1000);
%! assert_same_bits (n, want_n, "default sizes");
%! assert (F, want_exact, -1e-12);
%! for k = 1:numel (n)
%!   assert (F(k), centred_reference (x1000, n(k)), -1e-12);
%! endfor
%! [~, n, F] = kelvara_dfa (x1000, [1000; 3.9; 250; 3], "Method", "stable");
%! assert (n, [1000; 3; 250; 3]);
%! for k = 1:numel (n)
%!   assert (F(k), centred_reference (x1000, n(k)), -1e-12);
%! endfor
%! walk = cumsum (noise (3000, 19)) + 50;
%! [~, n, F] = kelvara_dfa (walk, [3; 4; 17; 64; 1000; 3000]);
%! for k = 1:numel (n)
%!   assert (F(k), centred_reference (walk, n(k)), -1e-12);
%! endfor

## Where the exact order loses digits (small windows of a long random walk),
## 'stable' stays within 1e-9 of the centred reference and 'exact' is far off,
## and says so.
%!test
%! walk = cumsum (noise (1e5, 12));
%! sizes = [3; 4; 12; 49];
%! [~, ~, stable] = kelvara_dfa (walk, sizes);
%! [why, exact] = exact_call (walk, sizes);
%! for k = 1:numel (sizes)
%!   assert (stable(k), centred_reference (walk, sizes(k)), -1e-9);
%! endfor
%! assert (exact(1) / centred_reference (walk, 3) > 2);
%! assert (! isempty (strfind (why, "may be off by up to")), why);

## 'exact' warns (kelvara_dfa:inexact) where the bound on its error exceeds 1e-6
## of some F, and the bound is neither broken nor far too loose: over lengths
## 2^(1/4) apart, the last one without a warning agrees with 'stable' to 1e-6 at
## every size, and at the first one with a warning 'exact' is off at the size the
## message names by at most the bound it gives and by at least a hundredth of it.
## Each family crosses the bound between its first length and nine times it.
%!test
%! families = {"white noise",             @(N) randn (N, 1),                      2.5e4
%!             "random walk",             @(N) cumsum (randn (N, 1)),             3e3
%!             "mean 800, spread 50",     @(N) 800 + 50 * randn (N, 1),           3e3
%!             "sine and a little noise", @(N) sin ((1:N)' / 50) + 0.01 * randn (N, 1), 1e4};
%! for f = 1:rows (families)
%!   [name, make, first] = families{f, :};
%!   randn ("state", 100 + f);
%!   lengths = round (first * 2 .^ ((0:13) / 4));
%!   x = make (lengths(end));
%!   inside = [];
%!   for N = lengths
%!     [why, F, n] = exact_call (x(1:N));
%!     [~, ~, stable] = kelvara_dfa (x(1:N));
%!     off = abs (F ./ stable - 1);
%!     if (isempty (why))
%!       inside = N;
%!       assert (max (off) <= 1e-6, "%s, N = %d: no warning, yet off by %g", name, N, max (off));
%!       continue;
%!     endif
%!     assert (! isempty (inside), "%s: the first length, %d, warns already: %s", name, N, why);
%!     parts = regexp (why, 'window size (\d+) may be off by up to (\S+) of its value', "tokens", "once");
%!     assert (numel (parts) == 2, "%s, N = %d: %s", name, N, why);
%!     at = n == str2double (parts{1});
%!     bound = str2double (parts{2});
%!     assert (off(at) <= bound && off(at) >= bound / 100,
%!             "%s, N = %d: off by %g at window size %s, bound %g", name, N, off(at), parts{1}, bound);
%!     assert (! isempty (strfind (why, "use Method 'stable'")), why);
%!     break;
%!   endfor
%!   assert (N > inside, "%s: no warning up to N = %d", name, N);
%! endfor

## Where the warning comes from apart from the bound, and where it does not: each
## row is {x, intervals, text of the warning ("" for none)}. A finite x whose F
## overflows, data so small that the squares of residuals underflow, and an F that
## is all rounding (a constant profile step that is not exact in binary) warn; a
## NaN in x (its NaN F is the result documented), zeros, exact lines, very large
## and very small data within range, and a short sequence do not. The results are
## kelvara_core's bits either way, and kelvara_core itself never warns.
%!test
%! x = noise (1000, 81);
%! cases = {
%!   1e300 * x(1:100),              [],          "although x is finite"
%!   [1e300; x(1:99)],              [3; 10],     "although x is finite"
%!   1e-300 * x(1:100),             [],          "lose digits or become 0"
%!   0.1 * ones(1000, 1),           [],          "may be off by up to"
%!   [x, 800 + 50 * noise(1e4, 82)(1:1000)](:, [2 1]), [], ""
%!   [x(1:500); 1e10; x(501:999)],  [],          "may be off by up to"
%!   x,                             [],          ""
%!   [x(1:999); NaN],               [],          ""
%!   [x(1:998); Inf; 1],            [3; 500],    ""
%!   zeros(1000, 1),                [],          ""
%!   ones(1000, 1),                 [],          ""
%!   (1:1000)',                     [3; 7; 1000], ""
%!   1e150 * x,                     [],          ""
%!   1e-150 * x,                    [],          ""
%!   x(1:10),                       [],          ""
%! };
%! for i = 1:rows (cases)
%!   [xi, sizes, text] = cases{i, :};
%!   [why, F] = exact_call (xi, sizes);
%!   if (isempty (text))
%!     assert (isempty (why), "case %d: %s", i, why);
%!   else
%!     assert (! isempty (strfind (why, text)), "case %d: \"%s\" lacks \"%s\"", i, why, text);
%!   endif
%!   for c = 1:columns (xi)
%!     lastwarn ("", "");
%!     if (isempty (sizes))
%!       [~, want] = kelvara_core (xi(:, c));
%!     else
%!       [~, want] = kelvara_core (xi(:, c), sizes);
%!     endif
%!     assert (lastwarn (), "");
%!     assert_same_bits (F(:, c), want, sprintf ("case %d, column %d", i, c));
%!   endfor
%! endfor
%! ## Whole numbers (beats in milliseconds) are summed and multiplied exactly while
%! ## the products of the fit stay below 2^53 (n^2 N^2 800 N < 2^53: N below 8900
%! ## at window size 4): no warning, and 'stable' agrees to 1e-6, where the same
%! ## beats with a fraction of a millisecond warn.
%! beats = round (800 + 50 * noise (6000, 85));
%! [why, F] = exact_call (beats);
%! assert (isempty (why), why);
%! [~, ~, stable] = kelvara_dfa (beats);
%! assert (F, stable, -1e-6);
%! assert (! isempty (exact_call (beats + 0.3)));
%! ## A matrix names the column.
%! why = exact_call ([noise(1e4, 83), 800 + 50 * noise(1e4, 84)]);
%! assert (! isempty (strfind (why, "(column 2)")), why);

## The lengths where the order's integer sums give way, opt-in as they take
## gigabytes (KELVARA_BIG_TESTS=1): zeros(2^26, 1) at window size 3 rounds D to 0,
## so F is NaN although every residual is 0; white noise of 2^27 samples gives a
## NaN alpha. Both warn; 'stable' gives F = 0 and an alpha near 0.5.
%!function yes = big_tests ()
%!  yes = strcmp (getenv ("KELVARA_BIG_TESTS"), "1");
%!  if (! yes)
%!    printf ("skipped: the tests of 2^26 and 2^27 samples run with KELVARA_BIG_TESTS=1\n");
%!  endif
%!endfunction
%!testif ; big_tests ()
%! [why, F] = exact_call (zeros (2^26, 1), [3; 4]);
%! assert (isnan (F(1)) && F(2) == 0);
%! assert (! isempty (strfind (why, "F is NaN at window size 3 although x is finite")), why);
%! [~, ~, F] = kelvara_dfa (zeros (2^26, 1), [3; 4]);
%! assert (F, [0; 0]);
%! randn ("state", 5);
%! x = randn (2^27, 1);
%! lastwarn ("", "");
%! evalc ("alpha = kelvara_dfa (x, 'Method', 'exact');");
%! [why, id] = lastwarn ();
%! assert (isnan (alpha));
%! assert (id, "kelvara_dfa:inexact");
%! assert (abs (kelvara_dfa (x) - 0.5) < 0.01);

## Scaling x by a power of two scales every F by exactly that power and leaves
## alpha's bits, down to subnormal and up to near-overflow magnitudes; other
## extreme scales neither underflow nor overflow.
%!test
%! X = [noise(500, 61), cumsum(noise(500, 62))];
%! X(100, 2) = NaN;
%! options = {{}, {"Order", 2, "Windows", "both", "Demean", true},
%!            {"Order", 3, "Windows", "sliding", "Step", 3}, {"NaN", "omit"}};
%! for i = 1:numel (options)
%!   [alpha, ~, F] = kelvara_dfa (X, options{i}{:});
%!   for p = [-1000 -60 60 900]
%!     [alpha_p, ~, F_p] = kelvara_dfa (X * 2 ^ p, options{i}{:});
%!     assert_same_bits (F_p, F * 2 ^ p, sprintf ("options %d, x * 2^%d", i, p));
%!     assert (alpha_p, alpha, 1e-12);
%!   endfor
%! endfor
%! x = noise (1000, 63);
%! [alpha, ~, F] = kelvara_dfa (x);
%! for s = [1e-300 1e200]
%!   [alpha_s, ~, F_s] = kelvara_dfa (s * x);
%!   assert (F_s / s, F, -1e-12);
%!   assert (alpha_s, alpha, 1e-12);
%! endfor

## alpha is, for each column, the least-squares slope of log10 F against log10 n
## over the sizes in the fit range, for both methods; near 0.5 for white noise and
## 1.5 for a random walk, with DFA-1 and DFA-2.
%!test
%! warning ("off", "kelvara_dfa:inexact", "local");  # 'exact' on the walk's small windows
%! randn ("state", 13);
%! white = randn (2^14, 1);
%! X = [white, cumsum(white)];
%! textbook = [0.5 1.5];
%! for args = {{}, {"Method", "exact"}, {"Order", 2}, {"Order", 2, "Windows", "both"}}
%!   for range = {[16 1024], [10 Inf]}
%!     [alpha, n, F] = kelvara_dfa (X, "FitRange", range{1}, args{1}{:});
%!     in = n >= range{1}(1) & n <= range{1}(2);
%!     for c = 1:2
%!       p = polyfit (log10 (n(in)), log10 (F(in, c)), 1);
%!       assert (alpha(c), p(1), 1e-12);
%!     endfor
%!     if (range{1}(2) < Inf)
%!       assert (abs (alpha - textbook) < 0.07, "alpha %g, textbook %g", [alpha; textbook]);
%!     endif
%!   endfor
%! endfor
%! ## Without FitRange every size counts; a NaN in the range gives NaN.
%! [alpha, n, F] = kelvara_dfa (white);
%! p = polyfit (log10 (n), log10 (F), 1);
%! assert (alpha, p(1), 1e-12);
%! with_gap = white;
%! with_gap(1:5000) = NaN;
%! alpha = kelvara_dfa ([white, with_gap], "NaN", "omit");
%! assert (isfinite (alpha(1)) && isnan (alpha(2)));

## Without outputs, one sequence: points at every size, the line fitted over the
## fit range only, log scales, and alpha in the legend; with hold on, a second
## call adds its own.
%!test
%! x1000 = noise (1000, 11);
%! warning ("off", "Octave:gnuplot-graphics", "local");
%! set (0, "defaultfigurevisible", "off");
%! fig = figure ();
%! unwind_protect
%!   kelvara_dfa (x1000, "FitRange", [8 500]);
%!   [alpha, n, F] = kelvara_dfa (x1000, "FitRange", [8 500]);
%!   ax = gca ();
%!   assert (get (ax, "xscale"), "log");
%!   assert (get (ax, "yscale"), "log");
%!   lines = flipud (findobj (ax, "type", "line"));
%!   assert (numel (lines), 2);
%!   assert (get (lines(1), "xdata")(:), n);
%!   assert (get (lines(1), "ydata")(:), F);
%!   assert (get (lines(1), "linestyle"), "none");
%!   in = n >= 8 & n <= 500;
%!   ends = get (lines(2), "xdata");
%!   assert (ends(:), [min(n(in)); max(n(in))]);
%!   slope = diff (log10 (get (lines(2), "ydata"))) / diff (log10 (ends));
%!   assert (slope, alpha, 1e-12);
%!   labels = get (legend (ax), "string");
%!   assert (any (! cellfun (@isempty, strfind (labels, sprintf ("%.3f", alpha)))));
%!   hold (ax, "on");
%!   kelvara_dfa (cumsum (x1000));
%!   assert (numel (findobj (ax, "type", "line")), 4);
%!   assert (numel (get (legend (ax), "string")), 4);
%! unwind_protect_cleanup
%!   close (fig);
%! end_unwind_protect

## Without outputs, a matrix: one line of points per column, each with its own
## legend entry that gives the column's alpha, and each column's fitted line.
%!test
%! X = [noise(1000, 11), cumsum(noise(1000, 12)), noise(1000, 13)];
%! warning ("off", "Octave:gnuplot-graphics", "local");
%! set (0, "defaultfigurevisible", "off");
%! fig = figure ();
%! unwind_protect
%!   kelvara_dfa (X, "Order", 2, "FitRange", [8 500]);
%!   [alpha, n, F] = kelvara_dfa (X, "Order", 2, "FitRange", [8 500]);
%!   ax = gca ();
%!   lines = flipud (findobj (ax, "type", "line"));
%!   names = get (lines, "displayname");
%!   points = lines(! cellfun (@isempty, names));
%!   fits = lines(cellfun (@isempty, names));
%!   assert (numel (points), 3);
%!   assert (numel (fits), 3);
%!   labels = get (legend (ax), "string");
%!   assert (numel (labels), 3);
%!   for c = 1:3
%!     assert (get (points(c), "ydata")(:), F(:, c));
%!     assert (get (points(c), "linestyle"), "none");
%!     assert (! isempty (strfind (labels{c}, sprintf ("column %d", c))), labels{c});
%!     assert (! isempty (strfind (labels{c}, sprintf ("%.3f", alpha(c)))), labels{c});
%!     ends = get (fits(c), "xdata");
%!     slope = diff (log10 (get (fits(c), "ydata"))) / diff (log10 (ends));
%!     assert (slope, alpha(c), 1e-12);
%!   endfor
%! unwind_protect_cleanup
%!   close (fig);
%! end_unwind_protect

## help documents every option, the conventions table and the cohorts recipe,
## and its example runs; the compiled method is private to kelvara_dfa.
%!test
%! phrases = {"'Order'", "'Demean'", "'Windows'", "'forward'", "'both'", "'sliding'", ...
%!            "'Step'", "'Normalize'", "'samples'", "'windows'", "'NaN'", "'propagate'", ...
%!            "'omit'", "'Threads'", "'Method'", "'stable'", "'exact'", "'FitRange'", ...
%!            "info.windows", "Peng et al. 1994", "Kantelhardt et al. 2001", ...
%!            "Kantelhardt et al. 2002", "nolds", "MFDFA", "parcellfun", "parfor", ...
%!            "'Threads', 1", "bit for bit", "loses digits", "kelvara_dfa:inexact", "Ctrl-C", ...
%!            "kelvara:interrupted"};
%! example = help_example ("kelvara_dfa", phrases);
%! warning ("off", "Octave:gnuplot-graphics", "local");
%! set (0, "defaultfigurevisible", "off");
%! unwind_protect
%!   evalc (example);
%! unwind_protect_cleanup
%!   close all;
%! end_unwind_protect
%! assert (exist ("kelvara_engine"), 0);
%! assert (exist ("kelvara_stable"), 0);

## Cohorts, as the help text has them: recordings analysed in parallel processes
## by parcellfun (octave-parallel), one thread each, give the bits of calls one
## after another. Skipped, with a message, where octave-parallel is missing.
%!function yes = parallel_available ()
%!  yes = exist ("parcellfun") == 2;
%!  if (! yes)
%!    try
%!      pkg load parallel;
%!      yes = exist ("parcellfun") == 2;
%!    catch
%!    end_try_catch
%!  endif
%!  if (! yes)
%!    printf ("skipped: the cohort test needs parcellfun from octave-parallel (Debian package octave-parallel)\n");
%!  endif
%!endfunction
%!testif ; parallel_available ()
%! recordings = {noise(1000, 71), cumsum(noise(3000, 72)), noise(500, 73)', noise(2000, 74)};
%! workers = min (nproc, 4);
%! alpha = parcellfun (workers, @(x) kelvara_dfa (x, "Threads", 1), recordings, "VerboseLevel", 0);
%! assert_same_bits (alpha, cellfun (@(x) kelvara_dfa (x), recordings), "alpha of each recording");
%! [alpha, n, F] = parcellfun (workers, @(x) kelvara_dfa (x, "Order", 2, "Threads", 1), recordings,
%!                             "UniformOutput", false, "VerboseLevel", 0);
%! for i = 1:numel (recordings)
%!   [want_alpha, want_n, want_F] = kelvara_dfa (recordings{i}, "Order", 2);
%!   assert_same_bits (alpha{i}, want_alpha, sprintf ("recording %d, alpha", i));
%!   assert_same_bits (n{i}, want_n, sprintf ("recording %d, intervals", i));
%!   assert_same_bits (F{i}, want_F, sprintf ("recording %d, flucts", i));
%! endfor
