#!/usr/bin/env bash
# The engine benchmark of the 64-bit Windows build under wine64 (a private prefix, removed
# afterwards): prints the worker pass against the bare recurrence for both checks. Run
# scripts/build-windows.sh first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${DRAVENKEL_WINDOWS_BUILD_DIR:-$top/build-windows}
exec "$top/tests/win32/wine-run.sh" "$out/win64/bin/engine_bench.exe"
