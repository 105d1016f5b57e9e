#!/bin/bash
# A processor screen of one whole node, as a batch job:
#   sbatch --nodelist=NODE dravenkel-screen.sbatch
# The job holds every CPU of the node (--exclusive); the program pins one worker per CPU
# and its exit status becomes the job's (COMPLETED 0:0 for a pass, FAILED 1:0 after an
# error, 2:0 with bad data). The report it leaves on the node is what the Epilog judges.
# Give the time limit some margin over DRAVENKEL_DURATION: a screen stopped by its limit
# is not a pass.
#SBATCH --job-name=dravenkel-screen
#SBATCH --nodes=1
#SBATCH --ntasks=1
#SBATCH --exclusive
#SBATCH --time=30:00
set -u
# Slurm runs a copy of this script: the defaults are here, as in dravenkel-slurm.conf.
site=${DRAVENKEL_SLURM_CONF:-/etc/default/dravenkel-slurm}
if [ -r "$site" ]; then . "$site"; fi
: "${DRAVENKEL:=/usr/bin/dravenkel-cli}" "${DRAVENKEL_RESULTS:=/var/lib/dravenkel/slurm}"
: "${DRAVENKEL_DURATION:=10m}"
results=$DRAVENKEL_RESULTS
# The mark tells the Epilog this job was a screen (Slurm 22.05 gives an Epilog neither the
# job's name nor its comment), so a screen that leaves no report is "not screened".
: >"$results/job-$SLURM_JOB_ID.started" || exit 2
exec "$DRAVENKEL" --duration "$DRAVENKEL_DURATION" \
  --report "$results/job-$SLURM_JOB_ID.json" --events "$results/events.jsonl"
