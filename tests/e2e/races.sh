#!/usr/bin/env bash
# The race attacks at full length: every race test of the end-to-end suite with RUNS root
# runs each (1000 unless given), once with fs.protected_symlinks and fs.protected_hardlinks
# on and once with both off, since the tool must hold without the kernel's help; with them
# off, the attacks that only then can be made run too. The settings are put back on exit,
# however the script ends. Exits 77 (skipped) when not root or when setpriv is missing,
# as the attacker then cannot be played.
# Usage: tests/e2e/races.sh BUILD_DIR [RUNS]
# SPDX-License-Identifier: MIT
set -euo pipefail
build=${1:?usage: races.sh BUILD_DIR [RUNS]}
runs=${2:-1000}
tests="$build/bin/e2e_tests"
symlinks=/proc/sys/fs/protected_symlinks
hardlinks=/proc/sys/fs/protected_hardlinks

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "races.sh: SKIPPED: the races need root and setpriv" >&2
    exit 77
fi
[ -x "$tests" ] || { echo "races.sh: no $tests; build first" >&2; exit 1; }

originalSymlinks=$(cat "$symlinks")
originalHardlinks=$(cat "$hardlinks")
log=$(mktemp)
trap 'echo "$originalSymlinks" > "$symlinks"; echo "$originalHardlinks" > "$hardlinks"; rm -f "$log"' EXIT
for protected in 1 0; do
    echo "$protected" > "$symlinks"
    echo "$protected" > "$hardlinks"
    filter='*Race.*'
    [ "$protected" -eq 1 ] || filter="$filter:WithoutKernelProtection.*"
    echo "races.sh: fs.protected_symlinks and fs.protected_hardlinks $protected, $runs runs per race"
    start=$SECONDS
    LC_ALL=C.UTF-8 KYLOG_RACE_RUNS=$runs "$tests" --gtest_filter="$filter" --gtest_brief=1 2>&1 | tee "$log"
    # A test that was skipped, or none found, proved nothing.
    if grep -q '^\[  SKIPPED \]' "$log" || ! grep -q '^\[  PASSED  \] [1-9]' "$log"; then
        echo "races.sh: no race ran, or one was skipped" >&2
        exit 1
    fi
    echo "races.sh: protections $protected passed in $((SECONDS - start)) s"
done
