#!/usr/bin/env bash
# The display goes away during the program's start-up, after the program's own check has
# reached it: between that check and Qt's connection, and at points spread over the start-up
# traffic (Qt's connection, the window, the first log line). Every time the program ends as it
# does when the display cannot be reached at all: the same exit status and the same message
# as the last line on standard error, never an abort. The display is a relay
# (tests/support/x11-cutter) in front of the virtual X server that passes the check's
# connection whole and cuts the next one after a number of bytes.
source "$(dirname "$0")/harness.sh"
cutter=$(cd "$(dirname "$0")/../support" && pwd)/x11-cutter
e2e_setup
e2e_data_files
e2e_require_private_bus
server=/tmp/.X11-unix/X${DISPLAY#:}
[ -S "$server" ] || e2e_fail "no socket for the virtual display at $server"

# A TCP port no one listens on: the display number 127.0.0.1:(port - 6000).
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
[ "$port" -gt 6000 ] || e2e_fail "port $port gives no display number"
display=127.0.0.1:$((port - 6000))

# Runs the program on $display; prints its exit status and the last line of its standard
# error.
run_program() {
  local status=0
  (cd "$E2E_DIR/work" && DISPLAY=$display timeout -s KILL 60 "$E2E_DIR/bin/Dravenkel" \
    2>"$E2E_DIR/program.err") || status=$?
  echo "$status $(tail -n1 "$E2E_DIR/program.err")"
}

expected=$(run_program)
[ "$expected" = "0 Dravenkel: Cannot open the display \"$display\"." ] ||
  e2e_fail "an unreachable display: $expected"

# The start-up here takes about 36-40 kB from the server before the application's loop
# runs; the first log line comes after about 33 kB.
for cut in ${DISPLAY_CUTS:-0 1 100 1000 5000 15000 25000 30000 33000 36000}; do
  e2e_background "$cutter" "$port" "$server" "$cut"
  relay=$E2E_BACKGROUND_PID
  for _ in $(seq 100); do grep -q ready "$E2E_DIR/x11-cutter"*.err 2>/dev/null && break; sleep 0.1; done
  seen=$(run_program)
  e2e_end_background "$relay"
  rm -f "$E2E_DIR/x11-cutter"*.err
  cp "$E2E_DIR/program.err" "$E2E_ARTIFACTS/program-cut-$cut.err"
  grep -q 'Aborted\|core dumped' "$E2E_DIR/program.err" && e2e_fail "cut after $cut bytes: an abort"
  [ "$seen" = "$expected" ] ||
    e2e_fail "display cut after $cut bytes: \"$seen\", not \"$expected\""
  e2e_log "ok: cut after $cut bytes"
done
