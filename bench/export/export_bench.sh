#!/usr/bin/env bash
# Times a long headless flight of zorvik and the export of its logs with zorvik-export, in one run:
# three rounds of fly-then-export, so both meet the same machine, and the medians of wall time and
# of CPU time (user + system: what the program itself costs, whatever else runs). Prints the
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
# frame is a logged step.
keys="0:c,14:m"

TIMEFORMAT='%R %U %S'
# Runs a command, appends "wall cpu" to the file named first.
timed() {
  local into=$1
  shift
  local t
  t=$( { time "$@" > /dev/null; } 2>&1 )
  echo "$t" | awk '{ print $1, $2 + $3 }' >> "$into"
}
median() { sort -g -k"$2" "$1" | sed -n 2p | awk -v k="$2" '{ print $k }'; }

for round in 1 2 3; do
  (cd "$work/run" && timed "$work/flights" timeout 600 "$zorvik" -nographics -frames "$frames" -keys "$keys")
  rm -rf "$work/out"
  timed "$work/exports" timeout 600 "$exporter" "$work/run" "$work/out"
done
steps=$(wc -l < "$work/run/data/movements.txt")
returns=$(wc -l < "$work/run/data/lasercasts.txt")
points=$(timeout 600 "$exporter" --only trajectory "$work/run" "$work/count" | sed -n 's/.* \([0-9]*\) points$/\1/p')

flight_wall=$(median "$work/flights" 1) flight_cpu=$(median "$work/flights" 2)
export_wall=$(median "$work/exports" 1) export_cpu=$(median "$work/exports" 2)
printf 'flight:  %d frames, %d logged steps, %d returns (scan lines): %.2f s wall, %.2f s CPU\n' \
  "$frames" "$steps" "$returns" "$flight_wall" "$flight_cpu"
printf 'export:  all five outputs, %d points (misses left out): %.2f s wall, %.2f s CPU\n' \
  "$points" "$export_wall" "$export_cpu"
awk -v r="$returns" -v fw="$flight_wall" -v ew="$export_wall" -v fc="$flight_cpu" -v ec="$export_cpu" 'BEGIN {
  printf "export:  %.2f million returns per second; %.1f times faster than the flight in wall time, %.1f in CPU time\n",
    r / ew / 1e6, fw / ew, fc / ec }'
echo "(medians of 3 rounds of fly, then export)"
ls -l "$work/out" | awk 'NR > 1 { printf "         %-16s %6.1f MB\n", $9, $5 / 1e6 }'
