## kelvara_dfa on three generated signals whose scaling exponents are known: white
## noise (alpha = 0.5), 1/f noise (1.0) and a random walk (1.5). Prints their alpha
## from both methods of DFA-1 and from DFA-2 (a parabola in each window) next to
## those values, and writes a log-log plot of the three as a PNG, DFA-1 and DFA-2
## side by side, without a display (gnuplot's cairo terminal):
##   octave-cli --no-gui --norc --no-history kelvara_demo.m <plug-in dir> <png file>
## Every signal comes from a fixed seed, so each run prints the same table.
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
alpha_exact = kelvara_dfa (X, "FitRange", fit_range, "Method", "exact");
for i = 1:rows (signals)
  printf ("  %-12s  %14.3f  %14.3f  %14.3f  %9.1f\n", signals{i, 1}, results{1, 1}(i),
          alpha_exact(i), results{2, 1}(i), signals{i, 3});
endfor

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
