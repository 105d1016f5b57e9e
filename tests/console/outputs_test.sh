#!/usr/bin/env bash
# What a scheduler reads of a run without a window, end to end with no display: the run
# report (--report, --json), the exit codes of an early stop, the event records (--events)
# and the metrics file (--metrics) as a real node_exporter's textfile collector scrapes it
# on 127.0.0.1.
set -euo pipefail
: "${DRAVENKEL_EXE:?}" "${DRAVENKEL_DATA:?}"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
export QT_QPA_PLATFORM=no-such-platform
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.state
export LC_ALL=C
mkdir -p "$HOME" "$work/bin" "$work/out"
# The program alone in its folder; the data in the working folder of each run.
cp "$DRAVENKEL_EXE" "$work/bin/"
exe=$work/bin/$(basename "$DRAVENKEL_EXE")
mkdir -p "$work/run"
cp "$DRAVENKEL_DATA/fF.dat" "$DRAVENKEL_DATA/fI.dat" "$work/run/"
cd "$work/run"
out=$work/out

# check_json FILE PYTHON: runs PYTHON with r = FILE's JSON (one object on one line).
check_json() {
  python3 - "$1" "$2" <<'EOF' || fail "$1: $(cat "$1")"
import json, sys
text = open(sys.argv[1]).read()
assert text.endswith("\n") and text.count("\n") == 1, "not one line"
r = json.loads(text)
exec(sys.argv[2])
EOF
}
# check_events FILE PYTHON: every line parses; runs PYTHON with e = the records.
check_events() {
  python3 - "$1" "$2" <<'EOF' || fail "$1: $(cat "$1")"
import json, sys
e = [json.loads(line) for line in open(sys.argv[1]).read().splitlines()]
exec(sys.argv[2])
EOF
}
# wait_for FILE [PATTERN]: until FILE exists (and has a line matching PATTERN).
wait_for() {
  for _ in $(seq 300); do
    [ -e "$1" ] && { [ $# = 1 ] || grep -q "$2" "$1"; } && return 0
    sleep 0.1
  done
  fail "$1 never appeared${2:+ with $2}: $(cat "$1" 2>/dev/null)"
}

online=$(getconf _NPROCESSORS_ONLN)
# The last processor this process may use: CPU 1 on a machine of two.
cpu=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')

# Pinned to one processor: the report names its operating-system number and the machine's
# online count; --json prints the report alone on standard output, the status on standard
# error, and it is the very report --report wrote.
status=0
taskset -c "$cpu" "$exe" --no-window --duration 2s --json --report "$out/report.json" \
  --events "$out/events.jsonl" >"$out/stdout" 2>"$out/stderr" || status=$?
[ "$status" = 0 ] || fail "pinned run: exit $status: $(cat "$out/stderr")"
cmp -s "$out/stdout" "$out/report.json" || fail "--json differs from --report: $(cat "$out/stdout")"
grep -q '^Dravenkel: 0:00:0[0-9] elapsed' "$out/stderr" || fail "status: $(cat "$out/stderr")"
check_json "$out/report.json" "
assert r['cpus_online'] == $online, r
assert [row[0] for row in r['cpus']] == [$cpu], r
row = r['cpus'][0]
assert row[1] >= 1 and row[2] == 0 and row[3] is None and row[4] >= 1 and row[5] == 0, r
assert (r['ended_by'], r['exit_code'], r['duration_requested_s']) == ('duration', 0, 2), r
assert 2 <= r['duration_s'] < 10 and r['errors'] == {'float': 0, 'int': 0}, r
assert r['start'] <= r['end'] and r['end'].endswith('Z') and r['version'] == '1.0', r
import socket
assert r['host'] == socket.gethostname(), r
for name in ('fF.dat', 'fI.dat'):
    assert r['data_files'][name]['sha256'], r
"
check_events "$out/events.jsonl" "
assert [x['event'] for x in e] == ['start', 'end'], e
assert e[0]['cpus'] == [$cpu] and e[0]['cpus_online'] == $online, e
assert e[1]['ended_by'] == 'duration' and e[1]['exit_code'] == 0, e
"

# Ended by a signal: before the requested duration it is no pass (exit 3, ended_by names the
# signal); without a duration the run simply ends (exit 0).
for case in "TERM 10s 3" "INT - 0"; do
  read -r signal duration expected <<<"$case"
  args=(--no-window --report "$out/stopped.json" --events "$out/stopped.jsonl")
  [ "$duration" = - ] || args+=(--duration "$duration")
  rm -f "$out/stopped.json" "$out/stopped.jsonl"
  "$exe" "${args[@]}" >/dev/null 2>"$out/stderr" &
  run=$!
  pids+=("$run")
  # The start record: from here on the run takes a signal as its stop request.
  wait_for "$out/stopped.jsonl" '"event":"start"'
  kill -s "$signal" "$run"
  status=0
  wait "$run" || status=$?
  [ "$status" = "$expected" ] || fail "SIG$signal, --duration $duration: exit $status"
  check_json "$out/stopped.json" "
assert (r['ended_by'], r['exit_code']) == ('SIG$signal', $expected), r
assert r['duration_s'] < 9, r
"
  check_events "$out/stopped.jsonl" "
assert e[-1]['event'] == 'end' and e[-1]['ended_by'] == 'SIG$signal', e
"
done

# A damaged floating-point table without its checksum (so it loads, unverified): every
# floating-point worker counts errors, each count's change is an event record, the report
# has each processor's first error and says the file was not verified, and --stop-on-error
# ends the run at once with exit 1.
mkdir -p "$work/damaged"
cp fI.dat "$work/damaged/"
python3 -c 'import sys; b = bytearray(open("fF.dat", "rb").read()[:-40]); b[40] ^= 1; open(sys.argv[1], "wb").write(b)' \
  "$work/damaged/fF.dat"
status=0
(cd "$work/damaged" && "$exe" --no-window --duration 60s --stop-on-error \
  --report "$out/damaged.json" --events "$out/damaged.jsonl" >/dev/null 2>&1) || status=$?
[ "$status" = 1 ] || fail "damaged data: exit $status"
check_json "$out/damaged.json" "
assert (r['ended_by'], r['exit_code']) == ('error', 1), r
assert r['duration_s'] < 30 and r['errors']['float'] > 0 and r['errors']['int'] == 0, r
assert any(row[2] > 0 and row[3] is not None for row in r['cpus']), r
assert all(row[5] == 0 and row[6] is None for row in r['cpus']), r
assert not r['data_files']['fF.dat']['verified'] and r['data_files']['fI.dat']['verified'], r
"
check_events "$out/damaged.jsonl" "
errors = [x for x in e if x['event'] == 'errors']
assert errors and all(x['check'] == 'float' and x['errors'] > 0 for x in errors), e
assert e[0]['event'] == 'start' and e[-1]['event'] == 'end', e
"

# Missing data: nothing checked, exit 2, and still a report and the end record.
mkdir -p "$work/nodata"
status=0
(cd "$work/nodata" && "$exe" --no-window --duration 5s --report "$out/nodata.json" \
  --events "$out/nodata.jsonl" >/dev/null 2>&1) || status=$?
[ "$status" = 2 ] || fail "no data: exit $status"
check_json "$out/nodata.json" "
assert (r['ended_by'], r['exit_code']) == ('data', 2), r
assert r['data_files']['fF.dat'] == {'sha256': None, 'verified': False}, r
"
check_events "$out/nodata.jsonl" "
assert [x['event'] for x in e] == ['start', 'end'] and e[1]['exit_code'] == 2, e
"

# An output that cannot be written is a usage error before anything runs.
for option in --report --metrics --events; do
  status=0
  "$exe" --no-window --duration 1s "$option" "$work/no-such-folder/file" >/dev/null \
    2>"$out/stderr" || status=$?
  [ "$status" = 64 ] || fail "$option in a missing folder: exit $status"
  grep -q 'no-such-folder/file: No such file or directory\|no-such-folder: No such file' \
    "$out/stderr" || fail "$option: no reason given: $(cat "$out/stderr")"
done

# The report and the metrics file only ever appear whole: during a run neither is opened for
# writing under its own name (each is renamed into place); and a run killed with SIGKILL
# leaves the previous report as it was and a start record without an end.
echo '{"previous":true}' >"$out/report.json"
rm -f "$out/events.jsonl"
python3 "$here/watch_folder.py" "$out" >"$work/inotify" &
watcher=$!
pids+=("$watcher")
for _ in $(seq 100); do grep -q watching "$work/inotify" && break; sleep 0.1; done
grep -q watching "$work/inotify" || fail "the folder watcher did not start"
"$exe" --no-window --duration 2s --report "$out/report.json" --metrics "$out/dravenkel.prom" \
  --events "$out/events.jsonl" >/dev/null 2>&1 || fail "watched run failed"
kill -TERM "$watcher"
wait "$watcher" || true
for name in report.json dravenkel.prom; do
  grep -qx "MOVED_TO $name" "$work/inotify" || fail "$name was not renamed into place"
  if grep -Eqx "(MODIFY|CLOSE_WRITE|CREATE) $name" "$work/inotify"; then
    fail "$name was written in place: $(cat "$work/inotify")"
  fi
done
# At the start and at the end.
[ "$(grep -cx 'MOVED_TO dravenkel.prom' "$work/inotify")" -ge 2 ] ||
  fail "the metrics were not written at the start and the end: $(cat "$work/inotify")"
check_json "$out/report.json" "assert r['exit_code'] == 0, r"
cp "$out/report.json" "$out/previous.json"

"$exe" --no-window --duration 60s --report "$out/report.json" --metrics "$out/killed.prom" \
  --events "$out/events.jsonl" >/dev/null 2>&1 &
run=$!
pids+=("$run")
# Killed once the metrics were rewritten while the run went on (after 5 s, with passes).
wait_for "$out/killed.prom" '^dravenkel_passes_total{cpu="[0-9]*",check="float"} [1-9]'
kill -KILL "$run"
wait "$run" 2>/dev/null || true
cmp -s "$out/report.json" "$out/previous.json" || fail "SIGKILL changed the report"
check_events "$out/events.jsonl" "
assert [x['event'] for x in e] == ['start', 'end', 'start'], e
"
grep -qx 'dravenkel_running 1' "$out/killed.prom" || fail "killed run: $(cat "$out/killed.prom")"
if grep -q '^dravenkel_last_run' "$out/killed.prom"; then fail "killed run ended: $(cat "$out/killed.prom")"; fi

# node_exporter's textfile collector scrapes the metrics of a finished run on 127.0.0.1: no
# scrape error, every dravenkel_ metric there, nothing about the file in its log (which alone
# tells of a duplicate series or a conflicting HELP).
exporter=$(command -v prometheus-node-exporter || true)
[ -n "$exporter" ] || fail "prometheus-node-exporter is not installed (scripts/setup.sh)"
mkdir -p "$work/textfile"
cp "$out/dravenkel.prom" "$work/textfile/"
for _ in 1 2 3; do
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$exporter" --web.listen-address="127.0.0.1:$port" --collector.disable-defaults \
    --collector.textfile --collector.textfile.directory="$work/textfile" \
    >"$out/exporter.log" 2>&1 &
  exporter_pid=$!
  pids+=("$exporter_pid")
  : >"$out/scrape"
  for _ in $(seq 100); do
    # Straight to 127.0.0.1, whatever proxy the environment names.
    python3 -c 'import sys, urllib.request as u
opener = u.build_opener(u.ProxyHandler({}))
sys.stdout.write(opener.open(sys.argv[1], timeout=5).read().decode())' \
      "http://127.0.0.1:$port/metrics" >"$out/scrape" 2>/dev/null && break
    kill -0 "$exporter_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$out/scrape" ] && break
  # Another program took the port between its choice and the bind: choose again.
  kill "$exporter_pid" 2>/dev/null || true
  wait "$exporter_pid" 2>/dev/null || true
done
[ -s "$out/scrape" ] || fail "node_exporter did not answer: $(cat "$out/exporter.log")"
grep -qx 'node_textfile_scrape_error 0' "$out/scrape" ||
  fail "scrape error: $(grep textfile "$out/scrape")"
for metric in dravenkel_info dravenkel_running dravenkel_run_start_time_seconds \
  dravenkel_run_duration_seconds dravenkel_run_duration_requested_seconds \
  dravenkel_cpus_online dravenkel_errors_total dravenkel_passes_total \
  dravenkel_data_file_verified dravenkel_last_run_end_time_seconds \
  dravenkel_last_run_exit_code; do
  grep -q "^$metric[{ ]" "$out/scrape" || fail "$metric not scraped"
done
grep -qx 'dravenkel_running 0' "$out/scrape" || fail "the finished run still runs"
kill "$exporter_pid"
wait "$exporter_pid" 2>/dev/null || true
# (CI runs as root, of which node_exporter warns at its start.)
if grep -v 'running as root user' "$out/exporter.log" | grep -E 'level=(warn|error)|dravenkel'; then
  fail "node_exporter's log speaks of the file: $(cat "$out/exporter.log")"
fi
echo ok
