#!/usr/bin/env bash
# Writes the ABI description of the library of a past commit: builds that commit's
# libbrellog.so.3 in a scratch worktree (RelWithDebInfo, without tests or manual pages) and
# describes what it exports with abidw, the types of its public headers alone and without
# any path of the machine, so that the description is the same wherever it is made.
# libbrellog-3.4.abi beside this script was made by it, once, from 60abec8 (2026-12-24, the
# only commit of that day): tests/abi/make_baseline.sh 60abec8 tests/abi/libbrellog-3.4.abi
# Usage: make_baseline.sh <commit> <output file>
# SPDX-License-Identifier: MIT
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <commit> <output file>" >&2; exit 2; }
commit=$1
output=$(realpath -m "$2")
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
cleanup() {
  git -C "$source" worktree remove --force "$work/tree" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
git -C "$source" worktree add --detach "$work/tree" "$commit" >/dev/null
cmake -S "$work/tree" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKYLOG_MAN=OFF >/dev/null
cmake --build "$work/build" -j "$(nproc)" --target brellog_shared >/dev/null
library=$(readlink -f "$work/build/source/brellog/libbrellog.so.3")
abidw --exported-interfaces-only --headers-dir "$work/tree/include" --drop-private-types \
  --short-locs --no-corpus-path --no-comp-dir-path --out-file "$output" "$library"
echo "$output: the ABI of $(basename "$library") of $commit"
