/* The one mutex that serialises the library's calls in a process, recursive so that a
 * call may make another and a unit of changes may hold it from its beginning to its commit,
 * and the count of the calls made from outside the library. A child made by fork starts
 * with it free.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_CORE_SERIAL_H
#define BRELLOG_CORE_SERIAL_H

#include <cstdint>

namespace brellog::serial {

void lock();
void unlock();

// Runs at the start of every call made from outside the library (not of a call that the
// library makes of itself), with the mutex held: the store's session learns there that a
// new call begins, and which thread makes it.
void onOuterCall(void (*hook)());

// Holds the mutex for one call of the C interface.
class Call {
public:
    Call();
    ~Call();
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
};

}  // namespace brellog::serial

#endif
