## Tests of kelvara_mfdfa as GNU Octave runs it, on its private engine: every
## rejected call names the option at fault; what the checks let through; Fq against
## a plain M reference of the definitions (q = 0 and negative q included) for every
## option; the q = 2 identity with kelvara_dfa; h, tau, alpha and f as defined;
## scale invariance; the flat-run case; a matrix is its columns and every thread
## count gives the same bits; monofractal noise against a binomial cascade; the
## four-panel plot; the help text.
##
## Run with the built plug-in folder on the path:
##   octave-cli --no-gui --norc --no-history tests/octave/run_test_file.m \
##     <build>/octave tests/octave/test_kelvara_mfdfa.m

%!function x = noise (N, seed)
%!  randn ("state", seed);
%!  x = randn (N, 1);
%!endfunction

## The quantity of the help text for one size, written plainly: the windows'
## starts listed by layout; in each kept window polyfit in the window's centred
## index scaled to [-1, 1], F2 = sum of squared residuals / n; the windows listed
## in `flat` (by their first sample) are left out of q <= 0. W counts the windows
## taken, F2 their values in layout order.
%!function [Fq, W, F2, starts] = reference_mfdfa (x, n, q, order, demean, layout, step, omit, flat)
%!  x = x(:);
%!  N = numel (x);
%!  finite = isfinite (x);
%!  if (! omit && ! all (finite))
%!    Fq = NaN (size (q));
%!    W = NaN;
%!    F2 = [];
%!    starts = [];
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
%!  F2 = [];
%!  kept = [];
%!  for b = starts
%!    idx = b + (1:n);
%!    if (! all (finite(idx)))
%!      continue;
%!    endif
%!    y = Y(idx) - Y(idx(1));
%!    F2(end + 1) = sum ((y - polyval (polyfit (u, y, order), u)) .^ 2) / n;
%!    kept(end + 1) = b;
%!  endfor
%!  starts = kept;
%!  W = numel (F2);
%!  counted = ! ismember (starts, flat);
%!  Fq = zeros (size (q));
%!  for i = 1:numel (q)
%!    if (q(i) > 0)
%!      Fq(i) = mean (F2 .^ (q(i) / 2)) ^ (1 / q(i));
%!    elseif (q(i) == 0)
%!      Fq(i) = exp (mean (log (F2(counted))) / 2);
%!    else
%!      Fq(i) = mean (F2(counted) .^ (q(i) / 2)) ^ (1 / q(i));
%!    endif
%!  endfor
%!endfunction

%!function assert_near (got, want, tol, what)
%!  err = abs (got - want) ./ abs (want);
%!  if (! (size_equal (got, want) && all (err(:) <= tol)))
%!    [~, k] = max (err(:));
%!    error ("%s: %.17g, reference %.17g (relative difference %g)", what, got(k), want(k), err(k));
%!  endif
%!endfunction

## The binomial cascade (p-model) of 2^levels samples: each halving gives the left
## half the share p of its mass, the right half 1 - p. Deterministic.
%!function x = cascade (levels, p)
%!  x = 1;
%!  for l = 1:levels
%!    x = reshape ([p * x; (1 - p) * x], 1, []);
%!  endfor
%!  x = x(:);
%!endfunction

## Every rejected call has an identifier kelvara_mfdfa:<what>, a message that
## starts with kelvara_mfdfa, names the option or argument at fault and says what
## it allows; each row is {arguments, identifier, parts of the message}.
%!test
%! x = noise (1000, 11);
%! cases = {
%!   {},                                  "syntax",    {"kelvara_mfdfa(x, intervals, Name, Value"}
%!   {ones(3, 3, 2)},                     "sequence",  {"x must be", "N-by-C matrix"}
%!   {single(x)},                         "sequence",  {"x must be a real double"}
%!   {complex(x, 1)},                     "sequence",  {"x must be a real double"}
%!   {zeros(0, 3)},                       "sequence",  {"N, C >= 2"}
%!   {x, 5},                              "intervals", {"intervals must be", "two or more window sizes"}
%!   {x, {}},                             "intervals", {"intervals must be [] or"}
%!   {x, [10; 2.9]},                      "intervals", {"intervals(2) is 2.9", "3..N"}
%!   {x, [10; 3], "Order", 2},            "intervals", {"intervals(2) is 3", "4..N", "Order 2"}
%!   {x, [10; 1001]},                     "intervals", {"intervals(2) is 1001", "(N = 1000 samples"}
%!   {x, "intervals"},                    "options",   {"name-value pairs", "'Q'", "'FitRange'"}
%!   {x, "Bogus", 1},                     "options",   {"unknown option 'Bogus'", "'Q', 'Order'"}
%!   {x, "Normalize", "windows"},         "options",   {"unknown option 'Normalize'"}
%!   {x, "Method", "stable"},             "options",   {"unknown option 'Method'"}
%!   {x, ["Or"; "de"], 1},                "options",   {"one row of text"}
%!   {x, "Q", 2 + 1i},                    "q",         {"Q must be real, not complex"}
%!   {x, "Q", [-2 NaN 2]},                "q",         {"Q(2) is NaN", "finite"}
%!   {x, "Q", [-Inf 2]},                  "q",         {"Q(1) is -Inf", "finite"}
%!   {x, "Q", [2 Inf]},                   "q",         {"Q(2) is Inf", "finite"}
%!   {x, "Q", []},                        "q",         {"Q must be a numeric vector", "one or more"}
%!   {x, "Q", [1 2; 3 4]},                "q",         {"Q must be a numeric vector"}
%!   {x, "Q", "2"},                       "q",         {"Q must be a numeric vector"}
%!   {x, "Q", true},                      "q",         {"Q must be a numeric vector"}
%!   {x, "Q", {2}},                       "q",         {"Q must be a numeric vector"}
%!   {x, "Order", -1},                    "order",     {"Order", "whole number in 0..10"}
%!   {x, "Order", 1.5},                   "order",     {"Order", "whole number in 0..10"}
%!   {x, "Order", 11},                    "order",     {"Order", "whole number in 0..10"}
%!   {x, "Demean", 2},                    "demean",    {"Demean", "true or false"}
%!   {x, "Windows", "up"},                "windows",   {"Windows", "'forward', 'both' or 'sliding'"}
%!   {x, "Windows", "sliding", "Step", 0}, "step",     {"Step", "whole number >= 1"}
%!   {x, "Step", 2},                      "step",      {"Step", "'sliding' only", "'both'"}
%!   {x, "Windows", "forward", "Step", 1}, "step",     {"Step", "'sliding' only", "'forward'"}
%!   {x, "NaN", "skip"},                  "nan",       {"NaN", "'propagate' or 'omit'"}
%!   {x, "Threads", 0},                   "threads",   {"Threads", "whole number >= 1"}
%!   {x, "Threads", "all"},               "threads",   {"Threads", "whole number >= 1"}
%!   {x, "FitRange", [100 10]},           "fitRange",  {"FitRange", "nmin <= nmax"}
%!   {x, "FitRange", [600 900]},          "fitRange",  {"h needs at least two", "the sizes are: 1000 500 250"}
%!   {x, [16; 16]},                       "fitRange",  {"h needs at least two different"}
%!   {ones(4, 1), "Order", 3},            "fitRange",  {"the sizes are: none"}
%! };
%! assert_error_table ("kelvara_mfdfa", cases);

## What the checks let through: a vector either way round or sparse, sizes of
## another class, truncated, names and text values in any letter case, Q of any
## real numeric class, in any order, repeated, with -0; the results follow the
## distinct q in ascending order. The defaults are Kantelhardt et al. 2002's.
%!test
%! x = noise (300, 21);
%! [h, q, n, want] = kelvara_mfdfa (x, [12; 10; 3], "Q", [-2 0 2]);
%! assert_same_bits (q, [-2; 0; 2], "q");
%! cases = {
%!   {x', [12 10 3], "Q", [-2; 0; 2]},                           "a row, Q a column"
%!   {sparse(x), int16([12; 10; 3]), "q", int8([2 -2 0])},      "sparse x, int16 sizes, int8 Q unordered"
%!   {x, [12.9; 10.2; 3.7], "Q", [2 -2 0 -0 2 -2]},             "sizes truncated, Q repeated, -0"
%!   {x, [12; 10; 3], "Q", [-2 0 2], "ORDER", 1, "demean", true, "Windows", "BOTH", "NaN", "Propagate"}, "the defaults given, any case"
%! };
%! for i = 1:rows (cases)
%!   [args, what] = cases{i, :};
%!   [~, q_i, n_i, Fq] = kelvara_mfdfa (args{:});
%!   assert_same_bits (q_i, [-2; 0; 2], [what ", q"]);
%!   assert_same_bits (n_i, [12; 10; 3], [what ", sizes"]);
%!   assert_same_bits (Fq, want, what);
%! endfor
%! [~, q] = kelvara_mfdfa (x);
%! assert_same_bits (q, (-5:0.5:5)', "the default Q");
%! [~, ~, n_default] = kelvara_mfdfa (x, "Order", 3);
%! [~, n_dfa] = kelvara_dfa (x, "Order", 3);
%! assert_same_bits (n_default, n_dfa, "the default sizes");
%! ## One q, large |q|.
%! [h, q, ~, Fq, tau, a, f] = kelvara_mfdfa (x, [4; 300], "Q", 3);
%! assert (size (Fq), [2 1]);
%! assert (isnan (a) && isnan (f) && isfinite (h) && tau == 3 * h - 1);
%! [~, ~, ~, Fq] = kelvara_mfdfa (x, [4; 300], "Q", [-20 20]);
%! assert (all (isfinite (Fq(:)) & Fq(:) > 0));

## Fq against the plain reference, to 1e-10 relative, with the window counts
## exact: q from -5 to 5 with 0, each order, layout and step, with and without
## Demean, on noise and on a random walk with an offset, at sizes that do not
## divide N; gaps under 'omit', and 'propagate' making a sequence NaN.
%!test
%! Q = [-5 -2 -0.5 0 0.5 2 5];
%! walk = cumsum (noise (150, 42)) + 1e3;
%! fixtures = {"noise", noise(97, 41), [5 6 10 32 97]; "walk", walk, [5 7 19 150]};
%! layouts = {"forward", 1; "both", 1; "sliding", 1; "sliding", 4};
%! for f = 1:rows (fixtures)
%!   [name, x, sizes] = fixtures{f, :};
%!   for m = 0:3
%!     for l = 1:rows (layouts)
%!       [layout, step] = layouts{l, :};
%!       for demean = [false true]
%!         args = {"Order", m, "Windows", layout, "Demean", demean, "Q", Q};
%!         if (strcmp (layout, "sliding"))
%!           args(end + (1:2)) = {"Step", step};
%!         endif
%!         [~, ~, n, Fq, ~, ~, ~, info] = kelvara_mfdfa (x, sizes, args{:});
%!         for k = 1:numel (n)
%!           [want, W] = reference_mfdfa (x, n(k), Q, m, demean, layout, step, false, []);
%!           what = sprintf ("%s, order %d, %s step %d, demean %d, n = %d", name, m, layout, step,
%!                           demean, n(k));
%!           assert_near (Fq(k, :), want, 1e-10, what);
%!           assert (info.windows(k) == W, "%s: %d windows, reference %d", what, info.windows(k), W);
%!           assert (info.negligible(k) == 0, what);
%!         endfor
%!       endfor
%!     endfor
%!   endfor
%! endfor
%! x = noise (120, 44) + 3;
%! x([10 50 51 119]) = [NaN Inf -Inf NaN];
%! for layout = {"forward", "both", "sliding"}
%!   [~, ~, n, Fq, ~, ~, ~, info] = kelvara_mfdfa (x, [4; 9; 30; 120], "Order", 2, "Windows",
%!                                                 layout{1}, "NaN", "omit", "Q", Q);
%!   for k = 1:numel (n)
%!     [want, W] = reference_mfdfa (x, n(k), Q, 2, true, layout{1}, 1, true, []);
%!     what = sprintf ("gaps, %s, n = %d", layout{1}, n(k));
%!     assert (info.windows(k) == W, "%s: %d windows, reference %d", what, info.windows(k), W);
%!     if (W == 0)
%!       assert (all (isnan (Fq(k, :))), what);
%!     else
%!       assert_near (Fq(k, :), want, 1e-10, what);
%!     endif
%!   endfor
%! endfor
%! [h, ~, ~, Fq] = kelvara_mfdfa (x, [4; 9]);
%! assert (all (isnan (Fq(:))) && all (isnan (h)));

## At q = 2, Fq is kelvara_dfa's flucts with 'Normalize', 'windows' and the same
## options, to 1e-12 relative, and h(2) its alpha; with a matrix, gaps and every
## layout.
%!test
%! X = [noise(2000, 31), cumsum(noise(2000, 32)), noise(2000, 33) + 50];
%! X(700, 3) = NaN;
%! options = {{}
%!            {"Order", 0, "Demean", false, "Windows", "forward"}
%!            {"Order", 3, "Windows", "sliding", "Step", 5}
%!            {"Order", 2, "NaN", "omit"}
%!            {"Order", 4, "Windows", "sliding", "NaN", "omit", "FitRange", [10 500]}};
%! for i = 1:numel (options)
%!   opts = options{i};
%!   mf = {"Demean", true, "Windows", "both", opts{:}};
%!   [h, q, n, Fq] = kelvara_mfdfa (X, "Q", [-1 2 3], mf{:});
%!   [alpha, n_dfa, F] = kelvara_dfa (X, mf{:}, "Normalize", "windows");
%!   assert_same_bits (n, n_dfa, sprintf ("options %d, sizes", i));
%!   what = sprintf ("options %d", i);
%!   finite = isfinite (F);
%!   assert (isequal (finite, isfinite (squeeze (Fq(:, 2, :)))), what);
%!   assert_near (squeeze (Fq(:, 2, :))(finite), F(finite), 1e-12, what);
%!   ok = isfinite (alpha);
%!   assert (isequal (ok, isfinite (h(2, :))), what);
%!   assert (h(2, ok), alpha(ok), 1e-12);
%! endfor

## h is the least-squares slope of log10 Fq against log10 n over the fit range for
## every q and column, tau = q h - 1, alpha the finite differences of tau over the
## sorted q (Octave's gradient), f = q alpha - tau.
%!test
%! X = [noise(5000, 34), cumsum(noise(5000, 35))];
%! Q = [3 -4 -1 0 0.5 1 2 7];
%! [h, q, n, Fq, tau, a, f] = kelvara_mfdfa (X, "Q", Q, "FitRange", [10 1000], "Order", 2);
%! assert (q, sort (Q)');
%! assert (size (h), [8 2]);
%! assert (size (Fq), [numel(n), 8, 2]);
%! in = n >= 10 & n <= 1000;
%! for c = 1:2
%!   for i = 1:8
%!     p = polyfit (log10 (n(in)), log10 (Fq(in, i, c)), 1);
%!     assert (h(i, c), p(1), 1e-12);
%!   endfor
%!   assert (tau(:, c), q .* h(:, c) - 1, 1e-15);
%!   assert (a(:, c), gradient (tau(:, c), q), 1e-12);
%!   assert (f(:, c), q .* a(:, c) - tau(:, c), 1e-12);
%! endfor

## Scaling x by 1e-6 scales Fq by 1e-6 and leaves h, tau, alpha and f and the
## count of negligible windows, for any units; by a power of two it scales Fq
## exactly; at extreme scales nothing overflows or underflows, even at q = +-20.
## (Rounding x * s changes each sample by up to half an ulp, which moves the
## negative moments of the smallest windows of a random walk by about 1e-11: as
## much as one ulp of noise added to x does, so the tolerances are 1e-10.)
%!test
%! X = [noise(3000, 36), cumsum(noise(3000, 37))];
%! X(1000:1200, 1) = 2;                            # a flat run, left out of q <= 0
%! warning ("off", "kelvara_mfdfa:negligible", "local");
%! Q = [-5 -1 0 1 2 5];
%! [h, ~, ~, Fq, tau, a, f, info] = kelvara_mfdfa (X, "Q", Q);
%! assert (info.negligible(1, 1) == 0 && info.negligible(end, 1) > 0);
%! for s = [1e-6 1e-300 1e300 3.7e5]
%!   [h_s, ~, ~, Fq_s, tau_s, a_s, f_s, info_s] = kelvara_mfdfa (X * s, "Q", Q);
%!   what = sprintf ("x * %g", s);
%!   assert_near (Fq_s / s, Fq, 1e-10, what);
%!   assert (h_s, h, 1e-11);
%!   assert (tau_s, tau, 1e-10);
%!   assert (a_s, a, 1e-10);
%!   assert (f_s, f, 1e-10);
%!   assert_same_bits (info_s.negligible, info.negligible, [what ", negligible windows"]);
%! endfor
%! for p = [-1000 -40 40 900]
%!   [~, ~, ~, Fq_p] = kelvara_mfdfa (X * 2 ^ p, "Q", Q);
%!   assert_same_bits (Fq_p, Fq * 2 ^ p, sprintf ("x * 2^%d", p));
%! endfor
%! Q = [-20 20];
%! [~, ~, ~, Fq] = kelvara_mfdfa (X, "Q", Q);
%! for s = [1e-300 1e300]
%!   [~, ~, ~, Fq_s] = kelvara_mfdfa (X * s, "Q", Q);
%!   assert (all (isfinite (Fq_s(:)) & Fq_s(:) > 0));
%!   assert_near (Fq_s / s, Fq, 1e-9, sprintf ("x * %g, q = +-20", s));
%! endfor

## A constant stretch: the windows whose profile it makes a straight line are
## counted in info.negligible and left out of q <= 0, with a warning that gives
## their number; Fq stays finite for negative q and matches the reference that
## leaves them out. Without q <= 0 there is no warning. A constant sequence has
## no window left for q <= 0 (NaN), and Fq = 0 for q > 0.
%!test
%! x = noise (3000, 38);
%! x(1001:1600) = 0.75;
%! Q = [-5 -1 0 1 2];
%! sizes = [10; 50; 100; 1000];
%! for layout = {"forward", "both", "sliding"}
%!   lastwarn ("", "");
%!   [~, ~, n, Fq, ~, ~, ~, info] = kelvara_mfdfa (x, sizes, "Q", Q, "Windows", layout{1});
%!   [message, id] = lastwarn ();
%!   what = layout{1};
%!   assert (id, "kelvara_mfdfa:negligible");
%!   total = sum (info.negligible);
%!   assert (total > 0, what);
%!   assert (! isempty (strfind (message, sprintf ("%d of the %d windows", total, sum (info.windows)))),
%!           "%s: %s", what, message);
%!   assert (all (isfinite (Fq(:)) & Fq(:) > 0), what);
%!   for k = 1:numel (n)
%!     ## A window is flat when all but its first sample lie in the constant stretch:
%!     ## the profile is then a line in it.
%!     [~, W, ~, starts] = reference_mfdfa (x, n(k), Q, 1, true, what, 1, false, []);
%!     flat = starts(starts + 2 >= 1001 & starts + n(k) <= 1600);
%!     assert (info.negligible(k), numel (flat), sprintf ("%s, n = %d", what, n(k)));
%!     assert_near (Fq(k, :), reference_mfdfa (x, n(k), Q, 1, true, what, 1, false, flat), 1e-10,
%!                  sprintf ("%s, n = %d", what, n(k)));
%!   endfor
%! endfor
%! lastwarn ("", "");
%! [~, ~, ~, ~, ~, ~, ~, info] = kelvara_mfdfa (x, sizes, "Q", [0.5 1 2]);
%! assert (lastwarn (), "");
%! assert (sum (info.negligible) > 0);
%! lastwarn ("", "");
%! [h, q, ~, Fq] = kelvara_mfdfa (ones (100, 1), [5; 10; 100], "Q", Q);
%! [~, id] = lastwarn ();
%! assert (id, "kelvara_mfdfa:negligible");
%! assert (all (isnan (Fq(:, q <= 0)(:))));
%! assert (all (Fq(:, q > 0)(:) == 0));

## A matrix gives the bits of its columns one at a time, and every thread count
## gives the same bits.
%!test
%! X = [noise(3000, 15), cumsum(noise(3000, 16)), noise(3000, 17) + 100];
%! X(1234, 3) = NaN;
%! options = {{}, {"Order", 3, "Windows", "sliding", "Step", 2}, {"Order", 0, "NaN", "omit"}};
%! for i = 1:numel (options)
%!   [h, q, n, Fq, tau, a, f, info] = kelvara_mfdfa (X, options{i}{:}, "Threads", 1);
%!   for c = 1:columns (X)
%!     [h_c, ~, n_c, Fq_c, tau_c, a_c, f_c, info_c] = kelvara_mfdfa (X(:, c), options{i}{:}, "Threads", 1);
%!     what = sprintf ("options %d, column %d", i, c);
%!     assert_same_bits (n_c, n, [what ", intervals"]);
%!     assert_same_bits (Fq_c, Fq(:, :, c), what);
%!     assert_same_bits ([h_c, tau_c, a_c, f_c], [h(:, c), tau(:, c), a(:, c), f(:, c)], [what ", spectrum"]);
%!     assert_same_bits ([info_c.windows, info_c.negligible], [info.windows(:, c), info.negligible(:, c)],
%!                       [what ", windows"]);
%!   endfor
%!   for k = unique ([2 5 16 nproc()])
%!     [~, ~, ~, Fq_k] = kelvara_mfdfa (X, options{i}{:}, "Threads", k);
%!     assert_same_bits (Fq_k, Fq, sprintf ("options %d, %d threads", i, k));
%!   endfor
%! endfor

## Monofractal noise has about the same h at every q, a binomial cascade (p = 0.3)
## a wide spread near its theoretical h(q) = 1/q - log2(p^q + (1 - p)^q) / q.
%!test
%! x = noise (2^14, 39);
%! c = cascade (14, 0.3);
%! [h, q] = kelvara_mfdfa ([x, c], "FitRange", [16 2^10], "Q", [-5 5]);
%! assert (abs (h(1, 1) - h(2, 1)) < 0.1, "noise: h(-5) - h(5) = %g", h(1, 1) - h(2, 1));
%! theory = 1 ./ q - log2 (0.3 .^ q + 0.7 .^ q) ./ q;
%! assert (abs (h(:, 2) - theory) < 0.1, "cascade: h %g %g, theory %g %g", h(:, 2), theory);

## Without outputs, four panels in the current figure: Fq on log scales, one line
## per q and column, then h(q), tau(q) and f(alpha) with one line per column.
%!test
%! X = [noise(2000, 11), cumsum(noise(2000, 12))];
%! warning ("off", "Octave:gnuplot-graphics", "local");
%! set (0, "defaultfigurevisible", "off");
%! fig = figure ();
%! unwind_protect
%!   for C = 1:2
%!     kelvara_mfdfa (X(:, 1:C), "Q", [-2 0 2 4]);
%!     [h, q, n, Fq, tau, a, f] = kelvara_mfdfa (X(:, 1:C), "Q", [-2 0 2 4]);
%!     assert (numel (findobj (fig, "type", "axes", "-not", "tag", "legend")), 4);
%!     ax = findobj (fig, "tag", "Fq");
%!     assert (get (ax, "xscale"), "log");
%!     assert (get (ax, "yscale"), "log");
%!     lines = flipud (findobj (ax, "type", "line"));
%!     assert (numel (lines), 4 * C);
%!     for k = 1:numel (lines)
%!       assert (get (lines(k), "xdata")(:), n);
%!       assert (get (lines(k), "ydata")(:), Fq(:, k));
%!     endfor
%!     panels = {"h", repmat(q, 1, C), h; "tau", repmat(q, 1, C), tau; "f", a, f};
%!     for p = 1:rows (panels)
%!       [tag, u, v] = panels{p, :};
%!       lines = flipud (findobj (findobj (fig, "tag", tag), "type", "line"));
%!       assert (numel (lines), C, tag);
%!       for c = 1:C
%!         assert (get (lines(c), "xdata")(:), u(:, c));
%!         assert (get (lines(c), "ydata")(:), v(:, c));
%!       endfor
%!     endfor
%!   endfor
%! unwind_protect_cleanup
%!   close (fig);
%! end_unwind_protect

## help documents the options, results, the negligible windows and the
## conventions, and its example runs; the engine and the shared helpers are
## private.
%!test
%! phrases = {"'Q'", "-5:0.5:5", "'Order'", "'Demean'", "'Windows'", "'both'", "'Step'", ...
%!            "'NaN'", "'omit'", "'Threads'", "'FitRange'", "tau = q .* h - 1", ...
%!            "f = q .* a - tau", "info.negligible", "kelvara_mfdfa:negligible", "1e-24", ...
%!            "Kantelhardt et al. 2002", "MFDFA (Python package, 0.4)", "between -0.1 and 0.1", ...
%!            "'Normalize', 'windows'", "count-by-nq-by-C", "Ctrl-C", "kelvara:interrupted"};
%! example = help_example ("kelvara_mfdfa", phrases);
%! warning ("off", "Octave:gnuplot-graphics", "local");
%! set (0, "defaultfigurevisible", "off");
%! unwind_protect
%!   evalc (example);
%! unwind_protect_cleanup
%!   close all;
%! end_unwind_protect
%! for name = {"kelvara_mfdfa_engine", "read_options", "read_sizes", "engine_settings"}
%!   assert (exist (name{1}), 0, name{1});
%! endfor
