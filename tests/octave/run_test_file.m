## Runs the test blocks of one file with Octave's test() and turns the outcome into
## the exit status, which test() itself leaves at 0 whatever fails (with the shared
## test helpers of support/ beside this script on the path):
##   octave-cli --no-gui --norc --no-history run_test_file.m <plug-in dir> <test file>
## Exits 1 when a block fails or cannot be parsed, and when the file is missing or
## holds no tests at all (test() reports that as 0 of 0 passed).
args = argv ();
if (numel (args) != 2)
  error ("usage: run_test_file.m <plug-in dir> <test file>");
endif
addpath (args{1});
addpath (fullfile (fileparts (mfilename ("fullpath")), "support"));
[passed, total] = test (args{2}, "quiet", stdout);
printf ("%s: %d of %d tests passed\n", args{2}, passed, total);
exit (total == 0 || passed != total);
