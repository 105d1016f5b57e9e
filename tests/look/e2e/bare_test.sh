#!/usr/bin/env bash
# The real window on a bare X server: no compositor, no system tray. The black border is
# still see-through and the rest opaque; the lens shows the desktop beneath magnified and
# never itself; minimise cannot hide the window to a tray that is not there, so the window
# stays where the user can reach it.
here=$(dirname "$0")
source "$here/../../e2e/harness.sh"
source "$here/look.sh"
e2e_setup
e2e_data_files
look_start_over_pattern 285ac8
shot=$(look_shot bare)
[ "$(look_pixel "$shot" "$L" $((T + 100)))" = "40 90 200" ] ||
  e2e_fail "the black border is not see-through without a compositor"
read -r r1 _ <<<"$(look_mean "$shot" $((L + 3)) $((T + 60)) 7 80)"
# Magnified 3/2 about the centre: the stripe shows 45 to 67 pixels right of the centre; the
# frame right above the stripe itself, and farther out, samples black.
stripe_g=$(look_mean "$shot" $((L + 181)) $((T + 170)) 19 21 | cut -d' ' -f2)
above_g=$(look_mean "$shot" $((L + 166)) $((T + 170)) 11 21 | cut -d' ' -f2)
out_g=$(look_mean "$shot" $((L + 205)) $((T + 170)) 25 21 | cut -d' ' -f2)
look_check "$stripe_g - $above_g > 70 && $stripe_g - $out_g > 70" \
  "the lens shows the desktop beneath magnified (green $stripe_g; above the stripe $above_g; beyond $out_g)"

look_desktop ffffff "$LOOK_BODY" "$LOOK_STRIPE"
sleep 1
shot=$(look_shot bare-over-white)
read -r r2 _ <<<"$(look_mean "$shot" $((L + 3)) $((T + 60)) 7 80)"
look_check "$r2 - $r1 < 8 && $r1 - $r2 < 8" "without a compositor the body is opaque (red $r1 -> $r2)"

# Minimise without a tray: the window is not hidden.
look_click 205 34
sleep 1
look_mapped "$E2E_WINDOW" || e2e_fail "minimise hid the window with no tray to bring it back"
e2e_log "ok: minimise without a tray keeps the window reachable"

look_click 146 156
e2e_wait_exit
[ "$(e2e_log_messages | tail -n1)" = "Dravenkel Destroyed!" ] ||
  e2e_fail "the log does not end with the last line: $(e2e_log_messages)"
e2e_log "ok: closed"
