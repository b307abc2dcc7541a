/* What the enumeration calls hold between calls: each thread's walk over a product's log
 * set names in pieces, let go at that thread's brelLog_cleanup or its exit.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_API_ENUMERATIONS_H
#define BRELLOG_API_ENUMERATIONS_H

namespace brellog::enumerations {

// Lets this thread's walk go: the version of the file it held and its last piece.
void releaseWalk();

}  // namespace brellog::enumerations

#endif
