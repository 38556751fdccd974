## kelvara_dfa on three generated signals whose scaling exponents are known: white
## noise (alpha = 0.5), 1/f noise (1.0) and a random walk (1.5). Prints their alpha
## from both methods of DFA-1 and from DFA-2 (a parabola in each window) next to
## those values, and writes a log-log plot of the three as a PNG, DFA-1 and DFA-2
## side by side, without a display (gnuplot's cairo terminal). Then kelvara_mfdfa
## on white noise, a monofractal, and a binomial cascade, a multifractal: prints
## h(-5) - h(5) of each next to the cascade's theoretical value and writes the
## four panels (Fq, h(q), tau(q), f(alpha)) to a second PNG beside the first,
## <png file> with _mfdfa before its extension. Last, kelvara_dcca on pairs of
## series with a known share of common noise, printing rho next to that share:
##   octave-cli --no-gui --norc --no-history kelvara_demo.m <plug-in dir> <png file>
## Every signal comes from a fixed seed or is built deterministically, so each run
## prints the same tables.
args = argv ();
if (numel (args) != 2)
  error ("usage: kelvara_demo.m <plug-in dir> <png file>");
endif
addpath (args{1});
png = args{2};

N = 2^16;
fit_range = [16, N / 16];

## 1/f noise by spectral shaping: white noise whose Fourier amplitudes are scaled
## by f^(-1/2), so that its power falls as 1/f; the mean (f = 0) is dropped.
function x = pink_noise (N)
  f = [0:N/2, -(N/2 - 1):-1]' / N;
  scale = [0; abs(f(2:end)) .^ -0.5];
  x = real (ifft (fft (randn (N, 1)) .* scale));
  x = x / std (x);
endfunction

randn ("state", 1);
white = randn (N, 1);
randn ("state", 2);
pink = pink_noise (N);
randn ("state", 3);
walk = cumsum (randn (N, 1));

signals = {"white noise", white, 0.5; "1/f noise", pink, 1.0; "random walk", walk, 1.5};

printf ("Detrended fluctuation analysis of %d samples, alpha fitted over window sizes %d to %d\n\n",
        N, fit_range);
printf ("  %-12s  %14s  %14s  %14s  %9s\n", "signal", "DFA-1 (stable)", "DFA-1 (exact)",
        "DFA-2", "textbook");
## All three signals as the columns of one matrix, each order in one call.
X = [signals{:, 2}];
orders = [1 2];
results = cell (numel (orders), 3);
for k = 1:numel (orders)
  [alpha, n, F] = kelvara_dfa (X, "Order", orders(k), "FitRange", fit_range);
  results(k, :) = {alpha, n, F};
endfor
## The exact order fits in the absolute index and loses digits at the smallest sizes
## of the random walk; kelvara_dfa says so (kelvara_dfa:inexact), once, in one line.
backtrace = warning ("off", "backtrace");
lastwarn ("");
alpha_exact = kelvara_dfa (X, "FitRange", fit_range, "Method", "exact");
[~, warned] = lastwarn ();
warning (backtrace);
for i = 1:rows (signals)
  printf ("  %-12s  %14.3f  %14.3f  %14.3f  %9.1f\n", signals{i, 1}, results{1, 1}(i),
          alpha_exact(i), results{2, 1}(i), signals{i, 3});
endfor
if (strcmp (warned, "kelvara_dfa:inexact"))
  printf (["  (The exact order warned above: its F may be off at sizes below the fit\n" ...
           "  range here, so its alpha still agrees; the stable method has no such loss.)\n"]);
endif

## The plot, one panel per order: points for every window size, the fitted line
## over the fit range.
warning ("off", "Octave:gnuplot-graphics");
warning ("off", "print:nogs");
graphics_toolkit ("gnuplot");
fig = figure ("visible", "off");
colors = [0.00 0.45 0.74; 0.85 0.33 0.10; 0.47 0.67 0.19];
markers = {"o", "s", "^"};
for k = 1:numel (orders)
  [alpha, n, F] = results{k, :};
  ax = subplot (1, numel (orders), k, "parent", fig);
  set (ax, "fontsize", 10);
  hold (ax, "on");
  handles = [];
  labels = {};
  in_fit = n >= fit_range(1) & n <= fit_range(2);
  ends = [min(n(in_fit)); max(n(in_fit))];
  for i = 1:rows (signals)
    p = polyfit (log10 (n(in_fit)), log10 (F(in_fit, i)), 1);
    loglog (ax, n, F(:, i), markers{i}, "color", colors(i, :), "markersize", 7, "linewidth", 1.2);
    handles(end + 1) = loglog (ax, ends, 10 .^ polyval (p, log10 (ends)), "-", ...
                               "color", colors(i, :), "linewidth", 2);
    ## Single quotes keep the backslash of the TeX name of alpha.
    labels{end + 1} = [signals{i, 1}, ': \alpha = ', sprintf("%.2f (textbook %.1f)", alpha(i), signals{i, 3})];
  endfor
  hold (ax, "off");
  set (ax, "xscale", "log", "yscale", "log", "box", "on");
  grid (ax, "on");
  xlabel (ax, "window size n (samples)");
  ylabel (ax, "fluctuation F(n)");
  title (ax, sprintf ("DFA-%d, %d samples per signal, fitted over n = %d..%d",
                      orders(k), N, fit_range), "interpreter", "none");
  legend (ax, handles, labels, "location", "northwest", "fontsize", 9);
endfor
set (fig, "paperunits", "inches", "paperposition", [0, 0, 16, 7]);
print (fig, "-dpngcairo", "-r100", png);
close (fig);
if (! exist (png, "file"))
  error ("kelvara_demo: no plot was written to %s", png);
endif
printf ("\nPlot written to %s\n", png);

## Multifractal DFA. The binomial cascade (p-model) of 2^16 samples: each halving
## of an interval gives the share p of its mass to the left half and 1 - p to the
## right, level after level. Its theoretical h(q) = 1/q - log2(p^q + (1-p)^q)/q
## spreads from h(-5) = 1.54 to h(5) = 0.71 for p = 0.3; white noise has h(q) = 0.5
## at every q.
p = 0.3;
levels = 16;
cascade = 1;
for l = 1:levels
  cascade = reshape ([p * cascade; (1 - p) * cascade], 1, []);
endfor
cascade = cascade(:);
[mf_dir, mf_name, mf_ext] = fileparts (png);
mf_png = fullfile (mf_dir, [mf_name, "_mfdfa", mf_ext]);
mf_signals = {"white noise", white; "binomial cascade", cascade};
Q = -5:0.5:5;
h_theory = @(q) 1 ./ q - log2 (p .^ q + (1 - p) .^ q) ./ q;

[h, q] = kelvara_mfdfa ([mf_signals{:, 2}], "Q", Q, "FitRange", fit_range);
printf ("\nMultifractal DFA (MF-DFA-1, windows from both ends), h(q) fitted over window sizes %d to %d\n\n",
        fit_range);
printf ("  %-17s  %8s  %8s  %15s  %9s\n", "signal", "h(-5)", "h(5)", "h(-5) - h(5)", "theory");
theory = [0, h_theory(-5) - h_theory(5)];
for i = 1:rows (mf_signals)
  printf ("  %-17s  %8.3f  %8.3f  %15.3f  %9.3f\n", mf_signals{i, 1}, h(q == -5, i), h(q == 5, i),
          h(q == -5, i) - h(q == 5, i), theory(i));
endfor

fig = figure ("visible", "off");
set (0, "currentfigure", fig);
kelvara_mfdfa ([mf_signals{:, 2}], "Q", Q, "FitRange", fit_range);
for tag = {"h", "tau", "f"}
  ax = findobj (fig, "tag", tag{1});
  legend (ax, mf_signals(:, 1), "location", "northwest");
endfor
title (findobj (fig, "tag", "Fq"), sprintf ("F_q(n), q = %g..%g, both signals", Q(1), Q(end)));
set (fig, "paperunits", "inches", "paperposition", [0, 0, 12, 9]);
print (fig, "-dpngcairo", "-r100", mf_png);
close (fig);
if (! exist (mf_png, "file"))
  error ("kelvara_demo: no plot was written to %s", mf_png);
endif
printf ("\nPlot written to %s\n", mf_png);

## Detrended cross-correlation: y = c w + sqrt(1 - c^2) v for independent white noises
## w and v has a correlation coefficient of c with w at every scale, and so rho(n) is
## near c at every window size (sliding windows, step 1: Zebende 2011).
randn ("state", 7);
w = randn (N, 1);
v = randn (N, 1);
shares = [0, 0.5, 0.9];
sizes = [16; 256; 4096];
printf ("\nDetrended cross-correlation (DCCA-1, sliding windows), rho at window sizes %s\n\n",
        sprintf ("%d ", sizes));
printf ("  %-22s  %s\n", "common share c", sprintf ("%8d", sizes));
for c = shares
  rho = kelvara_dcca (w, c * w + sqrt (1 - c ^ 2) * v, sizes);
  printf ("  %-22.2f  %s\n", c, sprintf ("%8.3f", rho));
endfor
