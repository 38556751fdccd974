## Installs an Octave package tarball into a scratch folder, loads it, and runs test
## files against the installed package, with nothing of the build tree on the path
## (only the shared test helpers of support/ beside this script):
##   octave-cli --no-gui --norc --no-history run_installed_package.m \
##     <package.tar.gz> <test file>...
## The install prefix and both lists of installed packages live in the scratch
## folder, so neither the user's nor the system's packages are changed, and kelvara
## comes from the tarball alone; the folder is removed at the end. The one other
## package the tests use, parallel (octave-parallel, for parcellfun), is loaded from
## the system's lists first where it is installed; without it the test that needs it
## is skipped. Exits 1 when the install or load fails, when a test block fails, and
## when a file holds no tests.
args = argv ();
if (numel (args) < 2)
  error ("usage: run_installed_package.m <package.tar.gz> <test file>...");
endif
tarball = make_absolute_filename (args{1});
test_files = cellfun (@make_absolute_filename, args(2:end), "uniformoutput", false);
addpath (fullfile (fileparts (mfilename ("fullpath")), "support"));

try
  pkg ("load", "parallel");
catch
end_try_catch

scratch = tempname ();
mkdir (scratch);
status = 1;
try
  pkg ("prefix", fullfile (scratch, "packages"), fullfile (scratch, "arch"));
  pkg ("local_list", fullfile (scratch, "local_list"));
  pkg ("global_list", fullfile (scratch, "global_list"));
  ## Tests run from the scratch folder: nothing in the caller's folder is found first.
  cd (scratch);
  pkg ("install", "-local", tarball);
  pkg ("load", "kelvara");
  ok = true;
  for i = 1:numel (test_files)
    [passed, total, ~, ~, skipped, skipped_at_run_time] = test (test_files{i}, "quiet", stdout);
    printf ("%s (installed package): %d of %d tests passed, %d skipped\n", test_files{i}, passed,
            total, skipped + skipped_at_run_time);
    ok = ok && total > 0 && passed == total;
  endfor
  status = ! ok;
catch err
  printf ("run_installed_package: %s\n", err.message);
end_try_catch
cd (tempdir ());
confirm_recursive_rmdir (false);
rmdir (scratch, "s");
exit (status);
