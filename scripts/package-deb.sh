#!/usr/bin/env bash
# Builds the Debian package build/dravenkel_<version>_amd64.deb (or in $DRAVENKEL_BUILD_DIR):
# the program as /usr/bin/dravenkel with its reference data, desktop entry, icons and
# AppStream metadata. Depends is computed from the program's shared libraries
# (dpkg-shlibdeps) plus fonts-wine (Tahoma), the freedesktop sound theme and qt6-wayland
# (Qt's Wayland platform, loaded at run time).
# Install it with `apt install ./build/dravenkel_<version>_amd64.deb`.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
build=${DRAVENKEL_BUILD_DIR:-$top/build}
cd "$build"
cpack -G DEB -B "$build" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt)
package="$build/dravenkel_${version}_amd64.deb"
[ -f "$package" ] || { echo "package-deb: $package was not made" >&2; exit 1; }
echo "$package"
