/* The trust rule for what a file itself may be, as ssh's StrictModes has it: a file of
 * the store or a catalogue counts only when it belongs to root or the running user and no
 * one else may write it; and, for callers that hold a path, the same rule for the way to
 * it, as the walk of resolve.h applies it. Only looks; never changes a file or a mode.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_TRUST_H
#define BRELLOG_STORE_TRUST_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace brellog::trust {

// True when the file (as fstat describes it) is writable by no group and no other user,
// and belongs to root or to this user.
bool ownedSafely(const struct stat &info);

// True when the walk of the absolute path, with the store's reach (root's and this user's
// things alone), finds no step that the rule refuses; parts of the way that do not exist
// yet are not looked at.
bool safeWay(const std::string &path);

}  // namespace brellog::trust

#endif
