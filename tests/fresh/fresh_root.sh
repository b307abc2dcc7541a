# The fresh Debian 12 machine that the checks of tests/fresh and tests/package play on, as
# functions for them to source: a minbase bookworm root with git added, made once with
# debootstrap from this machine's own Debian mirror and kept as a tarball under /var/cache;
# roots unpacked from it under /tmp; their proc, sys and dev mounts; and the clean-up of
# every mount and root on the caller's exit, however it exits. Needs root and debootstrap.
# SPDX-License-Identifier: MIT

fresh_cache=${KYLOG_FRESH_CACHE:-/var/cache/kylogcfg-fresh}
fresh_tarball=$fresh_cache/bookworm-minbase.tar
# The packages that the roots download, kept between runs so that each fresh root installs
# everything from nothing without fetching it again. Each root gets links to them and gives
# back what it fetched when it goes; a shared folder would be locked by one root's apt
# while another's needs it.
fresh_archives=$fresh_cache/archives
fresh_roots=()

# The URI of this machine's Debian archive for bookworm, from its apt sources (deb822 files
# and one-line lists alike); the security archive is not one.
fresh_mirror() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    # deb [options] URI SUITE COMPONENT...
    awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++
                       if ($(i + 1) == "bookworm") print $i }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Stanzas of Field: value lines, apart by empty lines.
    awk 'function stanza() { if (deb && suite && enabled && uri != "") print uri; deb = suite = 0; uri = ""; enabled = 1 }
         BEGIN { enabled = 1 }
         /^[ \t]*$/ { stanza(); next }
         $1 == "Types:" { deb = ($0 ~ /[ \t]deb([ \t]|$)/) }
         $1 == "URIs:" { uri = $2 }
         $1 == "Suites:" { suite = ($0 ~ /[ \t]bookworm([ \t]|$)/) }
         $1 == "Enabled:" { enabled = ($2 != "no") }
         END { stanza() }' "$file"
  done | head -n 1
}

# Makes the tarball once: debootstrap's minbase variant with git, nothing else. Runs that
# start together wait for the one that makes it.
fresh_ensure_tarball() {
  mkdir -p "$fresh_cache" "$fresh_archives/partial"
  (
    flock 9
    [ -s "$fresh_tarball" ] && exit 0
    local mirror made
    mirror=$(fresh_mirror)
    [ -n "$mirror" ] || { echo "fresh_root: no bookworm archive in /etc/apt/sources*" >&2; exit 1; }
    command -v debootstrap >/dev/null || { echo "fresh_root: debootstrap is missing" >&2; exit 1; }
    made=$(mktemp -d /tmp/kylogcfg-debootstrap.XXXXXX)
    echo "fresh_root: debootstrap --variant=minbase --include=git bookworm from $mirror"
    if ! debootstrap --variant=minbase --include=git bookworm "$made" "$mirror" >"$made.log" 2>&1; then
      tail -n 20 "$made.log" >&2
      rm -rf "$made" "$made.log"
      exit 1
    fi
    # What debootstrap downloaded is no part of a new machine.
    rm -f "$made"/var/cache/apt/archives/*.deb
    chmod 0755 "$made"
    tar -C "$made" --numeric-owner -cf "$fresh_tarball.new" .
    mv "$fresh_tarball.new" "$fresh_tarball"
    rm -rf "$made" "$made.log"
  ) 9>"$fresh_cache/.lock"
}

# Unpacks a new root into a new folder under /tmp, named by fresh_root; its mounts and the
# root itself go on exit.
fresh_new_root() {
  fresh_root=$(mktemp -d /tmp/kylogcfg-fresh.XXXXXX)
  chmod 0755 "$fresh_root"
  fresh_roots+=("$fresh_root")
  tar -C "$fresh_root" --numeric-owner -xf "$fresh_tarball"
  # The tarball's own top entry decides the mode of /, which every user must enter.
  chmod 0755 "$fresh_root"
  cp /etc/resolv.conf "$fresh_root/etc/resolv.conf"
  fresh_share_downloads "$fresh_archives" "$fresh_root/var/cache/apt/archives"
}

# Links (or copies, across file systems) each package of from that to lacks into to,
# each appearing whole under its name.
fresh_share_downloads() {
  local from=$1 to=$2 deb
  for deb in "$from"/*.deb; do
    [ -f "$deb" ] && [ ! -e "$to/${deb##*/}" ] || continue
    ln "$deb" "$to/" 2>/dev/null || { cp "$deb" "$to/.${deb##*/}.$$" && mv "$to/.${deb##*/}.$$" "$to/${deb##*/}"; } || true
  done
}

# Mounts what a running system has: proc, sys and dev.
fresh_mount() {
  local root=$1
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
  mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
}

# The mount points at or below root, deepest first (one line each; a mount that propagation
# doubled is listed twice).
fresh_mounts_below() {
  awk -v root="$1" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# Takes every mount below root away, deepest first, until none is left.
fresh_unmount() {
  local root=$1 target round
  for round in 1 2 3 4 5; do
    [ -n "$(fresh_mounts_below "$root")" ] || return 0
    fresh_mounts_below "$root" | while read -r target; do
      umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null || true
    done
  done
  [ -z "$(fresh_mounts_below "$root")" ]
}

# Runs a command in the root as root, with a new machine's environment and LANG=lang.
fresh_run() {
  local root=$1 lang=$2
  shift 2
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG="$lang" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

fresh_cleanup() {
  local root
  for root in "${fresh_roots[@]}"; do
    # Only a root with nothing mounted any more is removed: rm must never reach into the
    # host's /dev or the kept downloads.
    if fresh_unmount "$root"; then
      fresh_share_downloads "$root/var/cache/apt/archives" "$fresh_archives"
      rm -rf --one-file-system "$root"
    else
      echo "fresh_root: $root keeps mounts, left in place:" >&2
      fresh_mounts_below "$root" >&2
    fi
  done
  fresh_roots=()
}
trap fresh_cleanup EXIT
# A signal ends the run through exit, so that the clean-up above runs for it too.
trap "exit 130" INT TERM HUP
