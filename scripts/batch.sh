#!/usr/bin/env bash
# Flies every row of a plan with GNU parallel, each in OUTDIR/NAME/ (see batch-row.sh), then
# writes OUTDIR/summary.csv and, when the flights have pictures, OUTDIR/flights.png.
#
#   scripts/batch.sh PLAN OUTDIR [options for GNU parallel, such as -j 2 or --sshloginfile FILE]
#
# The plan is checked whole before anything runs (exit status 2 when it is refused). The job
# log OUTDIR/joblog.txt and --resume-failed make a second call on the same OUTDIR fly only the
# rows not yet finished, or that failed. Exit status: 0 when every row succeeded; 1 when a row
# failed or did not run; 2 for bad arguments or a refused plan; 128 + N when stopped by signal N
# (INT, as Ctrl-C sends it, or TERM: the rows under way stop too). HUP lets the rows under way
# finish and starts no more; so does this script's death by any other means (kill -KILL): GNU
# parallel then starts no more rows, and a batch called again on the same OUTDIR waits until
# the rows still flying into it have ended.
#
# Builds zorvik and zorvik-batch (and zorvik-export where the tree has it) into build/, as
# scripts/run.sh does, only when they are not built: a batch resumed later flies the same
# program. ZORVIK_BUILD names another build folder.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 PLAN OUTDIR [options for GNU parallel]" >&2
  exit 2
fi
plan=$1
outdir=$2
shift 2
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORVIK_BUILD:-$top/build}"
if ! command -v parallel > /dev/null; then
  echo "$0: needs GNU parallel (Debian package parallel; scripts/setup-debian.sh installs it)" >&2
  exit 2
fi
if ! command -v setpriv > /dev/null || ! command -v flock > /dev/null; then
  echo "$0: needs setpriv and flock (Debian package util-linux)" >&2
  exit 2
fi

. "$top/scripts/batch-build.sh" || exit 2

"$build/zorvik-batch" check "$plan" > /dev/null || exit 2

mkdir -p "$outdir" || exit 2
outdir="$(cd "$outdir" && pwd)"
# One batch at a time in an OUTDIR: two would append to one job log and fly the same rows.
# Only this script holds .batch.lock.
exec 8> "$outdir/.batch.lock" || exit 2
if ! flock -n 8; then
  echo "$0: another batch is flying into $outdir" >&2
  exit 2
fi
# Whatever flies rows into OUTDIR holds .rows.lock shared: every runner (batch-row.sh), and
# GNU parallel with the rows it starts (descriptor 7), until they end, also when this script is
# killed outright and leaves them behind. Their rows and job log lines are still coming, so this
# batch waits for them, holding the lock alone while it puts its plan into OUTDIR.
exec 7<> "$outdir/.rows.lock" || exit 2
if ! flock -n 7; then
  echo "$0: waiting for the rows still flying into $outdir (of a stopped batch, or run by hand) to end" >&2
  flock 7 || exit 2
fi
# OUTDIR keeps the plan it flies, each keys file copied in once (keys-1.txt, ...), so that
# resuming with a changed plan cannot mix two plans' rows, and so that other machines and
# schedulers need only OUTDIR.
"$build/zorvik-batch" normalize "$plan" "$outdir" || exit 2
mapfile -t names < <("$build/zorvik-batch" check "$outdir/plan.csv")
flock -s 7 || exit 2

export ZORVIK_BUILD="$build"
# Rows are jobs in the plan's order, so the job log's sequence numbers are row numbers.
# parallel runs in the background so that a signal to this script reaches it at once: on INT
# or TERM it stops the rows under way (their runners leave them unfinished), on HUP it starts
# no more rows and waits for those under way. The kernel sends it HUP when this script dies
# (setpriv's parent-death signal), so a batch killed outright starts no more rows either.
setpriv --pdeathsig HUP parallel --joblog "$outdir/joblog.txt" --resume-failed --env ZORVIK_BUILD "$@" \
  -q "$top/scripts/batch-row.sh" "$outdir/plan.csv" "$outdir" ::: "${names[@]}" 8>&- &
runner=$!
stopped=0
trap 'stopped=130; kill -TERM "$runner" 2> /dev/null' INT
trap 'stopped=143; kill -TERM "$runner" 2> /dev/null' TERM
trap 'kill -HUP "$runner" 2> /dev/null' HUP
flown=0
wait "$runner" || flown=$?
# A trap interrupts wait; wait again for parallel's own exit status.
while kill -0 "$runner" 2> /dev/null; do
  flown=0
  wait "$runner" || flown=$?
done

"$build/zorvik-batch" summary "$outdir/plan.csv" "$outdir"
summarised=$?
[ "$stopped" -ne 0 ] && exit "$stopped"
[ "$flown" -eq 0 ] && [ "$summarised" -eq 0 ] && exit 0
exit 1
