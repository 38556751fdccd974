#!/usr/bin/env bash
# make valgrind: each Octave test file in octave-cli under valgrind's memcheck, all of
# them at once, with Octave's own noise suppressed (octave.supp beside this script):
#   tests/octave/valgrind/run.sh <plug-in dir> <log dir> <test file>...
# Fails when a test file fails, or when memcheck reports an error (an invalid access,
# a use of an uninitialised value, a bad free, a definite leak) with a frame of a
# plug-in (a .mex file) in its stack: plugin_errors.awk prints those. memcheck's XML
# output and the suites' own output stay in <log dir>, one pair per test file.
# --keep-debuginfo: Octave unloads the plug-ins before the leak check at exit, and a
# leak's frames in a plug-in would otherwise have no object to tell them by.
set -uo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 <plug-in dir> <log dir> <test file>..." >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
plugins=$1
logs=$2
shift 2
mkdir -p "$logs"

start=$(date +%s)
pids=()
for file in "$@"; do
  name=$(basename "$file" .m)
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --num-callers=40 --keep-debuginfo=yes --child-silent-after-fork=yes --suppressions="$here/octave.supp" \
    --xml=yes --xml-file="$logs/$name.xml" \
    octave-cli --no-gui --norc --no-history --quiet "$here/../run_test_file.m" "$plugins" "$file" \
    >"$logs/$name.out" 2>&1 &
  pids+=($!)
done

status=0
i=0
for file in "$@"; do
  name=$(basename "$file" .m)
  if wait "${pids[$i]}"; then
    echo "$name: the suite passed under memcheck"
  else
    echo "$name: the suite FAILED under memcheck (see $logs/$name.out):"
    tail -n 20 "$logs/$name.out" | sed 's/^/  /'
    status=1
  fi
  awk -f "$here/plugin_errors.awk" "$logs/$name.xml" || status=1
  i=$((i + 1))
done
echo "memcheck over $# suite(s): $(( $(date +%s) - start )) s, $([ $status -eq 0 ] && echo passed || echo FAILED)"
exit $status
