## Wall-clock timings of the toolbox as Octave users call it, each figure a ratio of
## two calls timed in turns in this one run (best of `reps` each), so that both see
## the same load:
##   octave-cli --no-gui --norc --no-history octave_timings.m <plug-in dir> [reps]
## Prints the CPU, then one line a comparison: the two times, their ratio and the
## bound it is held to. Every sequence comes from a fixed seed. Threads are taken up
## to the cores Octave sees (nproc); results are checked to be the same bits for
## every thread count.
args = argv ();
if (numel (args) < 1 || numel (args) > 2)
  error ("usage: octave_timings.m <plug-in dir> [reps]");
endif
addpath (args{1});
reps = 5;
if (numel (args) == 2)
  reps = str2double (args{2});
endif

cpu = "unknown CPU";
[status, text] = system ("sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1");
if (status == 0 && ! isempty (strtrim (text)))
  cpu = strtrim (text);
endif
cores = nproc ();
printf ("CPU: %s, %d cores seen by Octave; best of %d calls each\n\n", cpu, cores, reps);

## The best times of the calls in `calls` (function handles), run in turns, each
## asked for two results (with none, the toolbox functions draw a plot).
function best = in_turns (calls, reps)
  best = inf (1, numel (calls));
  for r = 1:reps
    for i = 1:numel (calls)
      tic;
      [~, ~] = calls{i} ();
      best(i) = min (best(i), toc);
    endfor
  endfor
endfunction

function report (label, t, bound)
  ratio = t(1) / t(2);
  verdict = "met";
  if (ratio > bound)
    verdict = "NOT met";
  endif
  printf ("%-58s %8.1f ms %8.1f ms  %5.2f (at most %.2f: %s)\n", label, 1e3 * t(1), 1e3 * t(2), ...
          ratio, bound, verdict);
endfunction

## 'exact' on white noise of 1e6 samples is past its accurate range, and says so; a
## timing needs no warning.
warning ("off", "kelvara_dfa:inexact");
randn ("state", 20261225);
x7 = randn (1e7, 1);
x6 = x7(1:1e6);
x16 = reshape (randn (1.6e7, 1), 1e6, 16);
y6 = 0.5 * x6 + randn (1e6, 1);

printf ("%-58s %11s %11s  %s\n", "comparison", "first", "second", "first / second");
t = in_turns ({@() kelvara_dfa(x7), @() kelvara_core(x7)}, reps);
report ("kelvara_dfa(x) all cores / kelvara_core(x), N = 1e7", t, 1);
t = in_turns ({@() kelvara_dfa(x6, "Threads", 1), @() kelvara_dfa(x6, "Method", "exact")}, reps);
report ("kelvara_dfa 'Threads' 1 / 'Method' 'exact', N = 1e6", t, 2);
t = in_turns ({@() kelvara_mfdfa(x6, "Threads", 1, "Q", -5:0.5:5), ...
               @() kelvara_dfa(x6, "Threads", 1, "Windows", "both", "Demean", true)}, reps);
report ("kelvara_mfdfa 21 q / kelvara_dfa same options, N = 1e6", t, 1.5);
t = in_turns ({@() kelvara_dcca(x6, y6, "Threads", 1, "Windows", "forward"), ...
               @() kelvara_dfa(x6, "Threads", 1, "Demean", true)}, reps);
report ("kelvara_dcca / kelvara_dfa, 'forward', N = 1e6", t, 2);
## kelvara_dcca's defaults: sliding windows, Step 1. Shorter, as that layout costs
## far more per sample.
x5 = x6(1:1e5);
y5 = y6(1:1e5);
t = in_turns ({@() kelvara_dcca(x5, y5, "Threads", 1), ...
               @() kelvara_dfa(x5, "Threads", 1, "Windows", "sliding", "Demean", true)}, reps);
report ("kelvara_dcca / kelvara_dfa, 'sliding' Step 1, N = 1e5", t, 2);
t = in_turns ({@() kelvara_dfa(x5, "Threads", 1, "Windows", "sliding"), @() kelvara_dfa(x5, "Threads", 1)}, reps);
report ("kelvara_dfa 'sliding' Step 1 / 'forward', N = 1e5", t, 3);

## Speed-up over one thread, each thread count timed in turns with one thread.
counts = unique ([2, 4, 8, cores]);
counts = counts(counts <= cores);
for input = {{"one sequence, N = 1e7", x7}, {"1e6-by-16 matrix", x16}}
  [label, x] = input{1}{:};
  [~, ~, one] = kelvara_dfa (x, "Threads", 1);
  for k = counts
    [~, ~, many] = kelvara_dfa (x, "Threads", k);
    if (! isequal (typecast (one(:), "uint64"), typecast (many(:), "uint64")))
      error ("kelvara_dfa: %s gives other bits on %d threads", label, k);
    endif
    t = in_turns ({@() kelvara_dfa(x, "Threads", 1), @() kelvara_dfa(x, "Threads", k)}, reps);
    speedup = t(1) / t(2);
    verdict = "met";
    if (speedup < 0.6 * k)
      verdict = "NOT met";
    endif
    printf ("%-58s %8.1f ms %8.1f ms  %5.2fx (at least %.1fx: %s)\n", ...
            sprintf ("speed-up, %s, %d threads", label, k), 1e3 * t(1), 1e3 * t(2), speedup, 0.6 * k, verdict);
  endfor
endfor
