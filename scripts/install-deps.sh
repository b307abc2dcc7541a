#!/usr/bin/env bash
# Installs the Debian packages that building and testing need and that this
# machine lacks; installs nothing when everything is there already.
set -euo pipefail
packages=(cmake make g++ pkg-config libicu-dev icu-devtools nlohmann-json3-dev libdtl-dev libgtest-dev libbenchmark-dev locales)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
