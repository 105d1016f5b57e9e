#!/usr/bin/env bash
# The real program, with AutoShutdown stored as on and a corrupted fF.dat: every changed
# worker is logged and followed by a power-off request, which reaches the mock logind.
source "$(dirname "$0")/harness.sh"
e2e_setup
e2e_data_files corrupt-float
e2e_store_dword 'Software\Zemblux\DravenKel' AutoShutdown 1
e2e_start

"$MOCK_LOGIND" --wait-for PowerOff --timeout 20 || e2e_fail "no PowerOff request reached logind"
e2e_screenshot armed

# Requests come in pairs: the wall message, then the power-off without interaction.
calls=$("$MOCK_LOGIND" --print-calls)
wall='SetWallMessage "Dravenkel found error in CPU/FPU! System will be shutdown." true'
expected=$(printf '%s\nPowerOff false\n' "$wall")
[ "$(printf '%s\n' "$calls" | head -n2)" = "$expected" ] ||
  e2e_fail "unexpected calls: $calls"
printf '%s\n' "$calls" | awk -v wall="$wall" '
  NR % 2 == 1 && $0 != wall { bad = 1 }
  NR % 2 == 0 && $0 != "PowerOff false" { bad = 1 }
  END { exit bad }' || e2e_fail "calls not in wall message, power-off pairs: $calls"

# The Close command ends the run; the log holds the start, the errors and the end, each
# line as "message: \t date time \r\n".
e2e_click_window 151 156
e2e_wait_exit
messages=$(e2e_log_messages)
[ "$(printf '%s\n' "$messages" | head -n1)" = "Dravenkel started!" ] ||
  e2e_fail "the log does not start with the start line: $messages"
[ "$(printf '%s\n' "$messages" | tail -n1)" = "Dravenkel Destroyed!" ] ||
  e2e_fail "the log does not end with the last line: $messages"
printf '%s\n' "$messages" | grep -qx 'Floating Point Error, Processor #0' ||
  e2e_fail "no floating-point error line: $messages"
if printf '%s\n' "$messages" | grep -v -e '^Dravenkel started!$' -e '^Dravenkel Destroyed!$' \
     -e '^Reference data has no checksum, its table is not verified: fF.dat$' \
     -e '^Floating Point Error, Processor #[0-9]*$'; then
  e2e_fail "unexpected log lines"
fi
LC_ALL=C grep -qvP '^.*: \t \S.* \r$' "$E2E_LOG" && e2e_fail "a log line is not in the log's format"
errors=$(printf '%s\n' "$messages" | grep -c '^Floating Point Error')
requests=$("$MOCK_LOGIND" --print-calls | grep -c '^PowerOff')
[ "$requests" -ge 1 ] && [ "$requests" -le "$errors" ] ||
  e2e_fail "$requests power-off requests for $errors error lines"
e2e_log "ok: $errors error lines, $requests power-off requests"
