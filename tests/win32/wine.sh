# Wine for the Windows tests: sourced by the scripts of this folder.
# Debian 12's wine64 package keeps its programs out of PATH; wine32 is never used (these
# machines cannot run 32-bit x86 code, and installing it breaks the `wine` wrapper here).
WINE64=${WINE64:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts in a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# Starts a private virtual X server (1024 x 768, -displayfd picks a free display) with no
# pipes of the caller attached; writes its display number to $1/display and its process id
# to $1/xvfb.pid, and exports DISPLAY.
wine_start_display() {
  local dir=$1
  mkdir -p "$dir"
  rm -f "$dir/display"
  setsid Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$dir/display" \
    </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  for _ in $(seq 150); do
    [ -s "$dir/display" ] && break
    sleep 0.2
  done
  [ -s "$dir/display" ] || return 1
  export DISPLAY=:$(head -1 "$dir/display")
}

wine_end_display() {
  local dir=$1
  [ -f "$dir/xvfb.pid" ] && kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
}

# Makes a fresh prefix in $1 (an empty or missing folder) on the current DISPLAY: starts its
# server and boots it with no pipes attached (they would otherwise hold the caller's output
# open), and turns the crash debugger off, so a crashing program exits non-zero instead of
# waiting for someone to close a dialog.
wine_make_prefix() {
  local prefix=$1 key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
  mkdir -p "$prefix"
  export WINEPREFIX=$prefix
  "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
  "$WINE64" wineboot --init </dev/null >"$prefix.boot.log" 2>&1
  "$WINE64" reg add "$key" /v Auto /t REG_SZ /d 0 /f </dev/null >/dev/null 2>&1
  "$WINE64" reg add "$key" /v Debugger /t REG_SZ /d '' /f </dev/null >/dev/null 2>&1
  "$WINE64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    </dev/null >/dev/null 2>&1
}

# Ends the prefix's server and every program still running in it.
wine_end_prefix() {
  WINEPREFIX=$1 "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
}

# The test run's shared display and prefix (wine_use_fixture), or else a display and a prefix of
# the caller's own in folder $1 (a scratch folder it removes), named in WINE_OWN_DISPLAY and
# WINE_OWN_PREFIX for wine_end_own; returns 1 when the virtual X server did not start.
wine_fixture_or_own() {
  WINE_OWN_DISPLAY="" WINE_OWN_PREFIX=""
  wine_use_fixture && return 0
  WINE_OWN_DISPLAY=$1/display
  wine_start_display "$WINE_OWN_DISPLAY" || return 1
  WINE_OWN_PREFIX=$1/prefix
  wine_make_prefix "$WINE_OWN_PREFIX"
}

# Ends the display and the prefix that wine_fixture_or_own started, if it did.
wine_end_own() {
  [ -z "${WINE_OWN_PREFIX:-}" ] || wine_end_prefix "$WINE_OWN_PREFIX"
  [ -z "${WINE_OWN_DISPLAY:-}" ] || wine_end_display "$WINE_OWN_DISPLAY"
}

# Uses the test run's shared display and prefix (fixture.sh) when DRAVENKEL_WINE_FIXTURE
# names a live one; returns 1 otherwise.
wine_use_fixture() {
  local dir=${DRAVENKEL_WINE_FIXTURE:-}
  [ -n "$dir" ] && [ -f "$dir/ready" ] && [ -s "$dir/display" ] || return 1
  export WINEPREFIX=$dir/prefix
  export DISPLAY=:$(head -1 "$dir/display")
}
