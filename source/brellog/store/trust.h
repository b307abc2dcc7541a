/* The trust rule, as ssh's StrictModes has it: whom the library trusts (root and the
 * running user), and what makes a file or folder one that no one else may change. The walk
 * (resolve.h) applies it to every step of a way; the store's own files, the lock and the
 * catalogues must meet it whole. Each refusal has its reason (a BRELLOG_REASON_* of
 * brellog.h). Only looks; never changes a file or a mode.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_TRUST_H
#define BRELLOG_STORE_TRUST_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

namespace brellog::trust {

// True for root and the running user.
bool isRootOrMe(uid_t owner);

// True when its group or every user may write it.
bool writableByOthers(const struct stat &info);

// Why others may write it: BRELLOG_REASON_OTHERS_WRITABLE, or BRELLOG_REASON_GROUP_WRITABLE
// with the group in detail; BRELLOG_REASON_NONE when no one but its owner may.
int writersReason(const struct stat &info, uint64_t &detail);

// Why the file (as fstat describes it) is not one of root's or this user's own that no one
// else may write: its owner (BRELLOG_REASON_OWNER, the uid in detail), else its writers;
// BRELLOG_REASON_NONE when it is.
int ownReason(const struct stat &info, uint64_t &detail);

// True when ownReason has nothing to say.
bool ownedSafely(const struct stat &info);

}  // namespace brellog::trust

#endif
