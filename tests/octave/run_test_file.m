## Runs the test blocks of one file with Octave's test() and turns the outcome into
## the exit status, which test() itself leaves at 0 whatever fails (with the shared
## test helpers of support/ beside this script on the path):
##   octave-cli --no-gui --norc --no-history run_test_file.m <plug-in dir> <test file>
## Exits 1 when a block fails or cannot be parsed, and when the file is missing or
## holds no tests at all (test() reports that as 0 of 0 passed). A block skipped for
## a missing package says so and counts as neither.
args = argv ();
if (numel (args) != 2)
  error ("usage: run_test_file.m <plug-in dir> <test file>");
endif
addpath (args{1});
addpath (fullfile (fileparts (mfilename ("fullpath")), "support"));
[passed, total, ~, ~, skipped, skipped_at_run_time] = test (args{2}, "quiet", stdout);
printf ("%s: %d of %d tests passed, %d skipped\n", args{2}, passed, total,
        skipped + skipped_at_run_time);
exit (total == 0 || passed != total);
