#!/usr/bin/env bash
# The real program without a window, one of its check workers made by ptrace to fault as an
# unstable processor would make it (fault_injector): an invalid address on a floating-point
# worker, a division by zero on an integer worker, a countdown to the next comparison thrown
# off on a worker of each kind (its pass compares nothing more, so no mismatch shows it), a
# worker that misses its stop. Each time the program runs on: one error on that worker's
# processor, in the log and the exit status (1), and the log's last line written.
set -euo pipefail
: "${DRAVENKEL_EXE:?}" "${DRAVENKEL_DATA:?}" "${FAULT_INJECTOR:?}"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
injector_pid=""
trap '[ -z "$injector_pid" ] || kill "$injector_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.state
export LC_ALL=C
mkdir -p "$HOME" "$work/bin" "$work/run"
cp "$DRAVENKEL_EXE" "$work/bin/Dravenkel"
cp "$DRAVENKEL_DATA/fF.dat" "$DRAVENKEL_DATA/fI.dat" "$work/run/"
log=$work/bin/Dravenkel.log
cd "$work/run"

# The log's messages, one a line (the time stamps cut off).
messages() { sed -e 's/: \t .*$//' "$log"; }

# hold PID KIND: the injector holds a KIND worker of PID until the program ends (it misses its
# stop); returns once its first line, in $work/held, says which (or it has failed).
hold() {
  # Emptied first: the background job's own redirection may come after the first look.
  : >"$work/held"
  "$FAULT_INJECTOR" "$1" hold "$2" >"$work/held" &
  injector_pid=$!
  for _ in $(seq 200); do
    [ -s "$work/held" ] && break
    kill -0 "$injector_pid" 2>/dev/null || break
    sleep 0.05
  done
}

# run_case ACTION KIND SECONDS LINE...: runs the program for SECONDS with the injector doing
# ACTION to a KIND worker; expects exit status 1, the log's lines for that worker's
# processor (each LINE with "#N" for it) and no other error line, and the last line.
run_case() {
  local action=$1 kind=$2 seconds=$3
  shift 3
  rm -f "$log"
  ../bin/Dravenkel --no-window --duration "${seconds}s" >"$work/out" 2>"$work/err" &
  local pid=$! status=0 injected processor
  if [ "$action" = hold ]; then
    hold "$pid" "$kind"
    injected=$(cat "$work/held")
  else
    injected=$("$FAULT_INJECTOR" "$pid" "$action" "$kind") || true
  fi
  wait "$pid" || status=$?
  if [ -n "$injector_pid" ]; then
    wait "$injector_pid" || fail "$action: the injector failed"
    injector_pid=""
  fi
  [ -n "$injected" ] || fail "$action: nothing injected"
  echo "$action: $injected" >&2
  processor=$(sed -n 's/^processor=\([0-9]*\) .*/\1/p' <<<"$injected")
  [ "$status" -eq 1 ] || fail "$action: exit status $status, not 1: $(cat "$work/err")"
  local got expected
  got=$(messages | grep -e 'Error, Processor' -e 'did not stop' || true)
  expected=$(for line in "$@"; do echo "${line}${processor}"; done)
  [ "$got" = "$expected" ] || fail "$action: error lines \"$got\", not \"$expected\""
  [ "$(messages | tail -n1)" = "Dravenkel Destroyed!" ] ||
    fail "$action: the log does not end with its last line: $(messages)"
  grep -q "Crashed" "$log" && fail "$action: a fault was not contained: $(messages)"
  return 0
}

# running_workers PID: how many of PID's check workers (its threads pinned to one processor)
# are still running, the one the injector holds (in a tracing stop) left out.
running_workers() {
  local task count=0
  for task in /proc/"$1"/task/*; do
    [ "${task##*/}" = "$1" ] && continue
    awk '/^State:/ { traced = ($2 == "t") }
         /^Cpus_allowed_list:/ { single = ($2 ~ /^[0-9]+$/) }
         END { exit !(single && !traced) }' "$task/status" 2>/dev/null && count=$((count + 1))
  done
  echo "$count"
}

# A worker that misses its stop, and the user asks twice to end: the second SIGTERM ends the
# wait for it at once (it has not been shown not to stop in its time: no error, exit 5),
# with the log's last line and the report.
asked_twice() {
  rm -f "$log"
  ../bin/Dravenkel --no-window --json >"$work/out" 2>"$work/err" &
  local pid=$! status=0 processor
  hold "$pid" int
  [ -s "$work/held" ] || fail "asked twice: nothing held"
  kill -TERM "$pid"
  # The first SIGTERM has been taken (the run stops) once it is no longer pending.
  local pending
  for _ in $(seq 200); do
    pending=$(awk '/^ShdPnd:/ { print $2 }' "/proc/$pid/status")
    (((0x$pending & (1 << (15 - 1))) == 0)) && break
    sleep 0.05
  done
  # The second ask comes once the other workers have ended their stop, so only the held one
  # is still running when it cuts the wait short.
  for _ in $(seq 200); do
    [ "$(running_workers "$pid")" -eq 0 ] && break
    sleep 0.05
  done
  kill -TERM "$pid"
  wait "$pid" || status=$?
  wait "$injector_pid" || fail "asked twice: the injector failed"
  injector_pid=""
  echo "asked twice: $(cat "$work/held")" >&2
  processor=$(sed -n 's/^processor=\([0-9]*\) .*/\1/p' "$work/held")
  [ "$status" -eq 5 ] || fail "asked twice: exit status $status, not 5: $(cat "$work/err")"
  local got
  got=$(messages | grep -e 'Error, Processor' -e 'did not stop' -e 'still running' || true)
  [ "$got" = "Integer Operaions check still running, Processor #$processor" ] ||
    fail "asked twice: error lines \"$got\""
  [ "$(messages | tail -n1)" = "Dravenkel Destroyed!" ] ||
    fail "asked twice: the log does not end with its last line: $(messages)"
  grep -q '"ended_by":"SIGTERM","exit_code":5,.*"errors":{"float":0,"int":0}' "$work/out" ||
    fail "asked twice: the report: $(cat "$work/out")"
}

run_case address float 4 'Floating Point Error, Processor #'
run_case divide int 4 'Integer Operaions Error, Processor #'
run_case skip float 4 'Floating Point Error, Processor #'
run_case skip int 4 'Integer Operaions Error, Processor #'
run_case hold int 2 'Integer Operaions check did not stop, Processor #' \
  'Integer Operaions Error, Processor #'
asked_twice
echo "ok"
