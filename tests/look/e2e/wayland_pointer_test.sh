#!/usr/bin/env bash
# The real window on a Wayland desktop, driven with the pointer (weston in a window of the
# test's virtual X server, xdotool moving the X pointer over it): a drag by the panel moves
# the window by the drag (the compositor moves it), and the window takes clicks after it;
# About grows the window and shrinks it back, leaving no stale pixels on the desktop; Close
# ends the program with the log's last line.
here=$(dirname "$0")
source "$here/../../e2e/harness.sh"
source "$here/look.sh"
source "$here/weston.sh"
weston_setup x11
weston_start_program
weston_wait_geometry "* * 269 202"
e2e_log "ok: the window $W x $H at $L,$T"

# The pointer to client point (x, y) of the window, at its place in the scene graph.
pointer_to() {
  pointer_to_screen $((L + $1)) $((T + $2))
}
# The pointer to screen point (x, y). (A synchronous move to where the pointer already is
# would wait for a motion that never comes.)
pointer_to_screen() {
  [ "$(xdotool getmouselocation --shell | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 }
       END { print x, y }')" != "$1 $2" ] || return 0
  xdotool mousemove --sync "$1" "$2"
}

# The pointer reaches the window: About's face turns lime under it. The compositor gives a
# window the pointer when the pointer moves over it, so the pointer moves on every try: the
# first motion may come before the compositor has taken the new window into account.
deadline=$((SECONDS + 20))
until {
  pointer_to 41 156
  pointer_to 40 156
  shot=$(weston_shot hover) &&
    lime=$(look_count "$shot" $((L + 32)) $((T + 150)) 44 18 'g > 150 && r < 90 && b < 90') &&
    [ "$lime" -gt 15 ]
}; do
  e2e_check_program
  [ $SECONDS -lt $deadline ] || e2e_fail "the pointer never reached the window (About's face)"
done
e2e_log "ok: About's face is lime under the pointer ($lime lime pixels)"

# A drag by the panel, in steps, to 100 pixels left of and 50 below where it began (the
# window starts wherever weston puts it: drag the other way where there is no room).
dx=-100 dy=50
[ $L -ge 110 ] || dx=100
[ $((T + H + 60)) -le 720 ] || dy=-50
# The compositor moves the window once the program has handed it the move: until then the
# pointer's motion goes to the program. The pointer steps to the end, then nudges there
# until the window has followed; only then is the button released.
pointer_to 230 185
xdotool mousedown 1
for step in 1 2 3 4 5; do
  pointer_to_screen $((L + 230 + dx * step / 5)) $((T + 185 + dy * step / 5))
done
deadline=$((SECONDS + 20))
until [ "$(weston_geometry)" = "$((L + dx)) $((T + dy)) 269 202" ]; do
  e2e_check_program
  [ $SECONDS -lt $deadline ] || e2e_fail "the window did not follow the drag: $(weston_geometry)"
  pointer_to_screen $((L + 231 + dx)) $((T + 185 + dy))
  pointer_to_screen $((L + 230 + dx)) $((T + 185 + dy))
done
xdotool mouseup 1
weston_wait_geometry "$((L + dx)) $((T + dy)) 269 202"
e2e_log "ok: the drag moved the window by $dx,$dy to $L,$T"

# About: 150 pixels taller, then the skin's height again.
pointer_to 40 156
xdotool click 1
weston_wait_geometry "$L $T 269 352"
e2e_log "ok: About grew the window"
pointer_to 40 156
xdotool click 1
weston_wait_geometry "$L $T 269 202"
# Where the panel was, and the window's rounded bottom corners, show the desktop.
no_stale_pixels() {
  local wrong=0 area
  for area in "$L $((T + 202)) 269 150" "$L $((T + 198)) 4 4" "$((L + 265)) $((T + 198)) 4 4"; do
    # shellcheck disable=SC2086
    wrong=$((wrong + $(weston_count_not_desktop "$LOOK_SHOT" $area)))
  done
  LOOK_MEASURED="$wrong pixels differ from the desktop"
  [ "$wrong" = 0 ]
}
weston_until about-closed no_stale_pixels "About shrank the window, leaving no stale pixels"

# Close ends the program, the log's last line last.
pointer_to 146 156
xdotool click 1
e2e_wait_exit
[ "$(e2e_log_messages | tail -n1)" = "Dravenkel Destroyed!" ] ||
  e2e_fail "the log does not end with the last line: $(e2e_log_messages)"
e2e_log "ok: closed"
