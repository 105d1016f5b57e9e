#!/usr/bin/env bash
# The burn-in playbook on three "PCs" of this machine (a connection: local inventory), screened
# at once; pc3 has a damaged data file and an earlier burn-in's passing report. The summary
# table names pc1 and pc2 as passed with the same digests, pc3 with errors and a digest of its
# own; only pc3 fails the play.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/tests/fleet/program.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

fleet_program "$work"
for pc in pc1 pc2; do
  mkdir -p "$work/$pc"
  cp "$DRAVENKEL_DATA/fF.dat" "$DRAVENKEL_DATA/fI.dat" "$work/$pc/"
done
damaged_data "$work/pc3"
echo '{"exit_code":0,"ended_by":"duration","duration_requested_s":2}' >"$work/pc3/report.json"
cat >"$work/hosts" <<EOF
[pcs]
pc1 dravenkel_results=$work/pc1
pc2 dravenkel_results=$work/pc2
pc3 dravenkel_results=$work/pc3

[pcs:vars]
ansible_connection=local
ansible_python_interpreter=/usr/bin/python3
dravenkel_program=$work/bin/dravenkel-cli
dravenkel_duration=2s
dravenkel_output=$work/out
EOF

# Ansible keeps its temporary files under HOME: a private one.
mkdir -p "$work/home"
status=0
(cd "$work" && HOME=$work/home ANSIBLE_NOCOLOR=1 ANSIBLE_LOCAL_TEMP=$work/home/tmp \
  ansible-playbook -i hosts "$top/contrib/ansible/dravenkel-burn-in.yml") >"$work/play.log" 2>&1 ||
  status=$?
[ "$status" = 2 ] || fail "ansible-playbook exited $status, not 2: $(tail -n 30 "$work/play.log")"
grep -Eq '^pc1 +: .* failed=0 ' "$work/play.log" && grep -Eq '^pc2 +: .* failed=0 ' "$work/play.log" &&
  grep -Eq '^pc3 +: .* failed=1 ' "$work/play.log" || fail "recap: $(grep -A4 RECAP "$work/play.log")"

/usr/bin/python3 - "$work/out/summary.csv" <<'PY' || fail "summary: $(cat "$work/out/summary.csv")"
import csv, sys
rows = {r["host"]: r for r in csv.DictReader(open(sys.argv[1]))}
assert sorted(rows) == ["pc1", "pc2", "pc3"], rows
for pc in ("pc1", "pc2"):
    r = rows[pc]
    assert r["result"] == "pass" and r["detail"].startswith("pass: "), r
    assert r["float_errors"] == r["int_errors"] == r["exit_code"] == "0", r
bad = rows["pc3"]
assert bad["result"] == "errors" and bad["exit_code"] == "1", bad
assert int(bad["float_errors"]) > 0 and bad["int_errors"] == "0", bad
assert bad["detail"].startswith("errors: "), bad
assert len(rows["pc1"]["fF.dat_sha256"]) == 64, rows
assert rows["pc1"]["fF.dat_sha256"] == rows["pc2"]["fF.dat_sha256"] != bad["fF.dat_sha256"], rows
assert rows["pc1"]["fI.dat_sha256"] == rows["pc2"]["fI.dat_sha256"] == bad["fI.dat_sha256"], rows
PY
cat "$work/out/summary.csv"
echo "ansible: all checks passed"
