#!/usr/bin/env bash
# Builds both Windows programs with mingw-w64 and packs them:
#   build-windows/win64/bin/Dravenkel.exe, build-windows/win32/bin/Dravenkel.exe (each with
#   fF.dat and fI.dat beside it), build-windows/Dravenkel-<version>-win64.zip and -win32.zip.
# Installs what it needs (Debian 12, as root; only what is missing). Safe to run again.
# The build-time tools (pictures, reference data) are built for this machine first, so both
# programs ship the very data files the Linux build makes; so is the fault injector that the
# 64-bit build's tests run on the program under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${DRAVENKEL_WINDOWS_BUILD_DIR:-$top/build-windows}
jobs=$(nproc)

"$top/scripts/install-packages.sh" cmake g++ make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest zip \
  pkg-config libcapstone-dev

cmake -S "$top" -B "$out/host" -DDRAVENKEL_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >/dev/null
cmake --build "$out/host" -j"$jobs" --target refgen make_pictures fault_injector

for arch in win64 win32; do
  case $arch in
    win64) toolchain=mingw-w64-x86_64 triplet=x86_64-w64-mingw32 ;;
    win32) toolchain=mingw-w64-i686 triplet=i686-w64-mingw32 ;;
  esac
  cmake -S "$top" -B "$out/$arch" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$toolchain.cmake" \
    -DDRAVENKEL_HOST_TOOLS="$out/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  # The 32-bit build makes the program only: no test can run here (no 32-bit x86 execution).
  if [ $arch = win64 ]; then
    cmake --build "$out/$arch" -j"$jobs"
  else
    cmake --build "$out/$arch" -j"$jobs" --target Dravenkel reference_data
  fi
  # The program holds no test drivers (they live in vcl_gui_testing, linked only by tests).
  bash "$top/tests/support/no-test-code" "$triplet-nm" "$out/$arch/bin/Dravenkel.exe" "$out/$arch/vcl/libvcl_gui.a"

  # The zip: the program (without its debugging information), the data, a short README.
  version=$(sed -n 's/^project(Dravenkel VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
  name=Dravenkel-$version-$arch
  stage=$out/package/$name
  rm -rf "$stage" "$out/$name.zip"
  mkdir -p "$stage"
  "$triplet-strip" -o "$stage/Dravenkel.exe" "$out/$arch/bin/Dravenkel.exe"
  cp "$out/$arch/bin/fF.dat" "$out/$arch/bin/fI.dat" "$stage/"
  sed 's/$/\r/' "$top/docs/windows/README.txt" >"$stage/README.txt"
  (cd "$out/package" && zip -q -r -X "$out/$name.zip" "$name")
  echo "Packed $out/$name.zip"
done
