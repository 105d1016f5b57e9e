#!/usr/bin/env bash
# Overheat for an ordinary user: the raises the kernel refuses are asked of RealtimeKit (a
# mock on a private bus, never the machine's), limited to its MinNiceLevel, and the normal
# values come back afterwards; with no service, or one that refuses, nothing changes and
# standard error says so once.
#   usage: realtimekit_test.sh PROBE MOCK_RTKIT granted|limited|refused|absent
# Needs root to run the probe as nobody (the mock applies the values with root's right);
# otherwise skipped (77).
set -u
probe=$1 harness=$2 mode=$3
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to run the probe as an ordinary user"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
cp "$probe" "$tmp/priority_probe"
as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$tmp"
         XDG_RUNTIME_DIR="$tmp" "$tmp/priority_probe")
run() {
  # The probe starts at nice 0 whatever this test runs at.
  "$@" nice -n "$((0 - $(nice)))" "${as_user[@]}" >"$tmp/out" 2>"$tmp/err"
}
case $mode in
granted) run "$harness" --calls "$tmp/calls" -- ;;
limited) run "$harness" --min-nice -5 --calls "$tmp/calls" -- ;;
refused) run "$harness" --refuse --calls "$tmp/calls" -- ;;
absent)
  DBUS_SYSTEM_BUS_ADDRESS=unix:path=$tmp/no-such-socket \
    DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-such-socket run timeout 30
  ;;
*) echo "unknown mode $mode"; exit 2 ;;
esac
status=$?
[ $status -eq 0 ] || { echo "probe ended with $status"; cat "$tmp/err"; exit 1; }
case $mode in
granted) expected=$'on: main -10 workers -14 -14\noff: main 0 workers 2 2' lines=0 ;;
limited) expected=$'on: main -5 workers -5 -5\noff: main 0 workers 2 2' lines=0 ;;
*) expected=$'on: main 0 workers 2 2\noff: main 0 workers 2 2' lines=1 ;;
esac
[ "$(cat "$tmp/out")" = "$expected" ] ||
  { echo "nice values:"; cat "$tmp/out"; echo "expected:"; echo "$expected"; cat "$tmp/err"; exit 1; }
[ "$(grep -c 'priority' "$tmp/err")" -eq $lines ] || { echo "stderr:"; cat "$tmp/err"; exit 1; }
if [ "$mode" = granted ]; then
  grep -q '^MakeThreadHighPriority [0-9]* -10$' "$tmp/calls" &&
    [ "$(grep -c ' -14$' "$tmp/calls")" -eq 2 ] || { echo "requests:"; cat "$tmp/calls"; exit 1; }
fi
echo "$mode: ok"
