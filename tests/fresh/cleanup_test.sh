#!/usr/bin/env bash
# The fresh roots leave nothing behind, however their script ends: a script that mounts a
# root (proc, sys, dev and the kept downloads) and then fails, or is killed by a signal
# while it waits, leaves no mount below that root, no root, and the kept downloads whole
# (a removal that went through a bind mount would have emptied them). Played on a small
# root in a cache of its own. Needs root.
# Usage: tests/fresh/cleanup_test.sh
# SPDX-License-Identifier: MIT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "cleanup_test.sh: needs root" >&2; exit 1; }
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
mkdir -p "$cache/tree/"{proc,sys,dev,etc,var/cache/apt/archives} "$cache/archives/partial"
tar -C "$cache/tree" -cf "$cache/bookworm-minbase.tar" .
echo kept >"$cache/archives/marker.deb"

# Each case: the words that end the script once its root is mounted, and how it must end.
cases=("false:1" "kill -TERM \$\$; sleep 30:130")
for case in "${cases[@]}"; do
  ending=${case%:*} expected=${case##*:}
  status=0
  KYLOG_FRESH_CACHE=$cache bash -c '
    set -euo pipefail
    . "$1/fresh_root.sh"
    fresh_new_root
    fresh_mount "$fresh_root"
    echo "$fresh_root" >"$2/root"
    [ -n "$(fresh_mounts_below "$fresh_root")" ]
    eval "$3"' _ "$here" "$cache" "$ending" || status=$?
  root=$(cat "$cache/root")
  [ "$status" -eq "$expected" ] || fail "'$ending' ended the script with $status, not $expected"
  left=$(findmnt -n -l -o TARGET | grep -F "$root" || true)
  [ -z "$left" ] || fail "'$ending' left mounts: $left"
  [ ! -e "$root" ] || fail "'$ending' left the root $root"
  [ "$(cat "$cache/archives/marker.deb")" = kept ] || fail "'$ending' emptied the kept downloads"
  echo "ok: '$ending' ended with $status, no mount and no root left"
done
