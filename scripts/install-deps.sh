#!/usr/bin/env bash
# Installs the Debian packages that building and testing need and that this machine
# lacks; installs nothing when everything is there already. With --ci, also what .ci/run
# needs beyond the tests: clang with libFuzzer, Ansible with its linters, the packaging
# tools with lintian and hardening-check (devscripts), and what the fresh Debian roots
# need: debootstrap to make one, piuparts and autopkgtest to test the packages in one,
# diffoscope to show how two builds differ.
# Without root and without sudo it says what to install instead of trying.
# Usage: scripts/install-deps.sh [--ci]
# SPDX-License-Identifier: MIT
set -euo pipefail
# Besides the build's own: what the tests call (strace, jq for the README's examples, patch,
# man with groff for the manual pages, setpriv from util-linux for the unprivileged side,
# localedef from locales for the languages, python3 for the scripted tests).
packages=(cmake make g++ pkg-config libicu-dev icu-devtools nlohmann-json3-dev libdtl-dev scdoc strace
  libgtest-dev libbenchmark-dev locales patch man-db groff-base python3 python3-jsonschema util-linux abigail-tools jq)
if [ "${1:-}" = --ci ]; then
  packages+=(clang libclang-rt-dev ansible-core dpkg-dev file lintian devscripts)
  packages+=(debootstrap git piuparts autopkgtest diffoscope-minimal)
  # The Ansible collection's maintainers' checks: ansible-test sanity takes its tools
  # from these instead of the Python package index, and ansible-lint.
  packages+=(ansible-lint yamllint pylint pycodestyle python3-voluptuous python3-yaml python3-venv)
fi
missing=()
for package in "${packages[@]}"; do
  # The status is read whole: grep -q ending the pipe early would fail it under pipefail.
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
  echo "These packages are missing: ${missing[*]}" >&2
  echo "Install them as root (apt-get install ${missing[*]}), or run this script as root." >&2
  exit 1
fi
# sudo's env_reset drops the caller's environment, so the variable is given to sudo itself.
as_root_apt_get() {
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get "$@"
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get "$@"
  fi
}
echo "Installing: ${missing[*]}"
as_root_apt_get update -q
as_root_apt_get install -y -q --no-install-recommends "${missing[@]}"
