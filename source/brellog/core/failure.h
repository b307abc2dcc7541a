/* Why the last call of this thread was refused, as far as a step of it knew: the file or
 * folder it was about, and the reason (a BRELLOG_REASON_* of brellog.h) with its detail.
 * The step that fails says so where it knows the component (the walk, the reads, the
 * parse); the C interface clears it as each call starts and hands it out after a failure.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_FAILURE_H
#define BRELLOG_STORE_FAILURE_H

#include <cstdint>
#include <string>

namespace brellog::failure {

struct Failure {
    std::string path;  // empty when nothing was said
    int reason = 0;
    uint64_t detail = 0;
};

// What this thread was last told; a later note replaces an earlier one.
const Failure &last();
void note(std::string path, int reason, uint64_t detail = 0);
void note(const Failure &failure);
void clear();

// Exchanges the thread's record with other.
void exchange(Failure &other) noexcept;

// While it lives, what a probe notes is dropped and what was noted before it stays: for
// the steps whose failure is an answer ("no such file", "not the same file"), not a
// failure of the call that asked.
class Kept {
public:
    Kept() noexcept { exchange(saved_); }
    ~Kept() { exchange(saved_); }
    Kept(const Kept &) = delete;
    Kept &operator=(const Kept &) = delete;

private:
    Failure saved_;
};

}  // namespace brellog::failure

#endif
