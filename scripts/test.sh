#!/usr/bin/env bash
# Builds zorvik and runs every test twice: in a normal build, then in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer; then the threaded tests (label "threads") a
# third time, in a build with ThreadSanitizer of only what they need. Tests that open a window get
# a virtual display when there is no real one.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Every test sets its own TIMEOUT; --timeout is the backstop for one that does not, so a hang
# fails the suite instead of stopping it.
run_ctest() {
  local dir=$1
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
  fi
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
run_ctest build

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZORVIK_SANITIZE=ON -DZORVIK_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"
# Mesa's software driver keeps allocations it never frees; only those leaks are suppressed.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" run_ctest build-sanitize

# The threaded step under ThreadSanitizer: only the tests labelled "threads" and what they run.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIK_TSAN=ON -DZORVIK_BENCHMARKS=OFF
cmake --build build-tsan -j "$jobs" --target threads_tests zorvik
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan -L threads --output-on-failure -j "$jobs" --timeout 900
