#!/usr/bin/env bash
# The alert rules: promtool checks them and runs their unit tests (one host per case).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top/contrib/prometheus"
promtool check rules dravenkel-rules.yml
promtool test rules dravenkel-rules.test.yml
