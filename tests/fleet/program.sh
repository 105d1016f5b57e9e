# Puts the headless program, as the integrations call it, at DIR/bin/dravenkel-cli:
#   fleet_program DIR
# DRAVENKEL_CLI (the headless executable) when it was built, else DRAVENKEL_EXE run with
# --no-window; a copy, with the reference data beside it, so that its log stays in DIR.
# Fails the test when the program lacks an output the integrations read.
fleet_program() {
  local bin=$1/bin
  mkdir -p "$bin"
  cp "$DRAVENKEL_DATA/fF.dat" "$DRAVENKEL_DATA/fI.dat" "$bin/"
  if [ -n "${DRAVENKEL_CLI:-}" ] && [ -x "$DRAVENKEL_CLI" ]; then
    cp "$DRAVENKEL_CLI" "$bin/dravenkel-cli"
  else
    cp "$DRAVENKEL_EXE" "$bin/Dravenkel"
    printf '#!/bin/sh\nexec "%s" --no-window "$@"\n' "$bin/Dravenkel" >"$bin/dravenkel-cli"
    chmod +x "$bin/dravenkel-cli"
  fi
  local option
  for option in --duration --report --metrics --events; do
    if ! "$bin/dravenkel-cli" --help 2>&1 | grep -q -- "$option"; then
      echo "FAIL: the program has no $option" >&2
      exit 1
    fi
  done
}

# Copies the shipped reference data into DIR, with fF.dat damaged: cut after its table (so no
# checksum that would refuse it follows) and a byte flipped past its first pair (which the
# loader compares with the seeds). The file loads, and every processor counts floating-point
# errors: the honest way to make a healthy processor fail a screen.
damaged_data() {
  mkdir -p "$1"
  cp "$DRAVENKEL_DATA/fF.dat" "$DRAVENKEL_DATA/fI.dat" "$1/"
  /usr/bin/python3 - "$1/fF.dat" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
iterations, stride = struct.unpack_from("<II", data)
data = data[:24 + 16 * (iterations // stride + 1)]
data[40] ^= 1
open(sys.argv[1], "wb").write(data)
PY
}
