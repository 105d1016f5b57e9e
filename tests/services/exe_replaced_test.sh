#!/usr/bin/env bash
# After the running executable was replaced (an upgrade), the program's own path is still
# the path it was started from, never the kernel's ".../name (deleted)".
#   usage: exe_replaced_test.sh PROBE
set -u
probe=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/my dir"
exe="$tmp/my dir/Dravenkel"
cp "$probe" "$exe"
"$exe" "$tmp/ready" "$tmp/go" >"$tmp/out" &
pid=$!
for _ in $(seq 500); do [ -e "$tmp/ready" ] && break; sleep 0.02; done
cp "$probe" "$exe.new" && mv -f "$exe.new" "$exe"
case $(readlink "/proc/$pid/exe") in
*" (deleted)") ;;
*) echo "the kernel does not mark the replaced file"; kill "$pid"; exit 1 ;;
esac
touch "$tmp/go"
wait "$pid" || { echo "probe failed"; exit 1; }
[ "$(cat "$tmp/out")" = "$exe" ] || { echo "got: $(cat "$tmp/out")"; exit 1; }
echo ok
