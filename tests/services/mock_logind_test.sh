#!/usr/bin/env bash
# The mock-logind harness itself: it refuses to talk to any bus but its own, hands back the
# command's status, stops a command that runs too long, and leaves nothing behind.
# usage: mock_logind_test.sh MOCK_LOGIND
set -u
harness=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# Inside mode with the machine's system bus, or with a bus the harness did not start.
DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket MOCK_LOGIND_BUS= \
  "$harness" --print-calls 2>/dev/null
[ $? -eq 125 ] || fail "--print-calls did not refuse the machine's bus"
DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket \
  MOCK_LOGIND_BUS=unix:path=/tmp/elsewhere "$harness" --wait-for PowerOff --timeout 1 2>/dev/null
[ $? -eq 125 ] || fail "--wait-for did not refuse a bus that is not the harness's"

# The command's status comes back; the private bus and its folder are gone afterwards.
"$harness" --calls "$tmp/calls" -- sh -c 'echo "$MOCK_LOGIND_LOG" > "$0"; exit 7' "$tmp/log-path"
[ $? -eq 7 ] || fail "the command's status was not handed back"
folder=$(dirname "$(cat "$tmp/log-path")")
[ -n "$folder" ] && [ ! -e "$folder" ] || fail "the harness left $folder behind"
[ -f "$tmp/calls" ] && [ ! -s "$tmp/calls" ] || fail "a command that called nothing left calls"

# A command that runs too long is stopped with its children.
start=$(date +%s)
"$harness" --timeout 1 -- sh -c 'sleep 60 & sleep 60' 2>/dev/null
[ $? -eq 124 ] || fail "an overlong command was not reported as timed out"
[ $(($(date +%s) - start)) -lt 30 ] || fail "the overlong command was not stopped"
echo "mock-logind harness: ok"
