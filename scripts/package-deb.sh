#!/usr/bin/env bash
# Builds the Debian packages in build/ (or in $DRAVENKEL_BUILD_DIR), and prints their paths:
#   dravenkel-cli_<version>_amd64.deb  the headless program /usr/bin/dravenkel-cli, the
#                                      reference data, its manual page and the fleet
#                                      integrations; no desktop library
#   dravenkel_<version>_amd64.deb      the desktop program /usr/bin/dravenkel, its desktop
#                                      entry, icons, AppStream metadata and manual page;
#                                      depends on dravenkel-cli
# Depends is computed from each program's shared libraries (dpkg-shlibdeps); the desktop
# package adds fonts-wine (Tahoma), the freedesktop sound theme and qt6-wayland (Qt's Wayland
# platform, loaded at run time).
# Install both with `apt install ./build/dravenkel_<version>_amd64.deb
# ./build/dravenkel-cli_<version>_amd64.deb`, or the headless one alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
build=${DRAVENKEL_BUILD_DIR:-$top/build}
cd "$build"
cpack -G DEB -B "$build" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt)
for name in dravenkel-cli dravenkel; do
  package="$build/${name}_${version}_amd64.deb"
  [ -f "$package" ] || { echo "package-deb: $package was not made" >&2; exit 1; }
  echo "$package"
done
