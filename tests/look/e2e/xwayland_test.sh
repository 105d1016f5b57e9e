#!/usr/bin/env bash
# The real window on Qt's X11 platform through XWayland (weston's X server), once with
# WAYLAND_DISPLAY set as in a Wayland session and once without it (the server's outputs give
# XWayland away): the X server holds no pixels of the Wayland desktop, so the lens shows the
# bare skin, unchanged from frame to frame, and the program says so once.
here=$(dirname "$0")
source "$here/../../e2e/harness.sh"
source "$here/look.sh"
source "$here/weston.sh"
# XWayland's sockets live in the system's X11 socket folder.
[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
weston_setup headless --xwayland
xdisplay=$(weston_xwayland_display)

for session in wayland x11; do
  if [ $session = wayland ]; then
    weston_start_program QT_QPA_PLATFORM=xcb DISPLAY="$xdisplay"
  else
    weston_start_program -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY="$xdisplay"
  fi
  deadline=$((SECONDS + 10))
  until grep -q 'through XWayland.*the lens shows the bare skin' "$E2E_DIR/program.err"; do
    e2e_check_program
    [ $SECONDS -lt $deadline ] ||
      e2e_fail "($session) nothing said that the lens cannot read XWayland: $(cat "$E2E_DIR/program.err")"
    sleep 0.1
  done
  # The view holds weston's frame around the window (its shading follows the focus): the
  # window's body lies in its middle.
  weston_wait_geometry "* * * *"
  weston_check_still $((L + (W - 269) / 2 + 30)) $((T + (H - 202) / 2 + 125)) 200 60
  [ "$(weston_bare_lens_lines)" = 1 ] ||
    e2e_fail "($session) the bare skin was said $(weston_bare_lens_lines) times: $(cat "$E2E_DIR/program.err")"
  cp "$E2E_DIR/program.err" "$E2E_ARTIFACTS/program-$session.err"
  e2e_log "ok: ($session) the lens shows the bare skin and said so once"
  weston_end_program
done
