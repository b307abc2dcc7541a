/* The calls that bracket a run's changes (a unit of work) and its consistent reads (a
 * snapshot). Every change is written at its own call here: a unit only takes the lock
 * at its start, as the first change call would, and its commit has nothing left to write.
 * SPDX-License-Identifier: MIT */
#include "boundary.h"
#include "brellog.h"
#include "session.h"

using namespace brellog;

extern "C" int brelLogBeginChanges(void) {
    return boundary::guarded([] { return session::enter(session::Access::Change); });
}

extern "C" int brelLogCommitChanges(void) {
    return boundary::guarded([] { return BRELLOG_OK; });
}

extern "C" int brelLogBeginSnapshot(void) {
    return boundary::guarded([] { return BRELLOG_OK; });
}

extern "C" int brelLogEndSnapshot(void) {
    return boundary::guarded([] { return BRELLOG_OK; });
}
