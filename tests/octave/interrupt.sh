#!/usr/bin/env bash
# Ctrl-C in Octave, for real: one octave-cli session starts a long call of each of
# kelvara_core, kelvara_dfa, kelvara_mfdfa and kelvara_dcca (each lasting seconds even
# on many cores, and longer on two), sends the process SIGINT half a second in, and
# measures how long the prompt takes to come back: at most LIMIT_MS. Then Octave
# checks (support/after_interrupt.m) that the call assigned no result, that no thread
# and no memory is left over, and that the next call gives the bits of one made before.
#   tests/octave/interrupt.sh <octave-cli> <folder of the built plug-ins and M files>
set -euo pipefail

octave_cli=$1
plugins=$2
support=$(cd "$(dirname "$0")/support" && pwd)
LIMIT_MS=500

coproc octave { exec "$octave_cli" --no-gui --norc --no-history --quiet --interactive 2>&1; }
pid=$octave_PID
to_octave=${octave[1]}
from_octave=${octave[0]}
trap 'kill -KILL "$pid" 2>/dev/null || true' EXIT

send() { printf '%s\n' "$1" >&"$to_octave"; }

fail() {
  echo "interrupt test: $1" >&2
  exit 1
}

# Reads Octave's output up to a line that holds $1, each line within $2 seconds. A
# line that holds FAIL, or $3 when given, fails the test; other lines are shown.
await() {
  local want=$1 seconds=$2 unwanted=${3:-} line
  while IFS= read -r -t "$seconds" line <&"$from_octave"; do
    if [[ $line == *"$want"* ]]; then
      [[ $line == *PASS* ]] && echo "  ${line#*PASS }"
      return 0
    fi
    [[ $line == *FAIL* ]] && fail "${line#*FAIL }"
    [[ -n $unwanted && $line == *"$unwanted"* ]] && fail "the call ran to its end: it was not interrupted"
    [[ -n ${line//[[:space:]]/} ]] && echo "octave: $line"
  done
  fail "no \"$want\" from Octave within $seconds s"
}

now_ns() { date +%s%N; }

send "more off; PS1 (''); addpath ('$plugins'); addpath ('$support'); randn ('state', 42);"
send "x = randn (2^24, 1); xl = randn (2^22, 1); yl = randn (2^22, 1); xs = randn (5000, 2); ys = randn (5000, 2);"
send "disp ('READY')"
await READY 120

# name | the long call, into r1, r2, ... | the short call, into want (before) and got (after)
cases=(
  "kelvara_core|[r1, r2] = kelvara_core (x, (3:2500)')|[~, @] = kelvara_core (xs(:, 1), (3:400)')"
  "kelvara_dfa|[r1, r2, r3] = kelvara_dfa (xl, (16:16:4096)', 'Order', 3, 'Windows', 'both', 'Threads', 2)|[~, ~, @] = kelvara_dfa (xs, [], 'Order', 2, 'Threads', 2)"
  "kelvara_mfdfa|[r1, r2, r3, r4] = kelvara_mfdfa (xl, (16:16:4096)', 'Order', 3, 'Windows', 'both', 'Threads', 2)|[~, ~, ~, @] = kelvara_mfdfa (xs, [], 'Threads', 2)"
  "kelvara_dcca|[r1, r2, r3] = kelvara_dcca (xl, yl, (16:16:4096)', 'Order', 3, 'Windows', 'both', 'Threads', 2)|[~, ~, @] = kelvara_dcca (xs, ys, [], 'Threads', 2)"
)
worst=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name long short <<<"$entry"
  send "${short//@/want}; clear r1 r2 r3 r4; [rss, threads] = process_use (); disp ('START'); $long; disp ('FINISHED')"
  await START 60
  sleep 0.5
  sent=$(now_ns)
  kill -INT "$pid"
  send "disp ('BACK')"
  await BACK 30 FINISHED
  latency=$(( ($(now_ns) - sent) / 1000000 ))
  echo "$name: the prompt came back ${latency} ms after SIGINT"
  (( latency > worst )) && worst=$latency
  (( latency <= LIMIT_MS )) || fail "$name: ${latency} ms, more than ${LIMIT_MS} ms"
  send "${short//@/got}; after_interrupt ('$name', exist ('r1', 'var') + exist ('r2', 'var') + exist ('r3', 'var') + exist ('r4', 'var'), rss, threads, got, want)"
  await "PASS $name" 60
done
send "exit"
wait "$pid" || true
echo "interrupt test: every call stopped, the slowest prompt back in ${worst} ms (limit ${LIMIT_MS} ms)"
