#!/usr/bin/env bash
# Fails, naming them, when a C++ source or a test script of the repository is named in no
# CMakeLists.txt or .cmake file: the build lists its files one by one, so a new file that no
# list names would silently not be built or run. A file counts as named when the path from
# the folder of a list (or of a list in a folder above it) appears in a list of that tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
missing=()
while IFS= read -r file; do
  dir=$(dirname "$file")
  found=
  while :; do
    rel=${file#"$dir"/}
    [ "$dir" = . ] && rel=$file
    mapfile -t lists < <(git ls-files -- "$dir/CMakeLists.txt" "$dir/*/CMakeLists.txt" "$dir/*.cmake" "$dir/*/*.cmake" 2>/dev/null)
    if [ ${#lists[@]} -gt 0 ] && grep -qF -- "$rel" "${lists[@]}"; then found=1; break; fi
    [ "$dir" = . ] && break
    dir=$(dirname "$dir")
  done
  [ -n "$found" ] || missing+=("$file")
done < <(git ls-files -- 'app/*.cpp' 'engine/*.cpp' 'ui/*.cpp' 'vcl/*.cpp' 'tools/*.cpp' \
           'bench/*.cpp' 'tests/*.cpp' 'tests/*_test.sh')
[ ${#missing[@]} -eq 0 ] && exit 0
echo "named in no CMakeLists.txt or .cmake file (add them to the list of their folder):" >&2
printf '  %s\n' "${missing[@]}" >&2
exit 1
