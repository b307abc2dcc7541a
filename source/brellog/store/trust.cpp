/* The trust rule for a file's own owner and mode, and the walk's verdict on a way.
 * SPDX-License-Identifier: MIT */
#include "trust.h"

#include "brellog.h"
#include "resolve.h"

namespace brellog::trust {

bool ownedSafely(const struct stat &info) {
    return !(info.st_mode & (S_IWGRP | S_IWOTH)) && resolve::isRootOrMe(info.st_uid);
}

bool safeWay(const std::string &path) {
    resolve::Place place;
    int status = resolve::locate(path, resolve::Reach::Own, place);
    return status == BRELLOG_OK || status == BRELLOG_FILE_MISSING;
}

}  // namespace brellog::trust
