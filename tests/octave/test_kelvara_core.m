## Tests of the kelvara_core plug-in as GNU Octave loads and calls it: the seven
## messages and the order of the checks, the classes, storage and shapes the
## arguments may have, exact results compared by their bits, and the help text.
##
## Octave passes the plug-in's error text through with "kelvara_core: " in front;
## everything after that prefix is compared exactly.
##
## Run with the built plug-in on the path:
##   octave-cli --no-gui --norc --no-history tests/octave/run_test_file.m \
##     <build>/octave tests/octave/test_kelvara_core.m

%!function text = message (k)
%!  texts = {["Incorrect number of parameters.\n" ...
%!            "Syntax: [intervals, flucts] = kelvara_core(x, intervals)"], ...
%!           "Input sequence must be a vector.", ...
%!           "Input sequence must be floating-point real.", ...
%!           "Intervals must be a vector.", ...
%!           "Intervals must be real.", ...
%!           "Number of intervals must be greater than one.", ...
%!           "Invalid interval size: must be between size of sequence x and 3."};
%!  text = ["kelvara_core: " texts{k}];
%!endfunction

## The error text of kelvara_core(args{:}) called for nout results; "" if it returns.
%!function text = message_of (nout, args)
%!  text = "";
%!  try
%!    if (nout == 0)
%!      kelvara_core (args{:});
%!    else
%!      out = cell (1, nout);
%!      [out{:}] = kelvara_core (args{:});
%!    endif
%!  catch err
%!    text = err.message;
%!  end_try_catch
%!endfunction

## Each row of `cases` is {results requested, {arguments}, message number, what}.
%!function check_rejected (cases)
%!  for i = 1:rows (cases)
%!    [nout, args, k, what] = cases{i, :};
%!    got = message_of (nout, args);
%!    if (! strcmp (got, message (k)))
%!      error ("%s: expected message %d, got \"%s\"", what, k, got);
%!    endif
%!  endfor
%!endfunction

## Asserts that v is the column of doubles whose IEEE bit patterns are `hex` (a cell
## of 16-digit hex strings): written out for hand-worked results.
%!function assert_bits (v, hex, what)
%!  assert_same_bits (v, reshape (hex2num (hex), [], 1), what);
%!endfunction

## The IEEE bit patterns of the elements of v, as a cell of the same shape: a copy
## that no write into v's data can change.
%!function hex = hex_of (v)
%!  hex = arrayfun (@num2hex, v, "UniformOutput", false);
%!endfunction

%!shared x10, x100
%! x10 = (1:10)';
%! x100 = mod ((0:99)' * 7, 13) - 6;

## Message 1: argument and result counts are checked before anything else.
%!test
%! check_rejected ({
%!   2, {},                     1, "no argument"
%!   2, {x10, [3; 5], 1},       1, "three arguments"
%!   0, {x10},                  1, "no result"
%!   1, {x10},                  1, "one result"
%!   3, {x10},                  1, "three results"
%!   1, {x10, [3; 5]},          1, "one result with intervals"
%!   1, {1:5},                  1, "one result and a row x"
%!   0, {{}, "a"},              1, "no result and arguments of no valid class"
%!   2, {1:5, 1:5, 1:5},        1, "three arguments, all of the wrong shape"
%! });

## Messages 2 and 3: the shape of x is checked before its class.
%!test
%! check_rejected ({
%!   2, {1:5},                  2, "row x"
%!   2, {(1:5) * 1i},           2, "complex row x (shape before class)"
%!   2, {single(1:5)},          2, "single row x (shape before class)"
%!   2, {[]},                   2, "0x0 x"
%!   2, {zeros(1, 0)},          2, "1x0 x"
%!   2, {zeros(5, 0)},          2, "5x0 x"
%!   2, {ones(5, 2)},           2, "5x2 x"
%!   2, {ones(5, 1, 2)},        2, "5x1x2 x"
%!   2, {1:5, [3i; 4]},         2, "row x with complex intervals (x first)"
%!   2, {single((1:5)')},       3, "single x"
%!   2, {[1; 2i; 3]},           3, "complex x"
%!   2, {complex(x10, 0)},      3, "complex x with zero imaginary part"
%!   2, {single([1; 2i])},      3, "complex single x"
%!   2, {true(5, 1)},           3, "logical x"
%!   2, {['a'; 'b'; 'c']},      3, "char column x"
%!   2, {{1; 2; 3}},            3, "cell column x"
%!   2, {struct("a", {1; 2})},  3, "struct column x"
%!   2, {@sin},                 3, "function handle x"
%!   2, {single(x10), [3i; 4]}, 3, "single x with complex intervals (x first)"
%! });

## Message 3 for every integer class of x.
%!test
%! classes = {"int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64"};
%! for c = classes
%!   check_rejected ({2, {cast(x10, c{1})}, 3, [c{1} " x"]});
%! endfor

## Messages 4, 5 and 6: the shape of intervals, then realness and class, then count.
## Octave aborts the whole process when the data of a function handle is taken, so
## the function handle cases also show that the class is known before any read.
%!test
%! check_rejected ({
%!   2, {x10, [3, 5]},                 4, "1x2 intervals"
%!   2, {x10, zeros(1, 0)},            4, "1x0 intervals"
%!   2, {x10, []},                     4, "0x0 intervals"
%!   2, {x10, [3, 4; 5, 6]},           4, "2x2 intervals"
%!   2, {x10, ones(2, 1, 2) * 3},      4, "2x1x2 intervals"
%!   2, {x10, [3i, 5]},                4, "complex row intervals (shape before realness)"
%!   2, {x10, "ab"},                   4, "char row intervals (shape before class)"
%!   2, {x10, [3; 5i]},                5, "complex intervals"
%!   2, {x10, complex([3; 5], 0)},     5, "complex intervals with zero imaginary part"
%!   2, {x10, single([3; 5i])},        5, "complex single intervals"
%!   2, {x10, sparse([3; 5i])},        5, "complex sparse intervals"
%!   2, {x10, 5i},                     5, "one complex interval (realness before count)"
%!   2, {x10, ['a'; 'b']},             5, "char column intervals"
%!   2, {x10, "a"},                    5, "one char (class before count)"
%!   2, {x10, {3; 5}},                 5, "cell intervals"
%!   2, {x10, struct("a", {3; 5})},    5, "struct intervals"
%!   2, {x10, @sin},                   5, "function handle intervals"
%!   2, {x10, containers.Map()},       5, "object intervals"
%!   2, {x10, 5},                      6, "one interval"
%!   2, {x10, 99},                     6, "one interval out of range (count before range)"
%!   2, {x10, zeros(0, 1)},            6, "0x1 intervals"
%!   2, {x10, zeros(0, 1, "int8")},    6, "0x1 int8 intervals"
%!   2, {x10, sparse(zeros(0, 1))},    6, "0x1 sparse intervals"
%!   2, {x10, true},                   6, "one logical interval"
%! });

## Message 7: sizes outside 3..N after truncation toward zero, read by value
## whatever their class; an element with no unsigned 32-bit integer part must not
## wrap around into range.
%!test
%! check_rejected ({
%!   2, {x10, [2.9; 5]},               7, "2.9 truncates to 2"
%!   2, {x10, [3; 11]},                7, "size N + 1"
%!   2, {x10, [5; 2]},                 7, "size 2 in second place"
%!   2, {x10, [3; 0]},                 7, "size 0"
%!   2, {x10, [5; -0.5]},              7, "-0.5"
%!   2, {x10, [-1; 5]},                7, "negative"
%!   2, {x10, [NaN; 5]},               7, "NaN"
%!   2, {x10, [Inf; 5]},               7, "Inf"
%!   2, {x10, [-Inf; 5]},              7, "-Inf"
%!   2, {x10, [2^32 + 5; 5]},          7, "2^32 + 5 (5 after wrapping)"
%!   2, {x10, [5; 2^32 + 3]},          7, "2^32 + 3 (3 after wrapping)"
%!   2, {x10, [5; 2^64 + 4]},          7, "2^64 + 4"
%!   2, {x10, int8([-3; 5])},          7, "negative int8"
%!   2, {x10, int64([5; 2^32 + 3])},   7, "int64 2^32 + 3"
%!   2, {x10, uint64([5; 2^32 + 4])},  7, "uint64 2^32 + 4"
%!   2, {x10, single([5; 2.99])},      7, "single 2.99"
%!   2, {x10, logical([1; 1])},        7, "logical intervals are sizes of 1"
%!   2, {zeros(0, 1), [3; 4]},         7, "0x1 x with sizes"
%!   2, {1, [3; 3]},                   7, "1x1 x with sizes"
%!   2, {[1; 2], [3; 3]},              7, "2x1 x with sizes"
%! });

## Exact results for given sizes: the bits of each value, and the arguments are
## left as they were. A single size is given twice, as one alone is refused.
%!test
%! alternating = (-1) .^ (0:9)';
%! cases = {
%!   x10,           [10; 5; 3], {"400d10c0e60be308", "3feac5eb3f7ab2f8", "3fcc9f25c5bfedd1"}
%!   x10,           [4; 4],     {"3fdc9f25c5bfedd9", "3fdc9f25c5bfedd9"}
%!   alternating,   [10; 5; 3], {"3fdf82ec882c0f9b", "3fdf5a7cecdb684b", "3fdc9f25c5bfedd9"}
%!   alternating,   [4; 4],     {"3fd999999999999a", "3fd999999999999a"}
%!   ones(10, 1),   [10; 5; 3], {"0000000000000000", "0000000000000000", "0000000000000000"}
%!   0.1 * ones(10, 1), [10; 5; 3], {"3ca235bb2ea68a59", "3cd9c2abda8a4958", "3ce36cd07d763193"}
%!   (1:7)',        [7; 3; 3],  {"3ffbb67ae8584caa", "3fcbee9056fb9c3b", "3fcbee9056fb9c3b"}
%!   [3; 1; 4; 1],  [4; 4],     {"3fe5775c544ff263", "3fe5775c544ff263"}
%!   [1; 2; 3],     [3; 3],     {"3fce2b7dddfefa6b", "3fce2b7dddfefa6b"}
%! };
%! for i = 1:rows (cases)
%!   [x, sizes, hex] = cases{i, :};
%!   x_before = hex_of (x);
%!   sizes_before = hex_of (sizes);
%!   what = sprintf ("row %d", i);
%!   [intervals, flucts] = kelvara_core (x, sizes);
%!   assert_same_bits (intervals, sizes, [what " intervals"]);
%!   assert_bits (flucts, hex, [what " flucts"]);
%!   assert (isequal (hex_of (x), x_before), "%s: x changed", what);
%!   assert (isequal (hex_of (sizes), sizes_before), "%s: intervals changed", what);
%! endfor

## Default sizes: the halving series, and the same values as when those sizes are
## given; no sizes at all, as two empty 0x1 columns, for fewer than 3 samples.
%!test
%! defaults = {
%!   0,    zeros(0, 1)
%!   1,    zeros(0, 1)
%!   2,    zeros(0, 1)
%!   3,    3
%!   5,    [5; 3]
%!   9,    [9; 5]
%!   1000, [1000; 500; 250; 125; 63; 31; 16; 8; 4]
%! };
%! for i = 1:rows (defaults)
%!   [N, want] = defaults{i, :};
%!   x = sin ((1:N)');
%!   what = sprintf ("N = %d", N);
%!   [intervals, flucts] = kelvara_core (x);
%!   assert_same_bits (intervals, want, [what " intervals"]);
%!   if (isempty (want))
%!     assert_bits (flucts, {}, [what " flucts"]);
%!   else
%!     ## The last size once more, as at least two must be given.
%!     [~, given] = kelvara_core (x, [want; want(end)]);
%!     assert_same_bits (flucts, given(1:end-1), [what ": default against given sizes"]);
%!   endif
%! endfor

## Sizes are truncated toward zero and returned truncated; they are used in the
## order given, repeats included.
%!test
%! [intervals, flucts] = kelvara_core (x10, [3; 10.7; 3.9; 10.5]);
%! [~, whole] = kelvara_core (x10, [3; 10; 3; 10]);
%! assert_same_bits (intervals, [3; 10; 3; 10], "truncated intervals");
%! assert_same_bits (flucts, whole, "truncated sizes against whole ones");
%! [i48, f48] = kelvara_core (x100, [4; 8]);
%! [i84, f84] = kelvara_core (x100, [8; 4]);
%! assert_same_bits (i48, [4; 8], "sizes 4, 8");
%! assert_same_bits (i84, [8; 4], "sizes 8, 4");
%! assert_same_bits (f84, flipud (f48), "8, 4 against 4, 8");
%! assert (f48(1) != f48(2));
%! [~, f] = kelvara_core (x100, [8; 4; 8; 4; 4]);
%! assert_same_bits (f, f48([2; 1; 2; 1; 1]), "repeated sizes");

## Window sizes of every real numeric class are read by value, as if converted
## to double first.
%!test
%! sizes = [10; 5; 3];
%! [~, want] = kelvara_core (x10, sizes);
%! classes = {"single", "int8", "uint8", "int16", "uint16", "int32", "uint32", ...
%!            "int64", "uint64"};
%! for c = classes
%!   [intervals, flucts] = kelvara_core (x10, cast (sizes, c{1}));
%!   assert_same_bits (intervals, sizes, [c{1} " intervals"]);
%!   assert_same_bits (flucts, want, [c{1} " flucts"]);
%! endfor
%! [intervals, flucts] = kelvara_core (x10, single ([10.7; 5.5; 3.25]));
%! assert_same_bits (intervals, sizes, "truncated single intervals");
%! assert_same_bits (flucts, want, "truncated single flucts");

## Sparse storage is read by value, as its full equivalent, for x and intervals.
%!test
%! x = [0; 0; 1.5; 0; -2; 0; 0; 3.25; 0; 4; 0; 0];
%! for sizes = {[12; 6; 4; 3], [3; 5]}
%!   [i_full, f_full] = kelvara_core (x, sizes{1});
%!   [i_sparse, f_sparse] = kelvara_core (sparse (x), sizes{1});
%!   assert_same_bits (i_sparse, i_full, "sparse x: intervals");
%!   assert_same_bits (f_sparse, f_full, "sparse x: flucts");
%!   [i_both, f_both] = kelvara_core (sparse (x), sparse (sizes{1}));
%!   assert_same_bits (i_both, i_full, "sparse x and intervals: intervals");
%!   assert_same_bits (f_both, f_full, "sparse x and intervals: flucts");
%! endfor
%! [~, f_default] = kelvara_core (sparse (x));
%! [~, f_full] = kelvara_core (x);
%! assert_same_bits (f_default, f_full, "sparse x with default sizes");
%! [~, flucts] = kelvara_core (sparse (10, 1), [10; 5; 3]);
%! assert_bits (flucts, {"0000000000000000", "0000000000000000", "0000000000000000"}, ...
%!              "sparse x with no stored elements");
%! [intervals, flucts] = kelvara_core (sparse (0, 1));
%! assert_bits (intervals, {}, "0x1 sparse x intervals");
%! assert_bits (flucts, {}, "0x1 sparse x flucts");
%! check_rejected ({
%!   2, {sparse([1; 2i; 3])},        3, "complex sparse x"
%!   2, {sparse(logical([1; 0]))},   3, "logical sparse x"
%!   2, {sparse(1:5)},               2, "sparse row x"
%!   2, {sparse(ones(5, 2))},        2, "sparse 5x2 x"
%!   2, {x10, sparse([3, 5])},       4, "sparse row intervals"
%!   2, {x10, sparse(5)},            6, "one sparse interval"
%!   2, {x10, sparse([3; 0; 5])},    7, "sparse intervals with an unlisted zero"
%! });

## help kelvara_core finds the help file beside the plug-in, says where the
## results lose digits and become NaN and what to use there, and its example runs.
%!test
%! assert (exist ("kelvara_core"), 3);
%! text = evalc ("help kelvara_core");
%! assert (! isempty (strfind (text, "[intervals, flucts] = kelvara_core(x, intervals)")));
%! assert (! isempty (strfind (text, "Ctrl-C")) && ! isempty (strfind (text, "kelvara:interrupted")));
%! help_text = get_help_text ("kelvara_core");
%! for phrase = {"Accuracy", "58% too large", "F(3) = NaN", "zeros(2^26, 1)", "alpha = NaN", ...
%!               "does not warn", "kelvara_dfa:inexact", "'stable'"}
%!   assert (! isempty (strfind (help_text, phrase{1})), "the help lacks %s", phrase{1});
%! endfor
%! [~, heading_end] = regexp (help_text, '^\s*Example\s*$', "once", "lineanchors");
%! assert (! isempty (heading_end), "the help has no Example heading");
%! example = help_text(heading_end + 1:end);
%! assert (! isempty (strfind (example, "kelvara_core")));
%! evalc (example);
