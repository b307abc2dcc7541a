/* The thread's record of why its last call was refused.
 * SPDX-License-Identifier: MIT */
#include "failure.h"

#include <utility>

namespace brellog::failure {
namespace {

Failure &current() {
    thread_local Failure failure;
    return failure;
}

}  // namespace

const Failure &last() { return current(); }

void note(std::string path, int reason, uint64_t detail) { current() = {std::move(path), reason, detail}; }

void note(const Failure &failure) { current() = failure; }

void exchange(Failure &other) noexcept {
    Failure &failure = current();
    failure.path.swap(other.path);
    std::swap(failure.reason, other.reason);
    std::swap(failure.detail, other.detail);
}

void clear() {
    Failure &failure = current();
    failure.path.clear();  // keeps its room: every call clears it
    failure.reason = 0;
    failure.detail = 0;
}

}  // namespace brellog::failure
