#!/usr/bin/env bash
# The Kubernetes manifests and the node-problem-detector plugin, validated offline (no
# cluster runs here) with validate-manifests.py: the shipped files pass, naming the fields
# newer than the client library's API, and each broken copy in the table is rejected.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
dir=$top/contrib/kubernetes
validate="/usr/bin/python3 $top/tests/fleet/validate-manifests.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

$validate "$dir"/*.yaml "$dir"/*.json || fail "the shipped manifests do not pass"

# The plugin reads the report where the background pods write it.
report=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["rules"][0]["args"][0])' \
  "$dir/dravenkel-npd.json")
grep -q -- "--report $report" "$dir/dravenkel-background.yaml" ||
  fail "the plugin reads $report, which the background pods do not write"

# file % sed expression % what is wrong
cases=(
  "dravenkel-screen-job.yaml%s/restartPolicy: Never/restartPolicy: OnFailure/%a failure policy on a restarting pod"
  "dravenkel-screen-job.yaml%s/backoffLimit:/backOffLimit:/%a misspelt field"
  "dravenkel-screen-job.yaml%s/^      containers:/      initContainers:/%a pod with no containers"
  "dravenkel-screen-job.yaml%s/action: FailJob/action: Fail/%an unknown failure policy action"
  "dravenkel-screen-job.yaml%s/^  backoffLimit: 2/  backoffLimit: 2\n  managedBy: example.com\/queue/%a newer field not named with its version"
  "dravenkel-screen-job.yaml%s/cpu: \"CPUS\"/cpu: 1500m/%part of a CPU"
  "dravenkel-screen-job.yaml%s/memory: 64Mi/memory: 64MB/%a quantity that does not parse"
  "dravenkel-screen-job.yaml%s/containerName: screen/containerName: screener/%a failure policy naming no container"
  "dravenkel-screen-job.yaml%s/activeDeadlineSeconds: 1800/activeDeadlineSeconds: \"1800\"/%a string for a number"
  "dravenkel-background.yaml%s/priorityClassName: dravenkel-background/priorityClassName: dravenkel-idle/%an undefined priority class"
  "dravenkel-background.yaml%s/^preemptionPolicy: Never/preemptionPolicy: PreemptLowerPriority/%a background class that preempts"
  "dravenkel-background.yaml%s/^kind: PriorityClass/kind: PriorityKlass/%a kind with no model"
  "dravenkel-npd.json%s/\"condition\": \"ProcessorScreenFailed\"/\"condition\": \"ProcessorScreenFail\"/%a rule on an undeclared condition"
  "dravenkel-npd.json%s/\"type\": \"permanent\"/\"type\": \"lasting\"/%an unknown rule type"
)
for case in "${cases[@]}"; do
  IFS=% read -r file expression what <<<"$case"
  rm -rf "$work/broken" && mkdir "$work/broken"
  cp "$dir"/* "$work/broken/"
  sed -i "$expression" "$work/broken/$file"
  cmp -s "$dir/$file" "$work/broken/$file" && fail "$what: the case changed nothing"
  if out=$($validate "$work/broken"/*.yaml "$work/broken"/*.json); then
    fail "$what: accepted"
  fi
  echo "rejected, $what: $(echo "$out" | grep -v '^newer than' | head -n1 | sed "s|$work/broken/||")"
done
echo "kubernetes manifests: all checks passed"
