function x = read_sequence(caller, x, name)
%READ_SEQUENCE  One sequence as a column, or the columns of a matrix, full.
%
%   x = read_sequence(caller, x, name) accepts a real double vector (either way
%   round, full or sparse) or an N-by-C matrix with N, C >= 2; anything else is
%   the error <caller>:sequence, which names the argument as name.
if ~isa(x, 'double') || ~isreal(x) || ndims(x) ~= 2 || ...
   (size(x, 1) ~= 1 && size(x, 2) ~= 1 && (size(x, 1) < 2 || size(x, 2) < 2))
  error([caller ':sequence'], ...
        '%s: %s must be a real double vector or an N-by-C matrix with N, C >= 2', caller, name);
end
if size(x, 1) == 1 || size(x, 2) == 1
  x = x(:);
end
x = full(x);
end
