#!/usr/bin/env bash
# The real window on a bare X server: no compositor, no system tray. The black border is
# still see-through and the rest opaque; the lens shows the desktop beneath magnified 3/2
# about the window's centre and never itself; minimise cannot hide the window to a tray that
# is not there, so the window stays where the user can reach it.
here=$(dirname "$0")
source "$here/../../e2e/harness.sh"
source "$here/look.sh"
e2e_setup
e2e_data_files
look_start_over_pattern 285ac8

border_see_through() {
  LOOK_MEASURED=$(look_pixel "$LOOK_SHOT" "$L" $((T + 100)))
  [ "$LOOK_MEASURED" = "40 90 200" ]
}
look_until bare border_see_through "the black border is see-through without a compositor"

# The stripe covers desktop columns 164 to 178 of the window, 30 to 45 pixels right of the
# window's centre (column 134). Magnified 3/2 about the centre it covers columns 179 to 201:
# its edges, where a row's green crosses half way between the stripe's and the black's,
# measure the factor on each side, each to within a pixel.
stripe_magnified() {
  local edges
  edges=$(convert "$LOOK_SHOT" -crop "110x21+$((L + 140))+$((T + 170))" +repage -scale '110x1!' \
    -depth 8 txt:- | awk -v FS='[^0-9]+' -v x0=140 'NR > 1 { g[$1] = $4 }
      END { lo = 255; hi = 0
            for (i = 0; i < 110; i++) { if (g[i] < lo) lo = g[i]; if (g[i] > hi) hi = g[i] }
            mid = (lo + hi) / 2; first = -1; last = -1
            for (i = 0; i < 110; i++) if (g[i] > mid) { if (first < 0) first = i; last = i }
            printf "%d %d %d %d\n", x0 + first, x0 + last + 1, lo, hi }')
  read -r left right lo hi <<<"$edges"
  LOOK_MEASURED="green band at columns $left to $right (green $lo to $hi)"
  LOOK_MEASURED="$LOOK_MEASURED: factor $(awk -v l="$left" -v r="$right" \
    'BEGIN { printf "%.3f and %.3f", (l - 134) / 30, (r - 134) / 45 }')"
  awk -v l="$left" -v r="$right" -v lo="$lo" -v hi="$hi" 'BEGIN {
    fl = (l - 134) / 30; fr = (r - 134) / 45
    exit !(hi - lo > 70 && fl > 1.45 && fl < 1.55 && fr > 1.47 && fr < 1.55) }'
}
look_until bare stripe_magnified "the lens shows the desktop beneath magnified 3/2"
read -r r1 _ <<<"$(look_mean "$LOOK_SHOT" $((L + 3)) $((T + 60)) 7 80)"

look_desktop ffffff "$LOOK_BODY" "$LOOK_STRIPE"
opaque() {
  read -r r2 _ <<<"$(look_mean "$LOOK_SHOT" $((L + 3)) $((T + 60)) 7 80)"
  LOOK_MEASURED="red $r1 -> $r2"
  awk "BEGIN { exit !($r2 - $r1 < 8 && $r1 - $r2 < 8) }"
}
look_until bare-over-white opaque "without a compositor the body is opaque"

# Minimise without a tray: the window is not hidden. About's click after it shows that the
# program has handled the minimise (it handles clicks in order) and that the window still
# takes clicks.
look_click 205 34
look_click 40 156
look_wait_geometry "$L $T 269 352"
look_mapped "$E2E_WINDOW" || e2e_fail "minimise hid the window with no tray to bring it back"
e2e_log "ok: minimise without a tray keeps the window reachable"
look_click 40 156
look_wait_geometry "$L $T 269 202"

look_click 146 156
e2e_wait_exit
[ "$(e2e_log_messages | tail -n1)" = "Dravenkel Destroyed!" ] ||
  e2e_fail "the log does not end with the last line: $(e2e_log_messages)"
e2e_log "ok: closed"
