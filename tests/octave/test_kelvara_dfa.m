## Tests of kelvara_dfa as GNU Octave runs it, with kelvara_core and the compiled
## stable method: 'exact' is kelvara_core bit for bit, 'stable' agrees with it where
## the exact order is accurate and stays accurate where it is not, alpha is the
## log-log slope over the fit range, every rejected call names kelvara_dfa, and a
## call without outputs draws the plot.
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

## The fluctuation of one size, fitted window by window in the centred index to
## the profile shifted by its value at each window's first sample: accurate for
## small windows anywhere in the sequence.
%!function F = centred_reference (x, n)
%!  W = floor (numel (x) / n);
%!  D = cumsum ([zeros(1, W); reshape(x(1:W*n), n, W)(2:end, :)]);
%!  D = D - mean (D);
%!  u = (0:n-1)' - (n - 1) / 2;
%!  r = D - u * (sum (u .* D) / sum (u .^ 2));
%!  F = sqrt (sum (r(:) .^ 2) / numel (x));
%!endfunction

## 'exact' returns kelvara_core's results unchanged, also where they are
## inaccurate (the random walk), for non-finite input, and with the sizes as given
## (truncated, repeated, of another class, in a row).
%!test
%! x1000 = noise (1000, 11);
%! walk = cumsum (noise (1e5, 12));
%! with_nan = x1000;
%! with_nan(500) = NaN;
%! cases = {
%!   {x1000},                          {x1000},                     "default sizes"
%!   {x1000, [3; 10.7; 500; 3]},       {x1000, [3; 10.7; 500; 3]},  "truncated and repeated sizes"
%!   {x1000', int16([8 4 16])},        {x1000, int16([8; 4; 16])},  "row x, int16 row of sizes"
%!   {sparse(x1000)},                  {x1000},                     "sparse x"
%!   {walk},                           {walk},                      "random walk, 1e5 samples"
%!   {with_nan, [10; 100]},            {with_nan, [10; 100]},       "NaN in x"
%! };
%! for i = 1:rows (cases)
%!   [dfa_args, core_args, what] = cases{i, :};
%!   [~, intervals, flucts] = kelvara_dfa (dfa_args{:}, "Method", "exact");
%!   [want_intervals, want_flucts] = kelvara_core (core_args{:});
%!   assert_same_bits (intervals, want_intervals, [what ", intervals"]);
%!   assert_same_bits (flucts, want_flucts, [what ", flucts"]);
%! endfor

## 'stable', the default, chooses the same sizes and agrees with kelvara_core to
## 1e-12 where the exact order is accurate.
%!test
%! x1000 = noise (1000, 11);
%! [~, intervals, flucts] = kelvara_dfa (x1000);
%! [want_intervals, want_flucts] = kelvara_core (x1000);
%! assert_same_bits (intervals, want_intervals, "default sizes");
%! assert (flucts, want_flucts, -1e-12);
%! [~, intervals, flucts] = kelvara_dfa (x1000, [1000; 3.9; 250; 3], "Method", "stable");
%! [~, want_flucts] = kelvara_core (x1000, [1000; 3; 250; 3]);
%! assert (intervals, [1000; 3; 250; 3]);
%! assert (flucts, want_flucts, -1e-12);

## Where the exact order loses digits (small windows of a long random walk),
## 'stable' stays within 1e-9 of the centred reference and 'exact' is far off.
%!test
%! walk = cumsum (noise (1e5, 12));
%! sizes = [3; 4; 12; 49];
%! [~, ~, stable] = kelvara_dfa (walk, sizes);
%! [~, ~, exact] = kelvara_dfa (walk, sizes, "Method", "exact");
%! for k = 1:numel (sizes)
%!   ref = centred_reference (walk, sizes(k));
%!   assert (stable(k), ref, -1e-9);
%! endfor
%! assert (exact(1) / centred_reference (walk, 3) > 2);

## alpha is the least-squares slope of log10 F against log10 n over the sizes in
## the fit range, for both methods; near 0.5 for white noise and 1.5 for a random
## walk.
%!test
%! randn ("state", 13);
%! white = randn (2^14, 1);
%! cases = {white, [16 1024], 0.5; cumsum(white), [16 1024], 1.5; white, [10 Inf], 0.5};
%! for i = 1:rows (cases)
%!   [x, range, textbook] = cases{i, :};
%!   for method = {"stable", "exact"}
%!     [alpha, n, F] = kelvara_dfa (x, "FitRange", range, "Method", method{1});
%!     in = n >= range(1) & n <= range(2);
%!     p = polyfit (log10 (n(in)), log10 (F(in)), 1);
%!     assert (alpha, p(1), 1e-12);
%!     assert (abs (alpha - textbook) < 0.07, "alpha %g, textbook %g", alpha, textbook);
%!   endfor
%! endfor
%! ## Without FitRange every size counts.
%! [alpha, n, F] = kelvara_dfa (white);
%! p = polyfit (log10 (n), log10 (F), 1);
%! assert (alpha, p(1), 1e-12);

## Every rejected call names kelvara_dfa and the argument at fault, whatever the
## method; each row is {arguments, error identifier, part of the message}.
%!test
%! x1000 = noise (1000, 11);
%! x = x1000;
%! cases = {
%!   {},                                "kelvara_dfa:syntax",    "use alpha = kelvara_dfa"
%!   {ones(3, 3)},                      "kelvara_dfa:sequence",  "x must be a real double vector"
%!   {single(x)},                       "kelvara_dfa:sequence",  "x must be a real double vector"
%!   {complex(x, 1)},                   "kelvara_dfa:sequence",  "x must be a real double vector"
%!   {x, 5},                            "kelvara_dfa:intervals", "two or more window sizes"
%!   {x, "intervals"},                  "kelvara_dfa:options",   "name-value pairs"
%!   {x, [10; 2.9]},                    "kelvara_dfa:intervals", "intervals(2) is 2.9"
%!   {x, [10; 1001], "Method", "exact"}, "kelvara_dfa:intervals", "(N = 1000 samples)"
%!   {x, [10; NaN]},                    "kelvara_dfa:intervals", "intervals(2) is NaN"
%!   {x, {10, 20}},                     "kelvara_dfa:intervals", "real numeric vector"
%!   {x, "Bogus", 1},                   "kelvara_dfa:options",   "unknown option 'Bogus'"
%!   {x, 3, "Method", "exact"},         "kelvara_dfa:intervals", "two or more window sizes"
%!   {x, "Method", "fast"},             "kelvara_dfa:method",    "'stable' or 'exact'"
%!   {x, "FitRange", [100 10]},         "kelvara_dfa:fitRange",  "nmin <= nmax"
%!   {x, "FitRange", 10},               "kelvara_dfa:fitRange",  "nmin <= nmax"
%!   {x, "FitRange", [600 900]},        "kelvara_dfa:fitRange",  "the sizes are: 1000 500 250"
%!   {x, "FitRange", [400 600], "Method", "exact"}, "kelvara_dfa:fitRange", "at least two different"
%!   {x, [16; 16]},                     "kelvara_dfa:fitRange",  "at least two different"
%!   {ones(4, 1)},                      "kelvara_dfa:fitRange",  "the sizes are: 4"
%! };
%! for i = 1:rows (cases)
%!   [args, id, part] = cases{i, :};
%!   try
%!     kelvara_dfa (args{:});
%!     error ("case %d (%s): no error", i, id);
%!   catch err
%!     assert (strcmp (err.identifier, id), "case %d: identifier %s, expected %s", i,
%!             err.identifier, id);
%!     assert (strncmp (err.message, "kelvara_dfa: ", 13), "case %d: %s", i, err.message);
%!     assert (! isempty (strfind (err.message, part)), "case %d: %s", i, err.message);
%!   end_try_catch
%! endfor

## Without outputs: points at every size, the line fitted over the fit range only,
## log scales, and alpha in the legend; with hold on, a second call adds its own.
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

## help says what each method computes and when the exact order loses digits, and
## its example runs.
%!test
%! text = get_help_text ("kelvara_dfa");
%! for phrase = {"'exact'", "'stable'", "bit for bit", "loses digits", "FitRange"}
%!   assert (! isempty (strfind (text, phrase{1})), "help lacks %s", phrase{1});
%! endfor
%! [~, heading_end] = regexp (text, '^\s*Example\s*$', "once", "lineanchors");
%! example = text(heading_end + 1:end);
%! example = example(1:regexp (example, 'See also', "once") - 1);
%! warning ("off", "Octave:gnuplot-graphics", "local");
%! set (0, "defaultfigurevisible", "off");
%! unwind_protect
%!   evalc (example);
%! unwind_protect_cleanup
%!   close all;
%! end_unwind_protect
%! ## The stable method is compiled and private to kelvara_dfa.
%! assert (exist ("kelvara_stable"), 0);
