function opts = read_options(caller, args, names, opts)
%READ_OPTIONS  The name-value options of kelvara_dfa, kelvara_mfdfa and kelvara_dcca.
%
%   opts = read_options(caller, args, names, opts) reads the name-value pairs of
%   the cell row args into the struct opts, which holds the caller's defaults in
%   the fields order, demean, windows, step ([] for none given), normalize (''
%   for the default of the layout), nan, threads ([] for all cores), method,
%   fit_range and q. names lists the options the caller takes, as its messages
%   list them; any other name is an error. Then it checks the options together
%   and resolves the step, the normalisation and the thread count. Every error
%   has the identifier <caller>:<what> and a message that starts with the
%   caller's name and names the option and what it allows.

listed = sprintf('''%s'', ', names{:});
listed = listed(1:end - 2);
if mod(numel(args), 2) ~= 0
  error([caller ':options'], '%s: options come in name-value pairs; the names are %s', caller, listed);
end
for k = 1:2:numel(args)
  name = args{k};
  value = args{k + 1};
  if ~is_text_row(name)
    error([caller ':options'], '%s: option names must be one row of text; the names are %s', caller, listed);
  end
  name = char(name);
  hit = find(strcmpi(name, names), 1);
  if isempty(hit)
    error([caller ':options'], '%s: unknown option ''%s''; the options are %s', caller, name, listed);
  end
  switch lower(names{hit})
    case 'order'
      if ~is_whole_scalar(value, 0, 10)
        error([caller ':order'], '%s: Order must be a whole number in 0..10', caller);
      end
      opts.order = double(value);
    case 'demean'
      if ~((islogical(value) || isnumeric(value)) && isreal(value) && isscalar(value) && ...
           (value == 0 || value == 1))
        error([caller ':demean'], '%s: Demean must be true or false (1 or 0)', caller);
      end
      opts.demean = logical(value);
    case 'windows'
      opts.windows = read_choice(caller, value, 'Windows', 'windows', {'forward', 'both', 'sliding'});
    case 'step'
      if ~is_whole_scalar(value, 1, Inf)
        error([caller ':step'], '%s: Step must be a whole number >= 1', caller);
      end
      opts.step = double(value);
    case 'normalize'
      opts.normalize = read_choice(caller, value, 'Normalize', 'normalize', {'samples', 'windows'});
    case 'nan'
      opts.nan = read_choice(caller, value, 'NaN', 'nan', {'propagate', 'omit'});
    case 'threads'
      if ~is_whole_scalar(value, 1, Inf)
        error([caller ':threads'], '%s: Threads must be a whole number >= 1', caller);
      end
      opts.threads = double(value);
    case 'method'
      opts.method = read_choice(caller, value, 'Method', 'method', {'stable', 'exact'});
    case 'fitrange'
      if ~isnumeric(value) || ~isreal(value) || numel(value) ~= 2 || any(isnan(value(:))) || value(1) > value(2)
        error([caller ':fitRange'], ...
              '%s: FitRange must be [nmin nmax], two real numbers with nmin <= nmax', caller);
      end
      opts.fit_range = double(full(value(:)'));
    case 'q'
      opts.q = read_q(caller, value);
  end
end

% The options together.
sliding = strcmp(opts.windows, 'sliding');
omit = strcmp(opts.nan, 'omit');
if isempty(opts.step)
  opts.step = 1;
elseif ~sliding
  error([caller ':step'], ...
        '%s: Step applies to ''Windows'', ''sliding'' only; Windows is ''%s''', caller, opts.windows);
end
if isempty(opts.normalize)
  if sliding || omit
    opts.normalize = 'windows';
  else
    opts.normalize = 'samples';
  end
elseif strcmp(opts.normalize, 'samples') && (sliding || omit)
  if sliding
    why = '''Windows'', ''sliding'' (overlapping windows)';
  else
    why = '''NaN'', ''omit'' (windows left out)';
  end
  error([caller ':normalize'], ...
        '%s: Normalize ''samples'' is not defined with %s; use Normalize ''windows''', caller, why);
end
if strcmp(opts.method, 'exact')
  conflicts = {opts.order ~= 1, sprintf('Order %d', opts.order);
               opts.demean, 'Demean true';
               ~strcmp(opts.windows, 'forward'), sprintf('Windows ''%s''', opts.windows);
               omit, 'NaN ''omit''';
               ~strcmp(opts.normalize, 'samples'), sprintf('Normalize ''%s''', opts.normalize)};
  first = find([conflicts{:, 1}], 1);
  if ~isempty(first)
    error([caller ':method'], ...
          ['%s: Method ''exact'' (kelvara_core) computes Order 1, Windows ''forward'', ' ...
           'no Demean, Normalize ''samples'' and NaN ''propagate'' only, not %s; use Method ''stable'''], ...
          caller, conflicts{first, 2});
  end
end
if isempty(opts.threads)
  opts.threads = all_cores();
end
% The engine counts threads in 32 bits; the bits do not depend on the count.
opts.threads = min(opts.threads, 2^32 - 1);
end


% One row of text: a char row vector or a string scalar.
function yes = is_text_row(v)
yes = (ischar(v) && ndims(v) == 2 && size(v, 1) == 1) || (isa(v, 'string') && isscalar(v));
end


function yes = is_whole_scalar(v, lowest, highest)
yes = isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v) && v == fix(v) && v >= lowest && v <= highest;
end


% A text value out of `allowed`, in any letter case; the error names the option.
function choice = read_choice(caller, value, option, id, allowed)
if is_text_row(value)
  hit = find(strcmpi(char(value), allowed), 1);
  if ~isempty(hit)
    choice = allowed{hit};
    return;
  end
end
quoted = cellfun(@(a) ['''' a ''''], allowed, 'UniformOutput', false);
listed = [strjoin(quoted(1:end - 1), ', '), ' or ', quoted{end}];
error([caller ':' id], '%s: %s must be %s, as one row of text', caller, option, listed);
end


% The orders of the moments: the distinct values of Q, ascending, as a column.
function q = read_q(caller, value)
if ~isnumeric(value) || isempty(value) || ~isvector(value)
  error([caller ':q'], '%s: Q must be a numeric vector of one or more real, finite values', caller);
end
if ~isreal(value)
  error([caller ':q'], '%s: Q must be real, not complex', caller);
end
q = double(full(value(:)));
bad = find(~isfinite(q), 1);
if ~isempty(bad)
  error([caller ':q'], '%s: Q(%d) is %g; every q must be finite', caller, bad, q(bad));
end
% unique also makes -0 and 0 one value, the logarithmic mean of q = 0.
q = unique(q);
q(q == 0) = 0;
end


function k = all_cores()
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  k = nproc();
else
  k = maxNumCompThreads();
end
end
