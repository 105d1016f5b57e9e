#!/usr/bin/env bash
# The program built on the null backend, started with a window: it says at once, on standard
# error, that there is no window system and how to run it instead; it starts no check and
# writes no log. Its run without a window is the usual one (tests/console).
set -euo pipefail
: "${DRAVENKEL_EXE:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.state
mkdir -p "$HOME" "$work/bin" "$work/run"
cp "$DRAVENKEL_EXE" "$work/bin/Dravenkel"
cd "$work/run"
status=0
timeout 30 "$work/bin/Dravenkel" >"$work/out" 2>"$work/err" || status=$?
[ "$status" != 124 ] || { echo "FAIL: the window start did not end" >&2; exit 1; }
grep -q '^Dravenkel: No window system to show the window on: .*--no-window' "$work/err" ||
  { echo "FAIL: no clear message: $(cat "$work/err")" >&2; exit 1; }
[ ! -e "$work/bin/Dravenkel.log" ] || { echo "FAIL: a log was written" >&2; exit 1; }
[ ! -e "$HOME/.config" ] || { echo "FAIL: settings were touched" >&2; exit 1; }
echo "window start on the null backend: exit $status, $(cat "$work/err")"
