#!/usr/bin/env bash
# Fails, naming the files, when clang-format (with the repository's .clang-format) would
# change one of the project's C++ sources. Fix with: clang-format -i FILE...
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || exit 0
# One run over every file: its complaints start "FILE:LINE:COLUMN: error:".
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1 >/dev/null) && exit 0
mapfile -t bad < <(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
echo "clang-format would change these files (run clang-format -i on them):" >&2
if [ ${#bad[@]} -gt 0 ]; then printf '  %s\n' "${bad[@]}" >&2; else printf '%s\n' "$report" >&2; fi
exit 1
