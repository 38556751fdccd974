function [alpha, intervals, flucts] = kelvara_dfa(x, varargin)
%KELVARA_DFA  Detrended fluctuation analysis: scaling exponent and fluctuations.
%
%   alpha = kelvara_dfa(x)
%   [alpha, intervals, flucts] = kelvara_dfa(x)
%   [alpha, intervals, flucts] = kelvara_dfa(x, intervals)
%   [...] = kelvara_dfa(..., 'FitRange', [nmin nmax], 'Method', 'stable')
%   kelvara_dfa(...)             with no outputs: draws the log-log plot
%
%   Arguments
%     x          The sequence: a real double vector (row or column, full or
%                sparse) of N samples.
%     intervals  Window sizes (optional): a vector of two or more elements of
%                any real numeric class, each truncated toward zero (10.7 is
%                used as 10) and then in 3..N. Sizes may repeat and come in any
%                order. Left out, or given as [], it is kelvara_core's halving
%                series N, N/2, N/4, ... down to 3, 4 or 5 samples.
%
%   Options (name-value pairs, names in any letter case)
%     'FitRange', [nmin nmax]
%                alpha is fitted over the sizes n with nmin <= n <= nmax
%                (nmax may be Inf). The range must hold at least two different
%                sizes. Default: all sizes.
%     'Method', 'stable' | 'exact'
%                How the fluctuations are computed; see below. Default 'stable'.
%
%   Results
%     alpha      The least-squares slope of log10(flucts) against
%                log10(intervals) over the sizes in the fit range: about 0.5
%                for uncorrelated noise, 1 for 1/f noise, 1.5 for a random walk.
%                NaN when a fluctuation in the fit range is 0 or NaN.
%     intervals  The window sizes used, after truncation, as a column.
%     flucts     flucts(k) is the fluctuation at window size intervals(k).
%
%   Called with no outputs, kelvara_dfa draws into the current axes, on log
%   scales: the fluctuation points, the fitted line over the fit range, and a
%   legend that gives alpha. With hold on, several sequences share one plot.
%
%   What is computed
%     Both methods compute the same quantity, that of kelvara_core. The
%     profile is the running sum of x, with no mean removed. For a window size
%     n it is cut into consecutive windows of n samples from the first sample;
%     a least-squares line is fitted in every full window and subtracted; a
%     trailing part shorter than n is not fitted and adds no residual, but its
%     samples count in the divisor: flucts = sqrt(sum of squared residuals / N).
%
%     'exact'    Calls kelvara_core and returns its intervals and flucts as
%                they are, bit for bit: one fixed order of IEEE double
%                operations, the same bits on every machine. That order fits
%                each line in the absolute sample index and works on the plain
%                running sum, so it loses digits where the fit becomes the
%                difference of large, nearly equal sums: for small windows far
%                from the start of long sequences, and for sequences with a
%                large mean next to their variation, most at the smallest
%                sizes. On a random walk of 1e5 samples its F(3) typically
%                comes out about ten times too large, on one of 1e6 samples
%                F(4) about 10^4 times too large; on white noise of 1e6 samples
%                the error reaches tenths of a percent.
%     'stable'   Fits each window in its own centred index to the profile
%                shifted by its value at the window's first sample, formed
%                from the window's own samples with compensated sums, in
%                compiled code. Its error does not grow with the position in
%                the sequence, and a constant offset of the profile does not
%                enter. Where 'exact' is accurate the two agree to about 1e-12
%                relative; on a random walk of 1e6 samples 'stable' stays
%                within 1e-9 of a careful reference at every size. The bits may
%                differ between machines and builds at that level.
%
%   Errors name kelvara_dfa and say which argument is wrong: x not a real
%   double vector; intervals not a real numeric vector of two or more sizes
%   in 3..N; an unknown option or an option without value; a FitRange that
%   is not [nmin nmax] with nmin <= nmax, or that holds fewer than two
%   different sizes (alpha needs two); a Method other than 'stable' or
%   'exact'.
%
%   Example
%     x = randn(10000, 1);                          % uncorrelated noise
%     [alpha, n, F] = kelvara_dfa(x, 'FitRange', [16 1000]);
%     alpha                                         % near 0.5
%     kelvara_dfa(cumsum(x));                       % plot: alpha near 1.5
%
%   See also kelvara_core.

if nargin < 1
  error('kelvara_dfa:syntax', ...
        'kelvara_dfa: use alpha = kelvara_dfa(x, intervals, ''FitRange'', [nmin nmax], ''Method'', ''stable'')');
end

args = varargin;
given = [];
if ~isempty(args) && ~is_text(args{1})
  given = args{1};
  args(1) = [];
end
[fit_range, method] = read_options(args);

x = read_sequence(x);
N = numel(x);
if ~isempty(given)
  sizes = read_sizes(given, N);
end

if strcmp(method, 'exact')
  if isempty(given)
    [intervals, flucts] = kelvara_core(x);
  else
    % The sizes as the user gave them: kelvara_core truncates them itself.
    [intervals, flucts] = kelvara_core(x, given(:));
  end
else
  if isempty(given)
    [intervals, flucts] = kelvara_stable(x);
  else
    [intervals, flucts] = kelvara_stable(x, sizes);
  end
end

in_fit = intervals >= fit_range(1) & intervals <= fit_range(2);
if numel(unique(intervals(in_fit))) < 2
  if isempty(intervals)
    listed = 'none';
  else
    listed = sprintf('%d ', intervals);
    listed = listed(1:end - 1);
  end
  error('kelvara_dfa:fitRange', ...
        'kelvara_dfa: alpha needs at least two different window sizes in the fit range [%g %g]; the sizes are: %s', ...
        fit_range(1), fit_range(2), listed);
end
[alpha, intercept] = loglog_slope(intervals(in_fit), flucts(in_fit));

if nargout == 0
  draw(intervals, flucts, intervals(in_fit), alpha, intercept);
end
end


function yes = is_text(v)
yes = ischar(v) || isa(v, 'string');
end


function [fit_range, method] = read_options(args)
fit_range = [-Inf Inf];
method = 'stable';
if mod(numel(args), 2) ~= 0
  error('kelvara_dfa:options', 'kelvara_dfa: options come in name-value pairs (''FitRange'', [nmin nmax], ''Method'', ''stable'')');
end
for k = 1:2:numel(args)
  name = args{k};
  value = args{k + 1};
  if ~is_text(name)
    error('kelvara_dfa:options', 'kelvara_dfa: option names must be text (''FitRange'' or ''Method'')');
  end
  name = char(name);
  if strcmpi(name, 'FitRange')
    if ~isnumeric(value) || ~isreal(value) || numel(value) ~= 2 || any(isnan(value(:))) || value(1) > value(2)
      error('kelvara_dfa:fitRange', 'kelvara_dfa: FitRange must be [nmin nmax], two real numbers with nmin <= nmax');
    end
    fit_range = double(full(value(:)'));
  elseif strcmpi(name, 'Method')
    if is_text(value) && any(strcmpi(char(value), {'stable', 'exact'}))
      method = lower(char(value));
    else
      error('kelvara_dfa:method', 'kelvara_dfa: Method must be ''stable'' or ''exact''');
    end
  else
    error('kelvara_dfa:options', 'kelvara_dfa: unknown option ''%s''; the options are ''FitRange'' and ''Method''', name);
  end
end
end


function x = read_sequence(x)
if ~isa(x, 'double') || ~isreal(x) || ndims(x) ~= 2 || (size(x, 1) ~= 1 && size(x, 2) ~= 1)
  error('kelvara_dfa:sequence', 'kelvara_dfa: x must be a real double vector');
end
x = full(x(:));
end


function sizes = read_sizes(given, N)
if ~(isnumeric(given) || islogical(given)) || ~isreal(given) || ndims(given) ~= 2 || ...
   (size(given, 1) ~= 1 && size(given, 2) ~= 1) || numel(given) < 2
  error('kelvara_dfa:intervals', 'kelvara_dfa: intervals must be a real numeric vector of two or more window sizes');
end
sizes = fix(double(full(given(:))));
bad = find(~(sizes >= 3 & sizes <= N), 1);
if ~isempty(bad)
  error('kelvara_dfa:intervals', ...
        'kelvara_dfa: window sizes must lie in 3..N after truncation (N = %d samples); intervals(%d) is %g', ...
        N, bad, double(given(bad)));
end
end


% Least-squares line through (log10 n, log10 F): slope and intercept.
function [slope, intercept] = loglog_slope(n, F)
u = log10(n(:));
v = log10(F(:));
mu = mean(u);
mv = mean(v);
slope = sum((u - mu) .* (v - mv)) / sum((u - mu) .^ 2);
intercept = mv - slope * mu;
end


function draw(intervals, flucts, fitted, alpha, intercept)
ax = newplot();
held = ishold(ax);
points = loglog(ax, intervals, flucts, 'o', 'DisplayName', 'F(n)');
hold(ax, 'on');
ends = [min(fitted); max(fitted)];
loglog(ax, ends, 10 .^ (intercept + alpha * log10(ends)), '-', ...
       'Color', get(points, 'Color'), 'LineWidth', 1.5, ...
       'DisplayName', sprintf('fit, \\alpha = %.3f', alpha));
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
