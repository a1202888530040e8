#!/usr/bin/env bash
# Flies one row of a batch plan: zorvik without graphics in OUTDIR/NAME/, which then holds the
# row's keys in keys.txt, the world files, data/ with the logs, run.json, zorvik's standard
# output in console.txt and its
# standard error in errors.txt, and in exit-status.txt the line "zorvik N" (and, when the
# exporter is built and the flight succeeded, its files, its output in export.txt and the line
# "zorvik-export N"). Nothing in the folder depends on where or when the row ran.
#
#   scripts/batch-row.sh PLAN OUTDIR NAME
#
# scripts/batch.sh runs this for every row; run it by hand to fly one row alone, or from any
# scheduler (see the README). ZORVIK_BUILD names the build folder that holds zorvik and
# zorvik-batch (default: build/ of this tree). The row is flown in OUTDIR/.NAME.partial and
# renamed to OUTDIR/NAME when its programs have ended, so OUTDIR/NAME is always a whole row;
# a row stopped by a signal leaves only the partial folder, which the next run replaces.
# Exit status: 0 when every program exited 0; otherwise the first one's that did not; 2 for
# bad arguments; 128 + N when stopped by signal N.
set -uo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 PLAN OUTDIR NAME" >&2
  exit 2
fi
plan=$1
outdir=$2
name=$3
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORVIK_BUILD:-$top/build}"
for program in zorvik zorvik-batch; do
  if [ ! -x "$build/$program" ]; then
    echo "$0: $build/$program is not built (scripts/batch.sh builds it)" >&2
    exit 2
  fi
done

# The row's options, each ended by a NUL. zorvik-batch refuses a plan that does not check
# and a name that is not one of its rows, so from here on the name is a safe folder name.
mapfile -d '' args < <("$build/zorvik-batch" args "$plan" "$name")
wait $! || exit 2

mkdir -p "$outdir" || exit 2
outdir="$(cd "$outdir" && pwd)"
# While it flies, the runner holds OUTDIR/.rows.lock shared, so a batch started on OUTDIR waits
# for it before it reads the job log or puts its plan there (scripts/batch.sh).
exec 6<> "$outdir/.rows.lock" || exit 2
flock -s 6 || exit 2
# Two runners of the same row (a batch resumed while an orphaned runner of a killed one still
# flies) would write into the same partial folder; the second waits for the first instead.
exec 9> "$outdir/.$name.lock" || exit 2
flock 9
partial="$outdir/.$name.partial"
rm -rf "$partial"
mkdir -p "$partial/data" || exit 2
# The keys go into the row's folder (a command line holds no more than 128 KiB in one argument).
"$build/zorvik-batch" keys "$plan" "$name" > "$partial/keys.txt" || exit 2
cd "$partial" || exit 2

# A program runs in the background so that a signal to this runner reaches it at once; it ends
# the step under way, closes its files and exits, and the row stays unfinished.
stopped=0
child=0
trap 'stopped=130; kill -TERM "$child" 2>/dev/null' INT
trap 'stopped=143; kill -TERM "$child" 2>/dev/null' TERM
trap 'stopped=129; kill -TERM "$child" 2>/dev/null' HUP
run() {  # run STDOUT STDERR PROGRAM [ARG...] (STDERR the same file: both in it); sets status
  local out=$1 err=$2
  shift 2
  if [ "$out" = "$err" ]; then
    "$@" > "$out" 2>&1 < /dev/null &
  else
    "$@" > "$out" 2> "$err" < /dev/null &
  fi
  child=$!
  status=0
  wait "$child" || status=$?
  # A trap interrupts wait; wait again for the program's own exit status.
  while kill -0 "$child" 2> /dev/null; do
    status=0
    wait "$child" || status=$?
  done
}

run console.txt errors.txt "$build/zorvik" "${args[@]}"
[ "$stopped" -ne 0 ] && exit "$stopped"
printf 'zorvik %d\n' "$status" > exit-status.txt
result=$status

if [ "$result" -eq 0 ] && [ -x "$build/zorvik-export" ]; then
  run export.txt export.txt "$build/zorvik-export" . .
  [ "$stopped" -ne 0 ] && exit "$stopped"
  printf 'zorvik-export %d\n' "$status" >> exit-status.txt
  result=$status
fi

cd "$outdir" || exit 2
rm -rf "./$name"
mv "./.$name.partial" "./$name" || exit 2
if [ "$result" -ne 0 ]; then
  echo "$name: failed; see $outdir/$name/exit-status.txt and the program's output beside it" >&2
fi
exit "$result"
