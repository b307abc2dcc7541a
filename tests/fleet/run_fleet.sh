#!/usr/bin/env bash
# The fleet test: applies site.yml (the billing_logging role) with the brellog.logging
# collection to N local hosts (50 by default), each with its own stores, both ways:
# task by task, and as one desired_state document. Each way must preview without
# writing (fresh and converged), converge, stay put without rewriting a file, show its
# diffs and isolate a damaged host; and both must leave every host in the same state.
# SPDX-License-Identifier: MIT
#
# usage: tests/fleet/run_fleet.sh <path to kylogcfg> [hosts]
# FLEET_KEEP=1 keeps the work folder (inventory, stores, each run's JSON) for a look.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <path to kylogcfg> [hosts]" >&2
  exit 2
fi
tool=$(readlink -f "$1")
hosts=${2:-50}
if [ ! -x "$tool" ]; then
  echo "$0: $1 is not an executable" >&2
  exit 2
fi
# One host is damaged on purpose; the others show that it fails alone.
if ! [[ $hosts =~ ^[0-9]+$ ]] || [ "$hosts" -lt 2 ]; then
  echo "$0: give 2 hosts or more" >&2
  exit 2
fi
for program in ansible-playbook python3; do
  command -v "$program" >/dev/null || { echo "$0: $program is not installed" >&2; exit 2; }
done
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

# The tool refuses a store on a path that others can write, so everything lives in
# a folder of our own that only we can enter.
umask 077
work=$(readlink -f "$(mktemp -d "${TMPDIR:-/tmp}/kylog-fleet.XXXXXX")")
if [ "${FLEET_KEEP:-0}" = 1 ]; then
  trap 'echo "fleet: work folder kept: $work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
started=$(date +%s%N)

width=$(( ${#hosts} > 2 ? ${#hosts} : 2 ))
names=()
mkdir "$work/hosts"
{
  echo "[fleet]"
  for ((i = 1; i <= hosts; i++)); do
    name=$(printf 'host%0*d' "$width" "$i")
    names+=("$name")
    mkdir "$work/hosts/$name"
    echo "$name host_dir=$work/hosts/$name"
  done
  echo "[fleet:vars]"
  echo "ansible_connection=local"
  echo "ansible_python_interpreter={{ ansible_playbook_python }}"
} > "$work/inventory.ini"
hostlist=$(IFS=,; echo "${names[*]}")
victim=${names[$(( hosts / 2 ))]}

# Only this run's settings count: no ansible.cfg of the caller's, no collection
# installed elsewhere, nothing written outside the work folder.
: > "$work/ansible.cfg"
export ANSIBLE_CONFIG="$work/ansible.cfg"
export ANSIBLE_HOME="$work/ansible-home"
export ANSIBLE_REMOTE_TMP="$work/ansible-home/tmp"
export ANSIBLE_INVENTORY="$work/inventory.ini"
export ANSIBLE_COLLECTIONS_PATH="$repo/contrib/ansible"
export ANSIBLE_COLLECTIONS_SCAN_SYS_PATH=False
export ANSIBLE_FORKS=25
export ANSIBLE_PIPELINING=True
export ANSIBLE_NOCOWS=1
export ANSIBLE_RETRY_FILES_ENABLED=False
export ANSIBLE_CALLBACK_PLUGINS="$here/callback_plugins"
export ANSIBLE_STDOUT_CALLBACK=fleet_json
PATH="$(dirname "$tool"):$PATH"
export PATH
# The status of a task on a damaged registry: the tool's own (27, not parsable) task by
# task; the apply's refusal of the document (1), whose report names 27 as its cause.
declare -A damaged_status=([tasks]=27 [document]=1/27)

# Each host's store comes from config_dir alone; were it lost on the way, the tool
# would write here, not into this machine's own store, and the last check sees it.
export BRELLOG_CONFIG_DIR="$work/no-store"
unset BRELLOG_LOCK_TIMEOUT

passed=0
failed=0
pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }

# run NAME STATUS [ansible-playbook options]: one run of site.yml, its JSON kept in
# NAME.json; an exit status other than STATUS is a failed check.
run() {
  local name=$1 want=$2 rc=0 began
  shift 2
  began=$(date +%s%N)
  ansible-playbook "$here/site.yml" "$@" > "$work/$name.json" 2> "$work/$name.err" || rc=$?
  echo "fleet: $name run: $(( ($(date +%s%N) - began) / 1000000 )) ms"
  if [ "$rc" -ne "$want" ]; then
    fail "$name: ansible-playbook exited $rc, not $want"
    sed 's/^/  /' "$work/$name.err"
  fi
}

# expect NAME WHAT CHECK [ARGS]: judges NAME.json with check_run.py.
expect() {
  local name=$1 what=$2
  shift 2
  if python3 "$here/check_run.py" "$work/$name.json" "$hostlist" "$@"; then
    pass "$name: $what"
  else
    fail "$name: $what"
  fi
}

# snapshot FOLDER FILE: every entry's kind, mode, size and modification time to the
# nanosecond, and every file's hash, so that any write, creation or removal shows.
snapshot() {
  ( cd "$1" && find . -printf '%y %m %s %T@ %p\n' | LC_ALL=C sort -k5 \
      && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2 ) > "$2"
}

unchanged_files() {
  if cmp -s "$2" "$3"; then
    pass "$1"
  else
    fail "$1"
    diff "$2" "$3" | sed 's/^/  /' | head -20 || true
  fi
}

# The modules' documentation is what ansible-doc shows administrators: it must
# render, and without a warning.
for module in kylogcfg kylogcfg_info; do
  if doc=$(ansible-doc -t module "brellog.logging.$module" 2>"$work/doc.err") \
      && [ -n "$doc" ] && [ ! -s "$work/doc.err" ]; then
    pass "ansible-doc renders $module without warnings"
  else
    fail "ansible-doc renders $module without warnings"
    sed 's/^/  /' "$work/doc.err"
  fi
done

# state_of HOST WAY: what the host's store of that way holds, as its export, with the
# way's folder named WAY, and its product file, so that both ways compare byte for byte.
state_of() {
  local dir="$work/hosts/$1/$2"
  BRELLOG_CONFIG_DIR="$dir/store" LC_ALL=C.UTF-8 "$tool" --export | sed "s|$dir/|$work/hosts/$1/WAY/|g"
  cat "$dir/billing.cfg"
}

# Each way in turn, on folders of its own: the role task by task, then as one document.
for way in tasks document; do
  for name in "${names[@]}"; do
    mkdir "$work/hosts/$name/$way"
  done

  # A preview of fresh hosts. Task by task, the registration would change and the
  # tasks that need it are skipped rather than failed, as the module's documentation
  # advises; the document is previewed whole, its settings with its registration.
  snapshot "$work/hosts" "$work/before-preview"
  run "$way-preview" 0 --check --diff -e "way=$way"
  snapshot "$work/hosts" "$work/after-preview"
  if [ "$way" = document ]; then
    expect "$way-preview" "each fresh host previews its whole document in its own file" \
      one-change "+DebugLevel = 3" "$work/hosts"
  else
    expect "$way-preview" "every fresh host previews a change, and none fails" all-changed
  fi
  unchanged_files "$way-preview: no file of any host is written" "$work/before-preview" "$work/after-preview"

  run "$way-first" 0 -e "way=$way"
  expect "$way-first" "every host changes" all-changed

  snapshot "$work/hosts" "$work/before-second"
  run "$way-second" 0 -e "way=$way"
  snapshot "$work/hosts" "$work/after-second"
  expect "$way-second" "no host changes again" none-changed
  unchanged_files "$way-second: no file of any host is rewritten" "$work/before-second" "$work/after-second"

  snapshot "$work/hosts" "$work/before-check"
  run "$way-check" 0 --check --diff -e "way=$way" -e debug_level=5
  snapshot "$work/hosts" "$work/after-check"
  unchanged_files "$way-check: no file of any store is written" "$work/before-check" "$work/after-check"
  expect "$way-check" "each host previews the one new value in its own file" \
    one-change "+DebugLevel = 5" "$work/hosts"
done

# Both ways leave every host's store in the same state: the same export and the same
# product file, byte for byte, the way's folder aside.
differing=()
for name in "${names[@]}"; do
  cmp -s <(state_of "$name" tasks) <(state_of "$name" document) || differing+=("$name")
done
if [ ${#differing[@]} -eq 0 ]; then
  pass "both ways: every host's export and product file are the same"
else
  fail "both ways: the state differs on ${differing[*]}"
  diff <(state_of "${differing[0]}" tasks) <(state_of "${differing[0]}" document) | sed 's/^/  /' | head -20 || true
fi

# A damaged store on one host, each way: it fails alone, as damaged, and the others
# take the new value.
for way in tasks document; do
  store="$work/hosts/$victim/$way/store"
  if [ -f "$store/products.cfg" ]; then
    printf 'this line is no part of a store\n' >> "$store/products.cfg"
  else
    fail "$way-damaged: $victim has no products.cfg to damage"
  fi
  snapshot "$work/hosts/$victim" "$work/before-damaged"
  run "$way-damaged" 2 -e "way=$way" -e debug_level=5
  snapshot "$work/hosts/$victim" "$work/after-damaged"
  expect "$way-damaged" "$victim fails alone, as damaged, and the others go on" \
    one-failed "$victim" "${damaged_status[$way]}"
  unchanged_files "$way-damaged: $victim's files are left as they were" \
    "$work/before-damaged" "$work/after-damaged"
  stale=()
  for name in "${names[@]}"; do
    [ "$name" = "$victim" ] && continue
    # Read whole: grep -q leaving the pipe early would end the listing with SIGPIPE.
    listed=$(BRELLOG_CONFIG_DIR="$work/hosts/$name/$way/store" LC_ALL=C.UTF-8 "$tool" --list --prodid 5 --orgid 7 || true)
    grep -qx 'DebugLevel = 5' <<<"$listed" || stale+=("$name")
  done
  if [ ${#stale[@]} -eq 0 ]; then
    pass "$way-damaged: every other host's store holds the new value"
  else
    fail "$way-damaged: the new value is missing on ${stale[*]}"
  fi
done

if [ -e "$work/no-store" ]; then
  fail "a run wrote to the store of the environment, not to a host's own"
else
  pass "every run wrote only to the hosts' own stores"
fi

elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
printf 'fleet: %d hosts, wall time %d.%03d s\n' "$hosts" $((elapsed / 1000)) $((elapsed % 1000))
echo "fleet: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
