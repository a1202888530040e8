#!/usr/bin/env bash
# A private one-node Slurm cluster for the tests, everything of it in one folder: a munged with
# a key and socket of its own, a slurm.conf naming this machine (its real host name, 2 CPUs),
# state, spool and log folders, and ports of its own, so that it meets neither a cluster the
# machine may run nor another test run's.
#
#   tests/batch/slurm_cluster.sh start FOLDER PORT OWNER_PID
#       starts munged, slurmctld and slurmd (slurmctld on PORT, slurmd on PORT + 1) and waits
#       until the node takes jobs; clients reach the cluster with SLURM_CONF=FOLDER/slurm.conf.
#       A watcher stops the cluster and removes FOLDER once OWNER_PID has ended, however it
#       ended. Exit status: 0 when the cluster runs; 3 when a port is taken; 1 otherwise, with
#       the daemons' logs on standard error.
#   tests/batch/slurm_cluster.sh stop FOLDER
#       stops the daemons started in FOLDER and removes it.
#
# Needs root (the daemons run as root here) and the Debian packages slurmctld, slurmd,
# slurm-client and munge.
set -uo pipefail

cancel_jobs() {  # cancel_jobs FOLDER: ends the jobs' processes, which outlive slurmd
  local conf="$1/slurm.conf"
  [ -f "$conf" ] || return 0
  SLURM_CONF="$conf" timeout 10 scancel --user="$(id -un)" 2> /dev/null || return 0
  for _ in $(seq 100); do
    [ -z "$(SLURM_CONF="$conf" timeout 10 squeue -h -t running,completing,suspended -o %i 2> /dev/null)" ] && return 0
    sleep 0.1
  done
}

stop_cluster() {  # stop_cluster FOLDER
  local folder=$1 pid_file pid
  pid="$(cat "$folder/run/watcher.pid" 2> /dev/null)" && [ -n "$pid" ] && kill -TERM "$pid" 2> /dev/null
  rm -f "$folder/run/watcher.pid"
  cancel_jobs "$folder"
  for pid_file in "$folder"/run/slurmd.pid "$folder"/run/slurmctld.pid "$folder"/run/munged.pid; do
    pid="$(cat "$pid_file" 2> /dev/null)" || continue
    [ -n "$pid" ] && kill -TERM "$pid" 2> /dev/null
  done
  # The daemons get a moment to close their files.
  for _ in $(seq 50); do
    local alive=0
    for pid_file in "$folder"/run/*.pid; do
      pid="$(cat "$pid_file" 2> /dev/null)" || continue
      [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null && alive=1
    done
    [ "$alive" -eq 0 ] && break
    sleep 0.1
  done
  for pid_file in "$folder"/run/*.pid; do
    pid="$(cat "$pid_file" 2> /dev/null)" || continue
    [ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null
  done
  rm -rf "$folder"
}

show_logs() {
  local log
  for log in "$folder"/log/*; do
    [ -f "$log" ] || continue
    echo "--- $log" >&2
    tail -n 30 "$log" >&2
  done
}

case "${1:-}" in
  stop)
    [ $# -eq 2 ] || { echo "usage: $0 stop FOLDER" >&2; exit 2; }
    stop_cluster "$2"
    exit 0
    ;;
  start)
    [ $# -eq 4 ] || { echo "usage: $0 start FOLDER PORT OWNER_PID" >&2; exit 2; }
    ;;
  *)
    echo "usage: $0 start FOLDER PORT OWNER_PID | stop FOLDER" >&2
    exit 2
    ;;
esac
folder=$2
port=$3
owner=$4
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: needs root" >&2
  exit 1
fi
for program in /usr/sbin/munged /usr/sbin/slurmctld /usr/sbin/slurmd /usr/bin/sbatch /usr/bin/squeue /usr/bin/scontrol; do
  if [ ! -x "$program" ]; then
    echo "$0: needs $program (Debian packages slurmctld slurmd slurm-client munge)" >&2
    exit 1
  fi
done

mkdir -p "$folder" || exit 1
folder="$(cd "$folder" && pwd)"
# munged refuses folders that others may write to.
mkdir -m 0700 -p "$folder/munge" "$folder/run" "$folder/log" "$folder/state" "$folder/spool" || exit 1
# The watcher: stops everything once the owner has gone, even when it was killed outright. It
# keeps the daemons' ids as it last read them, so that it stops them even when FOLDER is gone.
setsid bash -c '
  owner=$1 folder=$2 script=$3
  pids=""
  while kill -0 "$owner" 2> /dev/null; do
    read_pids="$(cat "$folder"/run/slurmd.pid "$folder"/run/slurmctld.pid "$folder"/run/munged.pid 2> /dev/null)"
    [ -n "$read_pids" ] && pids="$read_pids"
    sleep 1
  done
  rm -f "$folder/run/watcher.pid"
  [ -f "$folder/slurm.conf" ] && "$script" stop "$folder"
  [ -n "$pids" ] && kill -TERM $pids 2> /dev/null && sleep 3 && kill -KILL $pids 2> /dev/null
  rm -rf "$folder"' watcher "$owner" "$folder" "$(cd "$(dirname "$0")" && pwd)/$(basename "$0")" < /dev/null > /dev/null 2>&1 &
echo $! > "$folder/run/watcher.pid"

dd if=/dev/urandom of="$folder/munge/munge.key" bs=1024 count=1 status=none || exit 1
chmod 0400 "$folder/munge/munge.key"
/usr/sbin/munged --force --key-file="$folder/munge/munge.key" --socket="$folder/munge/socket" \
  --pid-file="$folder/run/munged.pid" --log-file="$folder/log/munged.log" --seed-file="$folder/munge/seed" < /dev/null
if [ $? -ne 0 ]; then
  echo "$0: munged did not start" >&2
  show_logs
  exit 1
fi

host="$(hostname -s)"
cat > "$folder/slurm.conf" << EOF
ClusterName=zorvik-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$folder/munge/socket
StateSaveLocation=$folder/state
SlurmdSpoolDir=$folder/spool/slurmd-%n
SlurmctldPidFile=$folder/run/slurmctld.pid
SlurmdPidFile=$folder/run/slurmd.pid
SlurmctldLogFile=$folder/log/slurmctld.log
SlurmdLogFile=$folder/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
# Jobs start as soon as they may: a test waits for them.
SchedulerParameters=sched_min_interval=0,batch_sched_delay=0,sched_interval=1
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MailProg=/bin/true
ReturnToService=2
SlurmdParameters=config_overrides
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
MinJobAge=600
KillWait=5
NodeName=$host NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$folder/slurm.conf"

/usr/sbin/slurmctld -i < /dev/null
/usr/sbin/slurmd -N "$host" < /dev/null
for _ in $(seq 150); do
  if grep -qi "address already in use" "$folder"/log/slurm*.log 2> /dev/null; then
    stop_cluster "$folder"
    exit 3
  fi
  state="$(/usr/bin/sinfo -h -n "$host" -o %T 2> /dev/null)"
  if [ "$state" = "idle" ]; then
    exit 0
  fi
  sleep 0.2
done
echo "$0: the node did not become idle (state: ${state:-unknown})" >&2
show_logs
stop_cluster "$folder"
exit 1
