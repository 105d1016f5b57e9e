#!/usr/bin/env bash
# The run without a window end to end, with no display at all: no DISPLAY, no WAYLAND_DISPLAY
# and a Qt platform that does not exist (making any window library object would abort).
# Runs inside mock-logind, so --shutdown-on-error reaches a mock on a private bus.
# DRAVENKEL_PROGRAM says which program DRAVENKEL_EXE is: "desktop" (Dravenkel --no-window)
# or "headless" (dravenkel-cli, which also takes --no-window and needs no desktop library;
# HEADLESS_BENCH then reads its peak memory).
set -euo pipefail
: "${DRAVENKEL_EXE:?}" "${DRAVENKEL_DATA:?}" "${MOCK_LOGIND:?}" "${DRAVENKEL_PROGRAM:?}"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
export QT_QPA_PLATFORM=no-such-platform QT_DEBUG_PLUGINS=1
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.state
export LC_ALL=C
mkdir -p "$HOME" "$work/bin"
exe=$work/bin/$(basename "$DRAVENKEL_EXE")
cp "$DRAVENKEL_EXE" "$exe"
log=$work/bin/Dravenkel.log

# A fresh working directory with the shipped data files, or as a case changes them.
fresh() {
  rm -rf "$work/run" "$log"
  mkdir -p "$work/run"
  cp "$DRAVENKEL_DATA/fF.dat" "$DRAVENKEL_DATA/fI.dat" "$work/run/"
  cd "$work/run"
}
messages() { sed 's/: \t .*//' "$log"; }
run() {  # run EXPECTED_STATUS ARGS...: runs the program, keeps its output in out/err
  local expected=$1 status=0
  shift
  "$exe" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = "$expected" ] || fail "$* exited $status, not $expected: $(cat "$work/err")"
  if grep -qi 'platforms' "$work/err"; then fail "$*: a Qt platform plugin was looked for"; fi
}

# A clean 3-second run: exit 0, status lines (on standard error: with --json standard output
# holds the JSON alone), the log's first and last lines, and the JSON with each processor's
# passes and the digests of the data files, each verified by its checksum.
fresh
run 0 --no-window --duration 3s --json
grep -q '^Dravenkel: 0:00:00 elapsed, [0-9]* processors, FP errors 0, integer errors 0$' \
  "$work/err" || fail "no status line: $(cat "$work/err")"
[ "$(wc -l <"$work/out")" = 1 ] || fail "more than the JSON on standard output: $(cat "$work/out")"
[ "$(messages | head -n1)" = "Dravenkel started!" ] || fail "log: $(messages)"
[ "$(messages | tail -n1)" = "Dravenkel Destroyed!" ] || fail "log: $(messages)"
[ "$(messages | wc -l)" = 2 ] || fail "unexpected log lines: $(messages)"
tail -n1 "$work/out" | python3 -c '
import hashlib, json, sys
r = json.loads(sys.stdin.read())
assert r["exit_code"] == 0 and r["errors"] == {"float": 0, "int": 0}, r
assert 2.9 <= r["duration_s"] < 10, r
assert len(r["cpus"]) >= 1, r
for cpu, fpasses, ferrors, ffirst, ipasses, ierrors, ifirst in r["cpus"]:
    assert ferrors == ierrors == 0 and ffirst is None and ifirst is None, r
    assert fpasses >= 1 and ipasses >= 1, r
for name in ("fF.dat", "fI.dat"):
    digest = hashlib.sha256(open(name, "rb").read()).hexdigest()
    assert r["data_files"][name] == {"sha256": digest, "verified": True}, r
' || fail "JSON: $(tail -n1 "$work/out")"

# One bit flipped in the shipped fI.dat's table: its checksum refuses it, so the healthy
# processor is never blamed: exit 2, the reason in the log, no error line.
fresh
python3 -c 'b = bytearray(open("fI.dat", "rb").read()); b[400] ^= 1; open("fI.dat", "wb").write(b)'
run 2 --no-window --duration 1s
messages | grep -qx 'Reference data not valid: fI.dat: its checksum does not match its contents (the file is damaged)' ||
  fail "log: $(messages)"
if messages | grep -q 'Error, Processor'; then fail "error lines: $(messages)"; fi

# A corrupted fF.dat without its checksum (its second expected p: the first pair must be
# what the seeds give, or the file is refused): every floating-point worker counts errors;
# exit 1, the log says once that the file is not verified, the error lines come before its
# last line, and with --shutdown-on-error a power-off request.
fresh
python3 -c 'b = bytearray(open("fF.dat", "rb").read()[:-40]); b[40] ^= 1; open("fF.dat", "wb").write(b)'
run 1 --no-window --duration 2s --shutdown-on-error
messages | grep -qx 'Floating Point Error, Processor #0' || fail "no error line: $(messages)"
[ "$(messages | grep -c 'no checksum')" = 1 ] || fail "log: $(messages)"
[ "$(messages | tail -n1)" = "Dravenkel Destroyed!" ] || fail "log: $(messages)"
if messages | grep -q '^Integer'; then fail "integer error lines: $(messages)"; fi
"$MOCK_LOGIND" --wait-for PowerOff --timeout 10 || fail "no power-off request"

# Without --shutdown-on-error no request is made (whatever the window's stored switch says).
calls=$("$MOCK_LOGIND" --print-calls | grep -c '^PowerOff' || true)
run 1 --no-window --duration 1s
[ "$("$MOCK_LOGIND" --print-calls | grep -c '^PowerOff' || true)" = "$calls" ] ||
  fail "a power-off request without --shutdown-on-error"

# A missing fI.dat: nothing is checked, exit 2, the log says which file.
fresh
rm fI.dat
run 2 --no-window --duration 5s
messages | grep -qx 'Reference data not found: fI.dat' || fail "log: $(messages)"
grep -q 'fI.dat' "$work/err" || fail "no message: $(cat "$work/err")"

# Worker threads that cannot be started (each thread's stack, as large as the stack limit,
# does not fit in the address space allowed): nothing is checked, exit 4 (not 2, which names
# the data), a message, and the log's last line.
fresh
status=0
(ulimit -s 4000000 && ulimit -v 3000000 && exec "$exe" --no-window --duration 5s) \
  >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 4 ] || fail "workers not started: exit $status: $(cat "$work/err")"
grep -q 'cannot start the check workers' "$work/err" || fail "no message: $(cat "$work/err")"
[ "$(messages | tail -n1)" = "Dravenkel Destroyed!" ] || fail "workers not started: log $(messages)"

# SIGINT ends the run in order: exit 0, the log's last line written.
fresh
"$exe" --no-window >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do grep -q elapsed "$work/out" && break; sleep 0.1; done
grep -q elapsed "$work/out" || fail "the run did not start"
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || fail "SIGINT: exit $status"
[ "$(messages | tail -n1)" = "Dravenkel Destroyed!" ] || fail "SIGINT: log $(messages)"

# On a terminal the status line is rewritten in place.
if command -v script >/dev/null; then
  fresh
  script -qec "$exe --no-window --duration 2s" /dev/null >"$work/tty" </dev/null
  grep -q $'\r''Dravenkel: 0:00:01 elapsed' "$work/tty" || fail "terminal: $(cat -A "$work/tty")"
fi

# The command line itself.
run 0 --help
grep -q -- '--duration' "$work/out" || fail "--help: $(cat "$work/out")"
run 0 --version
[ "$(cat "$work/out")" = "Dravenkel 1.0" ] || fail "--version: $(cat "$work/out")"
run 64 --no-window --duration soon
grep -q 'not a duration' "$work/err" || fail "usage error: $(cat "$work/err")"
run 64 --no-window fF.dat
grep -q 'unknown argument: "fF.dat"' "$work/err" || fail "usage error: $(cat "$work/err")"

if [ "$DRAVENKEL_PROGRAM" = desktop ]; then
  run 64 --json
  grep -q -- '--json.* go with --no-window' "$work/err" || fail "usage error: $(cat "$work/err")"
  echo "ok"
  exit 0
fi

# The headless program: no desktop library at all, a run without --no-window, its own usage.
libraries=$(ldd "$exe")
if grep -Ei 'libQt|libX|libxcb|libGL|libEGL|libwayland' <<<"$libraries"; then
  fail "a desktop library in ldd: $libraries"
fi
grep -q 'libsystemd' <<<"$libraries" || fail "no sd-bus (libsystemd): $libraries"
fresh
run 0 --duration 1s --json
[ "$(messages | tail -n1)" = "Dravenkel Destroyed!" ] || fail "log: $(messages)"
tail -n1 "$work/out" | python3 -c 'import json, sys; assert json.loads(sys.stdin.read())["exit_code"] == 0'
run 64 --bogus
grep -q 'Usage: dravenkel-cli' "$work/err" || fail "usage: $(cat "$work/err")"
run 0 --help
if grep -q -- '--no-window' "$work/out"; then fail "--help names --no-window: $(cat "$work/out")"; fi
# Peak memory of a short run (the kernel's maximum resident size, not a time).
if [ -n "${HEADLESS_BENCH:-}" ]; then
  fresh
  peak=$("$HEADLESS_BENCH" --peak-rss -- "$exe" --duration 1s)
  echo "peak RSS of a 1 s headless run: $peak KiB"
  [ "$peak" -le 10240 ] || fail "peak RSS $peak KiB, above 10 MiB"
fi
echo "ok"
