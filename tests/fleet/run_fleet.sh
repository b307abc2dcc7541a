#!/usr/bin/env bash
# The fleet test: applies site.yml with the brellog.logging collection to N local
# hosts (50 by default), each with its own store, and checks that a fleet previews
# without writing (fresh and converged), converges, stays put, shows its diffs and
# isolates a damaged host.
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
    echo "$name host_dir=$work/hosts/$name store_dir=$work/hosts/$name/store"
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

# A preview of fresh hosts: the registration would change, and the tasks that need it
# are skipped rather than failed, as the module's documentation advises.
snapshot "$work/hosts" "$work/before-preview"
run preview 0 --check
snapshot "$work/hosts" "$work/after-preview"
expect preview "every fresh host previews a change, and none fails" all-changed
unchanged_files "preview: no file of any host is written" "$work/before-preview" "$work/after-preview"

run first 0
expect first "every host changes" all-changed

run second 0
expect second "no host changes again" none-changed

snapshot "$work/hosts" "$work/before-check"
run check 0 --check --diff -e debug_level=5
snapshot "$work/hosts" "$work/after-check"
unchanged_files "check: no file of any store is written" "$work/before-check" "$work/after-check"
expect check "each host previews the one new value in its own file" \
  one-change "+DebugLevel = 5" "$work/hosts"

if [ -f "$work/hosts/$victim/store/products.cfg" ]; then
  printf 'this line is no part of a store\n' >> "$work/hosts/$victim/store/products.cfg"
else
  fail "damaged: $victim has no products.cfg to damage"
fi
snapshot "$work/hosts/$victim" "$work/before-damaged"
run damaged 2 -e debug_level=5
snapshot "$work/hosts/$victim" "$work/after-damaged"
expect damaged "$victim fails alone, as damaged, and the others go on" one-failed "$victim" 27
unchanged_files "damaged: $victim's files are left as they were" \
  "$work/before-damaged" "$work/after-damaged"
stale=()
for name in "${names[@]}"; do
  [ "$name" = "$victim" ] && continue
  # Read whole: grep -q leaving the pipe early would end the listing with SIGPIPE.
  listed=$(BRELLOG_CONFIG_DIR="$work/hosts/$name/store" LC_ALL=C.UTF-8 "$tool" --list --prodid 5 --orgid 7 || true)
  grep -qx 'DebugLevel = 5' <<<"$listed" || stale+=("$name")
done
if [ ${#stale[@]} -eq 0 ]; then
  pass "damaged: every other host's store holds the new value"
else
  fail "damaged: the new value is missing on ${stale[*]}"
fi

if [ -e "$work/no-store" ]; then
  fail "a run wrote to the store of the environment, not to a host's own"
else
  pass "every run wrote only to the hosts' own stores"
fi

elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
printf 'fleet: %d hosts, wall time %d.%03d s\n' "$hosts" $((elapsed / 1000)) $((elapsed % 1000))
echo "fleet: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
