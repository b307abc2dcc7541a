/* The C calls that belong to the run as a whole: the end of a run, which lets go of the
 * lock and of everything the library handed out, the store's location, and the memory
 * calls through which callers and the library exchange texts.
 * SPDX-License-Identifier: MIT */
#include <cstdlib>

#include "brellog.h"
#include "owned.h"
#include "registry.h"
#include "session.h"

using namespace brellog;

extern "C" int brelLog_cleanup(int) {
    owned::releaseAll();
    registry::release();
    session::release();
    return BRELLOG_OK;
}

extern "C" char *GetBrelLogCfgLoc(void) { return const_cast<char *>(session::location().c_str()); }

extern "C" void *brelLogMalloc(size_t size) { return malloc(size ? size : 1); }

extern "C" void brelLogFree(void *pointer) { free(pointer); }
