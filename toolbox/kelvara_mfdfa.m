function [h, q, intervals, Fq, tau, a, f, info] = kelvara_mfdfa(x, varargin)
%KELVARA_MFDFA  Multifractal detrended fluctuation analysis: h(q), tau(q), f(alpha).
%
%   h = kelvara_mfdfa(x)
%   [h, q, intervals, Fq, tau, a, f, info] = kelvara_mfdfa(x)
%   [h, q, intervals, Fq, tau, a, f, info] = kelvara_mfdfa(x, intervals)
%   [...] = kelvara_mfdfa(..., Name, Value, ...)
%   kelvara_mfdfa(...)           with no outputs: draws four panels
%
%   Arguments
%     x          The sequences, as for kelvara_dfa: a real double vector, row or
%                column, full or sparse (one sequence of N samples), or an
%                N-by-C matrix with N, C >= 2 (one sequence per column).
%     intervals  Window sizes (optional), as for kelvara_dfa: a vector of two or
%                more sizes of any real numeric class or logical, each truncated
%                toward zero and then in max(3, Order + 2)..N. Left out, or [],
%                it is kelvara_core's halving series N, N/2, N/4, ... without the
%                sizes below max(3, Order + 2).
%
%   Options (name-value pairs, as in kelvara_dfa: names in any letter case, a
%   text value one row of text, a later pair overriding an earlier one)
%     'Q', q            The orders of the moments: a real numeric vector of
%                       finite values. Default -5:0.5:5. Repeated values count
%                       once, and the results follow q in ascending order (see
%                       q below). Any |q| is computed without overflow.
%     'Order', m        Degree of the polynomial fitted in each window, 0..10.
%                       Default 1.
%     'Demean', tf      Default true: the profile is the running sum of
%                       x - mean(x). With Order >= 1 this changes only rounding.
%     'Windows', layout Default 'both': consecutive windows from the first
%                       sample and again from the last sample backward,
%                       2*floor(N/n) windows, so that no sample is left out
%                       (Kantelhardt et al. 2002). 'forward' and 'sliding' as in
%                       kelvara_dfa.
%     'Step', k         For 'sliding' only: the distance between window starts,
%                       a whole number >= 1. Default 1.
%     'NaN', how        'propagate' (default): a NaN or infinity in a sequence
%                       makes all its Fq NaN. 'omit': each window that holds a
%                       non-finite sample is left out, as in kelvara_dfa, and
%                       info.windows counts the windows kept.
%     'Threads', k      Threads, a whole number >= 1. Default: all the
%                       machine's cores. The results are the same bits for
%                       every k.
%     'FitRange', [nmin nmax]
%                       h is fitted over the sizes n with nmin <= n <= nmax
%                       (nmax may be Inf); at least two different sizes must
%                       lie in it. Default: all sizes.
%   kelvara_dfa's 'Normalize' and 'Method' do not apply: every F2 below is a
%   mean over its window, and the moments come from the stable engine alone.
%
%   Results
%     h          nq-by-C: h(i, c), the generalised Hurst exponent, is the
%                least-squares slope of log10 Fq(:, i, c) against
%                log10(intervals) over the fit range. About 0.5 at every q for
%                uncorrelated noise; falling with q for a multifractal. NaN
%                where an Fq in the fit range is 0 or NaN.
%     q          nq-by-1: the distinct values of Q, ascending.
%     intervals  count-by-1: the window sizes used, after truncation.
%     Fq         count-by-nq-by-C (count-by-nq for one sequence): Fq(k, i, c)
%                is the fluctuation function of sequence c of order q(i) at
%                window size intervals(k).
%     tau        nq-by-C: the mass exponent, tau = q .* h - 1.
%     a          nq-by-C: the singularity strength alpha = d tau / d q, by
%                finite differences over q: (tau(i+1) - tau(i-1)) /
%                (q(i+1) - q(i-1)) inside, one-sided at the first and last q;
%                NaN with a single q.
%     f          nq-by-C: the singularity spectrum, f = q .* a - tau.
%     info       A struct: info.windows (count-by-C), the number of windows
%                each Fq was computed from (kept, under 'omit'), and
%                info.negligible (count-by-C), of those the ones left out of
%                the moments of q <= 0 (see below).
%
%   Called with no outputs, kelvara_mfdfa draws four panels into the current
%   figure, which it clears first: log-log Fq against n, one line per q (for
%   one sequence coloured from blue at the smallest q to red at the largest;
%   for a matrix one colour per column); h(q); tau(q); and f(alpha). The axes
%   carry the tags 'Fq', 'h', 'tau' and 'f'.
%
%   What is computed
%     The profile, the windows and the fit of degree Order in each window are
%     those of kelvara_dfa. With S_w a window's sum of squared residuals,
%     F2_w = S_w / n, and for each q
%       Fq = ( mean over the windows of F2_w^(q/2) )^(1/q)      q ~= 0,
%       Fq = exp( mean over the windows of log(F2_w) / 2 )     q = 0,
%     the fits made once for all q. The moments are summed in logarithms, so
%     none overflows or underflows at any |q|, and each sequence is scaled by a
%     power of two first: x * 2^p gives Fq * 2^p exactly, and x * s gives Fq * s
%     to rounding and the same h, tau, a and f, whatever the units of x. At
%     q = 2, Fq is kelvara_dfa's flucts with 'Normalize', 'windows' and the same
%     Order, Demean, Windows, Step and NaN: one engine computes both.
%
%   Negligible windows
%     A window whose residual is zero, or negligible against its own variation
%     (S_w at most 1e-24 times the sum of squares of the profile about its mean
%     in that window: a bound relative to the data, never an absolute one),
%     would make F2_w^(q/2) infinite for q < 0 and log(F2_w) -Inf at q = 0, or
%     dominate those moments with a residual of rounding size. That happens in
%     a flat stretch of x, whose profile is a straight line that a fit of Order
%     >= 1 takes whole. Such windows are left out of the moments of q <= 0
%     (they still count in those of q > 0) and counted in info.negligible, and
%     kelvara_mfdfa warns how many were left out (identifier
%     kelvara_mfdfa:negligible; warning('off', 'kelvara_mfdfa:negligible')
%     silences it). A size at which every window is negligible gives NaN for
%     q <= 0.
%
%   Conventions: the options that reproduce published quantities (n is the
%   number of samples in a window; give each tool's own window sizes as
%   intervals)
%     Kantelhardt et al. 2002 (Physica A 316, 87), MF-DFA-m:
%         the defaults, with 'Order', m
%       profile of x - mean(x), floor(N/n) windows from the start and as many
%       from the end, F2(v, n) = (1/n) * sum of squared residuals of window v,
%       F_q(n) = {(1/(2 floor(N/n))) sum over v of F2(v, n)^(q/2)}^(1/q),
%       q = 0 by exp{(1/(4 floor(N/n))) sum over v of ln F2(v, n)}; h(q) the
%       slope of log F_q against log n, tau(q) = q h(q) - 1,
%       alpha = tau'(q), f(alpha) = q alpha - tau(q), as here.
%     MFDFA (Python package, 0.4), MFDFA(x, lag, q, order=m):
%         the defaults, with 'Order', m and lag as intervals
%       the same F_q (the variance of a window's residuals is their mean
%       square, as the fit includes a constant). It differs in what it leaves
%       out: it removes the values of q between -0.1 and 0.1, so it has no
%       q = 0, which kelvara_mfdfa computes by the logarithmic mean; it drops
%       the sizes n <= m + 1, while kelvara_mfdfa needs n >= max(3, m + 2), so
%       with m = 0 the size 2 has no equivalent; a window of zero or
%       rounding-size residual makes its negative moments infinite or huge,
%       with no warning, where kelvara_mfdfa leaves it out and warns. Its
%       moving-window extension is not a plain sliding layout and is not
%       reproduced.
%     kelvara_dfa(x, 'Order', m, 'Demean', true, 'Windows', 'both',
%       'Normalize', 'windows') gives Fq at q = 2 as its flucts, and h at
%       q = 2 as its alpha (with the same FitRange).
%
%   Errors have identifiers kelvara_mfdfa:<what> (syntax, sequence, intervals,
%   options, q, order, demean, windows, step, nan, threads, fitRange) and name
%   the argument or option at fault and what it allows. Every argument is
%   checked before anything is computed.
%
%   Stopping a call
%     Ctrl-C stops a call within a fraction of a second, also while the
%     compiled engine runs on several threads: every thread ends, and the call
%     returns nothing and keeps nothing. In Octave the prompt comes back as
%     after any interrupted command; in MATLAB the call ends with the error
%     kelvara:interrupted. The next call is not affected.
%
%   Example
%     x = randn(2^14, 1);                                % monofractal noise
%     [h, q] = kelvara_mfdfa(x, 'FitRange', [16 1024]);
%     [q([1 end]), h([1 end])]                           % h near 0.5 at q = -5 and 5
%     [h, q, n, Fq, tau, a, f] = kelvara_mfdfa(cumsum(x), 'Order', 2, 'Q', [-2 0 2]);
%     kelvara_mfdfa(x, 'FitRange', [16 1024]);           % the four panels
%
%   See also kelvara_dfa, kelvara_dcca.

if nargin < 1
  error('kelvara_mfdfa:syntax', ...
        'kelvara_mfdfa: use [h, q, intervals, Fq, tau, a, f, info] = kelvara_mfdfa(x, intervals, Name, Value, ...)');
end

[given, args] = take_sizes(varargin);
names = {'Q', 'Order', 'Demean', 'Windows', 'Step', 'NaN', 'Threads', 'FitRange'};
defaults = struct('order', 1, 'demean', true, 'windows', 'both', 'step', [], ...
                  'normalize', 'windows', 'nan', 'propagate', 'threads', [], 'method', 'stable', ...
                  'fit_range', [-Inf Inf], 'q', (-5:0.5:5)');
opts = read_options('kelvara_mfdfa', args, names, defaults);
x = read_sequence('kelvara_mfdfa', x, 'x');
[N, C] = size(x);
intervals = read_sizes('kelvara_mfdfa', given, N, opts.order, 2);
in_fit = fit_sizes('kelvara_mfdfa', 'h', intervals, opts.fit_range);
q = opts.q;
nq = numel(q);

% The engine's Fq is count-by-(nq*C), the count-by-nq-by-C array as laid out.
[Fq, windows, negligible] = kelvara_mfdfa_engine(x, intervals, engine_settings(opts, N), q);
Fq = reshape(Fq, numel(intervals), nq, C);
info = struct('windows', windows, 'negligible', negligible);
left_out = sum(negligible(:));
if left_out > 0 && any(q <= 0)
  warning('kelvara_mfdfa:negligible', ...
          ['kelvara_mfdfa: %d of the %d windows fitted have a residual that is zero or negligible ' ...
           'against their own variation (a flat stretch of x?); they are left out of Fq for q <= 0 ' ...
           '(info.negligible counts them at each size)'], left_out, sum(windows(:)));
end

h = zeros(nq, C);
for c = 1:C
  h(:, c) = loglog_fit(intervals(in_fit), Fq(in_fit, :, c))';
end
tau = bsxfun(@times, q, h) - 1;
a = NaN(nq, C);
if nq >= 2
  a(1, :) = (tau(2, :) - tau(1, :)) / (q(2) - q(1));
  a(nq, :) = (tau(nq, :) - tau(nq - 1, :)) / (q(nq) - q(nq - 1));
  a(2:nq - 1, :) = bsxfun(@rdivide, tau(3:nq, :) - tau(1:nq - 2, :), q(3:nq) - q(1:nq - 2));
end
f = bsxfun(@times, q, a) - tau;

if nargout == 0
  draw(q, intervals, Fq, h, tau, a, f);
end
end


% The four panels: Fq against n on log scales, h(q), tau(q), f(alpha).
function draw(q, intervals, Fq, h, tau, a, f)
fig = gcf();
clf(fig);
[nq, C] = size(h);
if C == 1
  colors = jet(nq);
else
  colors = lines(C);
end
names = arrayfun(@(c) sprintf('column %d', c), 1:C, 'UniformOutput', false);

ax = subplot(2, 2, 1, 'Parent', fig);
hold(ax, 'on');
for c = 1:C
  for i = 1:nq
    if C == 1
      color = colors(i, :);
    else
      color = colors(c, :);
    end
    plot(ax, intervals, Fq(:, i, c), '.-', 'Color', color);
  end
end
hold(ax, 'off');
set(ax, 'XScale', 'log', 'YScale', 'log', 'Tag', 'Fq', 'Box', 'on');
xlabel(ax, 'window size n');
ylabel(ax, 'F_q(n)');
if C == 1
  title(ax, sprintf('q from %g (blue) to %g (red)', q(1), q(end)));
end

qs = repmat(q, 1, C);
panels = {2, 'h', qs, h, 'q', 'h(q)';
          3, 'tau', qs, tau, 'q', '\tau(q)';
          4, 'f', a, f, '\alpha', 'f(\alpha)'};
for p = 1:size(panels, 1)
  [where, tag, u, v, xname, yname] = panels{p, :};
  ax = subplot(2, 2, where, 'Parent', fig);
  hold(ax, 'on');
  for c = 1:C
    if C == 1
      color = [0 0.45 0.74];
    else
      color = colors(c, :);
    end
    plot(ax, u(:, c), v(:, c), 'o-', 'Color', color, 'DisplayName', names{c});
  end
  hold(ax, 'off');
  set(ax, 'Tag', tag, 'Box', 'on');
  xlabel(ax, xname);
  ylabel(ax, yname);
  if C > 1
    legend(ax, 'show');
  end
end
end
