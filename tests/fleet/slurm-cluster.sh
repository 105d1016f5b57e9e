# A one-node Slurm cluster for tests: munged on a private socket, slurmctld and slurmd as root
# in the foreground (no systemd), every file under one folder. Source it inside a private
# network namespace (`unshare --net`), so the daemons' ports are on that namespace's loopback
# and nothing else can reach them.
#   cluster_start DIR EPILOG HEALTHCHECK   starts the three daemons, waits for the node to be idle
#                                          (the health check runs every 2 s)
#   cluster_stop                           stops them by PID, in reverse order
# Afterwards SLURM_CONF points at the cluster's slurm.conf for sbatch, scontrol and the rest.

cluster_pids=()

# Waits up to $2 seconds for the command in $1 (a string for bash -c) to succeed.
wait_for() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    if bash -c "$1" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $1" >&2
  return 1
}

cluster_start() {
  local dir=$1 epilog=$2 healthcheck=$3
  local host
  host=$(hostname -s)
  # glibc's getaddrinfo (AI_ADDRCONFIG, as Slurm asks) finds no IPv4 address while 127.0.0.1
  # is the only one: a second loopback address lets the daemons bind and resolve.
  ip link set lo up
  ip addr add 127.0.0.2/8 dev lo
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log"
  chmod 0711 "$dir/munge"
  head -c 1024 /dev/urandom >"$dir/munge/munge.key"
  chmod 0600 "$dir/munge/munge.key"
  munged --foreground --force --socket="$dir/munge/munge.sock" \
    --key-file="$dir/munge/munge.key" --pid-file="$dir/munge/munged.pid" \
    --seed-file="$dir/munge/munged.seed" --log-file="$dir/log/munged.log" \
    >>"$dir/log/munged.out" 2>&1 &
  cluster_pids+=($!)
  wait_for "test -S '$dir/munge/munge.sock'" 20
  cat >"$dir/slurm.conf" <<CONF
ClusterName=fleettest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=6817
SlurmdPort=6818
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.sock
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=1
KillWait=2
MinJobAge=600
Epilog=$epilog
HealthCheckProgram=$healthcheck
HealthCheckInterval=2
NodeName=fleet0 NodeHostname=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=screen Nodes=fleet0 Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -D -i -f "$SLURM_CONF" >>"$dir/log/slurmctld.out" 2>&1 &
  cluster_pids+=($!)
  slurmd -D -N fleet0 -f "$SLURM_CONF" >>"$dir/log/slurmd.out" 2>&1 &
  cluster_pids+=($!)
  wait_for "sinfo -h -n fleet0 -o %t | grep -qx idle" 60
}

cluster_stop() {
  local i
  for ((i = ${#cluster_pids[@]} - 1; i >= 0; i--)); do
    kill "${cluster_pids[i]}" 2>/dev/null || true
    wait "${cluster_pids[i]}" 2>/dev/null || true
  done
  cluster_pids=()
}
