#!/usr/bin/env bash
# The whole program's time per logged step against Embree's single-thread cast of the same rays,
# on the same machine in one sitting. Flies the README's headless 2000-frame flight RUNS times
# (default 5) with -threads 1 and with the default threads, each flight timed whole with
# /usr/bin/time (wall: start, world, every frame, logs written, exit; the console goes to
# /dev/null) and followed at once by embree_flight_cast on its folder (EMBREE_ROUNDS rounds,
# default 5), so zorvik and Embree alternate. Per flight: zorvik's wall ms per logged step
# (logged steps: the lines of data/movements.txt) and Embree's median ms per step. Then, for each
# threads choice, the minimum and median of zorvik's figures, the median of Embree's (and the
# minimum of its best rounds), the two ratios, and the median of the ratios flight by flight (each
# flight against the cast right after it). The load average (/proc/loadavg) is printed
# before and after. The flights fly in a fresh folder under TMPDIR, removed afterwards.
#
#   bench/scanner/step_vs_embree.sh [ZORVIK] [EMBREE_FLIGHT_CAST]   (default build/zorvik, build/embree_flight_cast)
#   RUNS=3 bench/scanner/step_vs_embree.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
zorvik="$(realpath "${1:-$top/build/zorvik}")"
cast="$(realpath "${2:-$top/build/embree_flight_cast}")"
runs="${RUNS:-5}"
embree_rounds="${EMBREE_ROUNDS:-5}"
keys="0:/,3:v,5:/,15:,,20:/,40:m,45:/,70:c,74:.,90:m,96:.,150:m,160:.,200:v,203:/,230:c,240:m,250:.,400:m,410:.,600:m,612:.,900:,,910:.,1200:m,1215:.,1500:,,1510:."
for program in "$zorvik" "$cast"; do
  [ -x "$program" ] || { echo "$0: $program is not a program (build it first)" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minimum() { sort -g | head -n 1; }

# fly THREADS (1 or "default"): flies in a fresh folder, sets wall, cpu (seconds) and steps.
fly() {
  local folder="$work/flight"
  rm -rf "$folder"
  mkdir -p "$folder/data"
  local threads=()
  [ "$1" = default ] || threads=(-threads "$1")
  local status=0
  (cd "$folder" && /usr/bin/time -f '%e %U %S' -o "$work/time" \
    "$zorvik" -nographics -frames 2000 "${threads[@]}" -keys "$keys" > /dev/null 2> "$work/errors") || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$0: zorvik exited with status $status:" >&2
    cat "$work/errors" >&2
    exit 1
  fi
  local user system
  read -r wall user system < "$work/time"
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
  steps=$(wc -l < "$folder/data/movements.txt")
}

echo "load average before: $(cat /proc/loadavg)"
echo "default threads: the $(nproc) processors this process may use"
for run in $(seq "$runs"); do
  for threads in 1 default; do
    fly "$threads"
    if ! "$cast" "$work/flight" "$embree_rounds" > "$work/cast" 2>&1; then
      echo "$0: embree_flight_cast failed:" >&2
      cat "$work/cast" >&2
      exit 1
    fi
    # "embree: N steps, R rays a step, single thread: M ms per step (median of K rounds), B best"
    read -r embree_median embree_best < <(sed -n 's/^embree: .*single thread: \([0-9.]*\) ms .*, \([0-9.]*\) best$/\1 \2/p' "$work/cast")
    check=$(sed -n 's/^check: //p' "$work/cast")
    zorvik_ms=$(awk -v w="$wall" -v s="$steps" 'BEGIN { printf "%.3f", 1000 * w / s }')
    echo "$zorvik_ms" >> "$work/zorvik-$threads"
    echo "$embree_median" >> "$work/embree-$threads"
    echo "$embree_best" >> "$work/embree-best-$threads"
    awk -v z="$zorvik_ms" -v e="$embree_median" 'BEGIN { printf "%.4f\n", z / e }' >> "$work/ratio-$threads"
    awk -v r="$run" -v t="$threads" -v w="$wall" -v c="$cpu" -v s="$steps" -v z="$zorvik_ms" -v e="$embree_median" \
      -v b="$embree_best" -v k="$check" \
      'BEGIN { printf "run %d, -threads %s: zorvik %d logged steps in %.2f s wall (%.2f s processor): %s ms per step; " \
                      "embree %.3f ms per step (median; best %.3f); ratio %.2f; check: %s\n", r, t, s, w, c, z, e, b, z / e, k }'
  done
done
echo "load average after: $(cat /proc/loadavg)"

for threads in 1 default; do
  zorvik_min=$(minimum < "$work/zorvik-$threads")
  zorvik_median=$(median < "$work/zorvik-$threads")
  embree_median=$(median < "$work/embree-$threads")
  embree_min=$(minimum < "$work/embree-best-$threads")
  # Each flight against the cast right after it: the pairs hold when the machine's pace drifts.
  ratio_median=$(median < "$work/ratio-$threads")
  awk -v t="$threads" -v n="$runs" -v zm="$zorvik_min" -v zd="$zorvik_median" -v ed="$embree_median" -v em="$embree_min" \
    -v rd="$ratio_median" \
    'BEGIN { printf "-threads %s, %d flights: zorvik wall ms per logged step min %.3f, median %.3f; embree single thread " \
                    "ms per step median %.3f, min %.3f; ratio of medians %.2f, of minimums %.2f, " \
                    "median ratio flight by flight %.2f\n", t, n, zm, zd, ed, em, zd / ed, zm / em, rd }'
done
