#!/usr/bin/env bash
# Configures and builds Dravenkel into build/ (or $DRAVENKEL_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${DRAVENKEL_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVENKEL_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
