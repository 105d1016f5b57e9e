#!/usr/bin/env bash
# Builds the fuzz targets (clang: libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ (or $DRAVENKEL_FUZZ_DIR) and runs each for SECONDS (default 60), both at
# once, starting from its seed corpus in tests/fuzz/corpus/. The seeds hold the damaged inputs
# that once went wrong, so every run replays them first. New inputs found go to the build
# folder, never into the repository; a finding is saved there as crash-*/leak-*/timeout-* and
# fails the run.
#
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${DRAVENKEL_FUZZ_DIR:-$top/build-fuzz}

"$top/scripts/setup.sh"
cmake -S "$top/tests/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j"$(nproc)"

status=0
pids=()
for target in reference store; do
  mkdir -p "$build/corpus-$target" "$build/findings-$target"
  "$build/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$build/findings-$target/" \
    "$build/corpus-$target" "$top/tests/fuzz/corpus/$target" \
    >"$build/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  target=$([ "$i" -eq 0 ] && echo reference || echo store)
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$target.log" | grep -o '[0-9]*$' || echo '?')
  echo "fuzz_$target: $result, $runs executions in ${seconds} s (log: $build/fuzz_$target.log)"
  [ "$result" = ok ] || tail -40 "$build/fuzz_$target.log"
done
exit $status
