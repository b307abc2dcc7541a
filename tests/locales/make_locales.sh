#!/usr/bin/env bash
# Generates the locales that the end-to-end tests of the translations run in, into a
# private folder for LOCPATH: German and Chinese in UTF-8, Chinese in EUC-CN under the
# name zh_CN.EUC, and French, for which the tool has no catalogue.
# Usage: make_locales.sh <folder>
# SPDX-License-Identifier: MIT
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# glibc loads a locale only when the codeset of its name is its charmap's own name, so
# zh_CN.EUC needs the GB2312 (EUC-CN) charmap under the name EUC.
zcat /usr/share/i18n/charmaps/GB2312.gz | sed 's/^<code_set_name> GB2312$/<code_set_name> EUC/' > "$work/EUC"
mkdir -p "$out"
localedef -i de_DE -f UTF-8 "$out/de_DE.UTF-8"
localedef -i zh_CN -f UTF-8 "$out/zh_CN.UTF-8"
localedef -i zh_CN -f "$work/EUC" "$out/zh_CN.EUC"
localedef -i fr_FR -f UTF-8 "$out/fr_FR.UTF-8"
touch "$out/.made"
