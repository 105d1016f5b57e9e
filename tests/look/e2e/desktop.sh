#!/usr/bin/env bash
# Runs one command on a virtual desktop of its own and takes the desktop down afterwards,
# whatever happens: an X server (Xvfb), optionally a compositor (picom, for translucency) and
# a tray host (trayer, an XEmbed system tray at the top right), a private D-Bus session bus,
# and a temporary HOME with its XDG folders. The machine's system bus is pointed nowhere.
#
#   desktop.sh [--compositor] [--tray] [--size WxH] [--keep DIR] -- command [args...]
#
# The command sees DISPLAY, HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
# XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS set, and
# DRAVENKEL_DESKTOP listing what runs ("x11", "x11 compositor tray", ...). --keep copies the
# helpers' logs into DIR. Exits with the command's status; 125 when the desktop cannot start.
set -euo pipefail

compositor=0
tray=0
size=1024x768
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --compositor) compositor=1 ;;
    --tray) tray=1 ;;
    --size) size=$2; shift ;;
    --keep) keep=$2; shift ;;
    --) shift; break ;;
    *) echo "desktop.sh: unknown option $1" >&2; exit 125 ;;
  esac
  shift
done
if [ $# -eq 0 ]; then
  echo "desktop.sh: no command given" >&2
  exit 125
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dravenkel-desktop.XXXXXX")
pids=()
cleanup() {
  local status=$?
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    wait "${pids[i]}" 2>/dev/null || true
  done
  if [ -n "$keep" ]; then
    mkdir -p "$keep"
    cp "$work"/*.log "$keep"/ 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
  echo "desktop.sh: $*" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
  done
  exit 125
}

# Waits up to about five seconds for a shell condition.
await() {
  local i
  for ((i = 0; i < 100; i++)); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  return 1
}

# The X server picks a free display itself and writes its number to fd 3 when ready.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
  3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
await '[ -s "$work/display" ]' || fail "the X server did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
# Nothing started here may reach the machine's own buses.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
unset WAYLAND_DISPLAY SESSION_MANAGER || true

dbus-daemon --session --fork --print-address=3 --print-pid=4 \
  3>"$work/bus" 4>"$work/bus.pid" 2>"$work/dbus.log" || fail "the session bus did not start"
pids+=("$(head -n 1 "$work/bus.pid")")
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

running="x11"
top_level_named() {
  xwininfo -root -children 2>/dev/null | grep -q "$1"
}
if [ "$compositor" = 1 ]; then
  picom --backend xrender --config /dev/null --no-fading-openclose >"$work/picom.log" 2>&1 &
  pids+=($!)
  await 'top_level_named "\"picom\""' || fail "the compositor did not start"
  running="$running compositor"
fi
if [ "$tray" = 1 ]; then
  trayer --edge top --align right --widthtype request --height 24 --transparent false \
    --SetDockType true --SetPartialStrut false >"$work/trayer.log" 2>&1 &
  pids+=($!)
  await 'top_level_named "(\"panel\" \"trayer\")"' || fail "the tray host did not start"
  running="$running tray"
fi
# Let the helpers take their selections before the command looks for them.
sleep 0.3
export DRAVENKEL_DESKTOP="$running"

# In the background, so that an interruption reaches the cleanup at once; the cleanup stops
# the command too.
"$@" &
command_pid=$!
pids+=("$command_pid")
set +e
wait "$command_pid"
status=$?
set -e
exit "$status"
