#!/bin/sh
# The packages' life on a host, run inside a fresh root as root: the previous build is
# installed and the store used (a product registered, given a setting, the lock file made),
# then upgraded to this build, which keeps every setting; a plain remove keeps the store's
# data and lock; a purge takes the lock and keeps the data, and the folder with it; what is
# left then is exactly the administrator's data, nothing else and nothing missing. A second
# round, whose store is left with its lock alone, leaves the root as it was before the
# packages came: the folder goes with the lock.
# Usage: lifecycle.sh <folder of the previous .debs> <folder of this build's .debs>
# SPDX-License-Identifier: MIT
set -eu
previous=$1
current=$2
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
packages="kylogcfg kylogcfg-dbgsym libbrellog3 libbrellog3-dbgsym brellog-common libbrellog-dev"
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "lifecycle: $*"; }
apt() { apt-get -q -y -o Dpkg::Use-Pty=0 --no-install-recommends "$@" >/tmp/apt.log 2>&1 || { cat /tmp/apt.log >&2; fail "apt-get $*"; }; }

# Every path of the root with its type, mode and owner, but what the package tools and
# the running system keep for themselves.
snapshot() {
	find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /var/tmp \
		-o -path /var/cache/apt -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \
		-o -path /var/cache/debconf -o -path /var/cache/ldconfig -o -path "$previous" -o -path "$current" \) -prune \
		-o -printf '%p %y %m %u:%g\n' | LC_ALL=C sort
}
left_behind() { diff "$1" "$2" | sed -n 's/^[<>] //p'; }

snapshot >/tmp/before
step "install the previous build: $(dpkg-deb -f "$previous"/kylogcfg_*.deb Version)"
apt install "$previous"/*.deb
mkdir -p /srv/billing
kylogcfg --add --prodid 1001 --names billing --config /srv/billing/logging.cfg >/dev/null
kylogcfg --add --prodid billing --orgid 7 --setting DebugLevel=3 >/dev/null
[ -f /etc/brellog/store.lock ] || fail "a change made no lock file"

step "upgrade to this build: $(dpkg-deb -f "$current"/kylogcfg_*.deb Version)"
apt install "$current"/*.deb
[ "$(kylogcfg --list --prodid billing --orgid 7 --get DebugLevel)" = 3 ] || fail "the upgrade lost a setting"
[ "$(stat -c '%a %U' /etc/brellog)" = "755 root" ] || fail "/etc/brellog is $(stat -c '%a %U' /etc/brellog)"

step "remove"
apt remove $packages
for file in /etc/brellog/products.cfg /etc/brellog/store.lock /srv/billing/logging.cfg; do
	[ -f "$file" ] || fail "a plain remove took $file"
done
grep -q 'DebugLevel = 3' /srv/billing/logging.cfg || fail "a plain remove changed the product's file"

step "purge"
# What a remove took whole is no longer known to apt; dpkg purges what is left of each.
dpkg --purge $packages >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log >&2; fail "dpkg --purge"; }
apt autoremove --purge
[ ! -e /etc/brellog/store.lock ] || fail "the purge left the lock file"
[ -f /etc/brellog/products.cfg ] || fail "the purge took the registry"
snapshot >/tmp/after
left=$(left_behind /tmp/before /tmp/after)
expected=$(printf '%s\n' "/etc/brellog d 755 root:root" "/etc/brellog/products.cfg f 644 root:root" \
	"/srv/billing d 755 root:root" "/srv/billing/logging.cfg f 644 root:root")
[ "$left" = "$expected" ] || fail "after the purge, beside the administrator's data:
$(diff /tmp/before /tmp/after)"

step "a second round, whose store keeps its lock alone"
rm -r /etc/brellog /srv/billing
apt install "$current"/*.deb
kylogcfg --add --setting JVMPath=/opt/java >/dev/null
kylogcfg --remove --setting JVMPath >/dev/null
rm -f /etc/brellog/host.cfg
[ "$(ls -A /etc/brellog)" = store.lock ] || fail "the store holds more than its lock: $(ls -A /etc/brellog)"
apt purge $packages
apt autoremove --purge
snapshot >/tmp/after
left=$(left_behind /tmp/before /tmp/after)
[ -z "$left" ] || fail "the purge left the root changed:
$(diff /tmp/before /tmp/after)"
step "installed, upgraded, removed and purged; nothing left behind, nothing missing"
