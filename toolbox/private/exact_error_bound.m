function [bound, why] = exact_error_bound(x, intervals, flucts, fraction)
%EXACT_ERROR_BOUND  How far kelvara_core's fixed order may be off, and whether to say so.
%
%   [bound, why] = exact_error_bound(x, intervals, flucts, fraction), for the
%   N-by-C sequences x and flucts = kelvara_core's results (count-by-C), gives
%   bound (count-by-C), a bound on the relative error of each F, and why: '' when
%   every F of a finite x is within fraction of its value, otherwise the first of
%   these, as text for a warning: an F that is not finite though its x is; a
%   bound above fraction (the largest); an F whose squares fall below the normal
%   doubles. A column with a NaN or an infinity is not checked: its NaN F is the
%   documented result. One pass over x, in blocks; no second analysis.
%
%   The bound, derived in docs/exactness.md (u = 2^-53). The order fits each
%   window b..e of n samples in the absolute index j to the plain running sum y.
%   While max(6, n) Sii < 2^53 its integer sums Sii, Si, M*Sii, Si*Si and
%   D = n^2 (n^2 - 1) / 12 are exact. Beyond, D is rounded by up to about
%   24 u e^2 / (n^2 - 1) of itself, and for small windows far out it can round to 0,
%   which makes F NaN whatever the data. The data enter through Sy, Siy and the
%   products Sii*Sy, Si*Siy, M*Siy, Si*Sy: each of size about n^2 e^2 |y|, rounded
%   by u of that, where D is only n^4 / 12. To first order in u they move the
%   line fitted to a window by at most
%     u (c e^2 / (n^2 - 1) + 16 e) mean(|y|),  c = 48, or 72 where D is rounded
%   (the products and D, then the sums of n rounded terms). That error is a line,
%   and the residuals are orthogonal to lines, so its mean square eps^2 adds to
%   F^2: F comes out too large by eps^2 / (2 F^2) of itself. With e < j + n and
%   mean(|y|)^2 <= mean(y^2) over a window, eps is at most u times
%     c rms((j + n)^2 y) / (n^2 - 1) + 16 rms((j + n) y),  rms over all samples.
%   The rounding of the running sum is not a line; it enters F to first order, as
%   a sum of terms of random sign over the W windows, which zeta = u rms(y)
%   sqrt(n / W) over F estimates with room to spare. bound = eps^2 / (2 F^2) +
%   zeta / F, with the F computed.
[N, C] = size(x);
u = 2^-53;
n = intervals(:);
W = floor(N ./ n);
% The largest sum of squared indices is the last full window's, starting at
% B = (W - 1) n: Sii = (n B + n (n - 1)) B + (n - 1) n (2n - 1) / 6, all terms
% positive, so its computed value reaches 2^53 exactly when the true one does.
B = (W - 1) .* n;
Sii = (n .* B + n .* (n - 1)) .* B + (n - 1) .* n .* (2 * n - 1) / 6;
D_rounded = max(6, n) .* Sii >= 2^53;
c_line = 48 + 24 * D_rounded;
bound = zeros(numel(n), C);
why = '';
too_small = '';
for c = 1:C
  F = flucts(:, c);
  % j^4 y^2 < 2^192 top^2: x is scaled, by a power of two and so exactly, only where
  % that would overflow or y^2 underflow. The bound does not depend on the scale.
  e = 0;
  [m, top, whole, ymax] = profile_moments(x, c, e);
  if ~isfinite(top)
    continue;
  end
  if top > 2 ^ 400 || (top > 0 && top < 2 ^ -450)
    [~, e] = log2(top);
    [m, ~, ~, ymax] = profile_moments(x, c, e);
  end
  bad = find(~isfinite(F), 1);
  if ~isempty(bad)
    bound(:, c) = Inf;
    if isempty(why)
      why = sprintf(['F is %g at window size %d%s although x is finite: the sums of the ' ...
                     'fit have overflowed, or the fit''s denominator D has been rounded to 0'], ...
                    F(bad), n(bad), column_text(c, C));
    end
    continue;
  end
  if top == 0
    continue;
  end
  % Squares of residuals below 2^-511 are subnormal and lose digits; below 2^-537
  % they are 0. Only data of that scale give such an F.
  small = find(F < 2 ^ -511, 1);
  if top < 2 ^ -500 && ~isempty(small) && isempty(too_small)
    too_small = sprintf(['F at window size %d%s is %g: the squares of residuals that small ' ...
                         'lose digits or become 0'], n(small), column_text(c, C), F(small));
  end
  % The rms of (j + n)^2 y and of (j + n) y over the samples, by the triangle
  % inequality from those of y, j y and j^2 y.
  r = sqrt(m);
  rms2 = r(3) + 2 * n * r(2) + n .^ 2 * r(1);
  rms1 = r(2) + n * r(1);
  eps_line = u * (c_line .* rms2 ./ (n .^ 2 - 1) + 16 * rms1);
  zeta = u * sqrt(m(1) * n ./ W);
  % Whole numbers: the running sum, Sy, Siy and the four products are whole numbers,
  % exact while below 2^53, which n^2 e^2 max|y| < 2^53 ensures. Then only the two
  % divisions and the evaluation of each line round, by u (|intercept| + e |slope|)
  % and u (e |slope| + |t|); the slope of a least-squares line through a running sum
  % is a weighted mean of its steps x, so |slope| <= max|x|, and all of it is at
  % most delta = 3u (max|y| + N max|x|), taken as both a line error and, to first
  % order, a per-sample one.
  E = W .* n - 1;
  exact_products = whole & ~D_rounded & n .^ 2 .* E .^ 2 .* ymax < 2 ^ (53 - e);
  delta = 3 * u * (ymax + N * times_pow2(top, -e));
  eps_line(exact_products) = delta;
  zeta(exact_products) = delta;
  % F = 0: every residual came out exactly 0, the lines went through every sample of
  % the profile, and there was nothing to lose. Otherwise eps / F and zeta / F, the
  % scale 2^e put back by exponents: an F far below the data's scale gives Inf.
  fitted = F > 0;
  [f, eF] = log2(F(fitted));
  to_F = 2 .^ (e - eF) ./ f;
  bound(fitted, c) = (eps_line(fitted) .* to_F) .^ 2 / 2 + zeta(fitted) .* to_F;
end
[worst, at] = max(bound(:));
if isempty(why) && worst > fraction
  [k, c] = ind2sub(size(bound), at);
  why = sprintf(['F at window size %d%s may be off by up to %.1g of its value, more than the %g ' ...
                 'the exact order is held to (its fit in the absolute index loses digits far ' ...
                 'from the start and with a large mean)'], n(k), column_text(c, C), worst, fraction);
end
if isempty(why)
  why = too_small;
end
end


% m = [mean(y.^2), mean((j .* y).^2), mean((j.^2 .* y).^2)] over j = 0..N-1 and
% ymax = max(abs(y)), for the running sum y of x(:, c) * 2^-e; top = max(abs(x(:, c)))
% (NaN or Inf for a column with a NaN or an infinity, and then nothing else is
% computed); whole: every x(:, c) is a whole number. One pass, in blocks so that the
% working memory stays small.
function [m, top, whole, ymax] = profile_moments(x, c, e)
N = size(x, 1);
block = 2 ^ 16;
m = zeros(1, 3);
top = 0;
whole = true;
ymax = 0;
j = (0:block - 1)';
carry = 0;
for first = 1:block:N
  last = min(first + block - 1, N);
  part = x(first:last, c);
  largest = norm(part, Inf);
  if ~isfinite(largest)
    top = largest;
    return;
  end
  top = max(top, largest);
  whole = whole && all(part == round(part));
  if e ~= 0
    part = times_pow2(part, -e);
  end
  y = carry + cumsum(part);
  carry = y(end);
  ymax = max(ymax, norm(y, Inf));
  j2 = (j(1:last - first + 1) + (first - 1)) .^ 2;
  term = y .^ 2;
  m = m + [sum(term), term' * j2, (term .* j2)' * j2];
end
m = m / N;
end


% v * 2^k exactly (where the result is normal), in two steps so that no power of
% two overflows or underflows for any |k| <= 2150.
function v = times_pow2(v, k)
half = floor(k / 2);
v = (v * 2 ^ half) * 2 ^ (k - half);
end


function text = column_text(c, C)
text = '';
if C > 1
  text = sprintf(' (column %d)', c);
end
end
