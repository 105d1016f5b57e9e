#!/usr/bin/env bash
# The CI's null-backend stage: the program and the tests that need no window system, built
# on the null backend (DRAVENKEL_BACKEND=null: no Qt, no X11) in build-null/ beside build/ (or
# under $DRAVENKEL_NULL_DIR), then run: the null backend's own tests, the main window's tests
# on its answers, and the program's window start and run without a window. The tests that
# link no desktop backend at all (engine, settings, report) already ran in build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${DRAVENKEL_NULL_DIR:-$top}/build-null
jobs=$(nproc)
# -O1 -g0: a quicker build than the release flags; the checks still run at full speed.
cmake -S "$top" -B "$dir" -DDRAVENKEL_BACKEND=null -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g0" -DDRAVENKEL_WERROR=ON >/dev/null
cmake --build "$dir" -j"$jobs" --target Dravenkel reference_data null_backend_test app_test \
  look_window_test vcl_headers_test vcl_stop_signals_test
# Left out: the tests programs not built here (engine, settings, report, the headless
# program), and those that read what only a real desktop backend gives: text drawn into the
# frame or measured in Tahoma's metrics (the null backend draws none and measures in cells),
# and a minimised window.
cd "$dir"
ctest --output-on-failure -j"$jobs" \
  -E '_NOT_BUILT|_bench\.|^console\.(headless|outputs)$|^services\.|LabelsAndSpeedButtonsStandAtTheirRectangles|CloseTest\..*/lb7|LensTest\.ThePaintBoxShowsTheFrameUnderTheLabels|ButtonsTest\.(ThePointerOverEither|AboutOpensThePanel|ARestoredWindowShowsNoHover|WithoutATrayMinimise)'
