#!/usr/bin/env bash
# Test of the bash completion of kylogcfg (contrib/bash-completion/kylogcfg): partial
# command lines from a table, each completed with "=" and ":" as word breaks and without,
# while another process holds the store's lock; the stores must be unchanged afterwards.
# SPDX-License-Identifier: MIT
#
# Usage: completion_test.sh <path to the kylogcfg binary>
# KYLOGCFG_COMPLETION may name another completion file to test.

set -u

tool=${1:?usage: completion_test.sh <path to the kylogcfg binary>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
completion=${KYLOGCFG_COMPLETION:-$here/../../contrib/bash-completion/kylogcfg}

if [[ ! -x $tool ]]; then
    echo "not an executable: $tool" >&2
    exit 1
fi
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
if [[ ! -r $completion ]]; then
    echo "no completion file: $completion" >&2
    exit 1
fi

# The set-up compares the tool's English messages.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export BRELLOG_CONFIG_DIR=$tmp/store
mkdir -p "$tmp/work" "$tmp/files/logs" "$tmp/files/odd dir"
: >"$tmp/files/billing.cfg"
: >"$tmp/files/logs/a.log"

failures=0
fail() {
    printf 'FAIL %s\n' "$@"
    failures=$((failures + 1))
}

# ---- the store: two ordinary products, one whose names are shell code, a host-wide setting

# shellcheck disable=SC2016 # the names are meant to hold shell code, unexpanded
hostile='Our $(touch pwned) tool, it'\''s "q",a:b=c,tick`touch pwned`'
register() {
    local out status
    out=$("$tool" "$@" 2>&1)
    status=$?
    if ((status != 0)) || [[ $out != "The configuration was added." ]]; then
        fail "setup: $tool $* exited $status and printed: $out"
        exit 1
    fi
}
register --add --prodid 1001 --names billing,bill --config "$tmp/billing.cfg"
register --add --prodid 1002 --names audit --config "$tmp/audit.cfg"
register --add --prodid 1003 --names "$hostile" --config "$tmp/hostile.cfg"
register --add --setting "JVMPath=$tmp/jvm"
register --add --prodid billing --orgid 7 --setting OIDNames=scheduler,queue
register --add --prodid billing --orgid 8 --setting DebugLevel=2
register --add --prodid billing --orgid Default --setting DebugLevel=1
register --add --prodid billing --logset audit --setting FileName=audit.log
# shellcheck disable=SC2016 # shell code, unexpanded
register --add --prodid 1003 --orgid 9 --setting 'OIDNames=$(touch pwned),tock`touch pwned`'
register --store "$tmp/store2" --add --prodid 77 --names other --config "$tmp/other.cfg"
register --store "$tmp/store2" --add --prodid 77 --orgid 5 --setting OIDNames=five

# Decoys on PATH, each with a product of its own: the completion asks the program named
# first on the command line, and the kylogcfg on PATH only when that is not found.
mkdir -p "$tmp/bin"
decoy() { # decoy <name> <words>: prints the words when asked for the products
    printf '#!/bin/sh\n[ "$*" = "--complete products" ] || exit 1\ncat <<"WORDS"\n%s\nWORDS\n' "$2" >"$tmp/bin/$1"
    chmod +x "$tmp/bin/$1"
}
decoy kylogcfg $'4242\ndecoy\nlure'
decoy kylogcfg-next $'77\nnext'
PATH=$tmp/bin:$PATH
printf -v quoted_tool %q "$tool"

# ---- the completion, run as bash runs it

# shellcheck source=/dev/null
source "$completion"
if ! declare -F _kylogcfg >/dev/null || [[ $(complete -p kylogcfg 2>/dev/null) != *"-F _kylogcfg"* ]]; then
    fail "the completion file does not register _kylogcfg for kylogcfg"
    exit 1
fi

# The cases run in the folder "work", where a product name run as shell code leaves "pwned".
cd "$tmp/work" || exit 1

# Another process holds the lock through every case, and a run that waited for it would
# fail at once: the completion must read without it, and write nothing.
stores() { (cd "$tmp" && find store store2 ./*.cfg -printf '%p %s %T@\n' | sort && cat store/* store2/* ./*.cfg); }
stores_before=$(stores)
exec 9<>"$BRELLOG_CONFIG_DIR/store.lock"
if ! flock -n 9; then
    fail "setup: cannot take the store's lock"
    exit 1
fi
export BRELLOG_LOCK_TIMEOUT=0
if "$tool" --add --prodid billing --orgid 7 --setting DebugLevel=1 --dry-run >/dev/null 2>&1; then
    fail "setup: a change ran although the lock is held"
fi

# compopt works only while readline completes; record what the completion asks of it.
nospace=0
# shellcheck disable=SC2317 # called by the completion
compopt() {
    [[ " $* " == *" -o nospace "* ]] && nospace=1
    return 0
}

default_breaks=$' \t\n"\'@><=;|&(:'
breaks_of() {
    case $1 in
    split) printf '%s' "$default_breaks" ;;
    whole) local b=${default_breaks//=/} && printf '%s' "${b//:/}" ;;
    esac
}

# Splits the line $1 into COMP_WORDS as bash does for the word breaks $2: blanks
# separate words, a run of other break characters is a word of its own, quotes and
# backslashes keep what they quote in the word. Sets "logical" (the current word
# between blanks, as typed) and "replaced" (the part of it that readline replaces:
# after its last unquoted break character, or after an open quote).
split_line() {
    local line=$1 breaks=$2 c i q='' word='' run='' inquote=''
    words=()
    logical='' replaced=''
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -n $q ]]; then
            [[ $q == '"' && $c == "\\" ]] && i=$((i + 1)) && c+=${line:i:1}
            [[ $c == "$q" ]] && q=''
            word+=$c logical+=$c replaced+=$c inquote+=$c
            continue
        fi
        if [[ $c == [[:space:]] ]]; then
            [[ -n $word ]] && words+=("$word")
            [[ -n $run ]] && words+=("$run")
            word='' run='' logical='' replaced=''
            continue
        fi
        if [[ $c == [\'\"\\] || $breaks != *"$c"* ]]; then
            [[ -n $run ]] && words+=("$run")
            run=''
        fi
        if [[ $c == "\\" ]]; then
            i=$((i + 1))
            c+=${line:i:1}
            word+=$c logical+=$c replaced+=$c
        elif [[ $c == [\'\"] ]]; then
            q=$c word+=$c logical+=$c replaced+=$c inquote=''
        elif [[ $breaks == *"$c"* ]]; then
            [[ -n $word ]] && words+=("$word")
            word='' run+=$c logical+=$c replaced=''
        else
            word+=$c logical+=$c replaced+=$c
        fi
    done
    [[ -n $q ]] && replaced=$inquote
    if [[ -n $word ]]; then
        words+=("$word")
    elif [[ -n $run ]]; then
        words+=("$run")
    else
        words+=("")
    fi
}

# Completes the line $2 with the word breaks of mode $1; sets "got" to the words the
# line would end with (what was typed, with readline's part replaced by each reply).
complete_line() {
    local mode=$1 line=$2 reply
    local -a words
    local logical replaced
    COMP_WORDBREAKS=$(breaks_of "$mode")
    split_line "$line" "$COMP_WORDBREAKS"
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    nospace=0
    _kylogcfg "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    got=()
    for reply in "${COMPREPLY[@]}"; do
        got+=("${logical:0:${#logical}-${#replaced}}$reply")
    done
}

sorted() { printf '%s\n' "$@" | LC_ALL=C sort; }
shown() {
    if (($#)); then printf '[%s] ' "$@"; else printf '(nothing)'; fi
}

# ---- the table: flags | command line | the words it can become
# Flags: "nospace" when no space may follow the completion, "-" otherwise. {TMP} is
# the private folder, {TOOL} the binary under test (the decoy is "kylogcfg"). A word
# completed inside an open quote is shown without the closing quote readline adds.
while IFS='|' read -r flags line expected_text; do
    [[ -z $flags || $flags == \#* ]] && continue
    line=${line//\{TMP\}/$tmp}
    line=${line//\{TOOL\}/$quoted_tool}
    expected_text=${expected_text//\{TMP\}/$tmp}
    expected=()
    [[ -n $expected_text ]] && IFS='|' read -r -a expected <<<"$expected_text"
    for mode in split whole; do
        complete_line "$mode" "$line"
        if [[ $(sorted "${got[@]}") != "$(sorted "${expected[@]}")" ]]; then
            fail "[$mode] '$line': expected the word to become $(shown "${expected[@]}"); it would become $(shown "${got[@]}"), COMPREPLY held $(shown "${COMPREPLY[@]}")"
        fi
        want=0
        [[ $flags == nospace ]] && want=1
        if ((nospace != want)); then
            fail "[$mode] '$line': nospace expected $want, the completion set $nospace (COMPREPLY $(shown "${COMPREPLY[@]}"))"
        fi
    done
done <<'TABLE'
# options
-|kylogcfg --se|--setting
-|kylogcfg --d|--delete|--dry-run|--diff
-|kylogcfg --c|--check|--config
-|kylogcfg --j|--json
-|kylogcfg -N|-N
-|kylogcfg -p billing -s DebugLevel=3 --q|--quiet
-|kylogcfg -|--add|-a|--remove|-r|--delete|-d|--list|-l|--prodid|-p|--orgid|-o|--logset|-g|--setting|-s|--config|-c|--names|-n|--quiet|-q|--version|-v|--help|-h|--dry-run|-N|--diff|--json|--check|--get|--store|--export|--apply
-|kylogcfg --ex|--export
-|kylogcfg --st|--store
-|kylogcfg --x|
# setting keys after --setting: those of the record on the line
nospace|kylogcfg -p 1001 -s Debug|DebugLevel=
nospace|kylogcfg --add -p 1001 -o 7 --setting Log|LogDirectory=|LogToStdout=|LogToStderr=|LogToOslog=|LogFilePermissions=|LogRecycle=
nospace|kylogcfg --add --setting Log|LoggingTools.L10nResourceDir=
nospace|kylogcfg -a -s |JVMPath=|LoggingTools.L10nResourceDir=
-|kylogcfg -a -s Debug|
nospace|kylogcfg -p 1001 -g audit -s L10n|L10nLib=|L10nResource=|L10nResourceDir=
nospace|kylogcfg -p 1001 -o 7 -s Syslog|SyslogIdent=|SyslogOpt=|SyslogFacility=
nospace|kylogcfg -a -p 1001 -o 7 -s OID|OIDNames=
nospace|kylogcfg -a -p 1001 -g audit -s OID|OIDAppMsgLogging=|OIDDebugLogging=|OIDDiagLogging=
nospace|kylogcfg -a -p 1001 -s OID|OIDNames=|OIDAppMsgLogging=|OIDDebugLogging=|OIDDiagLogging=
nospace|kylogcfg -a -p 1001 -g audit -s F|FileName=
-|kylogcfg -a -p 1001 -o 7 -s F|
-|kylogcfg -a -p 1001 -o 7 -s J|
-|kylogcfg -p 1001 -s Colour|
-|kylogcfg -p 1001 -s debug|
# a removal takes keys alone: no "=", a space after, no values
-|kylogcfg --remove -p 1001 -o 7 --setting Debug|DebugLevel
-|kylogcfg -r -p 1001 -g audit -s File|FileName
-|kylogcfg -r -s J|JVMPath
-|kylogcfg -r -p 1001 -o 7 -s DebugLevel=|
# keys after --get, alone
-|kylogcfg -l -p 1001 -o 7 --get Debug|DebugLevel
-|kylogcfg -l -p 1001 -g audit --get File|FileName
-|kylogcfg -l -p 1001 -o 7 --get File|
-|kylogcfg -l --get |JVMPath|LoggingTools.L10nResourceDir
# values after Key=
-|kylogcfg -s LogToStdout=t|LogToStdout=true
-|kylogcfg -s LogToStdout=|LogToStdout=true|LogToStdout=false|LogToStdout=True|LogToStdout=False
-|kylogcfg -s LogRecycle=F|LogRecycle=False
-|kylogcfg -s LogToOslog=f|LogToOslog=false
-|kylogcfg -s RolloverMode=Size|RolloverMode=Size|RolloverMode=SizeOrTime|RolloverMode=SizeOrPeriod
-|kylogcfg -s RolloverMode=|RolloverMode=None|RolloverMode=Size|RolloverMode=Time|RolloverMode=Period|RolloverMode=SizeOrTime|RolloverMode=SizeOrPeriod
-|kylogcfg -s SyslogFacility=LOG_LOCAL|SyslogFacility=LOG_LOCAL0|SyslogFacility=LOG_LOCAL1|SyslogFacility=LOG_LOCAL2|SyslogFacility=LOG_LOCAL3|SyslogFacility=LOG_LOCAL4|SyslogFacility=LOG_LOCAL5|SyslogFacility=LOG_LOCAL6|SyslogFacility=LOG_LOCAL7
-|kylogcfg -s SyslogFacility=LOG_AU|SyslogFacility=LOG_AUTH|SyslogFacility=LOG_AUTHPRIV
-|kylogcfg -s SyslogFacility=u|SyslogFacility=user|SyslogFacility=uucp
-|kylogcfg -s SyslogFacility=local7|SyslogFacility=local7
-|kylogcfg -s SyslogFacility=CR|SyslogFacility=CRON
-|kylogcfg -s AppMsgLogging=o|AppMsgLogging=on|AppMsgLogging=off
-|kylogcfg -s AppMsgLogging=O|AppMsgLogging=ON|AppMsgLogging=OFF
-|kylogcfg -s DebugLevel=|DebugLevel=0|DebugLevel=1|DebugLevel=2|DebugLevel=3|DebugLevel=4|DebugLevel=5|DebugLevel=6
-|kylogcfg -s DiagnosticLevel=6|DiagnosticLevel=6
-|kylogcfg -s DebugLevel=7|
-|kylogcfg -s MaxLogFileSizeKB=|
-|kylogcfg -s Colour=t|
-|kylogcfg -s DebugLevel=3 -s LogToStderr=T|LogToStderr=True
nospace|kylogcfg -s LogDirectory={TMP}/files/l|LogDirectory={TMP}/files/logs/
nospace|kylogcfg -s JVMPath={TMP}/files/od|JVMPath={TMP}/files/odd\ dir/
-|kylogcfg -s LoggingTools.L10nResourceDir={TMP}/files/b|LoggingTools.L10nResourceDir={TMP}/files/billing.cfg
# products from the store, by id and by name, asked of the program being completed
-|{TOOL} -l -p |1001|1002|1003|billing|bill|audit|Our\ \$\(touch\ pwned\)\ tool|it\'s\ \"q\"|a:b=c|tick\`touch\ pwned\`
-|{TOOL} --list --prodid 100|1001|1002|1003
-|{TOOL} -p bill|bill|billing
-|{TOOL} -a -p au|audit
-|{TOOL} -p J|
-|{TOOL} -p a:|a:b=c
-|{TOOL} -p Our\ |Our\ \$\(touch\ pwned\)\ tool
-|{TOOL} -p 'Our|'Our $(touch pwned) tool
-|{TOOL} -p "it|"it's \"q\""
-|{TOOL} -p 'it|'it'\''s "q"
-|{TOOL} -p ti|tick\`touch\ pwned\`
-|kylogcfg -p |4242|decoy|lure
-|no-such-kylogcfg --prodid l|lure
-|kylogcfg-next -p |77|next
-|{TOOL} --store {TMP}/store2 -p |77|other
-|{TOOL} -p 7|
# originators (with their names) and log sets of the product on the line; ALL where taken
-|{TOOL} -l -p billing -o |Default|7|scheduler|queue|8
-|{TOOL} -a -p billing -o |Default|ALL|7|scheduler|queue|8
-|{TOOL} -r -p 1001 --orgid |Default|ALL|7|scheduler|queue|8
-|{TOOL} -d -p 1001 -o |Default|7|scheduler|queue|8
-|{TOOL} -l -p billing --orgid A|
-|{TOOL} -a -p billing --orgid s|scheduler
-|{TOOL} -l -o |Default
-|{TOOL} -l -p billing -g |Default|audit
-|{TOOL} -a -p billing -g |Default|audit
-|{TOOL} -r -p billing --logset |Default|ALL|audit
-|{TOOL} -l -p audit -o |Default
-|{TOOL} -a -p 1003 -o |Default|ALL|9|\$\(touch\ pwned\)|tock\`touch\ pwned\`
-|{TOOL} -a -p nosuch -o |Default|ALL
-|{TOOL} --store {TMP}/store2 -l -p 77 -o |Default|5|five
# the other options
nospace|kylogcfg --store {TMP}/fi|{TMP}/files/
-|kylogcfg -a -c {TMP}/files/b|{TMP}/files/billing.cfg
nospace|kylogcfg -a --config {TMP}/files/l|{TMP}/files/logs/
-|kylogcfg --apply {TMP}/files/b|{TMP}/files/billing.cfg
-|kylogcfg -a -n |
-|kylogcfg -a --names b|
TABLE

# ---- what the tool itself shows: every option of its help and every setting it names

help=$("$tool" --help 2>&1)
complete_line split "kylogcfg -"
mapfile -t help_options < <(grep -oE '^ +-[a-z], --[a-z-]+' <<<"$help" | grep -oE -- '-{1,2}[a-z-]+')
((${#help_options[@]} >= 10)) || fail "help: found only ${#help_options[@]} options in: $help"
for option in "${help_options[@]}"; do
    [[ " ${got[*]} " == *" $option "* ]] || fail "help: the option $option is not completed after '-'"
done
complete_line split "kylogcfg -p 1001 -s "
record_keys=("${got[@]}")
complete_line split "kylogcfg -s "
got+=("${record_keys[@]}")
mapfile -t help_keys < <(grep -oE '(^|[ ,])[A-Z][A-Za-z0-9.]*=' <<<"$help" | grep -oE '[A-Z][A-Za-z0-9.]*=' | sort -u)
((${#help_keys[@]} >= 20)) || fail "help: found only ${#help_keys[@]} settings in: $help"
for key in "${help_keys[@]}"; do
    [[ " ${got[*]} " == *" $key "* ]] || fail "help: the setting $key is not completed after --setting"
done

# ---- no product name was run as shell code by any of the cases above

[[ -e $tmp/work/pwned ]] && fail "a product name was run as shell code: $tmp/work/pwned exists"
exec 9>&-
[[ $(stores) == "$stores_before" ]] || fail "the completion changed a store"

if ((failures)); then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "all completion cases passed"
exit 0
