## after_interrupt (name, assigned, rss, threads, got, want)
##
## The checks that follow an interrupted call of the function `name`. Prints one line,
## "PASS <name>: ..." when the call assigned none of its results (`assigned`, how many
## of its result variables exist), left no more threads than `threads` and no more
## resident memory than `rss` beyond 16 MiB (those before the call, from process_use;
## the environment's KELVARA_RSS_ALLOWANCE_MIB, where set, in place of 16),
## and when the next call's results `got` have the bits of `want`, those of a call
## before the interrupted one; "FAIL <name>: <why>" otherwise.
function after_interrupt (name, assigned, rss, threads, got, want)
  [rss_now, threads_now] = process_use ();
  grown = (rss_now - rss) / 2^20;
  allowance = str2double (getenv ("KELVARA_RSS_ALLOWANCE_MIB"));
  if (isnan (allowance))
    allowance = 16;
  endif
  why = "";
  if (assigned != 0)
    why = sprintf ("%d result(s) assigned", assigned);
  elseif (threads_now != threads)
    why = sprintf ("%d threads, %d before the call", threads_now, threads);
  elseif (grown > allowance)
    why = sprintf ("%.1f MiB more resident memory than before the call", grown);
  else
    try
      assert_same_bits (got, want, "the next call");
    catch err
      why = err.message;
    end_try_catch
  endif
  if (isempty (why))
    printf ("PASS %s: no result, %d threads, %+.1f MiB, the next call's bits\n", name,
            threads_now, grown);
  else
    printf ("FAIL %s: %s\n", name, why);
  endif
endfunction
