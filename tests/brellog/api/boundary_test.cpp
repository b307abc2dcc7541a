/* The guards every C call runs its body through: what each kind of thrown object becomes,
 * and that a body's own status or value passes through them untouched.
 * SPDX-License-Identifier: MIT */
#include "boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using brellog::boundary::guarded;
using brellog::boundary::guardedValue;
using brellog::boundary::guardedVoid;

// Each row pairs a callable that throws with the status guarded() must turn it into. GuardTest
// runs its three parameterised tests once per row, so a new row is checked against guarded,
// guardedValue, guardedVoid and guardedDelivery alike. The two plain tests at the end cover bodies
// that return normally.
struct Thrown {
    const char *what;
    std::function<void()> thrower;
    int status;  // what guarded() returns for it
};

// GoogleTest finds this operator through the argument's namespace and prints the row's text
// instead of its raw bytes.
std::ostream &operator<<(std::ostream &out, const Thrown &thrown) { return out << thrown.what; }

class GuardTest : public ::testing::TestWithParam<Thrown> {};

// The library calls throw by themselves: position npos lies past the end of "abc", and reserve
// asks for one more than max_size(). The int 42 can only be caught by a handler that names no
// exception class.
const Thrown kThrown[] = {
    {"bad_alloc", [] { throw std::bad_alloc(); }, BRELLOG_NO_MEMORY},
    {"bad_array_new_length, a kind of bad_alloc", [] { throw std::bad_array_new_length(); }, BRELLOG_NO_MEMORY},
    {"out_of_range from a substring", [] { (void)std::string("abc").substr(std::string::npos); }, BRELLOG_INTERNAL_ERROR},
    {"length_error", [] { std::string().reserve(std::string().max_size() + 1); }, BRELLOG_INTERNAL_ERROR},
    {"an object that is no exception", [] { throw 42; }, BRELLOG_INTERNAL_ERROR},
};

TEST_P(GuardTest, AThrownObjectBecomesAStatus) {
    const Thrown &thrown = GetParam();
    EXPECT_EQ(guarded([&] {
                  thrown.thrower();
                  return BRELLOG_OK;
              }),
              thrown.status);
}

TEST_P(GuardTest, ACallWithAValueGetsItsFallback) {
    const Thrown &thrown = GetParam();
    EXPECT_EQ(guardedValue(-7, [&] {
                  thrown.thrower();
                  return 1;
              }),
              -7);
    // Staying false shows that the exception really cut the body short, while reaching the check
    // shows that guardedVoid let nothing out.
    bool after = false;
    guardedVoid([&] {
        thrown.thrower();
        after = true;
    });
    EXPECT_FALSE(after);
}

// A delivery that fails half-way, by a throw or by a status, leaves no count behind.
TEST_P(GuardTest, ADeliveryThatThrowsLeavesNoCount) {
    const Thrown &thrown = GetParam();
    uint64_t count = 0;
    EXPECT_EQ(brellog::boundary::guardedDelivery(&count, [&] {
                  // Set before the throw, so the 0 expected below must come from the guard and not
                  // from the initial value.
                  count = 3;
                  thrown.thrower();
                  return BRELLOG_OK;
              }),
              thrown.status);
    EXPECT_EQ(count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Boundary, GuardTest, ::testing::ValuesIn(kThrown));

TEST(Boundary, ADeliveryKeepsItsCountOnlyWhenItSucceeds) {
    uint64_t count = 0;
    EXPECT_EQ(brellog::boundary::guardedDelivery(&count, [&] {
                  count = 2;
                  return BRELLOG_OK;
              }),
              BRELLOG_OK);
    EXPECT_EQ(count, 2u);
    // No exception here: the body writes 2 and then returns a failure, so the count has to be
    // cleared after the body has run.
    EXPECT_EQ(brellog::boundary::guardedDelivery(&count, [&] {
                  count = 2;
                  return BRELLOG_CORRUPT_FILE;
              }),
              BRELLOG_CORRUPT_FILE);
    EXPECT_EQ(count, 0u);
}

TEST(Boundary, WhatABodyReturnsPassesThrough) {
    // BRELLOG_LOGSET_STORED is what a successful log set write returns, so a status other than
    // BRELLOG_OK must not be taken for a failure.
    for (int status : {BRELLOG_OK, BRELLOG_NO_PRODUCT, BRELLOG_LOGSET_STORED}) {
        EXPECT_EQ(guarded([status] { return status; }), status);
        EXPECT_EQ(guardedValue(-1, [status] { return status; }), status);
    }
}

}  // namespace
