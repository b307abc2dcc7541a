#!/usr/bin/env bash
# The symbols file that libbrellog3 ships names exactly what the library exports, each at
# its version node: a function added without a line (products built against it would get
# too weak a dependency) or a line whose function is gone fails.
# Usage: symbols_test.sh <libbrellog.so.3> <symbols file>
# SPDX-License-Identifier: MIT
set -euo pipefail
library=$1
symbols=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

head=$(grep -v '^#' "$symbols" | head -n 1)
[ "$head" = "libbrellog.so.3 libbrellog3 #MINVER#" ] || fail "the symbols file opens with '$head'"
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libbrellog.so.3 ] || fail "the library's SONAME is '$soname'"

# nm shows the default version as name@@NODE and the node itself as NODE; a symbols file
# writes both as name@NODE.
exported=$(nm -D --defined-only "$library" |
  awk '$2 == "A" { print $3 "@" $3; next } { sub(/@@/, "@", $3); print $3 }' | LC_ALL=C sort)
listed=$(sed -n 's/^ \([^ ]*\) .*/\1/p' "$symbols" | LC_ALL=C sort)
[ -n "$exported" ] || fail "the library exports nothing"
[ "$exported" = "$listed" ] ||
  fail "exports and symbols file differ (< exported only, > listed only): $(diff <(echo "$exported") <(echo "$listed") | grep '^[<>]' | tr '\n' ' ')"
echo "$(wc -l <<<"$exported") exports, each listed"
