function [rho, intervals, Fxy, Fx, Fy] = kelvara_dcca(x, y, varargin)
%KELVARA_DCCA  Detrended cross-correlation analysis: rho_DCCA at each window size.
%
%   rho = kelvara_dcca(x, y)
%   [rho, intervals, Fxy, Fx, Fy] = kelvara_dcca(x, y)
%   [rho, intervals, Fxy, Fx, Fy] = kelvara_dcca(x, y, intervals)
%   [...] = kelvara_dcca(..., Name, Value, ...)
%
%   Arguments
%     x, y       The two sequences: real double vectors of one length, row or
%                column, full or sparse, or N-by-C matrices of one size with
%                N, C >= 2, taken column by column (column c of x with column c
%                of y).
%     intervals  Window sizes (optional): a vector of one or more sizes of any
%                real numeric class or logical, each truncated toward zero and
%                then in max(3, Order + 2)..N. Left out, or [] (0-by-0 double),
%                it is kelvara_core's halving series N, N/2, N/4, ... without
%                the sizes below max(3, Order + 2).
%
%   Options (name-value pairs, as in kelvara_dfa: names in any letter case, a
%   text value one row of text, a later pair overriding an earlier one)
%     'Order', m        Degree of the polynomial fitted in each window, 0..10.
%                       Default 1.
%     'Demean', tf      Default true: the profiles are the running sums of
%                       x - mean(x) and y - mean(y). With Order >= 1 this
%                       changes only rounding.
%     'Windows', layout Default 'sliding': windows of n samples starting at
%                       samples 1, 1 + Step, 1 + 2*Step, ... while they fit
%                       (Podobnik and Stanley 2008, Zebende 2011, with Step 1).
%                       'forward' and 'both' as in kelvara_dfa.
%     'Step', k         For 'sliding' only: the distance between window starts,
%                       a whole number >= 1. Default 1, every position.
%     'Threads', k      Threads, a whole number >= 1. Default: all the
%                       machine's cores. The results are the same bits for
%                       every k.
%
%   Results
%     rho        count-by-C: rho = Fxy ./ sqrt(Fx .* Fy), the detrended
%                cross-correlation coefficient of each pair of columns at each
%                window size, in [-1, 1]: 1 for a sequence with itself, -1 with
%                its negation. NaN where Fx or Fy is 0 and where a sequence
%                holds a NaN or infinity. (Computed with Fx and Fy brought near
%                1 by even powers of two, so that their product neither
%                overflows nor underflows.)
%     intervals  count-by-1: the window sizes used, after truncation.
%     Fxy        count-by-C: the detrended covariance, mean over the windows of
%                (sum over the window of r_x .* r_y) / n, with r_x and r_y the
%                residuals of the two profiles after their own least-squares
%                polynomials of degree Order in that window.
%     Fx, Fy     count-by-C: the same of x with x and of y with y, the
%                detrended variances: the squares of kelvara_dfa's flucts with
%                'Normalize', 'windows' and the same options.
%   Fxy, Fx and Fy are squared (covariance) quantities. The fits of x and y
%   are made once for all three, on the same windows. A NaN or infinity in
%   either sequence makes that column's results NaN.
%
%   Conventions: the options that reproduce published quantities. n is the
%   number of samples in a window. Podobnik and Stanley and Zebende count a box
%   of size s as s + 1 samples, so give intervals = s + 1 for their box sizes s.
%     Podobnik and Stanley 2008 (Phys. Rev. Lett. 100, 084102), DCCA:
%         the defaults ('Windows', 'sliding', 'Step', 1, 'Order', 1), with
%         intervals s + 1
%       the N - s overlapping boxes of s + 1 samples are these windows, and the
%       trends of both profiles are least-squares lines in each. They divide a
%       box's sum of products by a constant of about s (papers differ: s - 1,
%       s, s + 1), kelvara_dcca by the n = s + 1 samples of the window, so
%       their F^2_DCCA(s) is Fxy * (s + 1) / d for their divisor d.
%     Zebende 2011 (Physica A 390, 614), rho_DCCA(s) = F^2_DCCA(s) /
%       (F_DFA,x(s) F_DFA,y(s)), all three on the same boxes:
%         the defaults, with intervals s + 1
%       rho is theirs exactly: the divisor cancels.
%     kelvara_dfa(x, intervals, 'Order', m, 'Demean', true, 'Windows',
%       'sliding', 'Normalize', 'windows') gives sqrt(Fx) as its flucts, and
%       the same of y gives sqrt(Fy).
%
%   Significance
%     For independent series rho scatters about 0, the more so the shorter the
%     sequences and the larger the windows. Podobnik et al. 2011 (Phys. Rev. E
%     84, 066118) give the critical values of rho_DCCA for pairs of independent
%     series, at given confidence levels, as functions of N and of the box size
%     s (window size n = s + 1 here); a |rho| above the value for your N and
%     s is significant at that level. The same levels can be estimated for your
%     own N, sizes and options from independent noise, for example at 95%:
%       r = zeros(numel(n), 1000);
%       for k = 1:1000
%         r(:, k) = kelvara_dcca(randn(N, 1), randn(N, 1), n, 'Threads', 1);
%       end
%       r = sort(abs(r), 2);
%       level = r(:, 950);                % one critical value per size
%
%   Errors have identifiers kelvara_dcca:<what> (syntax, sequence, lengths,
%   intervals, options, order, demean, windows, step, threads) and name the
%   argument or option at fault and what it allows. Every argument is checked
%   before anything is computed.
%
%   Stopping a call
%     Ctrl-C stops a call within a fraction of a second, also while the
%     compiled engine runs on several threads: every thread ends, and the call
%     returns nothing and keeps nothing. In Octave the prompt comes back as
%     after any interrupted command; in MATLAB the call ends with the error
%     kelvara:interrupted. The next call is not affected.
%
%   Example
%     e = randn(10000, 1);
%     x = e + randn(10000, 1);  y = e + randn(10000, 1);   % a shared component
%     [rho, n] = kelvara_dcca(x, y, [5; 17; 101; 1001]);   % rho near 0.5
%     rho_same = kelvara_dcca(x, x, [5; 101])              % 1 at every size
%     rho_none = kelvara_dcca(x, randn(10000, 1), 101)     % near 0
%
%   See also kelvara_dfa, kelvara_mfdfa.

if nargin < 2
  error('kelvara_dcca:syntax', ...
        'kelvara_dcca: use [rho, intervals, Fxy, Fx, Fy] = kelvara_dcca(x, y, intervals, Name, Value, ...)');
end

[given, args] = take_sizes(varargin);
names = {'Order', 'Demean', 'Windows', 'Step', 'Threads'};
defaults = struct('order', 1, 'demean', true, 'windows', 'sliding', 'step', [], ...
                  'normalize', 'windows', 'nan', 'propagate', 'threads', [], 'method', 'stable', ...
                  'fit_range', [-Inf Inf], 'q', []);
opts = read_options('kelvara_dcca', args, names, defaults);
x = read_sequence('kelvara_dcca', x, 'x');
y = read_sequence('kelvara_dcca', y, 'y');
if ~isequal(size(x), size(y))
  error('kelvara_dcca:lengths', ...
        'kelvara_dcca: x and y must be of one length and one size (vectors as columns): x is %d-by-%d, y is %d-by-%d', ...
        size(x), size(y));
end
[N, C] = size(x);
intervals = read_sizes('kelvara_dcca', given, N, opts.order, 1);

[Fxy, Fx, Fy] = kelvara_dcca_engine(x, y, intervals, engine_settings(opts, N));
% Fx and Fy scaled by 2^(-2i) and 2^(-2j), near 1, and Fxy by 2^-(i+j): the ratio is
% unchanged, and exact scaling keeps rho = 1 exact for x with itself.
[~, ex] = log2(Fx);
[~, ey] = log2(Fy);
i = floor(ex / 2);
j = floor(ey / 2);
rho = pow2(Fxy, -(i + j)) ./ sqrt(pow2(Fx, -2 * i) .* pow2(Fy, -2 * j));
rho(Fx == 0 | Fy == 0) = NaN;
end
