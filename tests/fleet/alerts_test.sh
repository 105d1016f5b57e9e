#!/usr/bin/env bash
# The alert rules on real data: screens write their metrics into a textfile folder, a real
# node_exporter serves them and a real Prometheus scrapes it and evaluates the shipped rules,
# all on the loopback of a private network namespace, every second. A damaged data file fires
# "errors counted" and "errors on every processor" (not "on some"); a clean screen clears
# them; a screen stopped before its duration fires "ended early". The exporter scrapes the
# file without error and logs none.
set -euo pipefail
if [ "${FLEET_NETNS:-}" != 1 ]; then
  FLEET_NETNS=1 exec unshare --net bash "$0" "$@"
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/tests/fleet/program.sh"
. "$top/tests/fleet/slurm-cluster.sh" # wait_for
work=$(mktemp -d)
pids=()
stop() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop EXIT
fail() {
  echo "FAIL: $*" >&2
  tail -n 5 "$work"/*.log >&2
  exit 1
}

fleet_program "$work"
ip link set lo up
mkdir -p "$work/textfile" "$work/good"
cp "$DRAVENKEL_DATA/fF.dat" "$DRAVENKEL_DATA/fI.dat" "$work/good/"
damaged_data "$work/bad"

prometheus-node-exporter --web.listen-address=127.0.0.1:9100 --collector.disable-defaults \
  --collector.textfile --collector.textfile.directory="$work/textfile" >"$work/node_exporter.log" 2>&1 &
pids+=($!)
cat >"$work/prometheus.yml" <<EOF
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - $top/contrib/prometheus/dravenkel-rules.yml
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ["127.0.0.1:9100"]
EOF
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
  --web.listen-address=127.0.0.1:9090 >"$work/prometheus.log" 2>&1 &
pids+=($!)

# query PROMQL: the result's label sets and values, one "labels value" line per series.
query() {
  /usr/bin/python3 - "$1" <<'PY'
import json, sys, urllib.parse, urllib.request
url = "http://127.0.0.1:9090/api/v1/query?" + urllib.parse.urlencode({"query": sys.argv[1]})
for r in json.load(urllib.request.urlopen(url, timeout=5))["data"]["result"]:
    print(r["metric"].get("alertname", ""), r["value"][1])
PY
}
firing() { query 'ALERTS{alertstate="firing"}' | cut -d' ' -f1 | sort | xargs; }
export -f query firing
expect_firing() {  # the alert names, sorted, space separated ("" for none)
  wait_for "[ \"\$(firing)\" = '$1' ]" 30 || fail "firing: '$(firing)', not '$1'"
  [ "$(query 'max(node_textfile_scrape_error)')" = " 0" ] || fail "node_exporter could not read the file"
  echo "firing: ${1:-nothing}"
}
screen() {  # DATA_FOLDER ARGS...
  local dir=$1
  shift
  (cd "$dir" && exec "$work/bin/dravenkel-cli" --metrics "$work/textfile/dravenkel.prom" \
    --report "$work/report.json" "$@") >"$work/screen.out" 2>&1
}

wait_for "query up | grep -q ' 1$'" 30 || fail "Prometheus does not scrape node_exporter"
status=0
screen "$work/bad" --duration 2s || status=$?
[ "$status" = 1 ] || fail "a damaged data file: exit $status"
expect_firing "DravenkelErrorsCounted DravenkelErrorsOnEveryProcessor"

screen "$work/good" --duration 2s || fail "a clean screen failed: $(cat "$work/screen.out")"
expect_firing ""

(cd "$work/good" && exec "$work/bin/dravenkel-cli" --metrics "$work/textfile/dravenkel.prom" \
  --duration 60s) >"$work/screen.out" 2>&1 &
run=$!
wait_for "grep -q '^dravenkel_running 1' '$work/textfile/dravenkel.prom'" 30 || fail "no metrics while running"
kill -TERM "$run" 2>/dev/null || true
status=0
wait "$run" || status=$?
[ "$status" = 3 ] || fail "a screen stopped early: exit $status"
expect_firing "DravenkelScreenEndedEarly"

# Duplicate series or a conflicting HELP leave scrape_error at 0: only the log tells.
if grep -Ei 'level=(error|warn)' "$work/node_exporter.log" | grep -v 'running as root'; then
  fail "node_exporter logged a fault"
fi
echo "alerts: all checks passed"
