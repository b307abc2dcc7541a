/* What the enumeration calls hold between calls: the walk over a product's log set names
 * in pieces, let go at brelLog_cleanup.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_API_ENUMERATIONS_H
#define BRELLOG_API_ENUMERATIONS_H

namespace brellog::enumerations {

// Lets the walk go: the version of the file it held and its last piece.
void releaseWalk();

}  // namespace brellog::enumerations

#endif
