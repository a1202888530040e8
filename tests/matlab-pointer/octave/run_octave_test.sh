#!/usr/bin/env bash
# Runs one Octave test script against the class folder in a fresh Octave: a private HOME, a time
# limit, and the line that Debian's Octave 7 prints at every exit dropped (that line and no other).
# Passes when Octave exits with 0 and prints nothing else: every failed check prints a line.
#   run_octave_test.sh OCTAVE CLASS_PARENT_DIR TEST_DIR SCRIPT
set -u
octave=$1 classes=$2 tests=$3 script=$4
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
output=$(cd "$home" && HOME=$home timeout --kill-after=10 240 "$octave" --no-gui --norc --no-window-system \
  --eval "addpath('$classes'); addpath('$tests'); $script" 2>&1)
status=$?
output=$(printf '%s\n' "$output" |
  grep -vxF 'error: ignoring const execution_exception& while preparing to exit')
if [ -n "$output" ]; then
  printf '%s\n' "$output"
fi
if [ "$status" -ne 0 ]; then
  echo "octave exited with status $status${output:+ (see above)}"
  exit 1
fi
[ -z "$output" ]
