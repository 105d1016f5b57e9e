#!/usr/bin/env bash
# Installs what is missing, builds Dravenkel and runs it on this desktop. With no display
# (or one that cannot be reached), it starts a virtual X server and runs the program there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
build=${DRAVENKEL_BUILD_DIR:-$top/build}
exe="$build/bin/Dravenkel"
log="$build/bin/Dravenkel.log"
# The program reads its reference data from the working directory and logs beside itself.
cd "$build/bin"
echo "Dravenkel writes its log to $log"
# On a Wayland desktop the program opens its window there, whatever DISPLAY says.
if { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; } || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Its window opens on this desktop; its Close command ends it."
  exec "$exe"
fi
[ -z "${DISPLAY:-}" ] || echo "The display $DISPLAY cannot be reached."
echo "No display: running Dravenkel on a virtual X server (Xvfb), where no one sees its window."
echo "Follow it with: tail -f $log    End it with Ctrl+C."
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$exe"
