#!/usr/bin/env bash
# The Windows stage of the test command: builds both Windows programs and their zips
# (scripts/build-windows.sh), then runs the 64-bit build's tests under wine64 on a private
# virtual X server: unit and integration tests and the real Dravenkel.exe end to end. The
# 32-bit program is built and linked only: these machines cannot run 32-bit x86 code.
# Installs what it needs (Debian 12, as root; only what is missing). Never touches ~/.wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${DRAVENKEL_WINDOWS_BUILD_DIR:-$top/build-windows}

# wine64 alone: wine32 would break the `wine` wrapper here and could not run anyway.
packages=(wine64 xvfb xauth xdotool x11-utils imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
fi

"$top/scripts/build-windows.sh"
cd "$out/win64"
ctest --output-on-failure -j"$(nproc)"
