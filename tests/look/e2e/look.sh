# Helpers for the window's end-to-end tests, on top of tests/e2e/harness.sh (source that
# first): a known desktop under the window, the window's place, screenshots read back as
# numbers, the tray icon's place.
#
# Environment: LOOK_BACKDROP (the built look_backdrop helper).

# Waits until a top-level window of that exact name is mapped; fails at once, with its
# error output, when a helper has died.
look_wait_named() {
  local deadline=$((SECONDS + ${2:-20}))
  until xwininfo -root -children 2>/dev/null | grep -qF "\"$1\":"; do
    e2e_check_background
    [ $SECONDS -lt $deadline ] || e2e_fail "no window \"$1\" within ${2:-20} s"
    sleep 0.05
  done
}

# Polls until a screenshot's pixel X Y is "R G B" (the screen shows what was drawn there).
look_wait_pixel() {
  local x=$1 y=$2 want=$3 deadline=$((SECONDS + ${4:-10})) now shot="$E2E_DIR/poll.png"
  while :; do
    import -window root -crop "1x1+$x+$y" "$shot" 2>/dev/null &&
      now=$(convert "$shot" -format '%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]' info:) &&
      [ "$now" = "$want" ] && return 0
    e2e_check_background
    [ $SECONDS -lt $deadline ] || e2e_fail "the screen at $x,$y shows \"${now:-}\", not \"$want\""
    sleep 0.05
  done
}

# Retakes the screenshot NAME and re-measures until a check passes: runs the function FN
# (which reads the screenshot "$LOOK_SHOT", sets LOOK_MEASURED and returns the check's
# status) until it succeeds, or fails after SECONDS with the message and the last
# measurement. The window's lens redraws every 200 ms with fresh noise: a check waits for
# the frame that shows what it measures, never for a fixed time.
look_until() {
  local name=$1 fn=$2 message=$3 deadline=$((SECONDS + ${4:-10}))
  while :; do
    LOOK_SHOT=$(look_shot "$name")
    LOOK_MEASURED=""
    if "$fn"; then
      e2e_log "ok: $message ($LOOK_MEASURED)"
      return 0
    fi
    e2e_check_background
    [ $SECONDS -lt $deadline ] || e2e_fail "$message: measured $LOOK_MEASURED"
    sleep 0.1
  done
}

# Puts a desktop under everything: a colour (RRGGBB) and rectangles "X,Y,W,H,RRGGBB" on it.
# Sets LOOK_DESKTOP_PID; the previous desktop, if any, is ended once this one is up. Returns
# once the screen shows the new desktop: each desktop carries a 4 x 4 mark of its own colour
# in the bottom left corner, away from the window and the tray, and the screen is polled
# until it shows that mark.
look_desktop() {
  local previous=${LOOK_DESKTOP_PID:-}
  LOOK_DESKTOP_SERIAL=$((${LOOK_DESKTOP_SERIAL:-0} + 1))
  local name="look-desktop-$LOOK_DESKTOP_SERIAL" mark=$((LOOK_DESKTOP_SERIAL * 16 % 256))
  e2e_background --name "$name" "${LOOK_BACKDROP:?the backdrop helper}" "$name" "$@" \
    "0,764,4,4,$(printf '%02x%02x%02x' "$mark" "$mark" 255)"
  LOOK_DESKTOP_PID=$E2E_BACKGROUND_PID
  look_wait_named "$name"
  [ -z "$previous" ] || e2e_end_background "$previous"
  look_wait_pixel 1 765 "$mark $mark 255"
}

# Starts picom (xrender, no fading) and waits until it composes.
look_compositor() {
  e2e_background picom --backend xrender --config /dev/null --no-fading-openclose
  look_wait_named picom
}

# Starts trayer, an X11 system tray at the top right of the screen, and waits for it.
look_tray_host() {
  e2e_background trayer --edge top --align right --widthtype request --height 24 \
    --transparent false --SetDockType true --SetPartialStrut false
  look_wait_named panel
}

# The program's main window (269 pixels wide: the tray icon is a window of the program too).
look_main_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null); do
    if [ "$(look_geometry "$id" | cut -d' ' -f3)" = 269 ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# "X Y W H" of a window on the screen.
look_geometry() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '
    $1 == "X" { x = $2 } $1 == "Y" { y = $2 } $1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 }
    END { print x, y, w, h }'
}

# Waits until the main window's geometry is "X Y W H" (any field may be "*").
look_wait_geometry() {
  local want=$1 deadline=$((SECONDS + ${2:-10})) now
  while :; do
    now=$(look_geometry "$E2E_WINDOW")
    # shellcheck disable=SC2086
    if awk -v want="$want" -v now="$now" 'BEGIN { n = split(want, w, " "); split(now, g, " ")
         for (i = 1; i <= n; i++) if (w[i] != "*" && w[i] != g[i]) exit 1 }'; then
      return 0
    fi
    [ $SECONDS -lt $deadline ] || e2e_fail "window at \"$now\", not \"$want\""
    sleep 0.1
  done
}

# Clicks at client point (X, Y) of the main window (e2e_click_window).
look_click() {
  e2e_click_window "$1" "$2"
}

# True while the window is mapped (shown).
look_mapped() {
  xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"
}

# Waits until the main window is shown ("yes") or hidden ("no"); fails with the message.
look_wait_mapped() {
  local want=$1 message=$2 deadline=$((SECONDS + 10))
  while :; do
    if look_mapped "$E2E_WINDOW"; then [ "$want" = yes ] && return 0; else [ "$want" = no ] && return 0; fi
    [ $SECONDS -lt $deadline ] || e2e_fail "$message"
    sleep 0.1
  done
}

# Starts the program over a desktop of colour RRGGBB and waits for its window, centred at
# the skin's size: sets E2E_WINDOW and L T W H. Then lays black under the window's body with
# a green stripe 30 to 44 pixels right of its centre (LOOK_BODY, LOOK_STRIPE: pass them to
# look_desktop to keep them) and moves the pointer away.
look_start_over_pattern() {
  look_desktop "$1"
  e2e_start
  E2E_WINDOW=$(look_main_window) || e2e_fail "no main window"
  look_wait_geometry "377 283 269 202"
  read -r L T W H <<<"$(look_geometry "$E2E_WINDOW")"
  LOOK_BODY="$((L + 10)),$((T + 10)),$((W - 20)),$((H - 20)),000000"
  LOOK_STRIPE="$((L + W / 2 + 30)),$((T + 10)),15,$((H - 20)),00ff00"
  xdotool mousemove --sync 5 700
  look_desktop "$1" "$LOOK_BODY" "$LOOK_STRIPE"
}

# A screenshot named NAME in the artefacts; echoes its path.
look_shot() {
  e2e_screenshot "$1"
  echo "$E2E_ARTIFACTS/$1.png"
}

# The mean "R G B" (0..255, one decimal) of the screen rectangle X Y W H of a screenshot.
look_mean() {
  local file=$1 x=$2 y=$3 w=$4 h=$5
  convert "$file" -crop "${w}x${h}+${x}+${y}" +repage \
    -format '%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]' info: |
    awk '{ printf "%.1f %.1f %.1f\n", $1, $2, $3 }'
}

# The "R G B" of one screen pixel of a screenshot.
look_pixel() {
  convert "$1" -crop "1x1+$2+$3" +repage -format '%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]' info:
}

# How many pixels of the rectangle X Y W H of a screenshot satisfy an awk condition on r, g, b.
look_count() {
  local file=$1 x=$2 y=$3 w=$4 h=$5 condition=$6
  convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- |
    awk -v FS='[^0-9]+' 'NR > 1 { r = $3; g = $4; b = $5; if ('"$condition"') n++ } END { print n + 0 }'
}

# Fails unless the awk condition holds; the message names what was measured.
look_check() {
  local condition=$1 message=$2
  awk "BEGIN { exit !($condition) }" || e2e_fail "$message"
  e2e_log "ok: $message"
}

# The centre "X Y" of the program's icon in the tray (a 22 x 22 or so window of the program,
# a descendant of the tray's panel).
look_tray_icon_centre() {
  local deadline=$((SECONDS + ${1:-10})) line
  while :; do
    line=$(xwininfo -root -tree | awk '/"dravenkel"/ {
             if (match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+/)) {
               split(substr($0, RSTART, RLENGTH), f, /[x+ ]+/)
               if (f[1] >= 8 && f[1] < 64 && f[2] >= 8 && f[2] < 64) { print f[5] + int(f[1] / 2), f[6] + int(f[2] / 2); exit }
             } }')
    if [ -n "$line" ]; then
      echo "$line"
      return 0
    fi
    [ $SECONDS -lt $deadline ] || e2e_fail "the tray icon did not appear"
    sleep 0.1
  done
}
