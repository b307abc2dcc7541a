#!/usr/bin/env bash
# The Debian packages that dpkg-buildpackage built, as a packager and an administrator meet
# them: the six packages, each with its root entry drwxr-xr-x; brellog-common architecture-
# independent and owner of /etc/brellog; the Multi-Arch fields; libbrellog3's dependencies,
# shlibs and symbols (held to the library's exports); brellog(3) the same on every
# architecture (no library folder, dated from debian/changelog); hardening-check passes the
# tool and the library, both stripped with their symbols in the -dbgsym packages; the tool
# is small and loads libbrellog.so.3; dpkg installs the packages into a scratch root, each
# catalogue in its owner's package; the installed tool shows its help and registers a
# product with its English texts; and a product built against the installed -dev package
# gets its dependency on libbrellog3 from dpkg-shlibdeps and, on a host with only libbrellog3
# and brellog-common, tells a failure with the library's English text.
# Usage: deb_test.sh <source dir> <folder of the .deb files> [work dir]
# SPDX-License-Identifier: MIT
set -euo pipefail
export LC_ALL=C.UTF-8 LANG=C.UTF-8
source=$(cd "$1" && pwd)
built=$(cd "$2" && pwd)
work=${3:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)  # dpkg --root wants an absolute folder
rm -rf "$work/root" "$work/host" "$work/unpacked" "$work/shlibdeps" "$work/alone"
fail() { echo "FAIL: $*" >&2; exit 1; }

# The order of the flags in a build configured as debian/rules does it: ours first, then
# what dpkg-buildflags exports, so that the packager's flags win.
eval "$(cd "$source" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S "$source" -B "$work/configured" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
  >/dev/null
compile=$(sed -n 's/^CXX_FLAGS = //p' "$work/configured/source/kylogcfg/CMakeFiles/kylogcfg_logic.dir/flags.make")
link=$(cat "$work/configured/source/kylogcfg/CMakeFiles/kylogcfg.dir/link.txt")
[[ "$compile" == *-fstack-clash-protection*"$CXXFLAGS"*"$CPPFLAGS"* ]] || fail "the environment's flags do not come last: $compile"
[[ "$link" == *-Wl,-z,relro,-z,now*"$LDFLAGS"* ]] || fail "the environment's LDFLAGS do not come last: $link"
unset CFLAGS CPPFLAGS CXXFLAGS LDFLAGS
rm -rf "$work/configured"

packages=(kylogcfg libbrellog3 brellog-common libbrellog-dev)
debs=()
for package in "${packages[@]}"; do debs+=("$built/${package}"_*.deb); done
dbgsyms=("$built"/kylogcfg-dbgsym_*.deb "$built"/libbrellog3-dbgsym_*.deb)
for deb in "${debs[@]}" "${dbgsyms[@]}"; do [ -f "$deb" ] || fail "missing package: $deb"; done
[ "$(ls "$built"/*.deb | wc -l)" -eq 6 ] || fail "expected six packages, found: $(ls "$built"/*.deb)"

field() { dpkg-deb -f "$built/$1"_*.deb "$2"; }
for deb in "${debs[@]}" "${dbgsyms[@]}"; do
  top=$(dpkg-deb -c "$deb" | awk '$6 == "./" { print $1 " " $2 }')
  [ "$top" = "drwxr-xr-x root/root" ] || fail "$(basename "$deb") has the root entry '$top'"
done
[ "$(field brellog-common Architecture)" = all ] || fail "brellog-common is not architecture-independent"
for pair in kylogcfg=foreign libbrellog3=same brellog-common=foreign libbrellog-dev=same libbrellog3-dbgsym=same; do
  [ "$(field "${pair%=*}" Multi-Arch)" = "${pair#*=}" ] || fail "${pair%=*} is not Multi-Arch: ${pair#*=}"
done
# Outputs are read whole before grep -q: a pipe that grep leaves early would end the
# writer with SIGPIPE, and under pipefail that fails the check.
grep -q "brellog-common (= " <<<"$(field libbrellog3 Depends)" || fail "libbrellog3 does not depend on brellog-common"
for dependency in libicu libstdc++6 libc6; do
  grep -q "$dependency" <<<"$(field libbrellog3 Depends)" || fail "libbrellog3 lacks its $dependency dependency"
done
grep -q "libbrellog3 (>= " <<<"$(field kylogcfg Depends)" || fail "the tool does not depend on libbrellog3"
synopses=$(for package in "${packages[@]}"; do field "$package" Description | head -n 1; done | sort -u | wc -l)
[ "$synopses" -eq ${#packages[@]} ] || fail "two packages share a synopsis"
[ "$(dpkg-deb -I "$built"/libbrellog3_*.deb shlibs | grep -v '^#')" = "libbrellog 3 libbrellog3 (>= 3.5)" ] ||
  fail "libbrellog3's shlibs"
grep -q '^activate-noawait ldconfig$' <<<"$(dpkg-deb -I "$built"/libbrellog3_*.deb triggers)" ||
  fail "libbrellog3 does not trigger ldconfig"
grep -q '^./etc/brellog/$' <<<"$(dpkg-deb -c "$built"/brellog-common_*.deb | awk '{ print $6 }')" ||
  fail "brellog-common does not ship the store's folder /etc/brellog"

# The binaries as shipped: hardened, stripped (their symbols in the -dbgsym packages), small.
unpacked=$work/unpacked
for deb in "${debs[@]}" "${dbgsyms[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done
tool=$unpacked/usr/sbin/kylogcfg
library=$(echo "$unpacked"/usr/lib/*/libbrellog.so.3.*)
hardening-check "$tool" "$library" || fail "hardening-check"
for binary in "$tool" "$library"; do
  grep -q ", stripped" <<<"$(file "$binary")" || fail "$binary is not stripped"
  id=$(readelf -n "$binary" | sed -n 's/.*Build ID: //p')
  [ -f "$unpacked/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] || fail "no debug symbols for $binary"
  ! grep -qE '\((RUNPATH|RPATH)\)' <<<"$(readelf -d "$binary")" || fail "$binary keeps a run path"
done
size=$(stat -c %s "$tool")
echo "the packaged tool: $size bytes"
[ "$size" -lt $((2 * 1024 * 1024)) ] || fail "the packaged tool has $size bytes"
grep -q 'NEEDED.*\[libbrellog\.so\.3\]' <<<"$(readelf -d "$tool")" || fail "the tool does not load libbrellog.so.3"
bash "$source/tests/package/symbols_test.sh" "$library" "$source/debian/libbrellog3.symbols" >/dev/null
# A product that uses a call gets a dependency on libbrellog3 of at least that call's version:
# no version in the symbols file may be newer than the package that ships it.
version=$(field libbrellog3 Version)
for needed in $(sed -n 's/^ [^ ]* \([^ ]*\).*/\1/p' "$source/debian/libbrellog3.symbols" | sort -u); do
  dpkg --compare-versions "$needed" le "$version" ||
    fail "the symbols file asks for libbrellog3 $needed, newer than the package's $version (a new debian/changelog entry is due)"
done

# brellog(3) is shipped by a Multi-Arch: same package, so it must be the same for every
# architecture: no library folder of this one, and the date of the changelog's entry.
page=$(zcat "$unpacked/usr/share/man/man3/brellog.3.gz")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
! grep -q "$multiarch" <<<"$page" || fail "brellog(3) names this architecture's folder $multiarch"
dated=$(date -u -d "@$(cd "$source" && dpkg-parsechangelog -STimestamp)" +%Y-%m-%d)
grep -q "^\.TH \"brellog\" \"3\" \"$dated\"" <<<"$page" || fail "brellog(3) is not dated $dated: $(grep '^\.TH' <<<"$page")"

root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# The scratch root has no libc, ICU or shell of its own: the dependencies are the host's,
# and the maintainer scripts run outside it.
dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null -i "${debs[@]}" >/dev/null 2>"$work/dpkg.err" ||
  { cat "$work/dpkg.err" >&2; fail "dpkg could not install the packages"; }
for package in "${packages[@]}"; do
  echo "== $package: $(field "$package" Depends)"
  dpkg --root="$root" -L "$package" | while read -r file; do [ -d "$root$file" ] || echo "   $file"; done
done
owner() { dpkg --root="$root" -S "$1" | cut -d: -f1; }
[ "$(owner /usr/share/brellog3/resources/brellog/de.res)" = brellog-common ] || fail "the library's catalogue"
[ "$(owner /usr/share/brellog3/resources/kylogcfg/de.res)" = kylogcfg ] || fail "the tool's catalogue"
[ "$(owner /etc/brellog)" = brellog-common ] || fail "the store's folder belongs to $(owner /etc/brellog)"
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
  -i "$built"/libbrellog3_*.deb "$built"/brellog-common_*.deb >/dev/null 2>"$work/dpkg.err" ||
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
echo "packages checked, installed and working"
