#!/usr/bin/env bash
# The real 64-bit Dravenkel.exe under wine64 without a window, one of its floating-point check
# workers made by ptrace to access an invalid address as an unstable processor would make it
# (the host's fault_injector: Wine's threads are the process's own Linux threads, pinned to
# their processor as the program asked, and Wine turns the fault into the access violation
# the program's exception handler takes). The program runs on: one error on that worker's
# processor, in the log and the exit status (1), and the log's last line written.
# Usage: fault.sh DRAVENKEL_EXE DATA_DIR FAULT_INJECTOR. Uses the prefix of the test fixture
# (DRAVENKEL_WINE_FIXTURE) or a private one; never the user's own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine.sh"
exe=$1 data=$2 injector=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/dravenkel-wine-fault-XXXXXX")
prog_pid=""
fail() {
  echo "wine fault: FAIL: $*" >&2
  [ -f "$work/run/Dravenkel.log" ] && sed 's/^/  log: /' "$work/run/Dravenkel.log" >&2
  exit 1
}
cleanup() {
  local status=$?
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null || true
  wine_end_own
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

wine_fixture_or_own "$work" || fail "the virtual X server did not start"

dir=$work/run
mkdir -p "$dir"
cp "$exe" "$data/fF.dat" "$data/fI.dat" "$dir/"
# The run's length leaves Wine's start and the injection (which waits for the workers) time
# to happen well within it.
(cd "$dir" && exec "$WINE64" ./Dravenkel.exe --no-window --duration 8s </dev/null \
  >"$work/out.log" 2>&1) &
prog_pid=$!
injected=$("$injector" "$prog_pid" address float) || fail "nothing injected"
echo "wine fault: $injected"
processor=$(sed -n 's/^processor=\([0-9]*\) .*/\1/p' <<<"$injected")
status=0
wait "$prog_pid" || status=$?
prog_pid=""
[ "$status" -eq 1 ] || fail "exit status $status, not 1: $(cat "$work/out.log")"
messages=$(sed -e 's/: \t .*$//' -e 's/\r$//' "$dir/Dravenkel.log")
errors=$(grep -e 'Error, Processor' -e 'did not stop' -e 'Crashed' <<<"$messages" || true)
[ "$errors" = "Floating Point Error, Processor #$processor" ] ||
  fail "error lines \"$errors\", not the one for processor $processor"
[ "$(tail -n1 <<<"$messages")" = "Dravenkel Destroyed!" ] || fail "the log does not end with its last line"
echo "wine fault: ok"
