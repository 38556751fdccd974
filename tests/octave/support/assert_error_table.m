## assert_error_table (name, cases)
##
## Calls the function `name` with each row of the cell array cases, {args, id,
## parts}: the call must fail with the identifier "<name>:<id>", a message that
## starts with "<name>: " and contains every text of the cell array parts. The one
## table runner of the Octave suites' error tests.
function assert_error_table (name, cases)
  fn = str2func (name);
  for i = 1:rows (cases)
    [args, id, parts] = cases{i, :};
    try
      fn (args{:});
      error ("case %d (%s): no error", i, id);
    catch err
      assert (strcmp (err.identifier, [name ":" id]), "case %d: identifier %s for %s", i,
              err.identifier, err.message);
      assert (strncmp (err.message, [name ": "], numel (name) + 2), "case %d: %s", i, err.message);
      for p = parts
        assert (! isempty (strfind (err.message, p{1})), "case %d: \"%s\" lacks \"%s\"", i,
                err.message, p{1});
      endfor
    end_try_catch
  endfor
endfunction
