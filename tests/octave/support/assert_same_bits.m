## assert_same_bits (got, want, what)
##
## Asserts that got is a full real double array of the size of want whose every
## element has the IEEE bit pattern of the same element of want: -0 is not +0, and
## a NaN must match the NaN of want bit for bit. `what` names the values in the
## message, which gives the first element that differs and how many do.
##
## The one bit comparison of the Octave test files. run_test_file.m and
## run_installed_package.m put this folder on the path.
function assert_same_bits (got, want, what)
  assert (isa (got, "double") && isreal (got) && ! issparse (got),
          "%s: not a full real double array", what);
  assert (isa (want, "double") && isreal (want),
          "%s: the expected values are not real doubles", what);
  assert (isequal (size (got), size (want)), "%s: size %s, expected %s", what,
          mat2str (size (got)), mat2str (size (want)));
  differ = find (typecast (got(:), "uint64") != typecast (full (want(:)), "uint64"));
  if (! isempty (differ))
    k = differ(1);
    error ("%s: %d of %d elements differ; element %d is %s (%.17g), expected %s (%.17g)",
           what, numel (differ), numel (got), k, num2hex (got(k)), got(k),
           num2hex (want(k)), want(k));
  endif
endfunction
