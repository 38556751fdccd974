function [slope, intercept] = loglog_fit(n, F)
%LOGLOG_FIT  Least-squares lines through (log10 n, log10 F), one per column of F.
%
%   [slope, intercept] = loglog_fit(n, F), with n a column of sizes and F
%   numel(n)-by-K, gives 1-by-K slopes and intercepts. A column holding 0 or NaN
%   gives NaN. Each column is fitted on its own, so that its bits do not depend on
%   the columns beside it.
u = log10(n(:));
mu = mean(u);
K = size(F, 2);
slope = zeros(1, K);
intercept = zeros(1, K);
for k = 1:K
  v = log10(F(:, k));
  mv = mean(v);
  slope(k) = sum((u - mu) .* (v - mv)) / sum((u - mu) .^ 2);
  intercept(k) = mv - slope(k) * mu;
end
end
