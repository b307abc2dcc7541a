#!/usr/bin/env bash
# scripts/fuzz.sh <build dir> <seconds per target>: builds the libFuzzer targets with clang, runs
# each (all at once) from a copy of its seeds, and fails on any crash, leak or sanitizer error.
# SPDX-License-Identifier: MIT
set -euo pipefail

targets=(store_parser command_line catalogue api_model state_document)

usage() {
    echo "usage: $0 <build dir> <seconds per target>" >&2
    exit 2
}

configure_and_build() {
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKYLOG_FUZZ=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
    cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
}

# Runs one target in <build>/fuzz-runs/<target>/: corpus/ (seeded afresh), artifacts/, log, and
# tmp/, where the target makes its private store (and leaves it when it crashes).
run_target() {
    local target=$1 dir="$runs/$1"
    rm -rf "$dir"
    mkdir -p "$dir/artifacts" "$dir/tmp"
    cp -r "$root/tests/fuzz/corpus/$target" "$dir/corpus"
    TMPDIR="$dir/tmp" "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1
}

# Prints the target's executions and last coverage line; false when it found a fault.
report() {
    local target=$1 status=$2 dir="$runs/$1"
    local executions coverage
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)
    coverage=$(grep -E '^#[0-9]+.*cov: ' "$dir/log" | tail -n 1 || true)
    echo "$target: ${executions:-?} executions; $coverage"
    if [ "$status" -ne 0 ] || [ -n "$(ls -A "$dir/artifacts")" ] ||
        grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' "$dir/log"; then
        echo "$target: FAILED (exit status $status); see $dir/log and $dir/artifacts/" >&2
        return 1
    fi
}

[ $# -eq 2 ] || usage
[[ $2 =~ ^[1-9][0-9]*$ ]] || usage
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
seconds=$2
runs="$build/fuzz-runs"

configure_and_build
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
declare -A pids
for target in "${targets[@]}"; do
    run_target "$target" &
    pids[$target]=$!
done
failed=0
for target in "${targets[@]}"; do
    status=0
    wait "${pids[$target]}" || status=$?
    report "$target" "$status" || failed=1
done
exit "$failed"
