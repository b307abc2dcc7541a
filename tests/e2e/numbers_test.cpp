/* End to end, numbers read whatever the locale: the lock timeout from the environment is
 * read with "." as its decimal point also where the locale's own point is ",".
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// A German locale, whose decimal point is ",", makes the run wait half a second for a
// held lock, not the ten seconds it waits when the timeout cannot be read.
TEST(Numbers, AFractionalLockTimeoutIsReadInAGermanLocale) {
    ASSERT_TRUE(std::filesystem::exists(TEST_LOCALES_DIR "/de_DE.UTF-8")) << "the German locale was not generated";
    e2e::Store store;
    e2e::Result added = store.run({"-a", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")});
    ASSERT_EQ(added.status, 0) << added.err;
    int lock = open((store.dir() + "/store.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    auto start = std::chrono::steady_clock::now();
    e2e::Result held = store.run({"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=4"},
                                 {"LOCPATH=" TEST_LOCALES_DIR, "LC_ALL=de_DE.UTF-8", "BRELLOG_LOCK_TIMEOUT=0.5"});
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(lock);
    EXPECT_EQ(held.status, 24) << held.out << held.err;  // the store is held
    EXPECT_GT(waited, 0.3);
    EXPECT_LT(waited, 5.0);
}

}  // namespace
