#!/usr/bin/env bash
# Installs what is missing, builds Dravenkel and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
build=${DRAVENKEL_BUILD_DIR:-$top/build}
cd "$build"
ctest --output-on-failure -j"$(nproc)"
bash "$top/scripts/fuzz.sh" 60
bash "$top/scripts/test-windows.sh"
bash "$top/scripts/ci-checks.sh"
