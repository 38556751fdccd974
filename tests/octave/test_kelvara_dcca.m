## Tests of kelvara_dcca as GNU Octave runs it, on its private engine: every
## rejected call names the option at fault; what the checks let through; Fxy, Fx,
## Fy and rho against a plain M reference of the definitions for every option;
## Fx and Fy are kelvara_dfa's; the published quantities of the help text; rho of a
## sequence with itself is 1 and with its negation -1, at any scale; a matrix is
## its columns and every thread count gives the same bits; the help text.
##
## Run with the built plug-in folder on the path:
##   octave-cli --no-gui --norc --no-history tests/octave/run_test_file.m \
##     <build>/octave tests/octave/test_kelvara_dcca.m

%!function x = noise (N, seed)
%!  randn ("state", seed);
%!  x = randn (N, 1);
%!endfunction

## The quantities of the help text for one size, written plainly: the windows'
## starts listed by layout, and in each window the residuals of both profiles
## after polyfit in the window's centred index scaled to [-1, 1].
%!function [Fxy, Fx, Fy] = reference_dcca (x, y, n, order, demean, layout, step)
%!  x = x(:);
%!  y = y(:);
%!  N = numel (x);
%!  if (! all (isfinite ([x; y])))
%!    [Fxy, Fx, Fy] = deal (NaN);
%!    return;
%!  endif
%!  if (demean)
%!    x = x - mean (x);
%!    y = y - mean (y);
%!  endif
%!  X = cumsum (x);
%!  Y = cumsum (y);
%!  switch (layout)
%!    case "forward"
%!      starts = (0:floor (N / n) - 1) * n;
%!    case "both"
%!      starts = [(0:floor(N / n) - 1) * n, N - (1:floor (N / n)) * n];
%!    case "sliding"
%!      starts = 0:step:N - n;
%!  endswitch
%!  u = ((0:n-1)' - (n - 1) / 2) / ((n - 1) / 2);
%!  detrend = @(v) v - polyval (polyfit (u, v, order), u);
%!  S = zeros (1, 3);
%!  for b = starts
%!    idx = b + (1:n);
%!    rx = detrend (X(idx) - X(idx(1)));
%!    ry = detrend (Y(idx) - Y(idx(1)));
%!    S += [sum(rx .* ry), sum(rx .^ 2), sum(ry .^ 2)];
%!  endfor
%!  S /= numel (starts) * n;
%!  [Fxy, Fx, Fy] = deal (S(1), S(2), S(3));
%!endfunction

%!function assert_near (got, want, tol, what)
%!  err = abs (got - want) ./ abs (want);
%!  if (! (size_equal (got, want) && all (err(:) <= tol)))
%!    [~, k] = max (err(:));
%!    error ("%s: %.17g, reference %.17g (relative difference %g)", what, got(k), want(k), err(k));
%!  endif
%!endfunction

## Every rejected call has an identifier kelvara_dcca:<what>, a message that
## starts with kelvara_dcca, names the option or argument at fault and says what
## it allows; each row is {arguments, identifier, parts of the message}.
%!test
%! x = noise (1000, 11);
%! y = noise (1000, 12);
%! cases = {
%!   {},                                  "syntax",    {"kelvara_dcca(x, y, intervals, Name, Value"}
%!   {x},                                 "syntax",    {"kelvara_dcca(x, y, intervals, Name, Value"}
%!   {ones(3, 3, 2), y},                  "sequence",  {"x must be", "N-by-C matrix"}
%!   {single(x), y},                      "sequence",  {"x must be a real double"}
%!   {x, complex(y, 1)},                  "sequence",  {"y must be a real double"}
%!   {x, int16(y)},                       "sequence",  {"y must be a real double"}
%!   {x, zeros(0, 3)},                    "sequence",  {"y must be", "N, C >= 2"}
%!   {x, y(1:999)},                       "lengths",   {"x and y must be of one length", "x is 1000-by-1, y is 999-by-1"}
%!   {x, [y, y]},                         "lengths",   {"x is 1000-by-1, y is 1000-by-2"}
%!   {[x, x], [y; 1; 2]},                 "lengths",   {"x is 1000-by-2, y is 1002-by-1"}
%!   {x, y, {}},                          "intervals", {"intervals must be [] or", "one or more window sizes"}
%!   {x, y, zeros(0, 3)},                 "intervals", {"intervals must be [] or"}
%!   {x, y, [10; 2.9]},                   "intervals", {"intervals(2) is 2.9", "3..N"}
%!   {x, y, 3, "Order", 2},               "intervals", {"intervals(1) is 3", "4..N", "Order 2"}
%!   {x, y, [10; 1001]},                  "intervals", {"intervals(2) is 1001", "(N = 1000 samples"}
%!   {x, y, "intervals"},                 "options",   {"name-value pairs", "'Order'", "'Threads'"}
%!   {x, y, "Bogus", 1},                  "options",   {"unknown option 'Bogus'", "'Order', 'Demean', 'Windows', 'Step', 'Threads'"}
%!   {x, y, "Normalize", "windows"},      "options",   {"unknown option 'Normalize'"}
%!   {x, y, "NaN", "omit"},               "options",   {"unknown option 'NaN'"}
%!   {x, y, "FitRange", [10 100]},        "options",   {"unknown option 'FitRange'"}
%!   {x, y, "Q", 2},                      "options",   {"unknown option 'Q'"}
%!   {x, y, "Method", "exact"},           "options",   {"unknown option 'Method'"}
%!   {x, y, ["Or"; "de"], 1},             "options",   {"one row of text"}
%!   {x, y, "Order", -1},                 "order",     {"Order", "whole number in 0..10"}
%!   {x, y, "Order", 11},                 "order",     {"Order", "whole number in 0..10"}
%!   {x, y, "Order", [1 2]},              "order",     {"Order", "whole number in 0..10"}
%!   {x, y, "Demean", "yes"},             "demean",    {"Demean", "true or false"}
%!   {x, y, "Windows", "up"},             "windows",   {"Windows", "'forward', 'both' or 'sliding'"}
%!   {x, y, "Windows", ["both"; "both"]}, "windows",   {"Windows", "one row of text"}
%!   {x, y, "Step", 0},                   "step",      {"Step", "whole number >= 1"}
%!   {x, y, "Step", 1.5},                 "step",      {"Step", "whole number >= 1"}
%!   {x, y, "Windows", "both", "Step", 1}, "step",     {"Step", "'sliding' only", "'both'"}
%!   {x, y, "Threads", 0},                "threads",   {"Threads", "whole number >= 1"}
%! };
%! assert_error_table ("kelvara_dcca", cases);

## What the checks let through: vectors either way round (one of each) or sparse,
## sizes of another class, truncated, a single size, names and text values in any
## letter case, [] for the default sizes. The defaults are Zebende's: sliding
## windows with step 1, demeaned, order 1.
%!test
%! x = noise (300, 21);
%! y = noise (300, 22) + x;
%! [want_rho, ~, want] = kelvara_dcca (x, y, [12; 10; 3]);
%! cases = {
%!   {x', y, [12 10 3]},                               "x a row, y a column, sizes in a row"
%!   {sparse(x), y', int16([12; 10; 3])},              "sparse x, y a row, int16 sizes"
%!   {x, y, [12.9; 10.2; 3.7]},                        "sizes truncated"
%!   {x, y, [12; 10; 3], "WINDOWS", "Sliding", "step", 1, "Order", 1, "demean", 1}, "the defaults given, any case"
%! };
%! for i = 1:rows (cases)
%!   [args, what] = cases{i, :};
%!   [rho, n, Fxy] = kelvara_dcca (args{:});
%!   assert_same_bits (n, [12; 10; 3], [what ", sizes"]);
%!   assert_same_bits (Fxy, want, what);
%!   assert_same_bits (rho, want_rho, [what ", rho"]);
%! endfor
%! [rho, n] = kelvara_dcca (x, y, 17.5);
%! assert (n, 17);
%! assert (size (rho), [1 1]);
%! [~, n] = kelvara_dcca (x, y, []);
%! [~, n_dfa] = kelvara_dfa (x);
%! assert_same_bits (n, n_dfa, "the default sizes");
%! ## A step of N or more lays one window at the start.
%! [~, ~, F1] = kelvara_dcca (x, y, [3; 4], "Step", 1e12);
%! [~, ~, F2] = kelvara_dcca (x, y, [3; 4], "Step", 300);
%! assert_same_bits (F1, F2, "step 1e12 and step N");

## Fxy, Fx and Fy against the plain reference, to 1e-10 (Fxy relative to
## sqrt(Fx Fy), as it may be near 0), and rho from them: each order, layout and
## step, with and without Demean, on noise and on random walks with an offset, at
## sizes that do not divide N; a NaN or infinity makes its column NaN.
%!test
%! fixtures = {"noise", noise(97, 41), noise(97, 42) + noise(97, 41), [5 6 10 32 97]
%!             "walks", cumsum(noise(150, 43)) + 1e3, cumsum(noise(150, 44)) - 20, [5 7 19 150]};
%! layouts = {"forward", 1; "both", 1; "sliding", 1; "sliding", 4};
%! for fx = 1:rows (fixtures)
%!   [name, x, y, sizes] = fixtures{fx, :};
%!   for m = 0:3
%!     for l = 1:rows (layouts)
%!       [layout, step] = layouts{l, :};
%!       for demean = [false true]
%!         args = {"Order", m, "Windows", layout, "Demean", demean};
%!         if (strcmp (layout, "sliding"))
%!           args(end + (1:2)) = {"Step", step};
%!         endif
%!         [rho, n, Fxy, Fx, Fy] = kelvara_dcca (x, y, sizes, args{:});
%!         for k = 1:numel (n)
%!           [wxy, wx, wy] = reference_dcca (x, y, n(k), m, demean, layout, step);
%!           what = sprintf ("%s, order %d, %s step %d, demean %d, n = %d", name, m, layout, step,
%!                           demean, n(k));
%!           assert_near (Fx(k), wx, 1e-10, [what ", Fx"]);
%!           assert_near (Fy(k), wy, 1e-10, [what ", Fy"]);
%!           assert (abs (Fxy(k) - wxy) <= 1e-10 * sqrt (wx * wy), "%s: Fxy %.17g, reference %.17g",
%!                   what, Fxy(k), wxy);
%!           assert (abs (rho(k) - wxy / sqrt (wx * wy)) <= 1e-10, "%s: rho", what);
%!         endfor
%!       endfor
%!     endfor
%!   endfor
%! endfor
%! x = noise (200, 45);
%! y = noise (200, 46);
%! X = [x, x, x];
%! Y = [y, y, y];
%! X(17, 2) = NaN;
%! Y(200, 3) = -Inf;
%! [rho, ~, Fxy, Fx, Fy] = kelvara_dcca (X, Y, [4; 50]);
%! assert (all (isnan ([rho(:, 2:3); Fxy(:, 2:3); Fx(:, 2:3); Fy(:, 2:3)](:))));
%! assert (all (isfinite ([rho(:, 1); Fxy(:, 1); Fx(:, 1); Fy(:, 1)])));

## Fx and Fy are the squares of kelvara_dfa's flucts with 'Normalize', 'windows'
## and the same options, to 1e-12: one engine.
%!test
%! X = [noise(2000, 51), cumsum(noise(2000, 52))];
%! Y = [noise(2000, 53), noise(2000, 54) + 7];
%! options = {{}, {"Order", 0, "Demean", false, "Windows", "forward"}, ...
%!            {"Order", 3, "Windows", "both"}, {"Order", 2, "Step", 7}};
%! for i = 1:numel (options)
%!   dcca = {"Demean", true, "Windows", "sliding", options{i}{:}};
%!   [~, n, ~, Fx, Fy] = kelvara_dcca (X, Y, dcca{:});
%!   [~, ~, Fdx] = kelvara_dfa (X, n, dcca{:}, "Normalize", "windows");
%!   [~, ~, Fdy] = kelvara_dfa (Y, n, dcca{:}, "Normalize", "windows");
%!   assert_near (Fx, Fdx .^ 2, 1e-12, sprintf ("options %d, Fx", i));
%!   assert_near (Fy, Fdy .^ 2, 1e-12, sprintf ("options %d, Fy", i));
%! endfor

## The conventions of the help text: Podobnik and Stanley's F^2_DCCA and
## Zebende's rho_DCCA, each as its paper states it with boxes of s + 1 samples
## (from i to i + s) and a divisor s - 1, are kelvara_dcca's Fxy * (s + 1) / (s - 1)
## and rho with the defaults and intervals s + 1, to 1e-10.
%!test
%! N = 400;
%! e = noise (N, 61);
%! x = e + noise (N, 62);
%! y = cumsum (e) + noise (N, 63);
%! X = cumsum (x);
%! Y = cumsum (y);
%! for s = [4 10 33 150]
%!   t = (0:s)';
%!   fxy = zeros (N - s, 1);
%!   fxx = fxy;
%!   fyy = fxy;
%!   for i = 1:N - s
%!     idx = i:i + s;
%!     rx = X(idx) - polyval (polyfit (t, X(idx), 1), t);
%!     ry = Y(idx) - polyval (polyfit (t, Y(idx), 1), t);
%!     fxy(i) = sum (rx .* ry) / (s - 1);
%!     fxx(i) = sum (rx .^ 2) / (s - 1);
%!     fyy(i) = sum (ry .^ 2) / (s - 1);
%!   endfor
%!   F2_dcca = mean (fxy);
%!   rho_zebende = F2_dcca / sqrt (mean (fxx) * mean (fyy));
%!   [rho, n, Fxy] = kelvara_dcca (x, y, s + 1);
%!   assert (n, s + 1);
%!   assert (abs (Fxy * (s + 1) / (s - 1) - F2_dcca) <= 1e-10 * sqrt (mean (fxx) * mean (fyy)),
%!           "Podobnik and Stanley, s = %d", s);
%!   assert (abs (rho - rho_zebende) <= 1e-10, "Zebende, s = %d", s);
%! endfor

## A sequence with itself gives rho = 1 and with its negation -1, exactly, for
## every option and at scales where Fx .* Fy would overflow or underflow; rho of
## independent noise stays in [-1, 1] and near 0, of a shared component near its
## share.
%!test
%! X = [noise(3000, 71), cumsum(noise(3000, 72)), noise(3000, 73) + 1e4];
%! options = {{}, {"Order", 0}, {"Order", 3, "Windows", "both"}, {"Windows", "forward", "Order", 2}, ...
%!            {"Step", 9}};
%! for i = 1:numel (options)
%!   for s = [1 1e-150 1e150 3.3e-7]
%!     [same, n] = kelvara_dcca (X * s, X * s, options{i}{:});
%!     opposite = kelvara_dcca (X * s, -X * s, options{i}{:});
%!     what = sprintf ("options %d, x * %g", i, s);
%!     assert_same_bits (same, ones (numel (n), 3), [what ", with itself"]);
%!     assert_same_bits (opposite, -ones (numel (n), 3), [what ", with its negation"]);
%!   endfor
%! endfor
%! e = noise (20000, 74);
%! [rho, n] = kelvara_dcca ([e + noise(20000, 75), noise(20000, 76)], [e + noise(20000, 77), noise(20000, 78)],
%!                          [4; 16; 64; 256]);
%! assert (all (abs (rho(:)) <= 1));
%! assert (abs (rho(:, 1) - 0.5) < 0.05, "shared component: rho %g", rho(:, 1));
%! assert (abs (rho(:, 2)) < 0.1, "independent: rho %g", rho(:, 2));
%! ## A constant sequence has Fx = 0: rho is NaN, not infinite.
%! [rho, ~, Fxy, Fx] = kelvara_dcca (ones (100, 1), noise (100, 79), [5; 10]);
%! assert (all (Fx == 0) && all (isnan (rho)));

## A matrix gives the bits of its columns one at a time, and every thread count
## gives the same bits.
%!test
%! X = [noise(3000, 81), cumsum(noise(3000, 82)), noise(3000, 83) + 100];
%! Y = [noise(3000, 84), noise(3000, 85) + X(:, 2), cumsum(noise(3000, 86))];
%! options = {{}, {"Order", 3, "Windows", "sliding", "Step", 2}, {"Order", 0, "Windows", "both"}};
%! for i = 1:numel (options)
%!   [rho, n, Fxy, Fx, Fy] = kelvara_dcca (X, Y, options{i}{:}, "Threads", 1);
%!   for c = 1:columns (X)
%!     [rho_c, n_c, Fxy_c, Fx_c, Fy_c] = kelvara_dcca (X(:, c), Y(:, c), options{i}{:}, "Threads", 1);
%!     what = sprintf ("options %d, column %d", i, c);
%!     assert_same_bits (n_c, n, [what ", intervals"]);
%!     assert_same_bits ([rho_c, Fxy_c, Fx_c, Fy_c], [rho(:, c), Fxy(:, c), Fx(:, c), Fy(:, c)], what);
%!   endfor
%!   for k = unique ([2 5 16 nproc()])
%!     [rho_k, ~, Fxy_k] = kelvara_dcca (X, Y, options{i}{:}, "Threads", k);
%!     assert_same_bits ([rho_k, Fxy_k], [rho, Fxy], sprintf ("options %d, %d threads", i, k));
%!   endfor
%! endfor

## help documents the options, results, conventions and significance levels, and
## its example runs; the engine is private.
%!test
%! phrases = {"'Order'", "'Demean'", "'Windows'", "'sliding'", "'Step'", "'Threads'", ...
%!            "rho = Fxy ./ sqrt(Fx .* Fy)", "Podobnik and Stanley 2008", "Zebende 2011", ...
%!            "Podobnik et al. 2011", "066118", "s + 1 samples", "intervals s + 1", ...
%!            "'Normalize', 'windows'", "Ctrl-C", "kelvara:interrupted"};
%! [example, text] = help_example ("kelvara_dcca", phrases);
%! evalc (example);
%! ## The significance recipe runs too, at a small scale.
%! recipe = regexp (text, '(r = zeros.*?level = r\(:, 950\);)', "tokens", "once"){1};
%! N = 200;
%! n = [5; 20];
%! evalc (recipe);
%! assert (size (level), [2 1]);
%! assert (all (level > 0 & level < 1));
%! assert (exist ("kelvara_dcca_engine"), 0);
