/* The C call that tells why this thread's last call failed: the record the failing step
 * noted (failure.h), handed out as it stands. It is the one call that does not clear it.
 * SPDX-License-Identifier: MIT */
#include "boundary.h"
#include "brellog.h"
#include "failure.h"

using namespace brellog;

namespace {

int lastFailure(const char **path, int *reason, uint64_t *detail) {
    if (!path || !reason || !detail) return BRELLOG_INVALID_ARGUMENT;
    const failure::Failure &last = failure::last();
    bool said = !last.path.empty();
    *path = said ? last.path.c_str() : nullptr;
    *reason = said ? last.reason : BRELLOG_REASON_NONE;
    *detail = said ? last.detail : 0;
    return BRELLOG_OK;
}

}  // namespace

extern "C" int brelLogLastFailure(const char **path, int *reason, uint64_t *detail) {
    return boundary::guardedKeeping([&] { return lastFailure(path, reason, detail); });
}
