#!/usr/bin/env bash
# Installs what building, running and testing Dravenkel needs (Debian 12, as root).
# Safe to run again: it asks apt only for packages that are missing.
set -euo pipefail
packages=(
  cmake g++ make pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-wayland libx11-dev libx11-xcb-dev libxcb1-dev libxcb-composite0-dev
  libxcb-shape0-dev libxcb-randr0-dev
  libxcomposite-dev libxext-dev libcanberra-dev fonts-wine
  xvfb xauth xdotool x11-utils imagemagick picom trayer
  weston xwayland wayland-utils
  dbus dbus-x11 python3-dbusmock python3-gi gir1.2-glib-2.0
  dpkg-dev desktop-file-utils appstream sound-theme-freedesktop libsystemd-dev groff-base
  clang-14 libclang-rt-14-dev
)
"$(dirname "$0")/install-packages.sh" "${packages[@]}"
"$(dirname "$0")/setup-fleet.sh"
