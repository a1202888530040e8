#!/usr/bin/env bash
# The jobs that scripts/batch-slurm.sh submits, as Slurm runs them, and the job log's reading
# that both share:
#
#   batch-slurm-job.sh row OUTDIR       a task of the rows' job array: flies the row on line
#                                       SLURM_ARRAY_TASK_ID of OUTDIR/rows.txt with
#                                       batch-row.sh, unless the job log has it finished, and
#                                       adds its line to OUTDIR/joblog.txt
#   batch-slurm-job.sh summary OUTDIR   writes OUTDIR/summary.csv and OUTDIR/flights.png
#   batch-slurm-job.sh finished OUTDIR  prints the numbers of the rows the job log has finished
#
# OUTDIR/joblog.txt is GNU parallel's job log, which batch.sh keeps with --resume-failed: a row
# is finished when a line of its number says exit value 0 and signal 0. A task's line has the
# same form, so batch.sh and batch-slurm.sh each fly only what the other has not. Its run time
# is the task's elapsed time from the scheduler's accounting (sacct), "-" when there is none.
#
# The tasks hold OUTDIR/.batch.lock shared while they fly, and the summary holds it alone: a
# batch.sh flying into OUTDIR waits for neither and is refused while a task flies; a task that
# starts while batch.sh flies waits for it, then skips its row if batch.sh finished it.
# Exit status: the row's runner's, 0 for a row already finished; the summary's (0 when every
# row succeeded, 1 otherwise); 2 for bad arguments.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 row|summary|finished OUTDIR" >&2
  exit 2
fi
mode=$1
outdir=$2
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORVIK_BUILD:-$top/build}"

finished_rows() {
  # The line's form as parallel's --resume-failed matches it: Seq, five fields that are not
  # empty, then exit value 0 and signal 0. The first line is the header.
  awk -F '\t' 'NR > 1 && NF >= 9 && $1 ~ /^[0-9]+$/ && $2 != "" && $3 != "" && $4 != "" && $5 != "" && $6 != "" &&
               $7 == "0" && $8 == "0" { print $1 + 0 }' "$outdir/joblog.txt" 2> /dev/null | sort -n -u
}

case "$mode" in
  finished)
    finished_rows
    exit 0
    ;;
  summary)
    exec 8> "$outdir/.batch.lock" || exit 2
    flock 8
    exec "$build/zorvik-batch" summary "$outdir/plan.csv" "$outdir"
    ;;
  row) ;;
  *)
    echo "usage: $0 row|summary|finished OUTDIR" >&2
    exit 2
    ;;
esac

seq="${SLURM_ARRAY_TASK_ID:-}"
if ! [[ "$seq" =~ ^[1-9][0-9]*$ ]]; then
  echo "$0: runs as a task of a Slurm job array (SLURM_ARRAY_TASK_ID is \"$seq\")" >&2
  exit 2
fi
name="$(sed -n "${seq}p" "$outdir/rows.txt")"
if [ -z "$name" ]; then
  echo "$0: $outdir/rows.txt has no row $seq" >&2
  exit 2
fi

exec 8> "$outdir/.batch.lock" || exit 2
flock -s 8
if finished_rows | grep -qx "$seq"; then
  echo "$name: finished already (see $outdir/joblog.txt)"
  exit 0
fi

# The runner goes in the background so that a signal to this task (scancel, the time limit)
# reaches it at once; it stops its program and leaves the row unfinished, and the task's line
# records the failure, so the row is flown again.
runner=0
trap '[ "$runner" -gt 0 ] && kill -TERM "$runner" 2> /dev/null' INT TERM HUP
start="$(date +%s.%3N)"
"$top/scripts/batch-row.sh" "$outdir/plan.csv" "$outdir" "$name" < /dev/null &
runner=$!
status=0
wait "$runner" || status=$?
while kill -0 "$runner" 2> /dev/null; do
  status=0
  wait "$runner" || status=$?
done

# The task's elapsed whole seconds as the scheduler accounts them.
elapsed="$(timeout 30 sacct -n -X -P -j "${SLURM_JOB_ID:-0}" -o ElapsedRaw 2> /dev/null | head -n 1)"
[[ "$elapsed" =~ ^[0-9]+$ ]] || elapsed="-"
host="${SLURMD_NODENAME:-$(hostname -s)}"
command="$top/scripts/batch-row.sh $outdir/plan.csv $outdir $name"
# One line, written under a lock of its own, so that tasks ending together do not mix lines.
{
  flock 7
  printf '%s\t%s\t%s\t%s\t0\t0\t%s\t0\t%s\n' "$seq" "${host// /_}" "$start" "$elapsed" "$status" "$command" >&7
} 7>> "$outdir/joblog.txt"
exit "$status"
