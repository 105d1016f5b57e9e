#!/usr/bin/env bash
# Installs what is missing, builds Dravenkel and runs it on this desktop. With no display,
# it starts a virtual X server and runs the program there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
build=${DRAVENKEL_BUILD_DIR:-$top/build}
exe="$build/bin/Dravenkel"
cd "$build/bin"
echo "Dravenkel writes its log to $build/bin/Dravenkel.log"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe"
fi
echo "No display found: running Dravenkel on a virtual X server (Xvfb)."
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$exe"
