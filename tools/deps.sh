#!/usr/bin/env bash
# Makes sure the Debian or Ubuntu packages for one purpose are installed:
#   tools/deps.sh build   configure and build with CMake
#   tools/deps.sh dist    write the Octave package tarball (make dist)
#   tools/deps.sh demo    build the plug-in and run the demo, which plots without a display
#   tools/deps.sh test    build everything (64-bit, 32-bit, 64-bit Arm, sanitized) and run every test suite
#   tools/deps.sh bench   build the Google Benchmark programs
#   tools/deps.sh valgrind  build the Octave plug-ins and run the Octave suites under
#                         valgrind (make valgrind)
# Missing packages are installed with apt-get when that can be done here (as root,
# or through sudo without a password), and the script says which; otherwise it
# stops with the exact command to run. An entry "a|b" is met by either package and
# installs the first. The Makefile targets and .ci/run call this script.
set -euo pipefail

build=(cmake g++ make)
# The 64-bit Arm tree: clang with Debian's arm64 cross libraries and linker (the
# GCC cross compiler conflicts with g++-multilib), its tests run under qemu-user.
arm=(clang libc6-dev-arm64-cross
     'libstdc++-12-dev-arm64-cross|libstdc++-13-dev-arm64-cross|libstdc++-14-dev-arm64-cross'
     binutils-aarch64-linux-gnu qemu-user)
# Octave runs the plug-in; mkoctfile (liboctave-dev) builds it. Octave draws
# with the FreeSans font and, in octave-cli, through gnuplot (its cairo terminal
# writes PNG without a display).
octave=(octave liboctave-dev 'gnuplot-nox|gnuplot|gnuplot-qt|gnuplot-x11' fonts-freefont-otf)
# The Octave tests also run recordings in parallel processes with parcellfun.
octave_tests=(octave-parallel)

case "${1:-}" in
  build|dist) wanted=("${build[@]}") ;;
  demo)  wanted=("${build[@]}" "${octave[@]}") ;;
  test)  wanted=("${build[@]}" googletest libgtest-dev g++-multilib "${arm[@]}" "${octave[@]}" "${octave_tests[@]}") ;;
  bench) wanted=("${build[@]}" libbenchmark-dev) ;;
  valgrind) wanted=("${build[@]}" googletest libgtest-dev "${octave[@]}" "${octave_tests[@]}" valgrind) ;;
  *) echo "usage: tools/deps.sh build|dist|demo|test|bench|valgrind" >&2; exit 2 ;;
esac
purpose=$1

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "deps: not a Debian or Ubuntu system; make sure the equivalents of these are installed:" >&2
  echo "  ${wanted[*]//|/ or }" >&2
  exit 0
fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for entry in "${wanted[@]}"; do
  met=false
  IFS='|' read -r -a choices <<<"$entry"
  for p in "${choices[@]}"; do
    if installed "$p"; then met=true; break; fi
  done
  $met || missing+=("${choices[0]}")
done
[ ${#missing[@]} -eq 0 ] && exit 0

command_line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo)
else
  echo "deps: $purpose needs these packages, which are not installed: ${missing[*]}" >&2
  echo "deps: install them with:" >&2
  echo "  sudo apt-get update && sudo $command_line" >&2
  exit 1
fi

echo "deps: installing for $purpose: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
