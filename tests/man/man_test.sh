#!/usr/bin/env bash
# The manual pages as man(1) shows them: each generated page renders without any warning
# of groff, kylogcfg(8) documents every option and every setting key of the program, and
# brellog(3) names every call, status and change mode of brellog.h, with each declaration
# it shows on a line of its own.
# Usage: man_test.sh <folder of the generated pages> <path to kylogcfg> [brellog.h]
# SPDX-License-Identifier: MIT
#
# The options are read from the option column of kylogcfg --help ("-a, --add", "--check",
# "-h, --help, ?"), each of which must head an entry of the OPTIONS section as the help
# writes it. The setting keys are read from the help ("Key=" in its settings part) and
# from the JSON listings of a scratch store (every key of an originator, a log set and
# the host), and each must stand in the SETTINGS section with its value, as "Key=value".
# What is missing is printed.
set -uo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 <folder of the generated pages> <path to kylogcfg> [brellog.h]" >&2
  exit 2
fi
pages=$1
tool=$2
header=${3:-}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

command -v man >/dev/null || { echo "FAIL: man (man-db) is not installed"; exit 1; }
[ -x "$tool" ] || { echo "FAIL: $tool is not a program"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# English messages and a store of this test's own, whatever the caller's environment.
export LC_ALL=C.UTF-8 BRELLOG_CONFIG_DIR="$scratch/store" MANWIDTH=80 MANPAGER=cat PAGER=cat
unset LANGUAGE MAN_KEEP_FORMATTING MANROFFSEQ

# A page as plain text: man's output without overstrike or colour, its hyphens in ASCII.
plain() {
  sed -e 's/.\x08//g' -e 's/\x1b\[[0-9;]*m//g' -e 's/\xe2\x80\x90/-/g' -e 's/\xe2\x88\x92/-/g'
}

# The lines of one section of a plain page, from its heading to the next.
section() {
  awk -v name="$1" '/^[A-Z][A-Z ,]*$/ { inside = ($0 == name); next } inside'
}

# ---- every page renders without a warning ----
for page in kylogcfg.8 kylogcfg-state.5 brellog-store.5 brellog.3; do
  file="$pages/$page"
  if [ ! -s "$file" ]; then
    fail "$file was not generated"
    continue
  fi
  # -ww: every warning of groff (man's "all" leaves out those of undefined macros).
  warnings=$(man --warnings=w -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page renders with warnings:"$'\n'"$warnings"
  [ -n "$(man -l "$file" 2>/dev/null)" ] || fail "$page renders as nothing"
done

manual="$pages/kylogcfg.8"
[ -s "$manual" ] || { echo "$failures failure(s)"; exit 1; }
# Without hyphenation, so that every word stands whole.
text=$(man --nh --nj -l "$manual" 2>/dev/null | plain)
options_lines=$(section OPTIONS <<<"$text")
# The settings joined into one line, so that a line break does not hide a key.
settings_text=" $(section SETTINGS <<<"$text" | tr -s ' \t\n' '   ') "

# ---- the options of --help ----
help=$("$tool" --help 2>&1)
[ -n "$help" ] || fail "kylogcfg --help printed nothing"
# Option lines: "  -x, --long ..." or "      --long ..."; the column ends at the first word
# that is neither an option nor its <argument>. Globbing is off, for the "?" of --help.
option_lines=$(grep -E '^(  -[A-Za-z?], |      --[a-z])' <<<"$help")
options=()
set -f
while read -r line; do
  form=""
  for word in $line; do
    bare=${word%,}
    case $bare in
      -[A-Za-z?] | --[a-z]* | '?') form+="${form:+, }$bare" ;;
      '<'*) ;;
      *) break ;;
    esac
  done
  [ -n "$form" ] && options+=("$form")
done <<<"$option_lines"
set +f
[ ${#options[@]} -ge 10 ] || fail "only ${#options[@]} options found in kylogcfg --help"
# An entry's head stands alone on its line, indented as man indents a paragraph: the
# option's forms, then its argument.
for form in "${options[@]}"; do
  found=""
  while IFS= read -r line; do
    [[ $line == "       $form" || $line == "       $form "* ]] && found=yes && break
  done <<<"$options_lines"
  [ -n "$found" ] || fail "OPTIONS of kylogcfg(8) has no entry \"$form\""
done

# ---- the setting keys: those of the help, and those the program lists ----
last_option=$(grep -nE '^(  -[A-Za-z?], |      --[a-z])' <<<"$help" | tail -n 1 | cut -d: -f1)
keys=$(tail -n +"$((${last_option:-0} + 1))" <<<"$help" |
  grep -oE '[A-Za-z][A-Za-z0-9.]*=' | tr -d '=')

# The program's own keys, from a scratch store with an originator and a log set.
change() {
  "$tool" "$@" >"$scratch/out" 2>&1 || fail "kylogcfg $* failed: $(cat "$scratch/out")"
}
change --add --prodid 1 --names mantest --config "$scratch/mantest.cfg"
change --add --prodid 1 --orgid 7 --setting DebugLevel=1
change --add --prodid 1 --logset mantest --setting FileName=mantest.log
: >"$scratch/listed.json"
for target in "--orgid 7" "--logset mantest" ""; do
  # shellcheck disable=SC2086 # the target's two words
  "$tool" --list --json ${target:+--prodid 1 $target} >>"$scratch/listed.json" 2>"$scratch/out" ||
    fail "kylogcfg --list --json ${target:+--prodid 1 $target} failed: $(cat "$scratch/out")"
done
listed=$(grep -oE '^    "[A-Za-z][A-Za-z0-9.]*": \{' "$scratch/listed.json" | cut -d'"' -f2)
[ -n "$listed" ] || fail "the JSON listings name no setting"

mapfile -t all_keys < <(printf '%s\n%s\n' "$keys" "$listed" | grep . | sort -u)
[ ${#all_keys[@]} -ge 20 ] || fail "only ${#all_keys[@]} setting keys found"
for key in "${all_keys[@]}"; do
  # The key with its value, not part of a longer key (L10nResourceDir inside
  # LoggingTools.L10nResourceDir) nor named in passing.
  grep -qE "(^|[^A-Za-z0-9.])${key//./\\.}=" <<<"$settings_text" ||
    fail "SETTINGS of kylogcfg(8) lacks the key $key (as $key=...)"
done

# ---- brellog(3): every call, status and change mode of the header ----
if [ -n "$header" ]; then
  # Wide enough that no declaration is broken across lines.
  library=$(MANWIDTH=1000 man --nh --nj -l "$pages/brellog.3" 2>/dev/null | plain)
  calls=$(sed 's|/\*.*\*/||' "$header" | grep -oE '^[a-zA-Z][a-zA-Z0-9_ ]*[ *]+([A-Za-z_][A-Za-z0-9_]*)\(' |
    sed -E 's/.*[ *]([A-Za-z_][A-Za-z0-9_]*)\($/\1/' | sort -u)
  [ "$(wc -l <<<"$calls")" -ge 50 ] || fail "only $(wc -l <<<"$calls") calls read from $header"
  for call in $calls; do
    grep -qw "$call" <<<"$library" || fail "brellog(3) does not name $call"
  done
  glued=$(grep -F ');++' <<<"$library" || true)
  [ -z "$glued" ] || fail "brellog(3) runs two declarations together: $glued"
  for name in $(grep -oE '^#define BRELLOG_(CHANGES_[A-Z_]+|[A-Z_]+ [0-9]+ +/\*|OK|NO_MEMORY)\b' "$header" |
      sed -E 's/^#define (BRELLOG_[A-Z_]+).*/\1/' | sort -u); do
    grep -qw "$name" <<<"$library" || fail "brellog(3) does not name $name"
  done
fi

# ---- the version the page was made for ----
version=$("$tool" --version 2>&1 | grep -oE '[0-9]+(\.[0-9]+)+' | head -n 1)
if [ -z "$version" ] || ! grep -qF "kylogcfg $version" <<<"$text"; then
  fail "kylogcfg(8) is not the page of version ${version:-?} of kylogcfg"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "The pages render cleanly; kylogcfg(8) has all ${#options[@]} options" \
  "and ${#all_keys[@]} setting keys."
