#!/usr/bin/env bash
# Losing the focus to another program never lifts the window over that program's window: the
# window's stay-on-top state alone keeps it above, and without a window manager (which would
# honour that state) the stacking order stays as the other program left it.
source "$(dirname "$0")/harness.sh"
e2e_setup
e2e_data_files
e2e_start
xdotool windowfocus --sync "$E2E_WINDOW"
read -r x y < <(e2e_window_origin)
e2e_background xmessage -geometry "300x200+$((x + 50))+$((y + 50))" -name other "another program"
other=""
for _ in $(seq 100); do
  other=$(xdotool search --onlyvisible --classname other 2>/dev/null | head -n1 || true)
  [ -n "$other" ] && break
  e2e_check_background
  sleep 0.1
done
[ -n "$other" ] || e2e_fail "the other program's window did not appear"

# The two top-level windows from the top of the stack down (as xwininfo lists them).
stacking() {
  xwininfo -root -children | awk -v a="$(printf '0x%x' "$E2E_WINDOW")" \
    -v b="$(printf '0x%x' "$other")" '$1 == a { print "ours" } $1 == b { print "other" }'
}
[ "$(stacking | tr '\n' ' ')" = "other ours " ] || e2e_fail "start: $(stacking | tr '\n' ' ')"
for _ in 1 2 3; do
  xdotool windowfocus --sync "$E2E_WINDOW"
  sleep 0.3
  xdotool windowfocus --sync "$other"
  sleep 0.5
  [ "$(stacking | tr '\n' ' ')" = "other ours " ] ||
    e2e_fail "the window was raised over the other program when it lost the focus"
done
kill -0 "$E2E_PID" || e2e_fail "the program ended"
e2e_log "ok: focus lost three times, the other program stays above"
