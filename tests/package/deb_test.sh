#!/usr/bin/env bash
# The Debian packages as a packager and an administrator meet them: a release build for
# /usr without the tests (and without GTest or Benchmark to be found), packaged by CPack,
# installed with dpkg into a scratch root; the installed tool then shows its help and
# registers a product in a private store.
# Usage: deb_test.sh <source dir> [work dir]
# SPDX-License-Identifier: MIT
set -euo pipefail
source=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)  # dpkg --root wants an absolute folder
rm -rf "$work/root" "$work/host" "$work/build"/*.deb  # what an earlier run left
fail() { echo "FAIL: $*" >&2; exit 1; }

build=$work/build
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON --no-warn-unused-cli \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/*.deb)
[ ${#debs[@]} -eq 3 ] || fail "expected three packages, found: ${debs[*]}"

root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# The scratch root has no libc, ICU or shell of its own: the dependencies are the host's,
# and the maintainer scripts (which do nothing) run outside it.
dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null -i "${debs[@]}" >/dev/null 2>"$work/dpkg.err" ||
  { cat "$work/dpkg.err" >&2; fail "dpkg could not install the packages"; }
for package in kylogcfg libbrellog3 libbrellog-dev; do
  echo "== $package: $(dpkg-deb -f "$build/${package}"_*.deb Depends)"
  dpkg --root="$root" -L "$package" | while read -r file; do [ -d "$root$file" ] || echo "   $file"; done
done
for file in usr/sbin/kylogcfg usr/share/bash-completion/completions/kylogcfg \
    usr/share/brellog/resources/kylogcfg/de.res usr/include/brellog/brellog.h \
    usr/share/man/man8/kylogcfg.8.gz usr/share/man/man5/brellog-store.5.gz usr/share/man/man3/brellog.3.gz; do
  [ -e "$root/$file" ] || fail "$file is not installed"
done
ls "$root"/usr/lib/*/libbrellog.so.3 >/dev/null || fail "libbrellog.so.3 is not in the multiarch library folder"
dpkg-deb -f "$build"/libbrellog3_*.deb Depends | grep -q libicu || fail "the library's ICU dependency was not computed"

tool=$root/usr/sbin/kylogcfg
help=$(LANG=C.UTF-8 "$tool" --help || true)  # the help ends with status 1, as any run that does nothing
grep -q -- "--dry-run" <<<"$help" || fail "the installed tool's help: $help"
mkdir -m 0700 "$work/host"
export BRELLOG_CONFIG_DIR=$work/host/store
[ "$("$tool" -a -p 5 -n billing -c "$work/host/billing.cfg")" = "The configuration was added." ] || fail "registration"
"$tool" -l | grep -q "billing" || fail "listing"
echo "packages built, installed and working"
