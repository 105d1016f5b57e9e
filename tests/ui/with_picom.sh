#!/usr/bin/env bash
# Runs a command while the picom compositor manages the X display in $DISPLAY, then stops
# it. Usage: with_picom.sh command [args...]
set -u
picom --backend xrender --config /dev/null --no-fading-openclose >/dev/null 2>&1 &
picom_pid=$!
trap 'kill "$picom_pid" 2>/dev/null; wait "$picom_pid" 2>/dev/null' EXIT
"$@"
