#!/usr/bin/env bash
# The two products of tests/abi against the library just built: the one built against the
# header of 3.4 (linked at BRELLOG_3 as it was then) reads every problem of the check with
# the layout of 3.4, and the one built against today's header uses what 3.5 adds, with
# brelLogCheckStore, brelLogStatusText and the version calls bound at BRELLOG_3.5; in
# English, its text of status 38 is the one of the catalogue's English root.
# Usage: programs_test.sh <old_header program> <new_header program> <source dir>
# SPDX-License-Identifier: MIT
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 <old_header> <new_header> <source dir>" >&2; exit 2; }
old=$1
new=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export LC_ALL=C.UTF-8
unset BRELLOG_LOCK_TIMEOUT

# The versions each program's references are bound at, as the dynamic linker sees them.
bindings() { readelf --dyn-syms -W "$1" | awk '$7 == "UND" && $8 ~ /@BRELLOG_/ { print $8 }' | sed 's/ (.*//' | sort; }
old_bindings=$(bindings "$old")
new_bindings=$(bindings "$new")
grep -qx 'brelLogCheckStore@BRELLOG_3' <<<"$old_bindings" || fail "the old program's check is not bound at BRELLOG_3: $old_bindings"
! grep -q '@BRELLOG_3\.5' <<<"$old_bindings" || fail "the old program refers to BRELLOG_3.5: $old_bindings"
for call in brelLogCheckStore brelLogStatusText brelLogVersion brelLogVersionNumber; do
  grep -qx "$call@BRELLOG_3.5" <<<"$new_bindings" || fail "the new program's $call is not bound at BRELLOG_3.5: $new_bindings"
done

mkdir -m 0700 "$work/old" "$work/new"
said=$("$old" "$work/old") || fail "the program built against the header of 3.4: $said"
echo "$said"
said=$("$new" "$work/new") || fail "the program built against today's header: $said"
echo "$said"
text=$(sed -n 's/^text 38: //p' <<<"$said")
english=$(sed -n 's/^ *38 { "\(.*\)" }.*/\1/p' "$source/resources/brellog/root.txt")
[ -n "$english" ] && [ "$text" = "$english" ] || fail "the text of status 38 is '$text', not the English root's '$english'"
echo "both headers' programs run against the library"
