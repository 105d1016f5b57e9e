#!/usr/bin/env bash
# The systemd service and timer as the headless package installs them (`cmake --install
# --component headless` into a folder), checked offline against a copy of this machine's
# system units: they pass check-units.sh, the service's exposure score is printed (goal 2.0
# or less), each broken copy in the table is rejected by the same check, and the user and the
# metrics link are made by systemd's own tools in that root. The installed Slurm scripts find
# the verdict beside them. The service's command line runs with this build's program.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
check=$top/tests/fleet/check-units.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR=$work/installed cmake --install "${DRAVENKEL_BUILD_DIR:?}" --component headless \
  --prefix /usr >/dev/null
units=$work/installed/usr/lib/systemd/system
root=$work/root
mkdir -p "$root/usr/bin" "$root/etc/systemd/system" "$root/lib/systemd"
cp -a /lib/systemd/system "$root/lib/systemd/"
printf '#!/bin/sh\n' >"$root/usr/bin/dravenkel-cli"
chmod +x "$root/usr/bin/dravenkel-cli"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

bash "$check" "$root" "$units/dravenkel-screen.service" "$units/dravenkel-screen.timer" ||
  fail "the shipped units do not pass"

security=$(systemd-analyze security --offline=true --threshold=20 \
  --root="$root" dravenkel-screen.service 2>&1) || fail "exposure above 2.0: $security"
echo "$security" | grep 'Overall exposure level'

# file to break % sed expression % what is wrong
cases=(
  "service%s/^Type=oneshot/Type=oneshoot/%an unknown Type="
  "timer%s/^\[Timer\]/[Timer]\nUnit=dravenkel-scren.service/%a timer naming a missing unit"
  "service%s|^ExecStart=/usr/bin/|ExecStart=bin/|%a relative ExecStart"
  "service%s|^ExecStart=/usr/bin/|ExecStart=|%an ExecStart by bare name"
  "service%s|^ExecStart=/usr/bin/dravenkel-cli|ExecStart=/usr/bin/dravenkel-screen|%a program that is not installed"
  "timer%s/^RandomizedDelaySec=/RandomisedDelaySec=/%a misspelt key"
  "timer%s/^OnCalendar=.*/OnCalendar=nightly/%a calendar systemd cannot parse"
  "service%s/^SystemCallFilter=@system-service/SystemCallFilter=@system-servce/%an unknown system call group"
)
for case in "${cases[@]}"; do
  IFS=% read -r which expression what <<<"$case"
  mkdir -p "$work/broken"
  cp "$units/dravenkel-screen.service" "$units/dravenkel-screen.timer" "$work/broken/"
  sed -i "$expression" "$work/broken/dravenkel-screen.$which"
  cmp -s "$units/dravenkel-screen.$which" "$work/broken/dravenkel-screen.$which" &&
    fail "$what: the case changed nothing"
  if out=$(bash "$check" "$root" "$work/broken/dravenkel-screen.service" \
    "$work/broken/dravenkel-screen.timer"); then
    fail "$what: accepted"
  fi
  echo "rejected, $what: $(echo "$out" | head -n1)"
done
# The user and the metrics link, made into the same root as the package's postinst makes them.
mkdir -p "$root/var/lib/prometheus/node-exporter"
systemd-sysusers --root="$root" "$work/installed/usr/lib/sysusers.d/dravenkel.conf"
grep -q '^dravenkel:x:[0-9]*:[0-9]*:Dravenkel processor screen:/var/lib/dravenkel:/usr/sbin/nologin$' \
  "$root/etc/passwd" || fail "no dravenkel user: $(cat "$root/etc/passwd")"
systemd-tmpfiles --root="$root" --create "$work/installed/usr/lib/tmpfiles.d/dravenkel.conf"
[ "$(readlink "$root/var/lib/prometheus/node-exporter/dravenkel.prom")" = \
  /var/lib/dravenkel/dravenkel.prom ] || fail "no link for node_exporter"
grep -q -- '--metrics /var/lib/dravenkel/dravenkel.prom' "$units/dravenkel-screen.service" ||
  fail "the service writes its metrics elsewhere than the link points"
slurm=$work/installed/usr/lib/dravenkel/slurm
for script in dravenkel-epilog dravenkel-healthcheck dravenkel-rescreen dravenkel-screen.sbatch; do
  [ -x "$slurm/$script" ] || fail "$script is not installed as a program"
done
[ -x "$slurm/../dravenkel-verdict" ] && [ -r "$slurm/dravenkel-slurm.conf" ] ||
  fail "the Slurm scripts do not find the verdict and their defaults beside them"
# The service's command line as systemd runs it (from /, the duration from its Environment=),
# with this build's program and its folder in a temporary one: the options it names exist
# and leave a passing report, the metrics and the events there.
. "$top/tests/fleet/program.sh"
fleet_program "$work"
mkdir -p "$work/state"
command=$(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$units/dravenkel-screen.service" |
  sed -n 's/^ExecStart=//p' | sed -e 's|${DRAVENKEL_DURATION}|2s|' \
  -e "s|/usr/bin/dravenkel-cli|$work/bin/dravenkel-cli|" -e "s|/var/lib/dravenkel/|$work/state/|g")
read -ra argv <<<"$command"
(cd / && "${argv[@]}") >"$work/service.out" 2>&1 || fail "$command: $(cat "$work/service.out")"
verdict=$(sh "$top/contrib/dravenkel-verdict" "$work/state/report.json") || fail "$verdict"
[ -s "$work/state/dravenkel.prom" ] && [ -s "$work/state/events.jsonl" ] ||
  fail "no metrics or events: $(ls "$work/state")"
echo "systemd units: all checks passed"
