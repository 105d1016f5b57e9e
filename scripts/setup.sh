#!/usr/bin/env bash
# Installs what building, running and testing Dravenkel needs (Debian 12, as root).
# Safe to run again: it asks apt only for packages that are missing.
set -euo pipefail
packages=(
  cmake g++ make pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libx11-dev libx11-xcb-dev libxcb1-dev libxcb-composite0-dev libxcb-shape0-dev
  libxcomposite-dev libxext-dev libcanberra-dev fonts-wine
  xvfb xauth xdotool x11-utils imagemagick picom trayer
  dbus dbus-x11 python3-dbusmock python3-gi gir1.2-glib-2.0
  dpkg-dev desktop-file-utils appstream sound-theme-freedesktop
  clang-14 libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
