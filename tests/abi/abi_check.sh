#!/usr/bin/env bash
# The library's ABI against that of the first library (libbrellog-3.4.abi, see
# make_baseline.sh): abidiff, with the types of the public headers alone (a handle's
# struct behind BrelLogResHandle is the library's own), reports every call of the baseline
# that was removed or whose types changed; calls added since are fine. Any such report
# fails, whether abidiff calls it incompatible (exit bit 8) or one to review (bit 4): a
# product built against 3.4 must run unchanged.
# BRELLOG_3 holds the baseline's calls and no other: a call added since belongs to a newer
# node, where a product built against it asks for that node and so for a library that has it.
# abidiff takes a call kept in two forms (brelLogCheckStore: name@BRELLOG_3 beside
# name@@BRELLOG_3.5) for the baseline's call unchanged and compares neither form; the
# form of 3.4 is held by its static_assert and by tests/abi/old_header.c at run time.
# Usage: abi_check.sh <libbrellog.so.3> <source dir>
# SPDX-License-Identifier: MIT
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <libbrellog.so.3> <source dir>" >&2; exit 2; }
library=$1
source=$2
command -v abidiff >/dev/null || { echo "FAIL: abidiff is not installed (Debian: abigail-tools)"; exit 1; }
report=$(abidiff --no-added-syms --fail-no-debug-info --headers-dir2 "$source/include" \
  "$source/tests/abi/libbrellog-3.4.abi" "$library" 2>&1)
status=$?
if [ $status -ne 0 ]; then
  echo "$report"
  echo "FAIL: the ABI of 3.4 changed (abidiff exit status $status)"
  exit 1
fi
echo "$report"
at_3=$(readelf --dyn-syms -W "$library" | awk '$7 != "UND" && $4 == "FUNC" && $8 ~ /@@?BRELLOG_3$/ { sub(/@.*/, "", $8); print $8 }' | LC_ALL=C sort)
baseline=$(sed -n "s/.*<elf-symbol name='\([A-Za-z0-9_]*\)' version='BRELLOG_3' .*type='func-type'.*/\1/p" \
  "$source/tests/abi/libbrellog-3.4.abi" | LC_ALL=C sort)
if [ "$at_3" != "$baseline" ]; then
  echo "FAIL: BRELLOG_3 is not the baseline's calls (< the library's only, > the baseline's only):"
  diff <(echo "$at_3") <(echo "$baseline") | grep '^[<>]'
  exit 1
fi
echo "every call of 3.4 is there with its types, and BRELLOG_3 holds no other"
