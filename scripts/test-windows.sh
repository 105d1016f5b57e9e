#!/usr/bin/env bash
# The Windows stage of the test command: builds both Windows programs and their zips
# (scripts/build-windows.sh), then runs the 64-bit build's tests under wine64 on a private
# virtual X server: unit and integration tests and the real Dravenkel.exe end to end (and with
# a hardware fault injected into a check worker). The
# 32-bit program is built and linked only: these machines cannot run 32-bit x86 code.
# Installs what it needs (Debian 12, as root; only what is missing). Never touches ~/.wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${DRAVENKEL_WINDOWS_BUILD_DIR:-$top/build-windows}

# wine64 alone: wine32 would break the `wine` wrapper here and could not run anyway.
"$top/scripts/install-packages.sh" wine64 xvfb xauth xdotool x11-utils imagemagick

"$top/scripts/build-windows.sh"
cd "$out/win64"
ctest --output-on-failure -j"$(nproc)"
