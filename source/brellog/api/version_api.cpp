/* The version calls of the C interface: the library's version as it was built, for a
 * product that tests at run time what the library it runs with has.
 * SPDX-License-Identifier: MIT */
#include "boundary.h"
#include "brellog.h"

namespace {

#define BRELLOG_TEXT_OF(number) #number
#define BRELLOG_VERSION_TEXT(major, minor, patch) BRELLOG_TEXT_OF(major) "." BRELLOG_TEXT_OF(minor) "." BRELLOG_TEXT_OF(patch)
constexpr const char kVersion[] =
    BRELLOG_VERSION_TEXT(BRELLOG_VERSION_MAJOR, BRELLOG_VERSION_MINOR, BRELLOG_VERSION_PATCH);

}  // namespace

extern "C" int brelLogVersionNumber(void) {
    return brellog::boundary::guardedValue(BRELLOG_VERSION_NUMBER, [] { return BRELLOG_VERSION_NUMBER; });
}

extern "C" const char *brelLogVersion(void) {
    return brellog::boundary::guardedValue(kVersion, [] { return kVersion; });
}
