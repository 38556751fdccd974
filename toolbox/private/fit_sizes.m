function in_fit = fit_sizes(caller, quantity, intervals, fit_range)
%FIT_SIZES  Which window sizes a log-log slope is fitted over.
%
%   in_fit = fit_sizes(caller, quantity, intervals, fit_range) marks the sizes n
%   with fit_range(1) <= n <= fit_range(2); fewer than two different ones is the
%   error <caller>:fitRange, which says that quantity (alpha, h) needs two and
%   lists the sizes.
in_fit = intervals >= fit_range(1) & intervals <= fit_range(2);
if numel(unique(intervals(in_fit))) < 2
  if isempty(intervals)
    listed = 'none';
  else
    listed = sprintf('%d ', intervals);
    listed = listed(1:end - 1);
  end
  error([caller ':fitRange'], ...
        '%s: %s needs at least two different window sizes in the FitRange [%g %g]; the sizes are: %s', ...
        caller, quantity, fit_range(1), fit_range(2), listed);
end
end
