#!/usr/bin/env bash
# The real 64-bit Dravenkel.exe under wine64 on a private virtual X server:
#   - it starts from a folder whose name holds blanks and non-ASCII letters;
#   - its window appears 269 x 202, centred on the screen, with the see-through corners the
#     colour key makes (Wine turns the key into the window's X shape) and opacity 200/255;
#   - the log beside the exe gets its start line; the settings key exists in the prefix's
#     registry (wine reg query); Autorun writes the Run value as the exe path in quotes;
#   - with a corrupted fF.dat the monitor logs floating-point errors (started with a file
#     name as its argument, as when a file is dropped on it: the window opens all the same);
#   - the Close command ends it with "Dravenkel Destroyed!" and exit status 0.
# Usage: e2e.sh DRAVENKEL_EXE DATA_DIR ARTIFACTS_DIR. Uses the prefix of the test fixture
# (DRAVENKEL_WINEPREFIX) or a private one; never the user's own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine.sh"
exe=$1 data=$2 artifacts=$3
mkdir -p "$artifacts"

work=$(mktemp -d "${TMPDIR:-/tmp}/dravenkel-wine-e2e-XXXXXX")
prog_pid=""
fail() {
  echo "wine e2e: FAIL: $*" >&2
  exit 1
}
cleanup() {
  local status=$?
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null || true
  wine_end_own
  cp "$work"/*.log "$artifacts/" 2>/dev/null || true
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

wine_fixture_or_own "$work" || fail "the virtual X server did not start"
echo "wine e2e: display $DISPLAY, prefix $WINEPREFIX"

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
log_has() { grep -q -- "$2" "$1" 2>/dev/null; }
window_id() { xdotool search --onlyvisible --name '^Dravenkel$' 2>/dev/null | head -1; }
have_window() { [ -n "$(window_id)" ]; }

# Starts the program in folder $1 (data files copied there by the caller), with the
# arguments after it.
start() {
  local dir=$1
  shift
  (cd "$dir" && exec "$WINE64" ./Dravenkel.exe "$@" </dev/null \
    >"$work/$(basename "$dir").out.log" 2>&1) &
  prog_pid=$!
  wait_for 60 have_window || fail "no window appeared"
  wait_for 30 log_has "$dir/Dravenkel.log" "Dravenkel started!" || fail "no start line in the log"
}

# Clicks client point ($1, $2) of the program's window.
click() {
  local wid x y
  wid=$(window_id)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  x=$((X + $1)) y=$((Y + $2))
  xdotool mousemove "$x" "$y" sleep 0.3 click 1 sleep 0.3
}

# Clicks Close and waits for the program to end in order.
close_program() {
  click 150 158
  local status=0
  wait_for 30 bash -c "! kill -0 $prog_pid 2>/dev/null" || fail "Close did not end the program"
  wait "$prog_pid" || status=$?
  prog_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after Close"
  log_has "$1/Dravenkel.log" "Dravenkel Destroyed!" || fail "no \"Dravenkel Destroyed!\" line"
}

# --- 1. A healthy run from a folder with blanks and non-ASCII letters in its name.
dir="$work/Prüfung Dravenkel ü"
mkdir -p "$dir"
cp "$exe" "$data/fF.dat" "$data/fI.dat" "$dir/"
start "$dir"
wid=$(window_id)
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "wine e2e: window at $X,$Y size ${WIDTH}x$HEIGHT"
[ "$WIDTH" = 269 ] && [ "$HEIGHT" = 202 ] || fail "window is ${WIDTH}x$HEIGHT, not 269x202"
[ "$X" = $(((1024 - 269) / 2)) ] && [ "$Y" = $(((768 - 202) / 2)) ] ||
  fail "window at $X,$Y is not centred"
# The colour key: the window's corner pixels are left out of its shape.
xwininfo -id "$wid" -shape >"$work/shape.log" 2>&1 || true
extents=$(sed -n 's/^ *Window shape extents: *//p' "$work/shape.log")
[ -n "$extents" ] && [ "$extents" != "269x202+0+0" ] ||
  fail "the window has no shape from its colour key (extents: ${extents:-none})"
# The alpha: Wine hands it to X as the window's opacity (shown where a compositor runs).
opacity=$(xprop -id "$wid" _NET_WM_WINDOW_OPACITY 2>/dev/null | sed -n 's/.* = //p')
echo "wine e2e: _NET_WM_WINDOW_OPACITY ${opacity:-none}"
[ -n "$opacity" ] && [ $((opacity / 16843009)) -eq 200 ] ||
  fail "the window's opacity is ${opacity:-not set}, not 200/255"
import -window root "$artifacts/healthy.png" 2>/dev/null || true
"$WINE64" reg query 'HKCU\Software\Zemblux\DravenKel' </dev/null >"$work/reg-settings.log" 2>&1 ||
  fail "the settings key is missing from the registry"
# Autorun on: the Run value is the exe path in double quotes. reg export writes UTF-16, so the
# non-ASCII letters of the path are checked exactly (reg query would print the console's code
# page).
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
run_value() {
  "$WINE64" reg export "$run_key" 'Z:'"${work//\//\\}"'\run.reg' /y </dev/null >/dev/null 2>&1 &&
    iconv -f UTF-16 -t UTF-8 "$work/run.reg" | grep -a '^"DravenKel"=' >"$work/reg-run.log"
}
click 40 136
wait_for 10 run_value || fail "Autorun wrote no Run value"
expected="\"DravenKel\"=\"\\\"Z:${dir//\//\\\\}\\\\Dravenkel.exe\\\"\""
grep -qxF "$expected" <(tr -d '\r' <"$work/reg-run.log") ||
  fail "the Run value is not the quoted exe path: $(cat "$work/reg-run.log"), expected $expected"
click 40 136  # Autorun off again: the value goes
wait_for 10 bash -c "! \"$WINE64\" reg query '$run_key' /v DravenKel </dev/null >/dev/null 2>&1" ||
  fail "Autorun off left the Run value"
close_program "$dir"
cp "$dir/Dravenkel.log" "$work/healthy.log"

# --- 2. A corrupted fF.dat: without its checksum (the last 40 bytes), and its second
# expected p changed (the first pair must be what the seeds give, or the file is refused), so
# every float worker counts errors.
dir="$work/corrupt"
mkdir -p "$dir"
cp "$exe" "$data/fF.dat" "$data/fI.dat" "$dir/"
truncate -s -40 "$dir/fF.dat"
byte=$(od -An -tu1 -j 40 -N1 "$dir/fF.dat" | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$dir/fF.dat" bs=1 seek=40 conv=notrunc status=none
# Started as when a file is dropped on it: the window ignores the argument it does not know.
start "$dir" 'Z:\tmp\dropped notes.txt'
wait_for 30 log_has "$dir/Dravenkel.log" "Floating Point Error, Processor #0" ||
  fail "no floating-point error line with a corrupted fF.dat"
import -window root "$artifacts/corrupt.png" 2>/dev/null || true
close_program "$dir"
cp "$dir/Dravenkel.log" "$work/corrupt.log"
echo "wine e2e: all checks passed"
