#!/usr/bin/env bash
# The real window on a Wayland desktop (weston, off screen), on Qt's Wayland platform,
# started with a DISPLAY that names no X server: it starts all the same, at the skin's size;
# its black border shows exactly the desktop beneath; its body lets the desktop through at
# 55/255; the lens, which cannot read a Wayland screen, shows the bare skin and says so once;
# the session's end ends it with the log's last line.
here=$(dirname "$0")
source "$here/../../e2e/harness.sh"
source "$here/look.sh"
source "$here/weston.sh"
weston_setup headless

# A TCP port no one listens on: a display number no X server answers.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
weston_start_program DISPLAY="127.0.0.1:$((port - 6000))"
weston_wait_geometry "* * 269 202"
e2e_log "ok: started with an unreachable DISPLAY, the window $W x $H"

# The border's corners and edges (pure black in the skin) show the desktop itself.
border_see_through() {
  local p x y want
  for p in "$L $((T + 100))" "$L $T" "$((L + 1)) $T" "$((L + 134)) $((T + H - 1))" \
           "$((L + 20)) $T" "$((L + 21)) $T" "$((L + W - 1)) $((T + 50))"; do
    read -r x y <<<"$p"
    want=$(weston_desktop_at "$x")
    LOOK_MEASURED="$x,$y: $(look_pixel "$LOOK_SHOT" "$x" "$y") for $want"
    [ "${LOOK_MEASURED#*: }" = "$want for $want" ] || return 1
  done
}
weston_until wayland border_see_through "the black border shows the desktop exactly"

# Over the body, white and blue columns alternate. Composed over white a pixel is 55/255 of
# 255 brighter than over blue's 40 (red) or 90 (green); the skin beneath varies smoothly, so a
# white column against the mean of its blue neighbours measures the desktop's share:
# opacity = 255 (1 - contrast / (255 - blue)).
translucent() {
  local measured
  measured=$(convert "$LOOK_SHOT" -crop "80x30+$((L + 160))+$((T + 98))" +repage -depth 8 txt:- |
    awk -v FS='[^0-9]+' -v x0=$((L + 160)) 'NR > 1 { r[$1, $2] = $3; g[$1, $2] = $4 }
      END { for (y = 0; y < 30; y++) for (x = 1; x < 79; x++) {
              if ((x0 + x) % 2) continue
              dr += r[x, y] - (r[x - 1, y] + r[x + 1, y]) / 2
              dg += g[x, y] - (g[x - 1, y] + g[x + 1, y]) / 2; n++ }
            printf "%.1f %.1f\n", 255 * (1 - dr / n / 215), 255 * (1 - dg / n / 165) }')
  read -r opacity_r opacity_g <<<"$measured"
  LOOK_MEASURED="opacity $opacity_r (red), $opacity_g (green) of 255"
  awk "BEGIN { exit !($opacity_r > 196 && $opacity_r < 204 && $opacity_g > 196 && $opacity_g < 204) }"
}
weston_until wayland translucent "the body shows at 200/255"

# The lens renders every 200 ms: over a second of frames (five renderings) the body stays
# the same picture, and the bare skin was said once.
deadline=$((SECONDS + 10))
until [ "$(weston_bare_lens_lines)" -ge 1 ]; do
  e2e_check_program
  [ $SECONDS -lt $deadline ] || e2e_fail "nothing said that the lens shows the bare skin"
  sleep 0.1
done
weston_check_still $((L + 30)) $((T + 125)) 200 60
[ "$(weston_bare_lens_lines)" = 1 ] ||
  e2e_fail "the bare skin was said $(weston_bare_lens_lines) times: $(cat "$E2E_DIR/program.err")"
e2e_log "ok: the lens shows the bare skin and said so once"

weston_end_program
e2e_log "ok: ended with the log's last line"
