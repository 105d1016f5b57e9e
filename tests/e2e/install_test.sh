#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary root (DESTDIR, prefix /usr) and
# under a relocated prefix gives the program, its data, a desktop entry, icons and AppStream
# metadata, all validating. The installed program, started as an ordinary user (nobody when
# the test runs as root) from another working directory on the virtual display, finds its
# data through ../share/dravenkel and, its own folder being read-only, logs to
# ~/.local/state/dravenkel/.
source "$(dirname "$0")/harness.sh"
: "${DRAVENKEL_BUILD_DIR:?the build folder to install from}"
e2e_setup
id=com.zemblux.Dravenkel

# Under a relocated prefix the entry names the program there, quoted for the blank.
relocated="$E2E_DIR/some where"
cmake --install "$DRAVENKEL_BUILD_DIR" --prefix "$relocated" >/dev/null
grep -qxF "Exec=\"$relocated/bin/dravenkel\"" "$relocated/share/applications/$id.desktop" ||
  e2e_fail "relocated entry: $(grep Exec= "$relocated/share/applications/$id.desktop")"
desktop-file-validate "$relocated/share/applications/$id.desktop" || e2e_fail "relocated entry"

root="$E2E_DIR/root"
DESTDIR=$root cmake --install "$DRAVENKEL_BUILD_DIR" --prefix /usr >/dev/null
usr=$root/usr
for f in bin/dravenkel share/dravenkel/fF.dat share/dravenkel/fI.dat \
  share/icons/hicolor/scalable/apps/$id.svg; do
  [ -f "$usr/$f" ] || e2e_fail "not installed: $f"
done
for size in 16 32 48 128 256; do
  icon=$usr/share/icons/hicolor/${size}x$size/apps/$id.png
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x$size" ] ||
    e2e_fail "icon $icon is not $size x $size"
done
entry=$usr/share/applications/$id.desktop
desktop-file-validate "$entry" || e2e_fail "desktop entry does not validate"
grep -qx 'Exec=/usr/bin/dravenkel' "$entry" || e2e_fail "entry: $(grep Exec= "$entry")"
grep -qx 'Categories=System;Monitor;' "$entry" || e2e_fail "entry categories"
grep -qx "Icon=$id" "$entry" || e2e_fail "entry icon"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >"$E2E_DIR/appstream.out" ||
  e2e_fail "metainfo: $(cat "$E2E_DIR/appstream.out")"

# An installed program's folder is not the user's to write.
chmod -R a-w "$root"
chmod 755 "$E2E_DIR"
user=()
runner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  runner=nobody
  chown -R nobody "$HOME" "$E2E_DIR/work" "$XDG_RUNTIME_DIR"
  user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
unset XDG_STATE_HOME
E2E_LOG=$HOME/.local/state/dravenkel/Dravenkel.log
(cd "$E2E_DIR/work" && exec "${user[@]}" "$usr/bin/dravenkel" 2>"$E2E_DIR/program.err") &
E2E_PID=$!
e2e_wait_log 'Dravenkel started!' 20
E2E_WINDOW=$(e2e_wait_window 20) || e2e_fail "the window did not appear"
[ "$(xdotool getwindowname "$E2E_WINDOW")" = Dravenkel ] || e2e_fail "window title"
[ "$(stat -c %U "$E2E_LOG")" = "$runner" ] || e2e_fail "log owner"
kill -TERM "$E2E_PID"
e2e_wait_exit 20
cp "$E2E_LOG" "$E2E_ARTIFACTS/" || true
expected=$'Dravenkel started!\nDravenkel Destroyed!'
[ "$(e2e_log_messages)" = "$expected" ] ||
  e2e_fail "log (data not found?): $(e2e_log_messages)"
[ -z "$(find "$root" -name 'Dravenkel.log')" ] || e2e_fail "a log inside the installed tree"
e2e_log "ok: installed, validated, ran as $runner and logged to the state folder"
