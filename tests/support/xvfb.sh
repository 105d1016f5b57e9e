# A private virtual X server for tests (bash; source it). Several test runs, also other
# people's, may share this machine: the server picks its own free display number
# (-displayfd), so two starts can never collide.
#
#   xvfb_start DIR      starts Xvfb (1024 x 768 x 24), its standard error in DIR/xvfb.err;
#                       returns once a real client has connected; sets XVFB_PID, exports
#                       DISPLAY. Fails (status 1, the reason and the server's error output on
#                       standard error) when the server does not come up within 20 s.
#   xvfb_stop           ends the server started by xvfb_start (by its process id).
#
# -noreset: by default an X server resets when its last client disconnects and, while it
# resets, drops every connection still being set up. A readiness check, a poll with
# xdotool or xwininfo, or a helper that ends could thus make the next client's start fail
# ("can't open display") now and then; without resets no client depends on that timing.

XVFB_PID=""

xvfb_start() {
  local dir=$1 fifo number deadline
  fifo="$dir/xvfb.displayfd"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$fifo" 2>"$dir/xvfb.err" &
  XVFB_PID=$!
  # The server writes its display number once it listens; reading waits for that, or for
  # its end (the fifo closes).
  if ! read -r -t 20 number <"$fifo" || [ -z "$number" ]; then
    echo "xvfb: the virtual X server did not start; its error output:" >&2
    sed 's/^/  Xvfb: /' "$dir/xvfb.err" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  # Listening is not serving yet: wait until a real client's connection is accepted.
  deadline=$((SECONDS + 20))
  until xdpyinfo >/dev/null 2>>"$dir/xvfb-check.err"; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      echo "xvfb: display $DISPLAY does not accept connections; the server's error output:" >&2
      sed 's/^/  Xvfb: /' "$dir/xvfb.err" >&2
      return 1
    fi
    sleep 0.05
  done
}

xvfb_stop() {
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  XVFB_PID=""
}
