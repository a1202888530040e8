#!/usr/bin/env bash
# Memory of zorvik-batch over a plan of ROWS rows (default 10000) that all name one keys file of
# about 1.7 MB: the plan check, the plan put into an OUTDIR, and one row's options and keys read
# back from there, each with its peak resident memory (GNU time's maximum RSS) and wall time;
# then the sizes of what OUTDIR holds. Every file is made in a temporary folder, removed after.
#
#   bench/batch/shared_keys_memory.sh     (ZORVIK_BUILD names the build folder; default build/)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
batch="${ZORVIK_BUILD:-$top/build}/zorvik-batch"
rows="${ROWS:-10000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Entries at every third frame, up to 1.7 MB.
awk 'BEGIN { size = 0; for (f = 0; size < 1700000; f += 3) { line = f ":m"; print line; size += length(line) + 1 } }' > "$work/survey.txt"
{
  echo "name,frames,keys"
  for ((r = 0; r < rows; ++r)); do echo "row$r,100,@survey.txt"; done
} > "$work/plan.csv"
mkdir "$work/out"
last="row$((rows - 1))"
for command in "check $work/plan.csv" "normalize $work/plan.csv $work/out" "args $work/out/plan.csv $last" \
               "keys $work/out/plan.csv $last"; do
  /usr/bin/time -f "%M %e" -o "$work/time" "$batch" $command > /dev/null
  read -r kilobytes seconds < "$work/time"
  printf '%-10s %6d KB peak, %5.2f s\n' "${command%% *}" "$kilobytes" "$seconds"
done
echo "keys file $(stat -c %s "$work/survey.txt") bytes, $rows rows; OUTDIR holds:"
(cd "$work/out" && stat -c '  %n %s bytes' *)
