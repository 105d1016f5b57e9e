#!/usr/bin/env bash
# Checks systemd unit files offline: check-units.sh ROOT UNIT...
# ROOT is a folder laid out as the target system (the system's own units, the program's
# executable); the units are copied into ROOT/etc/systemd/system and verified there by name,
# with no running systemd and no bus. A unit passes only when `systemd-analyze verify`
# exits 0 and prints nothing (it exits 0 after many mistakes it only warns about) and, as
# verify does not check them, every timer's service is among the units given and every
# command line names its program by an absolute path.
set -euo pipefail
root=$1
shift
names=()
for unit in "$@"; do
  cp "$unit" "$root/etc/systemd/system/"
  names+=("$(basename "$unit")")
done
status=0
out=$(cd "$root" && systemd-analyze verify --man=no --root="$root" "${names[@]}" 2>&1) || status=$?
if [ "$status" != 0 ] || [ -n "$out" ]; then
  echo "systemd-analyze verify (exit $status): $out"
  exit 1
fi
for unit in "$@"; do
  name=$(basename "$unit")
  case $name in
  *.timer)
    target=$(sed -n 's/^Unit=//p' "$unit")
    target=${target:-${name%.timer}.service}
    if [[ " ${names[*]} " != *" $target "* ]]; then
      echo "$name: starts $target, which is not shipped beside it"
      exit 1
    fi
    ;;
  esac
  # Exec lines, joined with their continuations, after systemd's prefixes (-@:+!).
  if sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$unit" | grep -E '^Exec[A-Za-z]*=' |
    sed -E 's/^Exec[A-Za-z]*=[-@:+!]*//' | grep -vq '^/'; then
    echo "$name: a command without an absolute path"
    exit 1
  fi
done
