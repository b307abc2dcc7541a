#!/usr/bin/env bash
# Runs the brellog.logging collection's integration targets with ansible-test on this
# host, against the kylogcfg given: ansible-test passes no environment to the targets,
# so the tool's path reaches them through the collection's integration_config.yml,
# written for this run and removed after it.
# SPDX-License-Identifier: MIT
#
# usage: tests/fleet/integration.sh <path to kylogcfg> [ansible-test integration options]
set -euo pipefail
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 <path to kylogcfg> [ansible-test integration options]" >&2
  exit 2
fi
tool=$(readlink -f "$1")
shift
collection=$(cd "$(dirname "$0")/../../contrib/ansible/ansible_collections/brellog/logging" && pwd)
config="$collection/tests/integration/integration_config.yml"
trap 'rm -f "$config" "$collection/tests/integration/inventory"; rm -rf "$collection/tests/output"' EXIT
printf 'kylogcfg_binary: "%s"\n' "$tool" > "$config"
cd "$collection"
# The targets name their messages in English whatever the caller's language.
LC_ALL=C.UTF-8 LANG=C.UTF-8 ansible-test integration --local --color no "$@"
