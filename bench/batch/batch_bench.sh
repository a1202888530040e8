#!/usr/bin/env bash
# Times scripts/batch.sh over plan-8x500.csv (8 flights of 500 steps) with 1 job and with 2
# jobs, RUNS times each (default 3), alternating, every run in a fresh OUTDIR (in TMPDIR) that
# is removed afterwards. Prints each run's wall time and the processor time it used (user +
# system, all processes), then the median wall times and their ratio. Processor time well
# below twice the wall time with 2 jobs means the two cores were not both free for the batch.
#
#   bench/batch/batch_bench.sh            (ZORVIK_BUILD as for scripts/batch.sh)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
runs="${RUNS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$work/times-1"
: > "$work/times-2"
TIMEFORMAT='%R %U %S'
for run in $(seq "$runs"); do
  for jobs in 1 2; do
    { time "$top/scripts/batch.sh" "$here/plan-8x500.csv" "$work/out" -j "$jobs" > /dev/null; } 2> "$work/time"
    read -r wall user system < "$work/time"
    echo "$wall" >> "$work/times-$jobs"
    awk -v r="$run" -v j="$jobs" -v w="$wall" -v u="$user" -v s="$system" \
      'BEGIN { printf "run %d, %d job(s): wall %.2f s, processor %.2f s\n", r, j, w, u + s }'
    rm -rf "$work/out"
  done
done
one=$(median < "$work/times-1")
two=$(median < "$work/times-2")
awk -v a="$one" -v b="$two" 'BEGIN { printf "median wall time: 1 job %.2f s, 2 jobs %.2f s, ratio %.2f\n", a, b, a / b }'
