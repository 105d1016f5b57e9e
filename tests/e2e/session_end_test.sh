#!/usr/bin/env bash
# The desktop session ends under the running program: logind's SIGTERM, the session leader's
# SIGHUP, both together as logind sends them at a logout, or the display going away. Each
# time the program ends in order: status 0, and the log's last line is "Dravenkel Destroyed!".
source "$(dirname "$0")/harness.sh"
artifacts=$E2E_ARTIFACTS

end_session() {
  E2E_ARTIFACTS=$artifacts/$1
  e2e_setup
  e2e_data_files
  e2e_start
  case $1 in
    sigterm) kill -TERM "$E2E_PID" ;;
    sighup) kill -HUP "$E2E_PID" ;;
    logout) kill -TERM "$E2E_PID" && kill -HUP "$E2E_PID" ;;
    display-lost) kill "$E2E_XVFB_PID" ;;
  esac
  e2e_wait_exit 20
  local messages
  messages=$(e2e_log_messages)
  [ "$(printf '%s\n' "$messages" | tail -n1)" = "Dravenkel Destroyed!" ] ||
    e2e_fail "$1: the log does not end with the last line: $messages"
  [ "$(printf '%s\n' "$messages" | grep -cx 'Dravenkel Destroyed!')" -eq 1 ] ||
    e2e_fail "$1: the last line written more than once: $messages"
  e2e_log "ok: $1"
}

# One program, display and temporary folder per case; a subshell ends each with its teardown.
for case in sigterm sighup logout display-lost; do
  (end_session "$case")
done
