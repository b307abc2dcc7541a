#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds the project and runs every test.
# Usage: scripts/build-and-test.sh [build dir [extra cmake arguments...]]
# SPDX-License-Identifier: MIT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${1:-$root/build}
[ $# -gt 0 ] && shift
jobs=$(nproc)
cmake -S "$root" -B "$build" "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
