## The layout of the installed Octave package, run by run_installed_package.m after
## pkg load kelvara: both functions come from the package's folder for this
## architecture, each compiled one with its help file beside it, and kelvara_dfa's
## compiled engine in a private folder that only kelvara_dfa sees.

%!test
%! [~, archprefix] = pkg ("prefix");
%! core = which ("kelvara_core");
%! [folder, ~, ext] = fileparts (core);
%! assert (ext, ".mex");
%! assert (strncmp (folder, archprefix, numel (archprefix)),
%!         "kelvara_core comes from %s, not from the package", folder);
%! assert (exist (fullfile (folder, "kelvara_core.m"), "file"), 2);
%! assert (fileparts (which ("kelvara_dfa")), folder);
%! assert (exist (fullfile (folder, "private", "kelvara_engine.mex"), "file") > 0);
%! assert (exist (fullfile (folder, "private", "kelvara_stable.mex"), "file"), 0);
%! assert (exist ("kelvara_engine"), 0);

%!test
%! loaded = pkg ("list", "kelvara");
%! assert (numel (loaded), 1);
%! assert (loaded{1}.loaded);
%! desc = pkg ("describe", "-verbose", "kelvara");
%! functions = desc{1}.provides{1}.functions;
%! assert (all (ismember ({"kelvara_core", "kelvara_dfa"}, functions)));

## help finds both texts, and each says when the exact order loses digits.
%!test
%! core_help = get_help_text ("kelvara_core");
%! dfa_help = get_help_text ("kelvara_dfa");
%! assert (! isempty (strfind (core_help, "loses digits")));
%! assert (! isempty (strfind (core_help, "kelvara_dfa(..., 'Method', 'stable')")));
%! assert (! isempty (strfind (dfa_help, "loses digits")));
