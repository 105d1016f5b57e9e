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
shot=$(look_shot window)
for p in "$L $((T + 100))" "$L $T" "$((L + 134)) $((T + H - 1))" "$((L + 20)) $T"; do
  # shellcheck disable=SC2086
  [ "$(look_pixel "$shot" $p)" = "40 90 200" ] ||
    e2e_fail "the black border at $p is not see-through: $(look_pixel "$shot" $p)"
done
e2e_log "ok: border see-through"
read -r r1 g1 _ <<<"$(look_mean "$shot" $((L + 3)) $((T + 60)) 7 80)"
stripe_g=$(look_mean "$shot" $((L + 181)) $((T + 170)) 19 21 | cut -d' ' -f2)
black_g=$(look_mean "$shot" $((L + 205)) $((T + 170)) 25 21 | cut -d' ' -f2)
look_check "$stripe_g - $black_g > 50" \
  "the lens shows the stripe magnified 3/2 about the centre (green $stripe_g against $black_g)"
lime=$(look_count "$shot" $((L + 32)) $((T + 150)) 44 18 'g > 150 && r < 90 && b < 90')
look_check "$lime == 0" "About's face is red at rest ($lime lime pixels)"

# The same window over white: the body lets 55/255 of the desktop through.
look_desktop ffffff "$LOOK_BODY" "$LOOK_STRIPE"
sleep 1
shot=$(look_shot window-over-white)
[ "$(look_pixel "$shot" "$L" $((T + 100)))" = "255 255 255" ] ||
  e2e_fail "the border over white is not see-through"
read -r r2 g2 _ <<<"$(look_mean "$shot" $((L + 3)) $((T + 60)) 7 80)"
look_check "($r2 - $r1) / 215 > 0.16 && ($r2 - $r1) / 215 < 0.27 && ($g2 - $g1) / 165 > 0.16 && ($g2 - $g1) / 165 < 0.27" \
  "the body is translucent: red $r1 -> $r2, green $g1 -> $g2 (55/255 of the desktop expected)"

# Hover lights About's face.
xdotool mousemove --sync --window "$E2E_WINDOW" 40 156
sleep 0.5
shot=$(look_shot hover)
lime=$(look_count "$shot" $((L + 32)) $((T + 150)) 44 18 'g > 150 && r < 90 && b < 90')
look_check "$lime > 15" "About's face is lime under the pointer ($lime lime pixels)"

# About: 150 pixels taller with the panel's lines, then the skin's height again.
look_click 40 156
look_wait_geometry "$L $T 269 352"
sleep 0.6
shot=$(look_shot about)
red=$(look_count "$shot" $((L + 15)) $((T + 215)) 235 70 'r > 150 && g < 90')
look_check "$red > 100" "the about panel's lines show ($red red pixels)"
look_click 40 156
look_wait_geometry "$L $T 269 202"

# A drag far to the top left stops one pixel from the edges.
xdotool mousemove --sync --window "$E2E_WINDOW" 230 185 mousedown 1 sleep 0.3 \
  mousemove 0 0 sleep 0.3 mouseup 1
look_wait_geometry "1 1 269 202"
sleep 0.5
look_shot dragged >/dev/null

# Minimise hides the window; a click on the tray icon brings it back where it was.
look_click 205 34
look_wait_mapped no "minimise did not hide the window"
look_shot hidden >/dev/null
read -r ix iy <<<"$(look_tray_icon_centre)"
xdotool mousemove "$ix" "$iy" click 1
look_wait_mapped yes "the tray icon did not bring the window back"
look_wait_geometry "1 1 269 202"
sleep 0.5
look_shot back >/dev/null

# Close ends the program, the log's last line last.
look_click 146 156
e2e_wait_exit
[ "$(e2e_log_messages | tail -n1)" = "Dravenkel Destroyed!" ] ||
  e2e_fail "the log does not end with the last line: $(e2e_log_messages)"
e2e_log "ok: closed"
