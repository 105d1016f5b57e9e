#!/usr/bin/env bash
# The CI's sanitizer stage: the unit and integration tests once more under AddressSanitizer
# with UndefinedBehaviorSanitizer, and the engine's tests (workers, pool, stop, threads) and
# the requests' background sender under ThreadSanitizer. Builds only what those runs need, in
# build-asan/ and build-tsan/ beside build/ (or under $DRAVENKEL_SANITIZE_DIR). Any finding
# fails the stage.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
base=${DRAVENKEL_SANITIZE_DIR:-$top}
jobs=$(nproc)
supp=$top/scripts/sanitizers

configure() {  # DIR SANITIZERS
  # -O1 -g1: line numbers in the reports, and a quicker build than the release flags.
  cmake -S "$top" -B "$1" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DDRAVENKEL_SANITIZE="$2" -DDRAVENKEL_WERROR=ON >/dev/null
}

# Unit and integration tests: the programs that need no X server and no end-to-end run.
targets=(engine_test seam_test app_test ui_core_test look_window_test look_tray_test
  registry_test file_utils_test service_thread_test vcl_headers_test vcl_graphics_test
  vcl_mouse_test vcl_paint_test vcl_application_test vcl_dialogs_test vcl_session_end_test
  vcl_stop_signals_test)
asan=$base/build-asan
configure "$asan" address,undefined
cmake --build "$asan" -j"$jobs" --target "${targets[@]}"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Tests of programs not built here (X servers, end to end, helpers, the fleet integrations
# that install and run the programs) are left out.
(cd "$asan" && ctest --output-on-failure -j"$jobs" \
  -E '_NOT_BUILT|_bench\.|^e2e\.|^console\.|^fault\.|^fleet\.|^services\.|look_tray_host|x11_capture|vcl_no_display|vcl_small_form')

tsan=$base/build-tsan
configure "$tsan" thread
cmake --build "$tsan" -j"$jobs" --target engine_test service_thread_test
# Left out: the priority-service test counts every thread of the process, and TSan's runtime
# runs a background thread of its own there, which the test then sees as a thread of ours.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$tsan/bin/engine_test" --gtest_brief=1 \
  --gtest_filter='-Priority.ARaiseTheKernelRefusesIsAskedOfThePriorityService'
# The background sender of the sound and power-off requests: its queue, its thread, its waits.
TSAN_OPTIONS="halt_on_error=1" "$tsan/bin/service_thread_test" --gtest_brief=1
