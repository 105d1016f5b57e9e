#!/usr/bin/env bash
# The real window on a composing desktop with a system tray: centred at the skin's size, its
# black border see-through and its body translucent over the desktop, the lens showing the
# desktop beneath magnified, a face lit on hover, About growing and shrinking the window, a
# drag to the top left, minimise to the tray and back, Close.
here=$(dirname "$0")
source "$here/../../e2e/harness.sh"
source "$here/look.sh"
e2e_setup
e2e_data_files
look_compositor
look_tray_host
look_start_over_pattern 285ac8

border_see_through() {
  local p
  for p in "$L $((T + 100))" "$L $T" "$((L + 134)) $((T + H - 1))" "$((L + 20)) $T"; do
    # shellcheck disable=SC2086
    LOOK_MEASURED="$p: $(look_pixel "$LOOK_SHOT" $p)"
    [ "${LOOK_MEASURED#*: }" = "$1" ] || return 1
  done
}
over_blue() { border_see_through "40 90 200"; }
look_until window over_blue "the black border is see-through"

lens_shows_stripe() {
  stripe_g=$(look_mean "$LOOK_SHOT" $((L + 181)) $((T + 170)) 19 21 | cut -d' ' -f2)
  black_g=$(look_mean "$LOOK_SHOT" $((L + 205)) $((T + 170)) 25 21 | cut -d' ' -f2)
  LOOK_MEASURED="green $stripe_g against $black_g"
  awk "BEGIN { exit !($stripe_g - $black_g > 50) }"
}
look_until window lens_shows_stripe "the lens shows the stripe magnified"

about_red_at_rest() {
  lime=$(look_count "$LOOK_SHOT" $((L + 32)) $((T + 150)) 44 18 'g > 150 && r < 90 && b < 90')
  LOOK_MEASURED="$lime lime pixels"
  [ "$lime" -eq 0 ]
}
look_until window about_red_at_rest "About's face is red at rest"
read -r r1 g1 _ <<<"$(look_mean "$LOOK_SHOT" $((L + 3)) $((T + 60)) 7 80)"

# The same window over white: the body lets 55/255 of the desktop through. Its own pixels
# there are the lens's view of the black body beneath, the same over both desktops, so the
# difference is the desktop's share: opacity = 255 (1 - difference / (255 - desktop)).
look_desktop ffffff "$LOOK_BODY" "$LOOK_STRIPE"
over_white() { border_see_through "255 255 255"; }
look_until window-over-white over_white "the border over white is see-through"
translucent() {
  read -r r2 g2 _ <<<"$(look_mean "$LOOK_SHOT" $((L + 3)) $((T + 60)) 7 80)"
  local opacity_r opacity_g
  opacity_r=$(awk "BEGIN { printf \"%.1f\", 255 * (1 - ($r2 - $r1) / 215) }")
  opacity_g=$(awk "BEGIN { printf \"%.1f\", 255 * (1 - ($g2 - $g1) / 165) }")
  LOOK_MEASURED="red $r1 -> $r2, green $g1 -> $g2: opacity $opacity_r, $opacity_g of 255"
  # 200 within what rounding the means and the composition allow.
  awk "BEGIN { exit !($opacity_r > 196 && $opacity_r < 204 && $opacity_g > 196 && $opacity_g < 204) }"
}
look_until window-over-white translucent "the body shows at 200/255"

# Hover lights About's face.
e2e_move_to "$E2E_WINDOW" 40 156
about_lime() {
  lime=$(look_count "$LOOK_SHOT" $((L + 32)) $((T + 150)) 44 18 'g > 150 && r < 90 && b < 90')
  LOOK_MEASURED="$lime lime pixels"
  [ "$lime" -gt 15 ]
}
look_until hover about_lime "About's face is lime under the pointer"

# About: 150 pixels taller with the panel's lines, then the skin's height again.
look_click 40 156
look_wait_geometry "$L $T 269 352"
panel_lines() {
  red=$(look_count "$LOOK_SHOT" $((L + 15)) $((T + 215)) 235 70 'r > 150 && g < 90')
  LOOK_MEASURED="$red red pixels"
  [ "$red" -gt 100 ]
}
look_until about panel_lines "the about panel's lines show"
look_click 40 156
look_wait_geometry "$L $T 269 202"

# A drag far to the top left stops one pixel from the edges.
e2e_move_to "$E2E_WINDOW" 230 185
xdotool mousedown 1
xdotool mousemove --sync 0 0
look_wait_geometry "1 1 269 202"
xdotool mouseup 1
look_shot dragged >/dev/null

# Minimise hides the window; a click on the tray icon brings it back where it was.
look_click 205 34
look_wait_mapped no "minimise did not hide the window"
look_shot hidden >/dev/null
read -r ix iy <<<"$(look_tray_icon_centre)"
xdotool mousemove --sync "$ix" "$iy" click 1
look_wait_mapped yes "the tray icon did not bring the window back"
look_wait_geometry "1 1 269 202"
look_shot back >/dev/null

# Close ends the program, the log's last line last.
look_click 146 156
e2e_wait_exit
[ "$(e2e_log_messages | tail -n1)" = "Dravenkel Destroyed!" ] ||
  e2e_fail "the log does not end with the last line: $(e2e_log_messages)"
e2e_log "ok: closed"
