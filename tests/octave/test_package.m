## The layout of the installed Octave package, run by run_installed_package.m after
## pkg load kelvara: every function comes from the package's folder for this
## architecture, each compiled one with its help file beside it, and the toolbox's
## compiled engines and shared M helpers in a private folder that only the
## toolbox's own M files see.

%!test
%! [~, archprefix] = pkg ("prefix");
%! core = which ("kelvara_core");
%! [folder, ~, ext] = fileparts (core);
%! assert (ext, ".mex");
%! assert (strncmp (folder, archprefix, numel (archprefix)),
%!         "kelvara_core comes from %s, not from the package", folder);
%! assert (exist (fullfile (folder, "kelvara_core.m"), "file"), 2);
%! for name = {"kelvara_dfa", "kelvara_mfdfa", "kelvara_dcca"}
%!   assert (fileparts (which (name{1})), folder, name{1});
%! endfor
%! for name = {"kelvara_engine", "kelvara_mfdfa_engine", "kelvara_dcca_engine"}
%!   assert (exist (fullfile (folder, "private", [name{1} ".mex"]), "file") > 0, name{1});
%!   assert (exist (name{1}), 0, name{1});
%! endfor
%! for name = {"read_options", "take_sizes", "read_sequence", "read_sizes", "fit_sizes", ...
%!             "loglog_fit", "engine_settings", "exact_error_bound"}
%!   assert (exist (fullfile (folder, "private", [name{1} ".m"]), "file"), 2, name{1});
%!   assert (exist (name{1}), 0, name{1});
%! endfor
%! assert (exist (fullfile (folder, "private", "kelvara_stable.mex"), "file"), 0);

%!test
%! loaded = pkg ("list", "kelvara");
%! assert (numel (loaded), 1);
%! assert (loaded{1}.loaded);
%! desc = pkg ("describe", "-verbose", "kelvara");
%! functions = desc{1}.provides{1}.functions;
%! assert (all (ismember ({"kelvara_core", "kelvara_dfa", "kelvara_mfdfa", "kelvara_dcca"}, functions)));

## help finds every text, kelvara_core's and kelvara_dfa's say when the exact
## order loses digits.
%!test
%! core_help = get_help_text ("kelvara_core");
%! dfa_help = get_help_text ("kelvara_dfa");
%! assert (! isempty (strfind (core_help, "loses digits")));
%! assert (! isempty (strfind (core_help, "kelvara_dfa(..., 'Method', 'stable')")));
%! assert (! isempty (strfind (dfa_help, "loses digits")));
%! assert (! isempty (strfind (get_help_text ("kelvara_mfdfa"), "Kantelhardt et al. 2002")));
%! assert (! isempty (strfind (get_help_text ("kelvara_dcca"), "Zebende 2011")));
