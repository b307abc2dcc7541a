/* The lock timeout, end to end, told by what happens rather than by a clock: while another
 * process holds the store, a change run with BRELLOG_LOCK_TIMEOUT set to each value of a
 * table waits for it, or gives up with status 24. A number of seconds from 0 to 86400 is
 * waited; any other value (below or above that range, infinite, not a number) is the
 * default of 10 seconds. So against a holder that lets go after 3 seconds every value
 * succeeds but those below 3 seconds, and against one that holds for 15 seconds only the
 * values above 15 seconds inside the range do: a run that took 1e9 or -1 as they stand
 * would wait for ever or not at all, and one of the two holds tells it.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

struct Timeout {
    const char *value;
    const char *what;
    bool outlastsAShortHold;  // waits longer than 3 seconds
    bool outlastsALongHold;   // waits longer than 15 seconds
};

const Timeout kTimeouts[] = {
    {"0", "the lowest: one try", false, false},
    {"0.5", "half a second", false, false},
    {"20", "inside the range", true, true},
    {"86400", "the highest", true, true},
    {"86400.5", "just above the range: the default", true, false},
    {"1e9", "far above the range: the default", true, false},
    {"inf", "infinite: the default", true, false},
    {"-1", "negative: the default", true, false},
    {"-0.5", "negative fraction: the default", true, false},
    {"-inf", "negative infinite: the default", true, false},
    {"nan", "not a number: the default", true, false},
    {"ten", "a word: the default", true, false},
    {"", "empty: the default", true, false},
    {"5s", "a number and a unit: the default", true, false},
    {"0x10", "hexadecimal: the default", true, false},
    {" 20", "a blank before the number: the default", true, false},
};

class LockTimeout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(store.run({"-q", "--add", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}).status, 0);
    }

    // Holds the store's lock as another process would, lets go after `seconds`, and returns
    // the statuses of the change runs, one per timeout, each started while it held.
    std::vector<int> runsAgainstAHolder(int seconds) {
        int lock = open((store.dir() + "/store.lock").c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(lock, 0);
        EXPECT_EQ(flock(lock, LOCK_EX), 0);
        std::vector<std::future<e2e::Result>> runs;
        int originator = 100;
        for (const Timeout &timeout : kTimeouts) {
            std::vector<std::string> words = {"--add", "-p", "5", "-o", std::to_string(originator++),
                                              "-s", "DebugLevel=3"};
            runs.push_back(std::async(std::launch::async, [this, words, &timeout] {
                return store.run(words, {std::string("BRELLOG_LOCK_TIMEOUT=") + timeout.value});
            }));
        }
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        close(lock);
        std::vector<int> statuses;
        for (std::future<e2e::Result> &run : runs) {
            e2e::Result result = run.get();
            statuses.push_back(result.status);
            if (result.status != 0) {
                EXPECT_EQ(result.out + result.err, "brellog/errorcodes/24\n");
            }
        }
        return statuses;
    }

    e2e::Store store;
};

TEST_F(LockTimeout, EachValueWaitsAsLongAsTheRangeLetsIt) {
    std::vector<int> shortHold = runsAgainstAHolder(3);
    std::vector<int> longHold = runsAgainstAHolder(15);
    for (size_t at = 0; at < std::size(kTimeouts); ++at) {
        const Timeout &timeout = kTimeouts[at];
        SCOPED_TRACE(std::string("BRELLOG_LOCK_TIMEOUT=\"") + timeout.value + "\", " + timeout.what);
        EXPECT_EQ(shortHold.at(at), timeout.outlastsAShortHold ? 0 : 24) << "against a holder of 3 seconds";
        EXPECT_EQ(longHold.at(at), timeout.outlastsALongHold ? 0 : 24) << "against a holder of 15 seconds";
    }
}

}  // namespace
