#!/usr/bin/env bash
# Times a long headless flight of zorvik and the export of its logs with zorvik-export, in one run,
# three times each, and prints the medians: the flight's wall time, the export's wall time, and the
# export's throughput in scan returns (scan lines) per second.
#   export_bench.sh ZORVIK ZORVIK_EXPORT [FRAMES]
set -euo pipefail
zorvik=$1
exporter=$2
frames=${3:-2100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run/data"
# Climb clear of every canopy, then circle: every step moves without touching anything, so every
# frame after the first is a logged step.
keys="0:c,14:m"

seconds() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | sed -n 2p; }

flights=()
for i in 1 2 3; do
  start=$(seconds)
  (cd "$work/run" && timeout 600 "$zorvik" -nographics -frames "$frames" -keys "$keys" > /dev/null)
  flights+=("$(calc "$(seconds) - $start")")
done
steps=$(wc -l < "$work/run/data/movements.txt")
returns=$(wc -l < "$work/run/data/lasercasts.txt")

exports=()
for i in 1 2 3; do
  rm -rf "$work/out"
  start=$(seconds)
  timeout 600 "$exporter" "$work/run" "$work/out" > /dev/null
  exports+=("$(calc "$(seconds) - $start")")
done
points=$(timeout 600 "$exporter" --only trajectory "$work/run" "$work/out-count" | sed -n 's/.* \([0-9]*\) points$/\1/p')

flight=$(printf '%s\n' "${flights[@]}" | median)
export_s=$(printf '%s\n' "${exports[@]}" | median)
printf 'flight:  %d frames, %d logged steps, %d returns (scan lines), %.2f s wall (median of 3)\n' \
  "$frames" "$steps" "$returns" "$flight"
printf 'export:  all five outputs, %d points (misses left out), %.2f s wall (median of 3)\n' "$points" "$export_s"
printf 'export:  %.2f million returns per second, %.1f times faster than the flight\n' \
  "$(calc "$returns / $export_s / 1000000")" "$(calc "$flight / $export_s")"
ls -l "$work/out" | awk 'NR > 1 { printf "         %-16s %6.1f MB\n", $9, $5 / 1e6 }'
