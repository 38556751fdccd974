function sizes = read_sizes(caller, given, N, order, fewest)
%READ_SIZES  The window sizes, count-by-1, from the intervals argument.
%
%   sizes = read_sizes(caller, given, N, order, fewest): for given [] (0-by-0
%   double) kelvara_core's default series N, N/2, N/4, ... without the sizes
%   below max(3, order + 2); otherwise given, a real numeric or logical vector of
%   fewest or more sizes, each truncated toward zero and then in
%   max(3, order + 2)..N. Anything else is the error <caller>:intervals.
smallest = max(3, order + 2);
if isa(given, 'double') && ndims(given) == 2 && all(size(given) == [0 0])
  % kelvara_core's series: N / 2^i rounded half up while N / 2^i >= 2.5 (each step
  % exact in doubles).
  halvings = N ./ 2 .^ (0:31)';
  sizes = floor(halvings(halvings >= 2.5) + 0.5);
  sizes = sizes(sizes >= smallest);
  return;
end
if fewest == 1
  how_many = 'one or more';
else
  how_many = 'two or more';
end
if ~(isnumeric(given) || islogical(given)) || ~isreal(given) || ndims(given) ~= 2 || ...
   (size(given, 1) ~= 1 && size(given, 2) ~= 1) || numel(given) < fewest
  error([caller ':intervals'], ...
        '%s: intervals must be [] or a real numeric vector of %s window sizes', caller, how_many);
end
sizes = fix(double(full(given(:))));
bad = find(~(sizes >= smallest & sizes <= N), 1);
if ~isempty(bad)
  error([caller ':intervals'], ...
        ['%s: intervals(%d) is %g; window sizes must lie in %d..N after truncation ' ...
         '(N = %d samples; Order %d needs at least %d)'], ...
        caller, bad, double(given(bad)), smallest, N, order, smallest);
end
end
