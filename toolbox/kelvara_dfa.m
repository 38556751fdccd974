function [alpha, intervals, flucts, info] = kelvara_dfa(x, varargin)
%KELVARA_DFA  Detrended fluctuation analysis: scaling exponent and fluctuations.
%
%   alpha = kelvara_dfa(x)
%   [alpha, intervals, flucts, info] = kelvara_dfa(x)
%   [alpha, intervals, flucts, info] = kelvara_dfa(x, intervals)
%   [...] = kelvara_dfa(..., Name, Value, ...)
%   kelvara_dfa(...)             with no outputs: draws the log-log plot
%
%   Arguments
%     x          The sequences: a real double vector, row or column, full or
%                sparse (one sequence of N samples), or an N-by-C matrix with
%                N, C >= 2 (C sequences of N samples, one per column).
%     intervals  Window sizes (optional): a vector of two or more elements of
%                any real numeric class or logical, each truncated toward zero
%                (10.7 is used as 10) and then in max(3, Order + 2)..N. Sizes
%                may repeat and come in any order. Left out, or given as []
%                (0-by-0 double), it is kelvara_core's halving series N, N/2,
%                N/4, ... down to 3, 4 or 5 samples, without the sizes below
%                max(3, Order + 2). Anything else that is empty ({}, zeros(0,3),
%                struct([])) is an error.
%
%   Options (name-value pairs; names in any letter case; a text value is one
%   row of text, a char row or a string scalar; a later pair overrides an
%   earlier one of the same name)
%     'Order', m        Degree of the polynomial fitted in each window, a whole
%                       number in 0..10. Default 1 (DFA-1: a line). 0 fits the
%                       window's mean, 2 a parabola (DFA-2), and so on. A fit
%                       of order m needs windows of m + 2 samples or more.
%     'Demean', tf      true or false (or 1 or 0). Default false: the profile
%                       is the running sum of x. true: of x - mean(x). With
%                       Order >= 1 this changes only rounding, as the mean adds
%                       a straight line to the profile, which every such fit
%                       removes; it matters with Order 0.
%     'Windows', layout How the windows of n samples are laid. Default
%                       'forward'.
%         'forward'     consecutive windows from the first sample, floor(N/n)
%                       of them; a tail shorter than n is not fitted;
%         'both'        those, and consecutive windows laid from the last
%                       sample backward: 2*floor(N/n) windows, so that no
%                       sample is left out (Kantelhardt et al. 2002);
%         'sliding'     windows starting at samples 1, 1 + Step, 1 + 2*Step,
%                       ... while they fit: the last window that fits is
%                       always taken.
%     'Step', k         For 'sliding' only (an error with the other layouts):
%                       the distance between window starts, a whole number
%                       >= 1. Default 1, every position. Its cost per size
%                       does not grow with n.
%     'Normalize', how  'samples' or 'windows'; see the conventions below.
%                       Default 'windows' for 'sliding' and with 'NaN', 'omit',
%                       'samples' otherwise. 'samples' with 'sliding' or with
%                       'NaN', 'omit' is an error.
%     'NaN', how        'propagate' (default): a NaN or infinity in a sequence
%                       makes all its fluctuations NaN. 'omit': each window that
%                       holds a non-finite sample is left out (the profile takes
%                       such samples as 0 and each fitted polynomial's constant
%                       absorbs the offset, so no window is fitted across a
%                       gap), the mean for Demean is that of the finite samples,
%                       info.windows counts the windows kept, and a size left
%                       with no window gives NaN.
%     'Threads', k      Threads of the stable method, a whole number >= 1.
%                       Default: all the machine's cores (nproc in Octave,
%                       maxNumCompThreads in MATLAB). The results are the same
%                       bits for every k.
%     'Method', m       'stable' (default) or 'exact'; see below. 'exact'
%                       computes Order 1, 'forward', no Demean, 'samples',
%                       'propagate' only: any other of those options with it is
%                       an error that names the option.
%     'FitRange', [nmin nmax]
%                       alpha is fitted over the sizes n with nmin <= n <= nmax
%                       (nmax may be Inf). The range must hold at least two
%                       different sizes. Default: all sizes.
%
%   Results
%     alpha      1-by-C: for each sequence the least-squares slope of
%                log10(flucts) against log10(intervals) over the sizes in the
%                fit range: about 0.5 for uncorrelated noise, 1 for 1/f noise,
%                1.5 for a random walk (DFA-m cannot show more than m + 1).
%                NaN when a fluctuation in the fit range is 0 or NaN.
%     intervals  The window sizes used, after truncation, count-by-1.
%     flucts     count-by-C: flucts(k, c) is the fluctuation F of sequence c
%                at window size intervals(k).
%     info       A struct; info.windows (count-by-C) is the number of windows
%                that each fluctuation was computed from.
%
%   Called with no outputs, kelvara_dfa draws into the current axes, on log
%   scales, the fluctuation points of every sequence and its line fitted over
%   the fit range. For one sequence the legend names the points and gives
%   alpha; for a matrix it has one entry per column, with its alpha. With hold
%   on, several calls share one plot.
%
%   What is computed
%     For each sequence the profile is the running sum of x (of x - mean(x)
%     with Demean). For a window size n, windows of n samples are laid as
%     Windows says; in each one the least-squares polynomial of degree Order in
%     the sample index is fitted to the profile and subtracted, leaving the
%     window's sum of squared residuals S_w. Then
%       'samples'  F = sqrt(sum over the windows of S_w / N): every sample of
%                  x counts once in the divisor, also those of a tail that no
%                  window covers, as if its residual were zero; for 'both' the
%                  sum over both sets of windows divided by 2N. This is
%                  kelvara_core's quantity.
%       'windows'  F = sqrt(mean over the windows fitted of S_w / n): each
%                  window weighs the same, and the divisor is the number of
%                  samples in the windows fitted, W*n.
%     The two agree when n divides N (and with 'both' also then).
%
%   Conventions: the options that reproduce published quantities (n is the
%   number of samples in a window; give each tool's own window sizes as
%   intervals)
%     Peng et al. 1994 (Phys. Rev. E 49, 1685) and 1995 (Chaos 5, 82):
%         'Demean', true, 'Normalize', 'windows'
%       profile of x - mean(x), consecutive windows from the first sample, a
%       line in each, F = sqrt(sum of squared residuals / (W*n)).
%     Kantelhardt et al. 2001 (Physica A 295, 441), DFA-m:
%         'Order', m, 'Demean', true, 'Normalize', 'windows'
%       F^2 = mean over the windows of (1/n) * sum of squared residuals.
%     Kantelhardt et al. 2002 (Physica A 316, 87), MF-DFA at q = 2:
%         'Order', m, 'Demean', true, 'Windows', 'both', 'Normalize', 'windows'
%       F_2(n) = sqrt(mean over the 2*floor(N/n) windows of F2(v, n)), with
%       F2(v, n) = (1/n) * sum of squared residuals of window v.
%     nolds (Python, 0.6), dfa(x, overlap=False, fit_exp='poly', order=m):
%         'Order', m, 'Demean', true, 'Normalize', 'windows'
%       with nolds' nvals as intervals. Its default alpha fit is RANSAC
%       (random), which is not reproduced; with fit_exp='poly' it fits natural
%       logarithms, whose slope is the same. Its default, overlap=True, starts
%       windows at 0, floor(n/2), 2*floor(n/2), ... strictly below N - n:
%       'Windows', 'sliding', 'Step', floor(n/2) at one size per call lays the
%       same windows, except that nolds leaves out the window that would end
%       exactly at the last sample (when N - n is a multiple of floor(n/2)),
%       which kelvara_dfa keeps.
%     MFDFA (Python package, 0.4), MFDFA(x, lag, q=2, order=m):
%         'Order', m, 'Demean', true, 'Windows', 'both', 'Normalize', 'windows'
%       the same quantity as Kantelhardt et al. 2002 at q = 2 (the variance
%       of a window's residuals is their mean square, as the fit includes a
%       constant). MFDFA drops the sizes n <= m + 1; kelvara_dfa needs
%       n >= max(3, m + 2), so with m = 0 the size 2 has no equivalent. Its
%       moving-window extension is not a plain sliding layout and is not
%       reproduced.
%     kelvara_core, and kelvara_dfa before these options: the defaults.
%
%   Methods
%     'stable'   The default, in compiled code on all cores. Each window is
%                fitted in its own centred index, in a basis of discrete
%                orthogonal polynomials, to the profile relative to its value
%                at the window's first sample, formed from the window's own
%                samples with compensated sums. Its error does not grow with
%                the position in the sequence, a constant offset of the profile
%                does not enter, and high orders on short windows stay well
%                conditioned. Each sequence is scaled by a power of two before
%                anything is squared, so results neither overflow nor underflow
%                where the true F is a finite double. With the default options
%                it agrees with 'exact' to about 1e-12 relative where 'exact'
%                is accurate; on a random walk of 1e6 samples it stays within
%                1e-9 of a careful reference at every size. The bits do not
%                depend on Threads; they may differ between machines and
%                builds at that level.
%     'exact'    Calls kelvara_core on each column and returns its results as
%                they are, bit for bit: one fixed order of IEEE double
%                operations, the same bits on every machine. That order fits
%                each line in the absolute sample index and works on the plain
%                running sum, so it loses digits where the fit becomes the
%                difference of large, nearly equal sums: for small windows far
%                from the start of long sequences, and for sequences with a
%                large mean next to their variation, most at the smallest
%                sizes, whose F comes out too large. On a random walk of 1e5
%                samples its F(3) typically comes out about ten times too
%                large, on one of 1e6 samples F(4) about 10^4 times too large;
%                on white noise of 1e6 samples the error reaches tenths of a
%                percent, and from about 2^26 samples F(3) and alpha are NaN
%                (help kelvara_core has more figures). Threads does not apply.
%                It warns, with the identifier kelvara_dfa:inexact, when a
%                bound on the error of that order exceeds 1e-6 of some F (one
%                pass over x; the message names the size and the bound), when
%                a finite x gives an F that is NaN or infinite, and when F is
%                so small that its squares underflow. The bound is reached at
%                about 1e5 samples of white noise, 3e3 to 5e3 of a random walk,
%                5e3 of data with mean 800 and spread 50, or 1e4 of such data
%                in whole numbers (summed exactly further); the error itself is
%                typically 20 to 50 times smaller than the bound.
%                warning('off', 'kelvara_dfa:inexact') silences it.
%
%   Cohorts
%     kelvara_dfa keeps no state between calls, so a study of many recordings
%     runs on all cores as one process per core, each call on one thread.
%     With recordings a cell array of vectors:
%       Octave, with the octave-parallel package (Debian: octave-parallel):
%         pkg load parallel
%         alpha = parcellfun(nproc, @(x) kelvara_dfa(x, 'Threads', 1), recordings);
%       MATLAB, with the Parallel Computing Toolbox:
%         alpha = zeros(size(recordings));
%         parfor k = 1:numel(recordings)
%           alpha(k) = kelvara_dfa(recordings{k}, 'Threads', 1);
%         end
%     (For recordings of several channels each, add "UniformOutput", false to
%     parcellfun, or collect alpha in a cell array in parfor.)
%
%   Errors have identifiers kelvara_dfa:<what> (syntax, sequence, intervals,
%   options, order, demean, windows, step, normalize, nan, threads, method,
%   fitRange) and name the argument or option at fault and what it allows.
%   Every argument is checked before anything is computed.
%
%   Stopping a call
%     Ctrl-C stops a call within a fraction of a second, also while the
%     compiled engine runs on several threads: every thread ends, and the call
%     returns nothing and keeps nothing. In Octave the prompt comes back as
%     after any interrupted command; in MATLAB the call ends with the error
%     kelvara:interrupted. The next call is not affected.
%
%   Example
%     x = randn(10000, 1);                          % uncorrelated noise
%     [alpha, n, F] = kelvara_dfa(x, 'FitRange', [16 1000]);
%     alpha                                         % near 0.5
%     alpha2 = kelvara_dfa(cumsum(x), 'Order', 2)   % DFA-2: near 1.5
%     kelvara_dfa([x, cumsum(x)], 'Order', 2);      % plot of both columns
%     h2 = kelvara_dfa(x, 'Demean', true, 'Windows', 'both', ...
%                      'Normalize', 'windows');     % MF-DFA h(2), near 0.5
%
%   See also kelvara_core, kelvara_mfdfa, kelvara_dcca.

if nargin < 1
  error('kelvara_dfa:syntax', ...
        'kelvara_dfa: use [alpha, intervals, flucts, info] = kelvara_dfa(x, intervals, Name, Value, ...)');
end

% The checks and conversions that kelvara_mfdfa and kelvara_dcca share live in
% private/.
[given, args] = take_sizes(varargin);
names = {'Order', 'Demean', 'Windows', 'Step', 'Normalize', 'NaN', 'Threads', 'Method', 'FitRange'};
defaults = struct('order', 1, 'demean', false, 'windows', 'forward', 'step', [], ...
                  'normalize', '', 'nan', 'propagate', 'threads', [], 'method', 'stable', ...
                  'fit_range', [-Inf Inf], 'q', []);
opts = read_options('kelvara_dfa', args, names, defaults);
x = read_sequence('kelvara_dfa', x, 'x');
[N, C] = size(x);
intervals = read_sizes('kelvara_dfa', given, N, opts.order, 2);
in_fit = fit_sizes('kelvara_dfa', 'alpha', intervals, opts.fit_range);

if strcmp(opts.method, 'exact')
  flucts = zeros(numel(intervals), C);
  if C == 1
    [~, flucts] = kelvara_core(x, intervals); % x itself: a column taken out is a copy
  else
    for c = 1:C
      [~, flucts(:, c)] = kelvara_core(x(:, c), intervals);
    end
  end
  windows = repmat(floor(N ./ intervals), 1, C);
  % The bound on the error of the fixed order is one pass over x. 1e-6: F then keeps
  % six digits, far below the statistical error of any F or alpha, and as the
  % error grows like N^5 or faster, a fraction 1000 times larger would move the
  % lengths warned about by a factor of 4 at most.
  [~, why] = exact_error_bound(x, intervals, flucts, 1e-6);
  if ~isempty(why)
    warning('kelvara_dfa:inexact', ...
            'kelvara_dfa: Method ''exact'' is outside its accurate range here: %s; use Method ''stable''', why);
  end
else
  [flucts, windows] = kelvara_engine(x, intervals, engine_settings(opts, N));
end
info = struct('windows', windows);

[alpha, intercept] = loglog_fit(intervals(in_fit), flucts(in_fit, :));

if nargout == 0
  draw(intervals, flucts, intervals(in_fit), alpha, intercept);
end
end


% The points and fitted line of every column; one sequence names both in the
% legend, a matrix names each column once, on its points.
function draw(intervals, flucts, fitted, alpha, intercept)
ax = newplot();
held = ishold(ax);
hold(ax, 'on');
C = size(flucts, 2);
ends = [min(fitted); max(fitted)];
for c = 1:C
  if C == 1
    points_name = 'F(n)';
    fit_name = sprintf('fit, \\alpha = %.3f', alpha(c));
  else
    points_name = sprintf('column %d, \\alpha = %.3f', c, alpha(c));
    fit_name = '';
  end
  points = loglog(ax, intervals, flucts(:, c), 'o', 'DisplayName', points_name);
  loglog(ax, ends, 10 .^ (intercept(c) + alpha(c) * log10(ends)), '-', ...
         'Color', get(points, 'Color'), 'LineWidth', 1.5, 'DisplayName', fit_name);
end
if ~held
  hold(ax, 'off');
end
set(ax, 'XScale', 'log', 'YScale', 'log');
xlabel(ax, 'window size n');
ylabel(ax, 'fluctuation F(n)');
% One legend for every named line in the axes, oldest first, so that sequences
% drawn with hold on are listed together.
lines = flipud(findobj(ax, 'Type', 'line'));
names = get(lines, 'DisplayName');
if ~iscell(names)
  names = {names};
end
named = ~cellfun(@isempty, names);
legend(ax, lines(named), names(named), 'Location', 'northwest');
end
