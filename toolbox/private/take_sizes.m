function [given, args] = take_sizes(args)
%TAKE_SIZES  The optional intervals argument ahead of the name-value options.
%
%   [given, args] = take_sizes(args): when the first element of the cell row
%   args is not text it is the intervals argument, returned as given and taken
%   out of args; otherwise given is [] (the default sizes).
given = [];
if ~isempty(args) && ~(ischar(args{1}) || isa(args{1}, 'string'))
  given = args{1};
  args(1) = [];
end
end
