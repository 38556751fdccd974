## [rss, threads] = process_use ()
##
## What this Octave process holds, as far as Octave can tell: its resident memory in
## bytes (memory ()) and its number of threads (from /proc/self/status, Linux).
function [rss, threads] = process_use ()
  [user, ~] = memory ();
  rss = user.ram_used_octave;
  status = fileread ("/proc/self/status");
  threads = str2double (regexp (status, 'Threads:\s*(\d+)', "tokens", "once"){1});
endfunction
