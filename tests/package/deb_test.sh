#!/usr/bin/env bash
# The Debian packages as a packager and an administrator meet them: a build for /usr with
# dpkg-buildflags' flags, without the tests (and without GTest or Benchmark to be found), packaged by CPack;
# lintian finds no error or warning; hardening-check passes the tool and the library; the
# tool is small and loads libbrellog.so.3; dpkg installs the packages into a scratch root,
# each catalogue in its owner's package; the installed tool shows its help and registers a
# product with its English texts; and a product built against the installed -dev package
# gets its dependency on libbrellog3 from dpkg-shlibdeps and, on a host with only libbrellog3
# and brellog-common, tells a failure with the library's English text.
# Usage: deb_test.sh <source dir> [work dir]
# SPDX-License-Identifier: MIT
set -euo pipefail
export LC_ALL=C.UTF-8 LANG=C.UTF-8
source=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)  # dpkg --root wants an absolute folder
# CMake reads the environment's flags only into a new cache, so the build starts afresh.
rm -rf "$work/root" "$work/host" "$work/unpacked" "$work/shlibdeps" "$work/build" "$work/alone"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Built as a Debian package build does it: dpkg-buildflags' flags in the environment and
# the build type None, so that they alone choose -O and -g. Ours come first, theirs last.
build=$work/build
eval "$(cd "$source" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON --no-warn-unused-cli \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
compile=$(sed -n 's/^CXX_FLAGS = //p' "$build/source/kylogcfg/CMakeFiles/kylogcfg_logic.dir/flags.make")
link=$(cat "$build/source/kylogcfg/CMakeFiles/kylogcfg.dir/link.txt")
[[ "$compile" == *-fstack-clash-protection*"$CXXFLAGS"*"$CPPFLAGS"* ]] || fail "the environment's flags do not come last: $compile"
[[ "$link" == *-Wl,-z,relro,-z,now*"$LDFLAGS"* ]] || fail "the environment's LDFLAGS do not come last: $link"
unset CFLAGS CPPFLAGS CXXFLAGS LDFLAGS
cmake --build "$build" -j "$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
packages=(kylogcfg libbrellog3 brellog-common libbrellog-dev)
debs=("$build"/*.deb)
ddebs=("$build"/*.ddeb)
[ ${#debs[@]} -eq 4 ] || fail "expected four packages, found: ${debs[*]}"
[ ${#ddebs[@]} -eq 2 ] || fail "expected the -dbgsym packages of the tool and the library, found: ${ddebs[*]}"

findings=$(lintian --fail-on error,warning "${debs[@]}" "${ddebs[@]}" 2>&1) || { echo "$findings" >&2; fail "lintian"; }

field() { dpkg-deb -f "$build/$1"_*.deb "$2"; }
[ "$(field brellog-common Architecture)" = all ] || fail "brellog-common is not architecture-independent"
[ "$(field libbrellog3 Multi-Arch)" = same ] || fail "libbrellog3 is not Multi-Arch: same"
# Outputs are read whole before grep -q: a pipe that grep leaves early would end the
# writer with SIGPIPE, and under pipefail that fails the check.
grep -q "brellog-common (= " <<<"$(field libbrellog3 Depends)" || fail "libbrellog3 does not depend on brellog-common"
grep -q libicu <<<"$(field libbrellog3 Depends)" || fail "the library's ICU dependency was not computed"
synopses=$(for package in "${packages[@]}"; do field "$package" Description | head -n 1; done | sort -u | wc -l)
[ "$synopses" -eq ${#packages[@]} ] || fail "two packages share a synopsis"
[ "$(dpkg-deb -I "$build"/libbrellog3_*.deb shlibs | grep -v '^#')" = "libbrellog 3 libbrellog3 (>= 3.5)" ] ||
  fail "libbrellog3's shlibs"

# The binaries as shipped: hardened, stripped (their symbols in the -dbgsym packages), small.
unpacked=$work/unpacked
for deb in "${debs[@]}" "${ddebs[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done
tool=$unpacked/usr/sbin/kylogcfg
library=$(echo "$unpacked"/usr/lib/*/libbrellog.so.3.*)
hardening-check "$tool" "$library" || fail "hardening-check"
for binary in "$tool" "$library"; do
  grep -q ", stripped" <<<"$(file "$binary")" || fail "$binary is not stripped"
  id=$(readelf -n "$binary" | sed -n 's/.*Build ID: //p')
  [ -f "$unpacked/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] || fail "no debug symbols for $binary"
done
size=$(stat -c %s "$tool")
[ "$size" -lt $((2 * 1024 * 1024)) ] || fail "the packaged tool has $size bytes"
grep -q 'NEEDED.*\[libbrellog\.so\.3\]' <<<"$(readelf -d "$tool")" || fail "the tool does not load libbrellog.so.3"
bash "$source/tests/package/symbols_test.sh" "$library" "$source/packaging/debian/lib/symbols" >/dev/null

root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# The scratch root has no libc, ICU or shell of its own: the dependencies are the host's,
# and the maintainer scripts (which do nothing) run outside it.
dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null -i "${debs[@]}" >/dev/null 2>"$work/dpkg.err" ||
  { cat "$work/dpkg.err" >&2; fail "dpkg could not install the packages"; }
for package in "${packages[@]}"; do
  echo "== $package: $(field "$package" Depends)"
  dpkg --root="$root" -L "$package" | while read -r file; do [ -d "$root$file" ] || echo "   $file"; done
done
owner() { dpkg --root="$root" -S "$1" | cut -d: -f1; }
[ "$(owner /usr/share/brellog3/resources/brellog/de.res)" = brellog-common ] || fail "the library's catalogue"
[ "$(owner /usr/share/brellog3/resources/kylogcfg/de.res)" = kylogcfg ] || fail "the tool's catalogue"
for file in usr/sbin/kylogcfg usr/share/bash-completion/completions/kylogcfg usr/include/brellog/brellog.h \
    usr/share/man/man8/kylogcfg.8.gz usr/share/man/man5/brellog-store.5.gz usr/share/man/man3/brellog.3.gz \
    usr/share/man/man5/kylogcfg-state.5.gz usr/share/kylogcfg/state.schema.json; do
  [ -e "$root/$file" ] || fail "$file is not installed"
done
libdir=$(cd "$root" && dirname "$(echo usr/lib/*/libbrellog.so.3)")
[ -e "$root/$libdir/libbrellog.so.3" ] || fail "libbrellog.so.3 is not in the multiarch library folder"

# The installed tool, with the installed library (the scratch root is not in the loader's cache).
export LD_LIBRARY_PATH=$root/$libdir
installed=$root/usr/sbin/kylogcfg
grep -q "$root/$libdir/libbrellog.so.3" <<<"$(ldd "$installed")" || fail "the installed tool did not load the installed library"
help=$("$installed" --help || true)  # the help ends with status 1, as any run that does nothing
grep -q -- "--dry-run" <<<"$help" || fail "the installed tool's help: $help"
mkdir -m 0700 "$work/host"
export BRELLOG_CONFIG_DIR=$work/host/store
[ "$("$installed" -a -p 5 -n billing -c "$work/host/billing.cfg")" = "The configuration was added." ] || fail "registration"
grep -q "billing" <<<"$("$installed" -l)" || fail "listing"
unset LD_LIBRARY_PATH BRELLOG_CONFIG_DIR

# A product built against the installed -dev package depends on libbrellog3 as the installed
# symbols file says. dpkg-shlibdeps reads a library's symbols from its package's DEBIAN
# folder when pointed at it (-S), so the scratch root lends it the installed one.
shlibdeps=$work/shlibdeps
mkdir -p "$shlibdeps/debian/product/usr/bin" "$root/DEBIAN"
printf 'Source: product\n\nPackage: product\nArchitecture: any\n' >"$shlibdeps/debian/control"
cp "$root/var/lib/dpkg/info/libbrellog3:$(dpkg --print-architecture).symbols" "$root/DEBIAN/symbols"
cc -Wall -Werror -o "$shlibdeps/debian/product/usr/bin/product" "$source/examples/product/product.c" \
  $(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$root/$libdir/pkgconfig pkg-config --cflags --libs brellog)
depends=$(cd "$shlibdeps" && dpkg-shlibdeps -S"$root" -l"$root/$libdir" -O debian/product/usr/bin/product)
rm -r "$root/DEBIAN"
echo "product: $depends"
# The example calls brelLogStatusText, which came with 3.5.
grep -qF "libbrellog3 (>= 3.5)" <<<"$depends" || fail "dpkg-shlibdeps gave the product: $depends"

# That product on a scratch root with the library and its catalogue alone, no kylogcfg:
# its registration in a folder that does not exist fails, told in the library's words.
alone=$work/alone
mkdir -p "$alone/var/lib/dpkg/updates" "$alone/var/lib/dpkg/info" "$alone/usr/bin"
touch "$alone/var/lib/dpkg/status"
dpkg --root="$alone" --force-depends --force-script-chrootless --log=/dev/null \
  -i "$build"/libbrellog3_*.deb "$build"/brellog-common_*.deb >/dev/null 2>"$work/dpkg.err" ||
  { cat "$work/dpkg.err" >&2; fail "dpkg could not install the library alone"; }
[ ! -e "$alone/usr/share/brellog3/resources/kylogcfg" ] || fail "the library's packages ship the tool's catalogue"
cp "$shlibdeps/debian/product/usr/bin/product" "$alone/usr/bin/product"
told=$(LD_LIBRARY_PATH=$alone/$libdir BRELLOG_CONFIG_DIR=$work/host/alone "$alone/usr/bin/product" \
  "$work/host/no-such-folder/logging.cfg" 2>&1) && fail "the product registered a file in a missing folder"
status=$(sed -n 's/.* failed with status \([0-9]*\): .*/\1/p' <<<"$told")
english=$(sed -n "s/^ *$status { \"\(.*\)\" }.*/\1/p" "$source/resources/brellog/root.txt")
[ -n "$status" ] && [ -n "$english" ] && [[ "$told" == *": $english"* ]] ||
  fail "the product without the tool did not tell its failure in the library's words: $told"

[ "$(PKG_CONFIG_LIBDIR=$root/$libdir/pkgconfig pkg-config --cflags --libs brellog | xargs)" = \
  "-I/usr/include/brellog -lbrellog" ] || fail "brellog.pc for /usr"
echo "packages built, checked, installed and working"
