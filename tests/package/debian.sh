#!/usr/bin/env bash
# The Debian packages as Debian builds and uses them, each step on a fresh Debian 12 root
# (tests/fresh/fresh_root.sh) with the project cloned, so only committed files count:
#  1. build: apt-get build-dep ./, dpkg-checkbuilddeps, dpkg-buildpackage -us -uc -b, with
#     the whole test suite;
#  2. lintian on the .changes, failing on any error or warning;
#  3. deb_test.sh: what the packages hold and how they install and link;
#  4. the same commit built again on another root, in another folder, later, with another
#     umask, time zone and language and without the tests: every .deb must be the same, bit
#     for bit (diffoscope shows what differs);
#  5. piuparts on a copy of a fresh root: install and purge, nothing left behind;
#  6. lifecycle.sh on another root: install the previous build (which piuparts cannot take
#     from outside an archive), upgrade, remove, purge, the store's data kept;
#  7. the autopkgtest of debian/tests, run by autopkgtest's chroot runner on that root.
# The previous build is the one that the last passing run on this machine kept under the
# cache, or this build on a machine without one; a previous build of this same version is
# relabelled as an older version, so that the upgrade is one.
# Prints each step's time. Needs root, debootstrap, lintian, devscripts, piuparts,
# autopkgtest and diffoscope (scripts/install-deps.sh --ci).
# Usage: tests/package/debian.sh [work dir]
# SPDX-License-Identifier: MIT
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
. "$source/tests/fresh/fresh_root.sh"
[ "$(id -u)" -eq 0 ] || { echo "debian.sh: needs root (chroot, mounts)" >&2; exit 1; }
work=${1:-$(mktemp -d /tmp/kylogcfg-debian.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -rf "$work"/{built,again,previous,checks,source,*.log}
previous_cache=$fresh_cache/previous
fail() { echo "FAIL: $*" >&2; exit 1; }
timed() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "debian.sh: $name passed in $((SECONDS - start)) s"
}

# Builds the clone at folder in a fresh root, with the umask, TZ, LANG and DEB_BUILD_OPTIONS
# given; what dpkg-buildpackage made goes to $work/<out>.
build_on_fresh_root() {
  local out=$1 folder=$2 umask=$3 tz=$4 lang=$5 options=$6 root
  fresh_new_root
  root=$fresh_root
  mkdir -p "$root$(dirname "$folder")"
  git clone -q "$source" "$root$folder"
  chmod 0700 "$root/root"
  fresh_mount "$root"
  if ! fresh_run "$root" "$lang" bash -euo pipefail -xc "
      umask $umask
      export TZ=$tz DEB_BUILD_OPTIONS='$options' DEBIAN_FRONTEND=noninteractive
      apt-get -q update
      cd $folder
      apt-get -q -y --no-install-recommends build-dep ./
      dpkg-checkbuilddeps
      dpkg-buildpackage -us -uc -b -jauto" >"$work/$out.log" 2>&1; then
    tail -n 80 "$work/$out.log" >&2
    fail "the build in $folder failed (the whole log: $work/$out.log)"
  fi
  mkdir -p "$work/$out"
  cp "$root$(dirname "$folder")"/*.deb "$root$(dirname "$folder")"/*.changes "$root$(dirname "$folder")"/*.buildinfo \
    "$work/$out/"
  grep -E '^[0-9]+% tests passed' "$work/$out.log" || true
  fresh_cleanup
}

lint() {
  lintian --fail-on error,warning "$work"/built/*.changes
}

# Every .deb of the second build is the first one's, bit for bit.
compare() {
  local deb differ=0
  for deb in "$work"/built/*.deb; do
    [ -f "$work/again/$(basename "$deb")" ] || fail "the second build made no $(basename "$deb")"
    if ! cmp -s "$deb" "$work/again/$(basename "$deb")"; then
      echo "differs: $(basename "$deb")" >&2
      diffoscope --text - "$deb" "$work/again/$(basename "$deb")" | head -n 200 >&2 || true
      differ=1
    fi
  done
  [ "$(ls "$work"/again/*.deb | wc -l)" -eq "$(ls "$work"/built/*.deb | wc -l)" ] || fail "the builds made other packages"
  [ "$differ" -eq 0 ] || fail "two builds of one commit differ"
  echo "$(ls "$work"/built/*.deb | wc -l) packages the same, bit for bit"
}

# The packages of from, copied into to with their version v as v~previous (and so every
# exact or minimal dependency on v), for a machine that kept no previous build.
relabel() {
  local from=$1 to=$2 deb tree version
  version=$(dpkg-deb -f "$from"/kylogcfg_*.deb Version)
  mkdir -p "$to"
  for deb in "$from"/*.deb; do
    tree=$(mktemp -d)
    dpkg-deb -R "$deb" "$tree"
    sed -i -E -e "s/^Version: ${version//./\\.}\$/Version: $version~previous/" \
      -e "/^(Pre-)?Depends:/ s/\((=|>=) ${version//./\\.}\)/(\1 $version~previous)/g" "$tree/DEBIAN/control"
    dpkg-deb --root-owner-group -b "$tree" "$to/" >/dev/null
    rm -rf "$tree"
  done
}

# piuparts' install and purge test, on its own copy of a fresh root.
piuparts_test() {
  fresh_new_root
  piuparts -e "$fresh_root" -d bookworm -m "$(fresh_mirror)" "$work"/built/*.deb >"$work/piuparts.log" 2>&1 ||
    { tail -n 60 "$work/piuparts.log" >&2; fail "piuparts (the whole log: $work/piuparts.log)"; }
  grep -E 'INFO: PASS' "$work/piuparts.log"
  fresh_cleanup
}

# Install, upgrade, remove and purge, then the autopkgtest, on one fresh root.
on_a_host() {
  local root kept=$work/built
  if ls "$previous_cache"/*.deb >/dev/null 2>&1; then
    kept=$previous_cache
  else
    echo "debian.sh: no previous build kept in $previous_cache; upgrading from this one"
  fi
  # An install of the version that is installed would change nothing: a previous build of
  # this very version is relabelled as an older one.
  if [ "$(dpkg-deb -f "$kept"/kylogcfg_*.deb Version)" = "$(dpkg-deb -f "$work"/built/kylogcfg_*.deb Version)" ]; then
    relabel "$kept" "$work/previous"
  else
    cp -r "$kept" "$work/previous"
  fi
  fresh_new_root
  root=$fresh_root
  mkdir -p "$root/root/debs"
  cp -r "$work/previous" "$root/root/debs/previous"
  cp -r "$work/built" "$root/root/debs/current"
  rm -f "$root"/root/debs/current/*.changes "$root"/root/debs/current/*.buildinfo
  cp "$source/tests/package/lifecycle.sh" "$root/root/lifecycle.sh"
  fresh_mount "$root"
  fresh_run "$root" C.UTF-8 bash -c 'apt-get -q update >/dev/null && sh /root/lifecycle.sh /root/debs/previous /root/debs/current'
  echo "debian.sh: lifecycle passed"
  # The tests of debian/tests from the committed tree, against the packages just built.
  git clone -q "$source" "$work/source"
  local start=$SECONDS
  autopkgtest -B "$work/source" "$work"/built/{kylogcfg,libbrellog3,brellog-common}_*.deb -- chroot "$root" \
    >"$work/autopkgtest.log" 2>&1 || { cat "$work/autopkgtest.log" >&2; fail "the autopkgtest"; }
  sed -n '/@@@@ summary/,$p' "$work/autopkgtest.log" | grep -E 'PASS|FAIL|SKIP' | head -n 5
  echo "debian.sh: autopkgtest passed in $((SECONDS - start)) s"
  fresh_cleanup
}

fresh_ensure_tarball
timed "dpkg-buildpackage on a fresh root" build_on_fresh_root built /root/src/kylogcfg 0022 UTC C.UTF-8 ""
timed "lintian on the .changes" lint
timed "the packages' checks" bash "$source/tests/package/deb_test.sh" "$source" "$work/built" "$work/checks"
timed "the second build" build_on_fresh_root again /srv/elsewhere/a/longer/folder/kylogcfg-copy 0002 \
  Pacific/Kiritimati de_DE.UTF-8 nocheck
timed "the reproducibility comparison" compare
timed "piuparts" piuparts_test
timed "install, upgrade, remove, purge and autopkgtest" on_a_host
# This build is the next run's previous one.
rm -rf "$previous_cache.new" && mkdir -p "$previous_cache.new" && cp "$work"/built/*.deb "$previous_cache.new/"
rm -rf "$previous_cache" && mv "$previous_cache.new" "$previous_cache"
echo "debian.sh: the packages were built, checked, reproduced, upgraded, purged and tested"
