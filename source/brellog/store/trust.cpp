/* The trust rule: who is trusted, and who else may write a file or folder.
 * SPDX-License-Identifier: MIT */
#include "trust.h"

#include <unistd.h>

#include "brellog.h"

namespace brellog::trust {

bool isRootOrMe(uid_t owner) { return owner == 0 || owner == geteuid(); }

bool writableByOthers(const struct stat &info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

int writersReason(const struct stat &info, uint64_t &detail) {
    detail = 0;
    if (info.st_mode & S_IWOTH) return BRELLOG_REASON_OTHERS_WRITABLE;
    if (!(info.st_mode & S_IWGRP)) return BRELLOG_REASON_NONE;
    detail = info.st_gid;
    return BRELLOG_REASON_GROUP_WRITABLE;
}

int ownReason(const struct stat &info, uint64_t &detail) {
    if (isRootOrMe(info.st_uid)) return writersReason(info, detail);
    detail = info.st_uid;
    return BRELLOG_REASON_OWNER;
}

bool ownedSafely(const struct stat &info) {
    uint64_t detail = 0;
    return ownReason(info, detail) == BRELLOG_REASON_NONE;
}

}  // namespace brellog::trust
