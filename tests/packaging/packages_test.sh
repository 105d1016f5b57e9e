#!/usr/bin/env bash
# Makes both Debian packages from the build into a scratch folder and checks them: the
# headless one carries the headless program, the data and its manual page and depends on no
# desktop library; the desktop one depends on the headless one; each manual page renders
# without a warning and names every option its program's --help lists.
# Usage: packages_test.sh BUILD_DIR DRAVENKEL_EXE DRAVENKEL_CLI_EXE
set -euo pipefail
build=$1 desktop_exe=$2 cli_exe=$3
# A build of only some targets (the sanitizer builds) has no programs to package.
if [ ! -x "$desktop_exe" ] || [ ! -x "$cli_exe" ]; then
  echo "SKIPPED: the programs are not built here"
  exit 77
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >cpack.log 2>&1) ||
  fail "cpack: $(cat "$work/cpack.log")"
cli_deb=$work/dravenkel-cli_${version}_amd64.deb
desktop_deb=$work/dravenkel_${version}_amd64.deb
[ -f "$cli_deb" ] && [ -f "$desktop_deb" ] || fail "packages: $(ls "$work")"

files() { dpkg-deb -c "$1" | awk '{print $6}'; }
field() { dpkg-deb -f "$1" "$2"; }

# The headless package: its program, the data, its page; nothing of a desktop.
for path in ./usr/bin/dravenkel-cli ./usr/share/dravenkel/fF.dat ./usr/share/dravenkel/fI.dat \
  ./usr/share/man/man1/dravenkel-cli.1.gz; do
  files "$cli_deb" | grep -qx -- "$path" || fail "dravenkel-cli lacks $path"
done
if files "$cli_deb" | grep -E '/usr/bin/dravenkel$|/applications/|/icons/'; then
  fail "desktop files in dravenkel-cli"
fi
depends=$(field "$cli_deb" Depends)
if grep -Ei 'qt|libx|xcb|canberra|fonts-|sound-theme|wayland|dravenkel' <<<"$depends"; then
  fail "dravenkel-cli depends on a desktop package: $depends"
fi
grep -q 'libsystemd0' <<<"$depends" || fail "dravenkel-cli Depends: $depends"

# The desktop package: its program and page, the headless package for the data.
for path in ./usr/bin/dravenkel ./usr/share/man/man1/dravenkel.1.gz \
  ./usr/share/applications/com.zemblux.Dravenkel.desktop; do
  files "$desktop_deb" | grep -qx -- "$path" || fail "dravenkel lacks $path"
done
if files "$desktop_deb" | grep -E '/usr/share/dravenkel/'; then fail "data twice"; fi
# Qt's Wayland platform is a plugin no shared library pulls in: named so that a Wayland
# session gets the native window.
for needed in "dravenkel-cli (= $version)" "qt6-wayland"; do
  field "$desktop_deb" Depends | grep -qF "$needed" ||
    fail "dravenkel Depends lacks $needed: $(field "$desktop_deb" Depends)"
done

# Each page as installed: renders without a warning, and names every option of --help.
dpkg-deb -x "$cli_deb" "$work/root"
dpkg-deb -x "$desktop_deb" "$work/root"
for pair in "dravenkel:$desktop_exe" "dravenkel-cli:$cli_exe"; do
  name=${pair%%:*} exe=${pair#*:}
  page=$work/root/usr/share/man/man1/$name.1.gz
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "$name.1: groff failed"
  [ -z "$warnings" ] || fail "$name.1: $warnings"
  zcat "$page" | head -n 5 | grep -q "^\.TH ${name^^} 1 " || fail "$name.1: title"
  text=$(zcat "$page" | groff -man -Tutf8 -rHY=0 -rLL=200n -P -cbou 2>/dev/null)
  options=$("$exe" --help | grep -oE '(^|[ [|])--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+' | sort -u)
  [ -n "$options" ] || fail "$name --help lists no option"
  for option in $options; do
    grep -q -- "$option" <<<"$text" || fail "$name.1 does not name $option"
  done
done
echo "ok"
