#!/usr/bin/env bash
# Times scripts/batch.sh over plan-8x500.csv (8 flights of 500 steps) with 1 job and with 2
# jobs, RUNS times each (default 3), alternating, every run in a fresh OUTDIR that is removed
# afterwards; prints each run's wall time, the medians and their ratio.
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
for run in $(seq "$runs"); do
  for jobs in 1 2; do
    start=$(date +%s.%N)
    "$top/scripts/batch.sh" "$here/plan-8x500.csv" "$work/out" -j "$jobs" > /dev/null
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }' | tee -a "$work/times-$jobs" |
      sed "s/^/run $run, $jobs job(s): /;s/$/ s/"
    rm -rf "$work/out"
  done
done
one=$(median < "$work/times-1")
two=$(median < "$work/times-2")
awk -v a="$one" -v b="$two" 'BEGIN { printf "median wall time: 1 job %.2f s, 2 jobs %.2f s, ratio %.2f\n", a, b, a / b }'
