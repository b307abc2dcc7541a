/* The trust rule for what a file itself may be, as ssh's StrictModes has it: a file of
 * the store or a catalogue counts only when it belongs to root or the running user and no
 * one else may write it. The rule for the way to a file is the walk's (resolve.h). Only
 * looks; never changes a file or a mode.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_TRUST_H
#define BRELLOG_STORE_TRUST_H

#include <sys/stat.h>

namespace brellog::trust {

// True when the file (as fstat describes it) is writable by no group and no other user,
// and belongs to root or to this user.
bool ownedSafely(const struct stat &info);

}  // namespace brellog::trust

#endif
