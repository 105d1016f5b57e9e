#!/usr/bin/env bash
# The Slurm batch script, Epilog, HealthCheckProgram and re-screen script on a real one-node
# cluster (slurm-cluster.sh) in a private network namespace:
#   a clean screen: COMPLETED 0:0, the node stays idle;
#   a damaged data file: FAILED 1:0, the node drained with the errors as its reason;
#   resumed by hand: the health check drains it again;
#   re-screened: a user job waits until the screen, which passes, has ended;
#   a cancelled screen: drained "not screened";
#   re-screened with the damaged data: drained again.
set -euo pipefail
if [ "${FLEET_NETNS:-}" != 1 ]; then
  FLEET_NETNS=1 exec unshare --net bash "$0" "$@"
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
contrib=$top/contrib/slurm
. "$top/tests/fleet/slurm-cluster.sh"
. "$top/tests/fleet/program.sh"

work=$(mktemp -d)
trap 'cluster_stop; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/cluster/log/slurm*.log; do
    echo "--- $f" >&2
    tail -n 20 "$f" >&2
  done
  exit 1
}

fleet_program "$work"
mkdir -p "$work/good" "$work/results"
cp "$DRAVENKEL_DATA/fF.dat" "$DRAVENKEL_DATA/fI.dat" "$work/good/"
damaged_data "$work/bad"
cat >"$work/dravenkel-slurm.conf" <<CONF
DRAVENKEL=$work/bin/dravenkel-cli
DRAVENKEL_RESULTS=$work/results
: "\${DRAVENKEL_DURATION:=2s}"
CONF
export DRAVENKEL_SLURM_CONF=$work/dravenkel-slurm.conf
# slurmd runs its Epilog and health check with an environment of its own: wrappers name the
# settings file and the cluster's slurm.conf (which a real node keeps in /etc/slurm).
for script in epilog healthcheck; do
  printf '#!/bin/sh\nexport DRAVENKEL_SLURM_CONF=%s SLURM_CONF=%s\nexec %s\n' \
    "$DRAVENKEL_SLURM_CONF" "$work/cluster/slurm.conf" "$contrib/dravenkel-$script" >"$work/$script"
  chmod +x "$work/$script"
done
SECONDS=0
cluster_start "$work/cluster" "$work/epilog" "$work/healthcheck"
echo "cluster up after $SECONDS s"

job_field() { scontrol -o show job "$1" | grep -o " $2=[^ ]*" | cut -d= -f2; }
node_state() { sinfo -h -n fleet0 -o %t; }
node_reason() { scontrol -o show node fleet0 | sed -n 's/.* Reason=\(.*\) \[.*/\1/p'; }
# Waits until the job has ended and its Epilog has run (the job is no longer completing).
wait_job() { wait_for "scontrol -o show job $1 | grep -Eq 'JobState=(COMPLETED|FAILED|CANCELLED|TIMEOUT)'" 60; }
screen() { sbatch --parsable --nodelist=fleet0 --output="$work/slurm-%j.out" "$@" "$contrib/dravenkel-screen.sbatch"; }
expect_job() {  # JOB STATE EXIT_CODE
  local state code
  state=$(job_field "$1" JobState)
  code=$(job_field "$1" ExitCode)
  [ "$state $code" = "$2 $3" ] || fail "job $1: $state $code, not $2 $3: $(cat "$work/slurm-$1.out")"
}
expect_drained() {  # REASON_PATTERN (an extended regular expression)
  wait_for "sinfo -h -n fleet0 -o %t | grep -qx drain" 30 || fail "not drained: $(node_state)"
  node_reason | grep -Eqx "$1" || fail "drain reason: $(node_reason)"
  echo "drained: $(node_reason)"
}

# A clean screen.
job=$(screen --chdir="$work/good")
wait_job "$job"
expect_job "$job" COMPLETED 0:0
[ "$(node_state)" = idle ] || fail "after a pass the node is $(node_state): $(node_reason)"
grep -q "^0 $job pass: " "$work/results/last" || fail "last result: $(cat "$work/results/last")"

# A damaged data file: every processor counts floating-point errors.
job=$(screen --chdir="$work/bad")
wait_job "$job"
expect_job "$job" FAILED 1:0
errors="dravenkel: errors: [1-9][0-9]* floating-point, 0 integer on CPU [0-9,]+ \(job $job\)"
expect_drained "$errors"

# Resumed by hand without a screen: the health check drains it again.
scontrol update NodeName=fleet0 State=RESUME
expect_drained "$errors"

# Re-screened: a user job queued on the drained node waits until the screen, which passes,
# has ended (its start is at least the screen's end: it runs 2 s, the screen longer).
user=$(sbatch --parsable --output=/dev/null --wrap 'sleep 2')
timeout 120 "$contrib/dravenkel-rescreen" fleet0 --chdir="$work/good" --output="$work/rescreen.out" \
  >"$work/rescreen.log" 2>&1 || fail "re-screen: $(cat "$work/rescreen.log" "$work/rescreen.out")"
job=$(sed -n 's/.* job \([0-9]*\) exit 0$/\1/p' "$work/rescreen.log")
[ -n "$job" ] || fail "re-screen: $(cat "$work/rescreen.log")"
wait_job "$user"
expect_job "$user" COMPLETED 0:0
[[ ! "$(job_field "$user" StartTime)" < "$(job_field "$job" EndTime)" ]] ||
  fail "the user job started at $(job_field "$user" StartTime), before the screen ended at $(job_field "$job" EndTime)"
wait_for "sinfo -h -n fleet0 -o %t | grep -qx idle" 30 || fail "after a passing re-screen: $(node_state) $(node_reason)"
scontrol -o show reservation dravenkel-rescreen-fleet0 >/dev/null 2>&1 && fail "the reservation is left"

# A cancelled screen: no pass, whatever its exit status says.
job=$(DRAVENKEL_DURATION=120s screen --chdir="$work/good")
wait_for "test -e '$work/results/job-$job.started'" 30 || fail "the screen did not start"
scancel "$job"
wait_job "$job"
expect_drained "dravenkel: not screened: .* \(job $job\)"

# Re-screened with the damaged data: drained again.
status=0
timeout 120 "$contrib/dravenkel-rescreen" fleet0 --chdir="$work/bad" --output="$work/rescreen.out" \
  >"$work/rescreen.log" 2>&1 || status=$?
[ "$status" = 1 ] || fail "re-screen of a failing node exited $status: $(cat "$work/rescreen.log")"
expect_drained "dravenkel: errors: [1-9][0-9]* floating-point, 0 integer on CPU [0-9,]+ \(job [0-9]+\)"
scontrol -o show reservation dravenkel-rescreen-fleet0 >/dev/null 2>&1 && fail "the reservation is left"

pids=("${cluster_pids[@]}")
cluster_stop
for pid in "${pids[@]}"; do
  if kill -0 "$pid" 2>/dev/null; then fail "daemon $pid still runs"; fi
done
echo "slurm: all checks passed in $SECONDS s"
