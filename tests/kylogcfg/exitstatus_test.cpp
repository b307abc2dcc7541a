/* The exit status a run's status becomes: the parent sees eight bits, and no failure
 * may reach it as 0.
 * SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>

#include "operations.h"

namespace {

struct ExitCase {
    int status;
    int exitStatus;
};

class ExitStatus : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatus, KeepsTheLowEightBitsButNeverReportsAFailureAsSuccess) {
    EXPECT_EQ(ExitStatusOf(GetParam().status), GetParam().exitStatus);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ExitStatus,
                         testing::Values(ExitCase{0, 0}, ExitCase{KYLOG_STATUS_FAILED, 1}, ExitCase{BRELLOG_NOT_SET, 55},
                                         ExitCase{BRELLOG_LOGSET_STORED, 61}, ExitCase{KYLOG_ERR_SOME_SETTINGS, 15},
                                         ExitCase{KYLOG_ERR_UNKNOWN_SETTING, 12}, ExitCase{KYLOG_ERR_UNKNOWN_NAME, 1},
                                         ExitCase{0x100, 1}));

}  // namespace
