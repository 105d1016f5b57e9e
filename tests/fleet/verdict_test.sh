#!/usr/bin/env bash
# dravenkel-verdict on a table of reports: each gives its line and its exit status (0 pass,
# 1 errors, 2 not screened). Reports the program really writes are judged in the Slurm and
# Ansible tests; these are the cases a run rarely leaves behind.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head='"version":"1.0","host":"n1","start":"2026-12-16T14:00:00Z","end":"2026-12-16T14:10:00Z"'
files='"data_files":{"fF.dat":{"sha256":"9f2c","verified":true},"fI.dat":{"sha256":"41aa","verified":true}}'
clean='"cpus":[[0,1203114,0,null,48211,0,null],[1,1199870,0,null,48102,0,null]]'

# report (a file's one line; "-" for no file) | status | line
cases=(
  "{$head,\"duration_requested_s\":600,\"duration_s\":600.004,\"ended_by\":\"duration\",\"exit_code\":0,\"cpus_online\":2,\"errors\":{\"float\":0,\"int\":0},$files,$clean}|0|pass: 600.004 s on 2 CPUs online, no error"
  "{$head,\"duration_requested_s\":600,\"duration_s\":600.004,\"ended_by\":\"duration\",\"exit_code\":1,\"cpus_online\":4,\"errors\":{\"float\":3,\"int\":2},$files,\"cpus\":[[0,9,0,null,9,0,null],[1,9,3,12.4,9,0,null],[2,9,0,null,9,0,null],[3,9,0,null,9,2,0.2]]}|1|errors: 3 floating-point, 2 integer on CPU 1,3"
  "{$head,\"duration_requested_s\":600,\"duration_s\":84.8,\"ended_by\":\"SIGTERM\",\"exit_code\":1,\"cpus_online\":2,\"errors\":{\"float\":0,\"int\":1},$files,\"cpus\":[[0,9,0,null,9,1,3.0]]}|1|errors: 0 floating-point, 1 integer on CPU 0"
  "{$head,\"duration_requested_s\":600,\"duration_s\":84.8,\"ended_by\":\"SIGTERM\",\"exit_code\":3,\"cpus_online\":2,\"errors\":{\"float\":0,\"int\":0},$files,$clean}|2|not screened: stopped by SIGTERM after 84.8 s of 600 s"
  "{$head,\"duration_requested_s\":null,\"duration_s\":84.8,\"ended_by\":\"SIGINT\",\"exit_code\":0,\"cpus_online\":2,\"errors\":{\"float\":0,\"int\":0},$files,$clean}|2|not screened: ended by SIGINT with no duration asked for"
  "{$head,\"duration_requested_s\":600,\"duration_s\":0,\"ended_by\":\"data\",\"exit_code\":2,\"cpus_online\":2,\"errors\":{\"float\":0,\"int\":0},\"data_files\":{\"fF.dat\":{\"sha256\":null,\"verified\":false}},\"cpus\":[]}|2|not screened: a reference data file missing or not valid"
  "{$head,\"duration_requested_s\":600,\"duration_s\":0,\"ended_by\":\"workers\",\"exit_code\":4,\"cpus_online\":2,\"errors\":{\"float\":0,\"int\":0},$files,\"cpus\":[]}|2|not screened: the check workers could not be started"
  "{$head,\"duration_requested_s\":600,\"exit_code\":1,\"errors\":{\"float\":3|2|not screened: the report is not one JSON object"
  "|2|not screened: the report is not one JSON object"
  "{$head}|2|not screened: the report has no exit code"
  "-|2|not screened: no report"
)
failed=0
for case in "${cases[@]}"; do
  IFS='|' read -r report status line <<<"$case"
  rm -f "$work/report.json"
  [ "$report" = - ] || printf '%s\n' "$report" >"$work/report.json"
  got_status=0
  got=$(sh "$top/contrib/dravenkel-verdict" "$work/report.json") || got_status=$?
  if [ "$got_status" != "$status" ] || [ "$got" != "$line" ]; then
    echo "FAIL: $report: got $got_status \"$got\", want $status \"$line\"" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "verdict: ${#cases[@]} reports judged as expected"
