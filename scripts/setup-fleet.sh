#!/usr/bin/env bash
# Installs the engines the fleet integrations are tested on (Debian 12, as root): Slurm with
# munge, Prometheus's promtool and node_exporter, the Kubernetes client library's models,
# Ansible, and iproute2 for the tests' private network namespace. Safe to run again.
# Installing a daemon's package must not start it: where the machine has no policy of its own
# (/usr/sbin/policy-rc.d), one refusing every start is in place for the install only.
set -euo pipefail
packages=(
  slurm-wlm munge prometheus prometheus-node-exporter
  python3-kubernetes python3-yaml ansible-core iproute2 systemd
)
here=$(dirname "$0")
policy=/usr/sbin/policy-rc.d
if [ -e "$policy" ] || [ "$(id -u)" -ne 0 ]; then
  exec "$here/install-packages.sh" "${packages[@]}"
fi
trap 'rm -f "$policy"' EXIT
printf '#!/bin/sh\nexit 101\n' >"$policy"
chmod 0755 "$policy"
"$here/install-packages.sh" "${packages[@]}"
