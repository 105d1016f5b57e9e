#!/usr/bin/env bash
# The cross-compiling emulator of the 64-bit Windows build: runs a program under wine64 in the
# test run's shared display and prefix (fixture.sh, named by DRAVENKEL_WINE_FIXTURE), or else
# on a private virtual X server and in a private prefix of its own, both ended afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine.sh"
if ! wine_use_fixture; then
  own=$(mktemp -d "${TMPDIR:-/tmp}/dravenkel-wine-XXXXXX")
  trap 'wine_end_prefix "$own/prefix"; wine_end_display "$own"; rm -rf "$own"' EXIT
  wine_start_display "$own" || { echo "the virtual X server did not start" >&2; exit 1; }
  wine_make_prefix "$own/prefix"
fi
"$WINE64" "$@" </dev/null
