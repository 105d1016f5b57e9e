#!/usr/bin/env bash
# The CI's extra checks after the build and the tests: every source and test script named in
# a build list, the C++ sources' formatting, the program and its tests on the null backend
# (scripts/null-backend.sh), then the tests under the sanitizers (scripts/sanitize.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/check-sources.sh"
bash "$top/scripts/check-format.sh"
bash "$top/scripts/null-backend.sh"
bash "$top/scripts/sanitize.sh"
