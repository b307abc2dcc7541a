/* The store chosen by the caller (brelLogSetStoreFolder) ahead of the environment, and
 * the mode in which every change is refused and reads take no lock.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "store_fixture.h"

namespace {

class StoreChoiceTest : public StoreTest {};

TEST_F(StoreChoiceTest, TheChosenFolderComesAheadOfTheEnvironmentUntilTheCleanup)
{
    // The test never creates this folder, so host.cfg appearing in it shows that the first change
    // makes the store. The two slashes added below must be gone from the reported location.
    std::string chosen = root_ + "/chosen";
    ASSERT_EQ(brelLogSetStoreFolder((chosen + "//").c_str()), BRELLOG_OK);
    EXPECT_EQ(std::string(GetBrelLogCfgLoc()), chosen);
    ASSERT_EQ(brelLogAddJVMPathSetting("/opt/java"), BRELLOG_OK);
    EXPECT_TRUE(exists(chosen + "/host.cfg"));
    EXPECT_FALSE(exists(store_ + "/host.cfg")) << "the environment's store was not used";
    brelLog_cleanup(1);
    EXPECT_EQ(std::string(GetBrelLogCfgLoc()), store_) << "the choice holds until the cleanup";
}

TEST_F(StoreChoiceTest, AFolderIsChosenBeforeTheLocationIsFixedOrNotAtAll)
{
    EXPECT_EQ(brelLogSetStoreFolder(nullptr), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(brelLogSetStoreFolder(""), BRELLOG_INVALID_ARGUMENT);
    uint64_t id = 0;
    ASSERT_EQ(brelLogLookUpId("billing", BRELLOG_KIND_PRODUCT, &id), BRELLOG_OK);  // fixes the location
    // A folder like this is accepted in the test above; here the lookup has already fixed the
    // location, so even a valid path is refused.
    EXPECT_EQ(brelLogSetStoreFolder((root_ + "/late").c_str()), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(std::string(GetBrelLogCfgLoc()), store_);
}

TEST_F(StoreChoiceTest, AChosenFolderIsHeldToTheTrustRule)
{
    std::string open = root_ + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask (0777 under 022 gives 0755), so only a separate chmod
    // surely leaves the parent writable by everyone.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    // Choosing the folder succeeds; the parent's mode is judged only at the first change, which
    // must fail before it creates anything.
    ASSERT_EQ(brelLogSetStoreFolder((open + "/store").c_str()), BRELLOG_OK);
    EXPECT_EQ(brelLogAddJVMPathSetting("/opt/java"), BRELLOG_UNSAFE_PATH);
    EXPECT_FALSE(exists(open + "/store"));
}

TEST_F(StoreChoiceTest, RefusedChangesLeaveEveryFileAndReadsPassTheLock)
{
    addProduct(5);
    addOriginator(5, 7, 4);
    brelLog_cleanup(1);
    std::string registry = slurp(store_ + "/products.cfg"), product = slurp(productPath(5));
    int lock = open((store_ + "/store.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    // An flock lock belongs to the open file description, so this one conflicts with the library's
    // own opening of the file even within one process.
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    setenv("BRELLOG_LOCK_TIMEOUT", "0", 1);

    Record locked;
    EXPECT_EQ(brelLogReadCfg(5, 7, &locked.cfg), BRELLOG_OK) << "a read takes no lock";
    EXPECT_EQ(brelLogWriteCfg(5, 7, &locked.cfg), BRELLOG_STORE_LOCKED) << "an ordinary change waits for the lock";
    brelLog_cleanup(1);
    ASSERT_EQ(brelLogSetChangeMode(BRELLOG_CHANGES_REFUSED), BRELLOG_OK);
    Record read;
    EXPECT_EQ(brelLogReadCfg(5, 7, &read.cfg), BRELLOG_OK);
    // Record starts out filled with 0xA5 bytes, so a 4 here can only come from the stored record.
    EXPECT_EQ(read.cfg.debugLevel, 4);
    uint64_t ids[4] = {};
    uint64_t count = 0;
    EXPECT_EQ(brelLogGetAllOriginators(5, ids, 4, &count), BRELLOG_OK);
    EXPECT_EQ(count, 1u);
    // The lock is still held, so BRELLOG_READ_ONLY instead of BRELLOG_STORE_LOCKED shows that the
    // mode is checked before the lock is tried.
    EXPECT_EQ(brelLogWriteCfg(5, 7, &read.cfg), BRELLOG_READ_ONLY);
    EXPECT_EQ(brelLogRemoveCfg(5, 7), BRELLOG_READ_ONLY);
    EXPECT_EQ(brelLogAddProductCfg(6, "audit", productPath(6).c_str()), BRELLOG_READ_ONLY);
    EXPECT_EQ(brelLogAddJVMPathSetting("/opt/java"), BRELLOG_READ_ONLY);

    // The environment is shared by the whole process, so a later test would inherit the timeout.
    unsetenv("BRELLOG_LOCK_TIMEOUT");
    close(lock);
    EXPECT_EQ(slurp(store_ + "/products.cfg"), registry);
    EXPECT_EQ(slurp(productPath(5)), product);
    EXPECT_FALSE(exists(store_ + "/host.cfg"));
    EXPECT_FALSE(exists(productPath(6)));
}

}  // namespace
