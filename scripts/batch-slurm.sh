#!/usr/bin/env bash
# Flies every row of a plan on a Slurm cluster: one job array, a task a row, each running
# scripts/batch-row.sh for its row as scripts/batch.sh does (so a row's folder is the same
# whichever flew it), then a summary job that writes OUTDIR/summary.csv and OUTDIR/flights.png
# once the array has ended, whatever its tasks' outcomes.
#
#   scripts/batch-slurm.sh PLAN OUTDIR [options for sbatch, such as --partition=NAME] [--wait]
#
# The plan is checked whole before anything is submitted. OUTDIR keeps the plan (plan.csv), its
# row list (rows.txt), the job log batch.sh keeps (joblog.txt), to which every task adds its
# line, and in slurm.jobs/ the jobs' ids (ids.txt) and output. Called again on the same OUTDIR,
# by this route or by batch.sh, only the rows not finished, or that failed, are flown; an OUTDIR
# whose jobs are still queued or running is refused (squeue says which). Prints the job ids.
# With --wait it returns once the summary is written, exit status 0 when every row succeeded
# and 1 otherwise; without, 0 once submitted. 2 for bad arguments, a refused plan or OUTDIR,
# or a submission the scheduler refused.
#
# Builds zorvik and the tools here, before anything is submitted and only when they are not
# built, as batch.sh does; the tasks run that build (ZORVIK_BUILD names another), so compute
# nodes need the work tree, the build and OUTDIR at the same paths (a shared folder), not a
# compiler.
set -uo pipefail

usage() {
  echo "usage: $0 PLAN OUTDIR [options for sbatch] [--wait]" >&2
  exit 2
}
[ $# -lt 2 ] && usage
plan=$1
outdir=$2
shift 2
wait_for_summary=0
options=()
for option in "$@"; do
  case "$option" in
    --wait | -W) wait_for_summary=1 ;;
    -a | -a* | --array | --array=* | -d | -d* | --dependency | --dependency=* | --wrap | --wrap=*)
      echo "$0: $option: the rows' job array and the summary's dependency are this script's to set" >&2
      exit 2
      ;;
    *) options+=("$option") ;;
  esac
done
top="$(cd "$(dirname "$0")/.." && pwd)"
# Seconds between two questions to the scheduler while waiting, and how many unanswered
# questions in a row end the wait: a minute without an answer.
kPollSeconds=2
kPatience=30
build="${ZORVIK_BUILD:-$top/build}"
for program in sbatch squeue; do
  if ! command -v "$program" > /dev/null; then
    echo "$0: needs Slurm's $program (Debian package slurm-client; scripts/setup-debian.sh installs it)" >&2
    exit 2
  fi
done

. "$top/scripts/batch-build.sh" || exit 2

"$build/zorvik-batch" check "$plan" > /dev/null || exit 2

mkdir -p "$outdir" || exit 2
outdir="$(cd "$outdir" && pwd)"
# batch.sh holds this lock alone while it flies, and the tasks hold it shared while they fly.
exec 8> "$outdir/.batch.lock" || exit 2
if ! flock -n 8; then
  echo "$0: another batch is flying into $outdir" >&2
  exit 2
fi
# The plan goes into OUTDIR exactly as batch.sh puts it there (keys files copied in once), so
# either route resumes the other's OUTDIR; another plan is refused before anything is written.
# Rewriting the same plan leaves rows that read it undisturbed (each file is replaced whole).
"$build/zorvik-batch" normalize "$plan" "$outdir" || exit 2
# Jobs of an earlier call that the scheduler still holds (queued, running or ending).
jobs="$outdir/slurm.jobs"
if [ -s "$jobs/ids.txt" ]; then
  if ! queue="$(squeue -h -o %F 8>&- 2>&1)"; then
    echo "$0: cannot ask the scheduler which jobs are queued: $queue" >&2
    exit 2
  fi
  mapfile -t busy < <(grep -Fx -f <(printf '%s\n' "$queue") "$jobs/ids.txt")
  if [ ${#busy[@]} -gt 0 ]; then
    echo "$0: the rows of $outdir are still queued or running (Slurm jobs ${busy[*]}); wait for them or cancel them (scancel)" >&2
    exit 2
  fi
fi
# Rows still flying into OUTDIR outside the scheduler (a batch.sh killed outright, a row run by
# hand) hold .rows.lock shared, as with batch.sh: wait for them, so that the rows they finish
# are counted before the rest is submitted.
exec 7<> "$outdir/.rows.lock" || exit 2
if ! flock -n 7; then
  echo "$0: waiting for the rows still flying into $outdir (of a stopped batch, or run by hand) to end" >&2
  flock 7 || exit 2
fi
exec 7>&-
"$build/zorvik-batch" check "$outdir/plan.csv" > "$outdir/rows.txt.new" && mv "$outdir/rows.txt.new" "$outdir/rows.txt" || exit 2
mapfile -t names < "$outdir/rows.txt"
[ -s "$outdir/joblog.txt" ] || printf 'Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n' > "$outdir/joblog.txt" || exit 2

# The rows left, as the array's task numbers (a row's number in the plan) in ranges: "2,4-6".
declare -A finished=()
while read -r seq; do finished[$seq]=1; done < <("$top/scripts/batch-slurm-job.sh" finished "$outdir")
tasks=""
left=0
first=0
for ((row = 1; row <= ${#names[@]} + 1; ++row)); do
  if [ "$row" -le ${#names[@]} ] && [ -z "${finished[$row]:-}" ]; then
    left=$((left + 1))
    [ "$first" -eq 0 ] && first=$row
    continue
  fi
  if [ "$first" -ne 0 ]; then
    last=$((row - 1))
    tasks+="${tasks:+,}$first$([ "$last" -gt "$first" ] && echo "-$last")"
    first=0
  fi
done

if [ "$left" -eq 0 ]; then
  echo "every row of $outdir is finished; nothing to submit"
  exec "$build/zorvik-batch" summary "$outdir/plan.csv" "$outdir"
fi

quoted() {  # the text in single quotes, for a shell
  printf "'%s'" "${1//\'/\'\\\'\'}"
}
job_script() {  # job_script MODE: the script of a job that runs batch-slurm-job.sh MODE
  printf '#!/bin/bash\nexport ZORVIK_BUILD=%s\nexec %s %s %s\n' "$(quoted "$build")" \
    "$(quoted "$top/scripts/batch-slurm-job.sh")" "$1" "$(quoted "$outdir")"
}
mkdir -p "$jobs" || exit 2
# The caller's options come after the jobs' names, folders and output files, so they may change
# those.
if ! array_id="$(job_script row | sbatch --parsable --job-name=zorvik-rows --chdir="$outdir" --output="$jobs/%A_%a.txt" \
  "${options[@]}" --array="$tasks" 8>&-)"; then
  echo "$0: sbatch refused the rows' job array; nothing is submitted" >&2
  exit 2
fi
array_id="${array_id%%;*}"
echo "$array_id" >> "$jobs/ids.txt"
echo "job array $array_id: $left of ${#names[@]} rows (tasks $tasks)"

exec 8>&-
summary_id="$(job_script summary | sbatch --parsable --job-name=zorvik-summary --chdir="$outdir" --output="$jobs/%j.txt" \
  "${options[@]}" --dependency="afterany:$array_id")"
if [ -z "$summary_id" ]; then
  echo "$0: sbatch refused the summary job; once job array $array_id has ended, call again, or run" \
    "$build/zorvik-batch summary $outdir/plan.csv $outdir" >&2
  exit 2
fi
summary_id="${summary_id%%;*}"
echo "$summary_id" >> "$jobs/ids.txt"
echo "job $summary_id: the summary, once the array has ended"
[ "$wait_for_summary" -eq 0 ] && exit 0

# The summary job's state, asked every few seconds (sbatch --wait asks ever more seldom, up to
# half a minute apart). It stays known to the scheduler for MinJobAge (5 minutes by default)
# after it ends; a scheduler that cannot be reached is asked again for a while.
unanswered=0
while :; do
  if state="$(squeue -h -t all -j "$summary_id" -o %T 2> /dev/null)" && [ -n "$state" ]; then
    unanswered=0
  else
    state=""
    unanswered=$((unanswered + 1))
  fi
  case "$state" in
    COMPLETED) status=0 && break ;;
    "" | PENDING | CONFIGURING | RUNNING | COMPLETING | SUSPENDED | REQUEUE* | RESIZING | SIGNALING | STAGE_OUT)
      if [ "$unanswered" -ge "$kPatience" ]; then
        echo "$0: the scheduler no longer answers about job $summary_id; see $jobs/$summary_id.txt" >&2
        exit 1
      fi
      sleep "$kPollSeconds"
      ;;
    *) status=1 && break ;;  # FAILED (exit status 1: a row did not succeed), CANCELLED, TIMEOUT, ...
  esac
done
cat "$jobs/$summary_id.txt" 2> /dev/null
if [ "$state" != COMPLETED ] && [ "$state" != FAILED ]; then
  echo "$0: the summary job $summary_id ended $state; see $jobs/$summary_id.txt" >&2
fi
exit "$status"
