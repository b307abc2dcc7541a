#!/usr/bin/env bash
# Finishes the packages that CPack 3.25 builds, which cannot write a Multi-Arch field: each
# package named in the map gets its field, and each -dbgsym package (for which CPack writes
# its own staging paths into md5sums) gets the md5sums of the paths inside it, the field of
# the package whose symbols it holds, and its documentation folder as a link to that
# package's, as debhelper makes them.
# Usage: finish.sh <package=multi-arch;...> <package file>...
# SPDX-License-Identifier: MIT
set -euo pipefail
map=";$1;"
shift

multiarch_of() {
  local entry=${map#*;$1=}
  [ "$entry" != "$map" ] && echo "${entry%%;*}"
}

for file in "$@"; do
  package=$(dpkg-deb -f "$file" Package)
  base=${package%-dbgsym}
  field=$(multiarch_of "$base" || true)
  [ "$base" = "$package" ] && [ -z "$field" ] && continue
  tree=$(mktemp -d)
  dpkg-deb -R "$file" "$tree"
  if [ -n "$field" ]; then
    sed -i "/^Description:/i Multi-Arch: $field" "$tree/DEBIAN/control"
  fi
  if [ "$base" != "$package" ]; then
    mkdir -p "$tree/usr/share/doc"
    ln -s "$base" "$tree/usr/share/doc/$package"
    (cd "$tree" && find usr -type f | LC_ALL=C sort | xargs -r md5sum >DEBIAN/md5sums)
  fi
  dpkg-deb --root-owner-group -Zxz -b "$tree" "$file" >/dev/null
  rm -rf "$tree"
done
