/* The trust rule for everything the library reads as configuration or code, as ssh's
 * StrictModes and systemd's unsafe-path checks have it: a file counts only when no user
 * but root and the running user could have written it, or when no one else could have
 * swapped it in. Only looks; never changes a file or a mode.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_TRUST_H
#define BRELLOG_STORE_TRUST_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace brellog::trust {

// True when the file (as fstat or lstat describe it) is writable by no group and no other
// user, and belongs to root or to this user.
bool ownedSafely(const struct stat &info);

// True when no folder on the way to path (each folder that leads to it, as the path is
// written and with its links resolved) can be written by anyone but its owner and root.
// A sticky folder such as /tmp counts only where the entry below it on the way belongs to
// root or this user. Parts of the way that do not exist yet are not looked at.
bool safeWay(const std::string &path);

}  // namespace brellog::trust

#endif
