#!/usr/bin/env bash
# Many short flights: jobs against threads. Flies the 8 flights of plan-8x500.csv (zorvik alone,
# no export) through GNU parallel with 1 and 2 jobs, each flight with -threads 1 and with
# -threads 2, RUNS times each (default 3), alternating, and prints each run's wall time and
# processor time (user + system, all processes), then the median wall time of each choice.
#
#   ZORVIK_BUILD=build bench/batch/jobs_threads_bench.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
build="$(cd "${ZORVIK_BUILD:-$top/build}" && pwd)"
runs="${RUNS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One line per flight: name, frames, keys (the plan's rows that set only those).
tail -n +2 "$here/plan-8x500.csv" | python3 -c '
import csv, sys
for row in csv.reader(sys.stdin):
    print("\t".join([row[0], row[4], row[5]]))' > "$work/flights"

fly() {  # fly NAME FRAMES KEYS THREADS DIR
  mkdir -p "$5/$1/data"
  cd "$5/$1" && "$build/zorvik" -nographics -frames "$2" -keys "$3" -threads "$4" > console.txt
}
export -f fly
export build
export SHELL=/bin/bash

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
TIMEFORMAT='%R %U %S'
for run in $(seq "$runs"); do
  for jobs in 1 2; do
    for threads in 1 2; do
      { time parallel -j "$jobs" --colsep '\t' fly {1} {2} {3} "$threads" "$work/out" :::: "$work/flights"; } \
        2> "$work/time"
      read -r wall user system < "$work/time"
      echo "$wall" >> "$work/times-$jobs-$threads"
      awk -v r="$run" -v j="$jobs" -v t="$threads" -v w="$wall" -v u="$user" -v s="$system" \
        'BEGIN { printf "run %d, %d job(s), -threads %d: wall %.2f s, processor %.2f s\n", r, j, t, w, u + s }'
      rm -rf "$work/out"
    done
  done
done
for jobs in 1 2; do
  for threads in 1 2; do
    echo "median wall time, $jobs job(s), -threads $threads: $(median < "$work/times-$jobs-$threads") s"
  done
done
