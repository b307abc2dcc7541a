#!/usr/bin/env bash
# The install as a product's developer meets it: the build tree installed into a staging
# prefix holds the program, the shared library with its SONAME (exporting the C interface
# alone), the headers, brellog.pc, the CMake package, the completion, the catalogues and
# the example; the library's version is one in the header, the SONAME, the library's own
# answer and pkg-config;
# the example builds against it through pkg-config and through find_package, and reads
# back what the installed tool stored; the staged tree still builds the example once moved.
# Usage: install_test.sh <build dir> <source dir>
# SPDX-License-Identifier: MIT
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$stage" >/dev/null
libdir=$(cd "$stage" && dirname "$(find . -name 'libbrellog.so.3' | head -1)")
[ -n "$libdir" ] && [ "$libdir" != . ] || fail "libbrellog.so.3 is not installed"
for file in sbin/kylogcfg "$libdir/libbrellog.so" include/brellog/brellog.h include/brellog/logcfg.h \
    "$libdir/pkgconfig/brellog.pc" "$libdir/cmake/brellog/brellogConfig.cmake" \
    share/bash-completion/completions/kylogcfg share/man/man8/kylogcfg.8.gz share/man/man5/brellog-store.5.gz \
    share/man/man5/kylogcfg-state.5.gz share/kylogcfg/state.schema.json \
    share/man/man3/brellog.3.gz share/doc/libbrellog-dev/examples/product/product.c \
    share/doc/libbrellog-dev/examples/product/CMakeLists.txt; do
  [ -e "$stage/$file" ] || fail "$file is not installed"
done
for bundle in kylogcfg brellog; do
  for language in root de zh_CN; do
    [ -f "$stage/share/brellog3/resources/$bundle/$language.res" ] || fail "catalogue $bundle/$language is not installed"
  done
done
soname=$(readelf -d "$stage/$libdir/libbrellog.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = libbrellog.so.3 ] || fail "SONAME is '$soname'"

# The build tree's program looks for libraries in the library's folder alone (an empty
# entry in its run path would be the working folder; the static one has none); the
# installed one has no run path.
runpath=$(readelf -d "$build/bin/kylogcfg" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ -z "$runpath" ] || [[ ":$runpath:" != *::* ]] || fail "the build tree's program searches the working folder: '$runpath'"
# Outputs are read whole before grep -q: a pipe that grep leaves early would end the
# writer with SIGPIPE, and under pipefail that fails the check (or, negated, passes it).
! grep -qE '\((RUNPATH|RPATH)\)' <<<"$(readelf -d "$stage/sbin/kylogcfg")" || fail "the installed program keeps a run path"

# Exactly the functions that brellog.h declares are exported (a call kept in two layouts
# at two versions counts once).
exported=$(nm -D --defined-only "$stage/$libdir/libbrellog.so" | awk '$2 == "T" { sub(/@.*/, "", $3); print $3 }' | sort -u)
declared=$(grep -oE '^[a-zA-Z][a-zA-Z0-9_ ]*[ *]+([A-Za-z_][A-Za-z0-9_]*)\(' "$stage/include/brellog/brellog.h" |
  sed -E 's/.*[ *]([A-Za-z_][A-Za-z0-9_]*)\($/\1/' | sort -u)
[ "$exported" = "$declared" ] || fail "exports differ from brellog.h: $(diff <(echo "$declared") <(echo "$exported") | tr '\n' ' ')"

# One version: the header's macros, the library's file and SONAME, its answer, pkg-config.
version_part() { sed -n "s/^#define BRELLOG_VERSION_$1 \([0-9]*\)$/\1/p" "$stage/include/brellog/brellog.h"; }
version="$(version_part MAJOR).$(version_part MINOR).$(version_part PATCH)"
[ "$soname" = "libbrellog.so.$(version_part MAJOR)" ] || fail "SONAME $soname for version $version"
[ -f "$stage/$libdir/libbrellog.so.$version" ] || fail "no libbrellog.so.$version"
cat >"$work/version.c" <<'C'
#include <stdio.h>
#include <brellog.h>
int main(void) { printf("%s %d\n", brelLogVersion(), brelLogVersionNumber() == BRELLOG_VERSION_NUMBER); return 0; }
C
cc -Wall -Werror -o "$work/version" "$work/version.c" -I"$stage/include/brellog" -L"$stage/$libdir" -lbrellog
[ "$(LD_LIBRARY_PATH=$stage/$libdir "$work/version")" = "$version 1" ] || fail "the library says $(LD_LIBRARY_PATH=$stage/$libdir "$work/version"), the header $version"
[ "$(PKG_CONFIG_PATH=$stage/$libdir/pkgconfig pkg-config --modversion brellog)" = "$version" ] || fail "pkg-config's version"

# The installed tool fills a private store; the example reads it back.
mkdir -m 0700 "$work/host"
export BRELLOG_CONFIG_DIR=$work/host/store
config=$work/host/example.cfg
export LD_LIBRARY_PATH=$stage/$libdir  # the tool, as a product, links the staged library
"$stage/sbin/kylogcfg" -q -a -p 4711 -n example -c "$config"
"$stage/sbin/kylogcfg" -q -a -p example -o 7 -s DebugLevel=3 -s LogToStdout=true -s LogDirectory=/var/log/example
expected="originator 7: LogDirectory=/var/log/example DebugLevel=3 LogToStdout=true"

export PKG_CONFIG_PATH=$stage/$libdir/pkgconfig
cc -Wall -Werror -o "$work/by-pkg-config" "$source/examples/product/product.c" $(pkg-config --cflags --libs brellog)
cmake -S "$source/examples/product" -B "$work/by-cmake" -DCMAKE_PREFIX_PATH="$stage" >/dev/null
cmake --build "$work/by-cmake" >/dev/null
for program in "$work/by-pkg-config" "$work/by-cmake/example"; do
  out=$(LD_LIBRARY_PATH=$stage/$libdir "$program" "$config") || fail "$program failed: $out"
  [ "$out" = "$expected" ] || fail "$program printed '$out'"
  # ldd's output is read whole: grep -q would end the pipe early, and under pipefail
  # ldd's SIGPIPE would then fail the test.
  loaded=$(LD_LIBRARY_PATH=$stage/$libdir ldd "$program")
  [[ $loaded == *"$stage/$libdir/libbrellog.so.3"* ]] || fail "$program did not load the installed library"
done

# pkg-config finds the tree where it now lies, not where it was installed.
mv "$stage" "$work/moved"
export PKG_CONFIG_PATH=$work/moved/$libdir/pkgconfig LD_LIBRARY_PATH=$work/moved/$libdir
cc -Wall -Werror -o "$work/moved-product" "$source/examples/product/product.c" $(pkg-config --cflags --libs brellog)
loaded=$(ldd "$work/moved-product")  # read whole, as above
[[ $loaded == *"$work/moved/$libdir/libbrellog.so.3"* ]] || fail "the moved tree's library was not linked"
[ "$("$work/moved-product" "$config")" = "$expected" ] || fail "the product built against the moved tree"
echo "installed and built both ways"
