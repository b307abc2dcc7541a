#!/usr/bin/env bash
# Makes CPack's -dbgsym packages what Debian's are: an md5sums of the paths inside the
# package (CPack 3.25 writes its own staging paths there), and the documentation folder
# a link to that of the package whose symbols they hold, as debhelper makes it.
# Usage: dbgsym.sh <package.ddeb>...
# SPDX-License-Identifier: MIT
set -euo pipefail
for ddeb in "$@"; do
  tree=$(mktemp -d)
  dpkg-deb -R "$ddeb" "$tree"
  package=$(dpkg-deb -f "$ddeb" Package)
  mkdir -p "$tree/usr/share/doc"
  ln -s "${package%-dbgsym}" "$tree/usr/share/doc/$package"
  (cd "$tree" && find usr -type f -printf '%P\n' | LC_ALL=C sort | sed 's|^|usr/|' | xargs -r md5sum >DEBIAN/md5sums)
  dpkg-deb --root-owner-group -Zxz -b "$tree" "$ddeb" >/dev/null
  rm -rf "$tree"
done
