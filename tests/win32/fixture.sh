#!/usr/bin/env bash
# The Wine tests' shared setting for one test run: a virtual X server and a fresh prefix
# booted on it (booting takes a while, so the tests of a run share one).
#   fixture.sh setup DIR   |   fixture.sh cleanup DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine.sh"
dir=$2
case $1 in
  setup)
    [ -d "$dir" ] && { wine_end_prefix "$dir/prefix"; wine_end_display "$dir"; rm -rf "$dir"; }
    wine_start_display "$dir" || { echo "the virtual X server did not start" >&2; exit 1; }
    wine_make_prefix "$dir/prefix"
    [ -d "$dir/prefix/drive_c/windows/system32" ] || { echo "wineboot made no prefix" >&2; exit 1; }
    touch "$dir/ready"
    ;;
  cleanup)
    wine_end_prefix "$dir/prefix"
    wine_end_display "$dir"
    rm -rf "$dir"
    ;;
  *)
    echo "usage: fixture.sh setup|cleanup DIR" >&2
    exit 2
    ;;
esac
