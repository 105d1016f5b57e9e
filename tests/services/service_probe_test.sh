#!/usr/bin/env bash
# Checks the desktop services through service_probe without reaching the machine's system
# bus or sound: usage  service_probe_test.sh PROBE MOCK_LOGIND MODE
#   request      two requests reach a mock logind as SetWallMessage(message, true) then
#                PowerOff(false), twice, in that order
#   unreachable  no system bus: the requests return at once, say nothing, and the program
#                ends normally
#   stalled      a system bus that never answers: the requests still return at once
#   beep         every sound type returns at once with no sound system, and the program ends
set -u
probe=$1 harness=$2 mode=$3
tmp=$(mktemp -d)
listener=
cleanup() {
  [ -n "$listener" ] && kill "$listener" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
no_bus="unix:path=$tmp/no-such-socket"
# Nothing of the real user's: a private home, config and runtime folder.
mkdir -p "$tmp/home/.config" && mkdir -m 700 "$tmp/run"
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_RUNTIME_DIR=$tmp/run

case $mode in
request)
  "$harness" --timeout 60 --calls "$tmp/calls" -- "$probe" request 2
  status=$?
  [ $status -eq 0 ] || { echo "probe under the mock ended with $status"; cat "$tmp/calls" 2>/dev/null; exit 1; }
  m='"Dravenkel found error in CPU/FPU! System will be shutdown."'
  printf 'SetWallMessage %s true\nPowerOff false\nSetWallMessage %s true\nPowerOff false\n' \
    "$m" "$m" >"$tmp/expected"
  diff -u "$tmp/expected" "$tmp/calls" || exit 1
  ;;
unreachable)
  DBUS_SYSTEM_BUS_ADDRESS=$no_bus DBUS_SESSION_BUS_ADDRESS=$no_bus \
    timeout 20 "$probe" unreachable 2 2>"$tmp/err"
  status=$?
  [ $status -eq 0 ] || { echo "probe ended with $status"; cat "$tmp/err"; exit 1; }
  [ ! -s "$tmp/err" ] || { echo "not silent:"; cat "$tmp/err"; exit 1; }
  ;;
stalled)
  sock=$tmp/silent-bus
  /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(16)
conns = []
while True:
    c, _ = s.accept(); conns.append(c)
' "$sock" &
  listener=$!
  for _ in $(seq 100); do [ -S "$sock" ] && break; sleep 0.05; done
  DBUS_SYSTEM_BUS_ADDRESS=unix:path=$sock DBUS_SESSION_BUS_ADDRESS=$no_bus \
    SERVICE_PROBE_STALLED_BUS=unix:path=$sock timeout 20 "$probe" stalled 2
  status=$?
  [ $status -eq 0 ] || { echo "probe ended with $status"; exit 1; }
  ;;
beep)
  DBUS_SYSTEM_BUS_ADDRESS=$no_bus DBUS_SESSION_BUS_ADDRESS=$no_bus CANBERRA_DRIVER=none \
    timeout 20 "$probe" beep
  status=$?
  [ $status -eq 0 ] || { echo "probe ended with $status"; exit 1; }
  ;;
*)
  echo "unknown mode $mode"
  exit 2
  ;;
esac
echo "$mode: ok"
