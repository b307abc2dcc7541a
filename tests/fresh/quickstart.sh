#!/usr/bin/env bash
# The README's Quick start as a new user meets it: on a fresh Debian 12 minbase root with git
# added and nothing else, the project cloned (its committed files only) into /root, mode
# 0700 as Debian makes it, the Quick start's commands run there as root, in the order the
# README gives them, under each language given (C.UTF-8 and de_DE.UTF-8 unless named), one
# after the other on that root: the first from nothing installed, each later one as the
# same user goes on in another language (its build is up to date, so it runs every test
# again and lists the store). LANG is set as given and no locale is generated for it: a
# minbase root has none but C.UTF-8, and nothing may depend on the language of the one who
# runs the commands. Fails when a command fails; the root's mounts and the root itself go
# however it ends.
# Usage: tests/fresh/quickstart.sh [LANG...]   (as root; time it under taskset for fewer cores)
# SPDX-License-Identifier: MIT
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
. "$source/tests/fresh/fresh_root.sh"
[ "$(id -u)" -eq 0 ] || { echo "quickstart.sh: needs root (chroot, mounts)" >&2; exit 1; }
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(C.UTF-8 de_DE.UTF-8)

# The commands of the README's Quick start block, as a reader would paste them.
commands=$(awk '/^## Quick start/ { section = 1; next }
                section && /^## / { exit }
                section && /^```console/ { block = 1; next }
                block && /^```/ { exit }
                block { print }' "$source/README.md")
[ -n "$commands" ] || { echo "quickstart.sh: the README has no Quick start commands" >&2; exit 1; }

fresh_ensure_tarball
start=$SECONDS
fresh_new_root
root=$fresh_root
git clone -q "$source" "$root/root/kylogcfg"
chmod 0700 "$root/root"
fresh_mount "$root"
log=$root.log
for lang in "${languages[@]}"; do
  started=$SECONDS
  echo "quickstart.sh: LANG=$lang, on $(nproc) cores:"
  echo "$commands" | sed 's/^/  /'
  if ! fresh_run "$root" "$lang" bash -euo pipefail -xc "cd /root/kylogcfg
$commands" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "quickstart.sh: FAILED under LANG=$lang (the whole log: $log)" >&2
    exit 1
  fi
  grep -E '^(100% tests passed|[0-9]+% tests passed)' "$log" | sed 's/^/  /'
  echo "quickstart.sh: LANG=$lang passed in $((SECONDS - started)) s"
done
rm -f "$log"
fresh_cleanup
echo "quickstart.sh: all passed in $((SECONDS - start)) s"
