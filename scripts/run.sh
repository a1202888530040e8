#!/usr/bin/env bash
# Builds zorvik and flies it in ./run (which holds data/ for the logs).
# With a display: the interactive window; any arguments go to zorvik.
# Without one: a short scripted flight without graphics, its export (zorvik-export), then where
# its files are.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$top/build" -j "$(nproc)" --target zorvik
mkdir -p "$top/run/data"
cd "$top/run"

if [ -n "${DISPLAY:-}" ]; then
  exec "$top/build/zorvik" "$@"
fi

# Back off low over the ground, weave between trees and rocks, then climb away.
flight="0:/,3:v,5:/,15:,,20:/,40:m,45:/,70:c,74:.,90:m,96:."
echo "no display: flying a scripted flight of 120 steps without graphics (-nographics)"
"$top/build/zorvik" -nographics -frames 120 -keys "$flight" "$@" > console.txt
echo "world files:   $top/run/terrain.txt $top/run/trees.txt $top/run/rocks.txt"
echo "logs:          $top/run/data/movements.txt ($(wc -l < data/movements.txt) steps)" \
     "$top/run/data/lasercasts.txt ($(wc -l < data/lasercasts.txt) returns)"
echo "console:       $top/run/console.txt"

# Then the same run as point clouds, trajectory, ground-truth mesh and a picture.
cmake --build "$top/build" -j "$(nproc)" --target zorvik-export > /dev/null
"$top/build/zorvik-export" "$top/run" "$top/run/export" > "$top/run/export.txt"
echo "picture:       $top/run/export/flight.png"
echo "point clouds:  $top/run/export/points.las $top/run/export/points.ply"
echo "trajectory:    $top/run/export/trajectory.txt (TUM)   ground truth: $top/run/export/world.ply"
