/* The trust rule for a file's own owner and mode.
 * SPDX-License-Identifier: MIT */
#include "trust.h"

#include "resolve.h"

namespace brellog::trust {

bool ownedSafely(const struct stat &info) {
    return !(info.st_mode & (S_IWGRP | S_IWOTH)) && resolve::isRootOrMe(info.st_uid);
}

}  // namespace brellog::trust
