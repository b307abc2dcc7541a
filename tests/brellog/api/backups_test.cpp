/* brelLogSetBackups and brelLogGetBackups: when the copies may be asked for, which version
 * each commit copies (the one it read, once per file and commit, however often the unit
 * changed it), and how long the list and the setting last.
 * SPDX-License-Identifier: MIT */
#include <string>
#include <vector>

#include "store_fixture.h"

namespace {

using BackupsTest = StoreTest;

struct Copy {
    std::string path, backup;
};

std::vector<Copy> copiesMade() {
    const BrelLogBackup *list = nullptr;
    uint64_t count = 0;
    EXPECT_EQ(brelLogGetBackups(&list, &count), BRELLOG_OK);
    std::vector<Copy> copies;
    for (uint64_t i = 0; i < count; ++i) copies.push_back({list[i].path, list[i].backup});
    return copies;
}

// Within a unit the setting may only be asked for as it is: files changed so far would go
// without a copy, or with one the caller no longer wants.
TEST_F(BackupsTest, AreChangedOutsideAUnitWithOnOneOrZero) {
    for (int bad : {2, -1}) EXPECT_EQ(brelLogSetBackups(bad), BRELLOG_INVALID_ARGUMENT) << bad;
    ASSERT_EQ(brelLogBeginChanges(), BRELLOG_OK);
    EXPECT_EQ(brelLogSetBackups(1), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(brelLogSetBackups(0), BRELLOG_OK);
    ASSERT_EQ(brelLogCommitChanges(), BRELLOG_OK);
    EXPECT_EQ(brelLogSetBackups(1), BRELLOG_OK);
    ASSERT_EQ(brelLogBeginChanges(), BRELLOG_OK);
    EXPECT_EQ(brelLogSetBackups(1), BRELLOG_OK);
    EXPECT_EQ(brelLogSetBackups(0), BRELLOG_INVALID_ARGUMENT);
    ASSERT_EQ(brelLogCommitChanges(), BRELLOG_OK);
    EXPECT_EQ(brelLogSetBackups(0), BRELLOG_OK);
    const BrelLogBackup *list = nullptr;
    uint64_t count = 0;
    EXPECT_EQ(brelLogGetBackups(nullptr, &count), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(brelLogGetBackups(&list, nullptr), BRELLOG_INVALID_ARGUMENT);
}

// A unit that changes a file twice writes it once and copies the version it read; the next
// commit copies the version that the first one wrote.
TEST_F(BackupsTest, EachCommitCopiesTheVersionItReadOnce) {
    std::string path = addProduct(5);
    addOriginator(5, 7, 1);
    std::string read = slurp(path);
    ASSERT_EQ(brelLogSetBackups(1), BRELLOG_OK);
    ASSERT_EQ(brelLogBeginChanges(), BRELLOG_OK);
    addOriginator(5, 7, 2);
    addOriginator(5, 8, 3);
    ASSERT_EQ(brelLogCommitChanges(), BRELLOG_OK);
    std::string written = slurp(path);
    addOriginator(5, 7, 4);  // a unit of its own
    std::vector<Copy> copies = copiesMade();
    ASSERT_EQ(copies.size(), 2u);
    for (const Copy &copy : copies) EXPECT_EQ(copy.path, path);
    EXPECT_NE(copies[0].backup, copies[1].backup);
    EXPECT_EQ(slurp(copies[0].backup), read);
    EXPECT_EQ(slurp(copies[1].backup), written);
}

// The setting and the list hold until brelLog_cleanup, which ends both.
TEST_F(BackupsTest, LastUntilTheCleanup) {
    addProduct(5);
    ASSERT_EQ(brelLogSetBackups(1), BRELLOG_OK);
    addOriginator(5, 7, 1);
    addOriginator(5, 7, 2);
    EXPECT_EQ(copiesMade().size(), 2u);
    brelLog_cleanup(0);
    EXPECT_TRUE(copiesMade().empty());
    addOriginator(5, 7, 3);
    EXPECT_TRUE(copiesMade().empty()) << "the cleanup left backups on";
}

}  // namespace
