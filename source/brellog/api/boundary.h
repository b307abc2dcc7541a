/* The wall between the library's C++ and its C callers: every extern "C" call runs its
 * body through guarded(), so that nothing thrown inside ever reaches a product that links
 * the library, and with the process's call mutex held, so that calls from any threads run
 * one at a time. A call that returns a value instead of a status has its own fallback value.
 * Each call starts with nothing noted of why it failed (failure.h), and a call that
 * succeeds leaves nothing noted.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_API_BOUNDARY_H
#define BRELLOG_API_BOUNDARY_H

#include <cstdint>
#include <new>
#include <utility>

#include "brellog.h"
#include "serial.h"
#include "failure.h"

namespace brellog::boundary {

// The body's status; BRELLOG_NO_MEMORY when it ran out of memory, BRELLOG_INTERNAL_ERROR
// for anything else it threw.
template <typename Body>
int guarded(Body &&body) noexcept {
    serial::Call call;
    failure::clear();
    try {
        int status = std::forward<Body>(body)();
        if (status == BRELLOG_OK) failure::clear();
        return status;
    } catch (const std::bad_alloc &) {
        return BRELLOG_NO_MEMORY;
    } catch (...) {
        return BRELLOG_INTERNAL_ERROR;
    }
}

// The same for the call that asks why the call before it failed: it keeps what was noted.
template <typename Body>
int guardedKeeping(Body &&body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return BRELLOG_INTERNAL_ERROR;
    }
}

// The same for a call whose result is a value: `failed` when the body threw.
template <typename Result, typename Body>
Result guardedValue(Result failed, Body &&body) noexcept {
    serial::Call call;
    failure::clear();
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failed;
    }
}

// The same for a call that delivers entries and sets their count: any failure, thrown or
// returned, leaves the count at 0, so that no caller reads what a failed call left behind.
template <typename Body>
int guardedDelivery(uint64_t *count, Body &&body) noexcept {
    int status = guarded(std::forward<Body>(body));
    if (status != BRELLOG_OK && count) *count = 0;
    return status;
}

// The same for a call that returns nothing: what it throws goes no further.
template <typename Body>
void guardedVoid(Body &&body) noexcept {
    serial::Call call;
    failure::clear();
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace brellog::boundary

#endif
