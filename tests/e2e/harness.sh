# End-to-end harness for Dravenkel: source it from a test script (bash), which
# tests/e2e/run-e2e starts inside the mock-logind harness (tests/support/mock-logind).
#
#   source "$(dirname "$0")/harness.sh"
#   e2e_setup                      # temp HOME/XDG dirs, a copy of the program, a virtual display
#   e2e_data_files corrupt-float   # fF.dat and fI.dat in the working directory
#   e2e_store_dword 'Software\Zemblux\DravenKel' AutoShutdown 1
#   e2e_background picom ...       # helpers on the display, ended at teardown
#   e2e_start                      # runs the real program; waits for its window and start line
#   e2e_wait_log 'Floating Point Error, Processor #0'
#   e2e_click_window 150 155       # client coordinates of the program's window
#   e2e_wait_exit
#   e2e_screenshot name            # saved under $E2E_ARTIFACTS
#
# What it guarantees:
#   - the program runs only when DBUS_SYSTEM_BUS_ADDRESS is the mock-logind private bus, so
#     a shutdown request can never reach the machine's own bus;
#   - HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR lie in a
#     private temporary folder, and the program runs from its own copy in that folder, so
#     its log (written beside the executable) belongs to this test alone;
#   - the program's beeps never reach a loudspeaker;
#   - the virtual display picks its own free number and accepts connections before anything
#     runs on it (tests/support/xvfb.sh); a helper that dies is noticed at the next wait,
#     which fails with the helper's own error output;
#   - at exit, normal or not, the program, the helpers and the virtual display are ended (by
#     their own process ids) and the folder is removed; the log and screenshots stay in
#     $E2E_ARTIFACTS, and after a failure also the error output of the program, the X server
#     and every helper (*.err).
#
# Environment: DRAVENKEL_EXE (the built program), DRAVENKEL_DATA (folder with the generated
# fF.dat and fI.dat), E2E_ARTIFACTS (where logs and screenshots of this test go).

set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

E2E_PID=""
E2E_BACKGROUND=()     # process ids of the helpers
E2E_BACKGROUND_NAME=()  # their names, in the same order; each one's error output: NAME.err
E2E_DIR=""

e2e_fail() {
  echo "e2e: FAIL: $*" >&2
  exit 1
}

# Fails, with the helper's own error output, when a helper has died.
e2e_check_background() {
  local i
  for i in "${!E2E_BACKGROUND[@]}"; do
    kill -0 "${E2E_BACKGROUND[$i]}" 2>/dev/null && continue
    local name=${E2E_BACKGROUND_NAME[$i]}
    echo "e2e: the helper $name ended; its error output:" >&2
    sed 's/^/  /' "$E2E_DIR/$name.err" >&2 || true
    e2e_fail "the helper $name ended"
  done
}

# Fails, with the program's error output, unless the program is running.
e2e_check_program() {
  [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null && return 0
  echo "e2e: the program ended; its error output:" >&2
  sed 's/^/  /' "$E2E_DIR/program.err" >&2 || true
  e2e_fail "the program ended"
}

e2e_log() { echo "e2e: $*" >&2; }

e2e_teardown() {
  local status=$?
  if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then
    kill "$E2E_PID" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$E2E_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$E2E_PID" 2>/dev/null || true
  fi
  local pid
  for pid in "${E2E_BACKGROUND[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  xvfb_stop
  if [ -n "$E2E_DIR" ]; then
    [ -f "$E2E_DIR/bin/Dravenkel.log" ] && cp "$E2E_DIR/bin/Dravenkel.log" "$E2E_ARTIFACTS/" || true
    if [ "$status" -ne 0 ]; then
      cp "$E2E_DIR"/*.err "$E2E_ARTIFACTS/" 2>/dev/null || true
      echo "e2e: error output kept in $E2E_ARTIFACTS" >&2
    fi
    rm -rf "$E2E_DIR"
  fi
  exit "$status"
}

# Refuses unless the system bus is the private one of the mock-logind harness.
e2e_require_private_bus() {
  if [ -z "${DBUS_SYSTEM_BUS_ADDRESS:-}" ] || [ -z "${MOCK_LOGIND_BUS:-}" ] ||
     [ "$DBUS_SYSTEM_BUS_ADDRESS" != "$MOCK_LOGIND_BUS" ]; then
    echo "e2e: refused: DBUS_SYSTEM_BUS_ADDRESS is not the mock-logind private bus" >&2
    exit 125
  fi
}

e2e_setup() {
  e2e_require_private_bus
  : "${DRAVENKEL_EXE:?the built program}" "${DRAVENKEL_DATA:?the generated data files}"
  : "${E2E_ARTIFACTS:?where artefacts go}"
  mkdir -p "$E2E_ARTIFACTS"
  rm -f "$E2E_ARTIFACTS"/*.png "$E2E_ARTIFACTS"/Dravenkel.log "$E2E_ARTIFACTS"/*.err
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/dravenkel-e2e-XXXXXX")
  trap e2e_teardown EXIT
  trap 'exit 143' TERM INT
  mkdir -p "$E2E_DIR"/{bin,work,home/.config,home/.local/share,home/.cache,runtime}
  chmod 700 "$E2E_DIR/runtime"
  export HOME="$E2E_DIR/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$E2E_DIR/runtime"
  # No sound reaches a loudspeaker: no sound driver for libcanberra, and the virtual
  # display's bell is silent.
  export CANBERRA_DRIVER=none
  cp "$DRAVENKEL_EXE" "$E2E_DIR/bin/Dravenkel"
  E2E_LOG="$E2E_DIR/bin/Dravenkel.log"
  e2e_start_display
}

# A private virtual display, 1024 x 768 x 24, on a free display number, accepting
# connections.
e2e_start_display() {
  xvfb_start "$E2E_DIR" || e2e_fail "the virtual display did not start"
  E2E_XVFB_PID=$XVFB_PID  # the server's process id, for tests that take the display away
}

# Starts a helper on the virtual display (a compositor, a tray host, a desktop), named after
# its program or by --name NAME, its output in NAME.err; teardown ends it. Sets
# E2E_BACKGROUND_PID.
e2e_background() {
  local name
  if [ "$1" = --name ]; then
    name=$2
    shift 2
  else
    name=$(basename "$1")
  fi
  [ ! -e "$E2E_DIR/$name.err" ] || name="$name-${#E2E_BACKGROUND_NAME[@]}"
  "$@" >"$E2E_DIR/$name.err" 2>&1 &
  E2E_BACKGROUND_PID=$!
  E2E_BACKGROUND+=("$E2E_BACKGROUND_PID")
  E2E_BACKGROUND_NAME+=("$name")
}

# Ends the helper with that process id (teardown no longer waits for it).
e2e_end_background() {
  local i
  for i in "${!E2E_BACKGROUND[@]}"; do
    [ "${E2E_BACKGROUND[$i]}" = "$1" ] || continue
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    unset 'E2E_BACKGROUND[i]' 'E2E_BACKGROUND_NAME[i]'
  done
}

# Copies the generated data files into the working directory. With "corrupt-float" or
# "corrupt-int" that file loses its checksum (a checksummed file with a changed table is
# refused) and its second expected p is changed (the first pair must be what the seeds give,
# or the file is refused), so that every worker of that kind counts an error at iteration
# Stride of every pass.
e2e_data_files() {
  cp "$DRAVENKEL_DATA/fF.dat" "$DRAVENKEL_DATA/fI.dat" "$E2E_DIR/work/"
  case "${1:-}" in
    corrupt-float | corrupt-int)
      local file=$E2E_DIR/work/fF.dat offset=40  # low byte of the second p
      [ "$1" = corrupt-int ] && file=$E2E_DIR/work/fI.dat offset=24
      truncate -s -40 "$file"  # the checksum: the last 40 bytes
      e2e_flip_byte "$file" "$offset"
      ;;
    "") ;;
    *) e2e_fail "unknown data variant $1" ;;
  esac
}

e2e_flip_byte() {
  local file=$1 offset=$2 byte
  byte=$(od -An -tu1 -j "$offset" -N1 "$file" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ 1)))" |
    dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

# Writes a settings store holding one 32-bit value (the program reads it at start).
e2e_store_dword() {
  local key=$1 name=$2 value=$3
  mkdir -p "$XDG_CONFIG_HOME/DravenKel"
  printf 'DravenKelRegistry 1\nkey "%s"\ndword "%s" %s\n' "${key//\\/\\\\}" "$name" "$value" \
    >"$XDG_CONFIG_HOME/DravenKel/registry"
}

# Starts the program in the working directory and waits for its window and start line.
e2e_start() {
  e2e_require_private_bus
  (cd "$E2E_DIR/work" && exec "$E2E_DIR/bin/Dravenkel" 2>"$E2E_DIR/program.err") &
  E2E_PID=$!
  e2e_wait_log 'Dravenkel started!' 20
  E2E_WINDOW=$(e2e_wait_window 20) || { e2e_check_program; e2e_fail "the window did not appear"; }
}

# The program's top-level window id, once it is mapped.
e2e_wait_window() {
  local deadline=$((SECONDS + ${1:-20})) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$E2E_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits until the log holds a line starting with the message (a fixed text).
e2e_wait_log() {
  local message=$1 deadline=$((SECONDS + ${2:-20}))
  while [ $SECONDS -lt $deadline ]; do
    [ -f "$E2E_LOG" ] && grep -qF -- "$message: " "$E2E_LOG" && return 0
    # The program may have written the line just before it ended.
    if [ -n "$E2E_PID" ] && ! kill -0 "$E2E_PID" 2>/dev/null; then
      [ -f "$E2E_LOG" ] && grep -qF -- "$message: " "$E2E_LOG" && return 0
      e2e_check_program
    fi
    e2e_check_background
    sleep 0.1
  done
  e2e_fail "no log line \"$message\" within ${2:-20} s"
}

# The log's messages, one a line (the time stamps cut off).
e2e_log_messages() {
  [ -f "$E2E_LOG" ] || return 0
  sed -e 's/: \t .*$//' "$E2E_LOG"
}

# The position on the screen of the program's window (or of the window given): "X Y".
e2e_window_origin() {
  xdotool getwindowgeometry --shell "${1:-$E2E_WINDOW}" | awk -F= '$1 == "X" { x = $2 }
    $1 == "Y" { y = $2 } END { print x, y }'
}

# Moves the pointer to client point (x, y) of a window and returns once the X server has
# it there. (A synchronous move to where the pointer already is would wait for a motion that
# never comes: that case returns at once.)
e2e_move_to() {
  local window=$1 x=$2 y=$3 wx wy px py
  read -r wx wy <<<"$(e2e_window_origin "$window")"
  read -r px py <<<"$(xdotool getmouselocation --shell | awk -F= '$1 == "X" { x = $2 }
    $1 == "Y" { y = $2 } END { print x, y }')"
  [ "$px" = $((wx + x)) ] && [ "$py" = $((wy + y)) ] && return 0
  xdotool mousemove --sync --window "$window" "$x" "$y"
}

# Clicks at client coordinates (x, y) of the program's window. The X server delivers the
# motion before the button, so the program sees the pointer there first.
e2e_click_window() {
  e2e_move_to "$E2E_WINDOW" "$1" "$2"
  xdotool click 1
}

# Waits for the program to end by itself; its exit status must be 0.
e2e_wait_exit() {
  local deadline=$((SECONDS + ${1:-20}))
  while kill -0 "$E2E_PID" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || e2e_fail "the program did not end within ${1:-20} s"
    sleep 0.1
  done
  local status=0
  wait "$E2E_PID" || status=$?
  E2E_PID=""
  [ "$status" -eq 0 ] || e2e_fail "the program ended with status $status"
}

e2e_screenshot() {
  import -window root "$E2E_ARTIFACTS/$1.png"
}
