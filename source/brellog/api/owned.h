/* What the C interface hands out and keeps owning until brelLog_cleanup: delivered
 * records, product names, log set names and texts, which callers never release. Each
 * thread's are its own, let go at its brelLog_cleanup or its exit.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_API_OWNED_H
#define BRELLOG_API_OWNED_H

#include <string>

#include "logcfg.h"

namespace brellog::owned {

// A record or a text owned by the library until brelLog_cleanup; null when memory runs out.
LogCfg *keepRecord();
char *keepText(const std::string &text);
// Room for size bytes (size > 0) that many texts share, so that each needs no allocation of its own.
char *keepBlock(size_t size);

// The store's location as a text of this thread's, until its cleanup.
const char *keepLocation(const std::string &location);

// Releases everything this thread kept, the pointer members of the kept records included.
void releaseAll();

}  // namespace brellog::owned

#endif
