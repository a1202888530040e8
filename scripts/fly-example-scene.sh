#!/usr/bin/env bash
# Flies the worked example scene (scenes/example: a raster of heights with a hill and a pond of
# no-data cells, a house and a block) without graphics, exports the flight and prints where its
# files are.
#
#   scripts/fly-example-scene.sh [FOLDER]      # default: run/example-scene of this tree
#
# zorvik flies the path of scenes/example/path.txt in FOLDER (which then holds the world files,
# run.json, data/ with the logs, zorvik's standard output in console.txt and its standard error in
# errors.txt), then zorvik-export writes the point clouds, trajectory, ground-truth mesh and
# picture into FOLDER/export. ZORVIK_BUILD names the build folder that holds zorvik and
# zorvik-export (default: build/ of this tree); they are built there when they are not built yet.
# Exit status: 0 when both programs succeeded, else the first one's that did not (2 for bad
# arguments).
set -euo pipefail

if [ $# -gt 1 ]; then
  echo "usage: $0 [FOLDER]" >&2
  exit 2
fi
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORVIK_BUILD:-$top/build}"
scene="$top/scenes/example"
folder="${1:-$top/run/example-scene}"

if [ ! -x "$build/zorvik" ] || [ ! -x "$build/zorvik-export" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$build" -j "$(nproc)" --target zorvik zorvik-export
fi
build="$(cd "$build" && pwd)"
mkdir -p "$folder/data"
folder="$(cd "$folder" && pwd)"
cd "$folder"

echo "flying the example scene's path without graphics in $folder"
status=0
"$build/zorvik" -nographics -terrain "$scene/terrain.tif" -objects "$scene/objects.json" -path "$scene/path.txt" \
  > console.txt 2> errors.txt || status=$?
if [ "$status" -ne 0 ]; then
  echo "$0: zorvik exited with status $status; its messages:" >&2
  cat errors.txt >&2
  exit "$status"
fi
# The fifth field of a scan line is the category of what the ray hit: 4 the terrain, 64 a building.
read -r terrain buildings < <(awk -F '\t' '$5 == 4 { t++ } $5 == 64 { b++ } END { print t + 0, b + 0 }' data/lasercasts.txt)
echo "world files:   $folder/terrain.txt $folder/objects.txt $folder/run.json"
echo "logs:          $folder/data/movements.txt ($(wc -l < data/movements.txt) steps)" \
     "$folder/data/lasercasts.txt ($terrain returns from the terrain, $buildings from the buildings)"
echo "console:       $folder/console.txt"

"$build/zorvik-export" "$folder" "$folder/export" > export.txt 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "$0: zorvik-export exited with status $status; its output:" >&2
  cat export.txt >&2
  exit "$status"
fi
echo "picture:       $folder/export/flight.png"
echo "point clouds:  $folder/export/points.las $folder/export/points.ply (in the raster's coordinate system)"
echo "trajectory:    $folder/export/trajectory.txt (TUM)   ground truth: $folder/export/world.ply"
