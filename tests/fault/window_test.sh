#!/usr/bin/env bash
# The real program with its window, its check workers made by ptrace to fault as an unstable
# processor would (fault_injector): a floating-point worker's invalid address is logged by the
# window's monitor while the program runs on; then, with an integer worker held so that it
# misses its stop, the Close command still ends the program in order: the worker's lines, the
# log's last line, status 0.
source "$(dirname "$0")/../e2e/harness.sh"
: "${FAULT_INJECTOR:?}"
e2e_setup
e2e_data_files
e2e_start

processor_of() { sed -n 's/^processor=\([0-9]*\) .*/\1/p' <<<"$1"; }

injected=$("$FAULT_INJECTOR" "$E2E_PID" address float) || e2e_fail "nothing injected"
e2e_log "address: $injected"
float=$(processor_of "$injected")
e2e_wait_log "Floating Point Error, Processor #$float" 10
kill -0 "$E2E_PID" || e2e_fail "the program did not run on after the fault"

e2e_background --name injector "$FAULT_INJECTOR" "$E2E_PID" hold int
held=$E2E_DIR/injector.err
for _ in $(seq 200); do
  grep -q '^processor=' "$held" 2>/dev/null && break
  sleep 0.05
done
injected=$(grep '^processor=' "$held") || e2e_fail "no worker held: $(cat "$held")"
e2e_log "hold: $injected"
int=$(processor_of "$injected")

e2e_click_window 151 156
e2e_wait_exit 30
messages=$(e2e_log_messages)
expected=$(printf '%s\n' "Dravenkel started!" "Floating Point Error, Processor #$float" \
  "Integer Operaions check did not stop, Processor #$int" \
  "Integer Operaions Error, Processor #$int" "Dravenkel Destroyed!")
[ "$messages" = "$expected" ] || e2e_fail "log \"$messages\", not \"$expected\""
e2e_log "ok"
