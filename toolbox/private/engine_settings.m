function settings = engine_settings(opts, N)
%ENGINE_SETTINGS  The settings row of the engine's gateways, from read_options.
%
%   settings = engine_settings(opts, N) gives
%   [order demean layout step normalize_samples omit_nonfinite threads], layout
%   0 forward, 1 both, 2 sliding, for sequences of N samples: the row that
%   kelvara_engine, kelvara_mfdfa_engine and kelvara_dcca_engine all take.
layouts = {'forward', 'both', 'sliding'};
% Any step of N or more lays the single window at the start, as N does.
settings = [opts.order, opts.demean, find(strcmp(layouts, opts.windows)) - 1, ...
            min(opts.step, max(N, 1)), strcmp(opts.normalize, 'samples'), ...
            strcmp(opts.nan, 'omit'), opts.threads];
end
