# Helpers for the window's end-to-end tests on a Wayland desktop, on top of
# tests/e2e/harness.sh and look.sh (source those first): a private weston (Debian's
# reference compositor) whose desktop is a known pattern, the program on it, the window's
# place from weston's scene graph, and screenshots through weston's screenshooter.
#
#   weston_setup headless [--xwayland]   # e2e_setup, the data files, then weston off
#                                        # screen: pictures, no pointer
#   weston_setup x11                     # ... or weston as a window of the test's virtual X
#                                        # server: the pointer reaches it through xdotool
#   weston_start_program [ENV ARGS ...]  # the program on Qt's Wayland platform (or as the
#                                        # env(1) arguments say); waits for its window's view
#                                        # in the scene graph: L T W H
#
# The desktop: 1-pixel columns, white at even x and blue (40, 90, 200) at odd x, drawn by
# weston's own desktop shell (no panel, no animations). weston runs with --debug, which lets
# clients take screenshots and read the scene graph; its socket lies in the test's private
# XDG_RUNTIME_DIR, and the harness ends it by its process id.

# The harness's private folders and data files, and weston_start with the arguments given.
weston_setup() {
  e2e_setup
  e2e_data_files
  weston_start "$@"
}

WESTON_WHITE="255 255 255"
WESTON_BLUE="40 90 200"

# The colour the desktop has at screen column X.
weston_desktop_at() {
  if [ $(($1 % 2)) -eq 0 ]; then echo "$WESTON_WHITE"; else echo "$WESTON_BLUE"; fi
}

weston_start() {
  local backend=$1
  shift
  convert -size 2x1 xc:white -fill 'rgb(40,90,200)' -draw 'point 1,0' "$E2E_DIR/desktop.png"
  cat >"$E2E_DIR/weston.ini" <<EOF
[core]
idle-time=0
[shell]
background-image=$E2E_DIR/desktop.png
background-type=tile
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
EOF
  mkdir -p "$E2E_DIR/shots"
  WESTON_SOCKET=wayland-dravenkel-test
  # As a window of the virtual screen, weston leaves a margin where the pointer can leave it.
  local size="--width=1024 --height=768"
  [ "$backend" = headless ] || size="--width=960 --height=720"
  # shellcheck disable=SC2086
  e2e_background --name weston weston --backend="$backend-backend.so" --use-pixman \
    --socket="$WESTON_SOCKET" $size --debug --config="$E2E_DIR/weston.ini" "$@"
  WESTON_PID=$E2E_BACKGROUND_PID
  export WAYLAND_DISPLAY=$WESTON_SOCKET
  # Up once a screenshot shows the desktop.
  local deadline=$((SECONDS + 20)) shot
  while :; do
    if shot=$(weston_shot ready 2>/dev/null) &&
       [ "$(look_pixel "$shot" 100 100) / $(look_pixel "$shot" 101 100)" = \
         "$WESTON_WHITE / $WESTON_BLUE" ]; then
      break
    fi
    e2e_check_background
    [ $SECONDS -lt $deadline ] || e2e_fail "weston did not show its desktop within 20 s"
    sleep 0.1
  done
  if [ "$backend" = x11 ]; then
    # The pointer's screen coordinates are the compositor's only where its window lies at
    # the top left of the virtual screen; the pointer reaches it once the window is shown.
    [ "$(xwininfo -root -tree | grep -c 'Weston Compositor.*960x720+0+0')" = 1 ] ||
      e2e_fail "weston's window is not at the top left of the virtual screen"
    local id
    id=$(xwininfo -root -tree | awk '/Weston Compositor/ { print $1; exit }')
    deadline=$((SECONDS + 10))
    until xwininfo -id "$id" | grep -q "Map State: IsViewable"; do
      [ $SECONDS -lt $deadline ] || e2e_fail "weston's window is not shown on the virtual screen"
      sleep 0.1
    done
    # The pointer enters weston's window from outside it, once it is shown.
    xdotool mousemove --sync 1000 750
  fi
}

# The X display weston's XWayland serves (weston_start headless --xwayland): ":N".
weston_xwayland_display() {
  local deadline=$((SECONDS + 10)) display
  while :; do
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_DIR/weston.err")
    [ -n "$display" ] && { echo "$display"; return 0; }
    e2e_check_background
    [ $SECONDS -lt $deadline ] || e2e_fail "weston's XWayland did not start"
    sleep 0.1
  done
}

# A screenshot of the compositor's whole output, NAME.png in the artefacts; echoes its path.
weston_shot() {
  local file
  rm -f "$E2E_DIR/shots"/*.png
  (cd "$E2E_DIR/shots" && timeout 10 weston-screenshooter >/dev/null 2>&1) || return 1
  file=$(ls "$E2E_DIR/shots"/*.png 2>/dev/null | head -n1)
  [ -n "$file" ] || return 1
  mv "$file" "$E2E_ARTIFACTS/$1.png"
  echo "$E2E_ARTIFACTS/$1.png"
}

# "X Y W H" of the program's window in weston's scene graph (the view of the top-level
# window titled "Dravenkel"; through XWayland it includes the frame weston draws), or nothing.
weston_geometry() {
  timeout 10 weston-debug scene-graph 2>/dev/null | awk '
    /^\t*View / { mine = index($0, "top-level window '"'Dravenkel'"'") > 0 }
    mine && /position:/ {
      gsub(/[(),>-]/, " ")
      print $2, $3, $4 - $2, $5 - $3
      exit
    }'
}

# Waits until the program's window is in the scene graph at "X Y W H" (any field may be "*").
# Sets L T W H.
weston_wait_geometry() {
  local want=$1 deadline=$((SECONDS + ${2:-10})) now
  while :; do
    now=$(weston_geometry)
    if [ -n "$now" ] && awk -v want="$want" -v now="$now" 'BEGIN { n = split(want, w, " ")
         split(now, g, " "); for (i = 1; i <= n; i++) if (w[i] != "*" && w[i] != g[i]) exit 1 }'; then
      read -r L T W H <<<"$now"
      return 0
    fi
    e2e_check_program
    e2e_check_background
    [ $SECONDS -lt $deadline ] || e2e_fail "the window is at \"$now\", not \"$want\""
    sleep 0.1
  done
}

# Starts the program in the working directory with the variables given (QT_QPA_PLATFORM
# unset unless given) and waits for its start line and its window in the scene graph.
weston_start_program() {
  e2e_require_private_bus
  (cd "$E2E_DIR/work" && exec env -u QT_QPA_PLATFORM "$@" "$E2E_DIR/bin/Dravenkel" \
    2>"$E2E_DIR/program.err") &
  E2E_PID=$!
  e2e_wait_log 'Dravenkel started!' 20
  weston_wait_geometry "* * * *" 20
}

# Ends the program with the session's signal and waits for it: exit status 0, the log's last
# line last.
weston_end_program() {
  kill -TERM "$E2E_PID"
  e2e_wait_exit
  [ "$(e2e_log_messages | tail -n1)" = "Dravenkel Destroyed!" ] ||
    e2e_fail "the log does not end with the last line: $(e2e_log_messages)"
}

# How many lines of the program's standard error say the lens shows the bare skin.
weston_bare_lens_lines() {
  grep -c 'the lens shows the bare skin' "$E2E_DIR/program.err" || true
}

# How many pixels of the screenshot's rectangle X Y W H differ from the desktop.
weston_count_not_desktop() {
  local file=$1 x=$2 y=$3 w=$4 h=$5
  convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- |
    awk -v FS='[^0-9]+' -v x0="$x" 'NR > 1 {
      white = (x0 + $1) % 2 == 0
      if (white ? ($3 != 255 || $4 != 255 || $5 != 255) : ($3 != 40 || $4 != 90 || $5 != 200)) n++
    } END { print n + 0 }'
}

# Retakes the screenshot NAME until the function FN (which reads "$LOOK_SHOT", sets
# LOOK_MEASURED and returns the check's status) passes, as look_until does on X11.
weston_until() {
  local name=$1 fn=$2 message=$3 deadline=$((SECONDS + ${4:-10}))
  while :; do
    LOOK_MEASURED=""
    if LOOK_SHOT=$(weston_shot "$name") && "$fn"; then
      e2e_log "ok: $message ($LOOK_MEASURED)"
      return 0
    fi
    e2e_check_program
    e2e_check_background
    [ $SECONDS -lt $deadline ] || e2e_fail "$message: measured $LOOK_MEASURED"
    e2e_log "not yet: $message ($LOOK_MEASURED)"
    sleep 0.1
  done
}

# Fails unless the screen's rectangle X Y W H (a part of the window's body that no text the
# program changes crosses) settles on one picture and shows it in every screenshot over a
# second of lens frames (five renderings): the bare skin, with no noise and nothing read from
# a screen. A lens with noise never shows one picture twice.
weston_check_still() {
  local crop="$3x$4+$1+$2" settled="" now shots=0 start deadline=$((SECONDS + 10))
  now=$(convert "$(weston_shot lens-first)" -crop "$crop" +repage -format '%#' info:)
  until [ "$now" = "$settled" ]; do
    e2e_check_program
    [ $SECONDS -lt $deadline ] || e2e_fail "the lens changed between every two frames"
    settled=$now
    now=$(convert "$(weston_shot lens-later)" -crop "$crop" +repage -format '%#' info:)
  done
  start=$(date +%s%N)
  while [ $(($(date +%s%N) - start)) -lt 1000000000 ] || [ $shots -lt 3 ]; do
    now=$(convert "$(weston_shot lens-later)" -crop "$crop" +repage -format '%#' info:)
    shots=$((shots + 1))
    [ "$now" = "$settled" ] || e2e_fail "the lens changed between frames (screenshot $shots)"
    e2e_check_program
  done
  e2e_log "ok: the body stayed the same picture over $shots screenshots"
}
