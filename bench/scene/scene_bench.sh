#!/usr/bin/env bash
# Steps per second of zorvik over a large scene of the user's own against the generated world,
# on the same flight: a survey of the 90 x 90 m around the centre at height 12, lines 15 apart.
# The scene (make_scene.py) is a 1000 x 1000 raster of 1 m cells with 100 buildings of 972
# triangles on a 10 x 10 grid under the survey. Each world flies ROUNDS times (default 3),
# alternating, each time once for one step (the start: reading the files, building the world)
# and once for the whole survey, in a fresh folder under TMPDIR that is removed afterwards.
# Prints each flight's steps and times, then the medians: the start's wall time, and the
# flight's steps per processor second (user + system, the start's taken away: the figure a busy
# machine disturbs least).
#
#   bench/scene/scene_bench.sh        (ZORVIK_BUILD: the build folder holding zorvik, default build/)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
build="${ZORVIK_BUILD:-$top/build}"
rounds="${ROUNDS:-3}"
survey="-45,-45,45,45,12,15"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$here/make_scene.py" "$work/scene" 1000

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# fly WORLD [OPTION...]: flies in a fresh folder and sets steps, wall and cpu (processor time);
# a flight that fails ends the benchmark with its messages.
fly() {
  local world=$1
  shift
  local folder="$work/run"
  rm -rf "$folder"
  mkdir -p "$folder/data"
  local scene=()
  [ "$world" = scene ] && scene=(-terrain "$work/scene/terrain.tif" -objects "$work/scene/objects.json")
  TIMEFORMAT='%R %U %S'
  local status=0
  { time (cd "$folder" && "$build/zorvik" -nographics "${scene[@]}" -survey "$survey" "$@" > /dev/null 2> errors.txt); } \
    2> "$work/time" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$0: zorvik over the $world world exited with status $status:" >&2
    cat "$folder/errors.txt" >&2
    exit 1
  fi
  local user system
  read -r wall user system < "$work/time"
  steps=$(wc -l < "$folder/data/movements.txt")
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
}

for world in generated scene; do : > "$work/start-$world"; : > "$work/rate-$world"; done
for round in $(seq "$rounds"); do
  for world in generated scene; do
    fly "$world" -frames 1
    start_wall=$wall
    start_cpu=$cpu
    fly "$world"
    echo "$start_wall" >> "$work/start-$world"
    awk -v s="$steps" -v c="$cpu" -v c0="$start_cpu" 'BEGIN { print (s - 1) / (c - c0) }' >> "$work/rate-$world"
    awk -v r="$round" -v w="$world" -v s="$steps" -v wall="$wall" -v c="$cpu" -v sw="$start_wall" -v sc="$start_cpu" \
      'BEGIN { printf "round %d, %-9s: start wall %.2f s, processor %.2f s; %d steps, wall %.2f s, processor %.2f s\n", r, w, sw, sc, s, wall, c }'
  done
done
awk -v g="$(median < "$work/rate-generated")" -v s="$(median < "$work/rate-scene")" \
    -v gs="$(median < "$work/start-generated")" -v ss="$(median < "$work/start-scene")" \
  'BEGIN { printf "median start (wall): generated world %.2f s, scene %.2f s\n", gs, ss
           printf "median steps per processor second: generated world %.1f, scene %.1f, scene / generated %.2f\n", g, s, s / g }'
