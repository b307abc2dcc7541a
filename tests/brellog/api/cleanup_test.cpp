/* What brelLog_cleanup lets go of: every descriptor the library opened in the run, and
 * none of the caller's, also when the caller opened its own between the library's.
 * SPDX-License-Identifier: MIT */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "store_fixture.h"

namespace {

class CleanupTest : public StoreTest {};

std::set<int> openDescriptors() {
    std::set<int> open;
    DIR *dir = opendir("/proc/self/fd");
    int own = dir ? dirfd(dir) : -1;
    for (struct dirent *entry; dir && (entry = readdir(dir));) {
        if (entry->d_name[0] != '.' && atoi(entry->d_name) != own) open.insert(atoi(entry->d_name));
    }
    if (dir) closedir(dir);
    return open;
}

TEST_F(CleanupTest, ClosesTheLibrarysDescriptorsAndNoneOfTheCallers) {
    std::set<int> before = openDescriptors();
    addProduct(1);  // the store's folders and its lock, held from here
    addOriginator(1, 5);
    int mine = open((root_ + "/mine").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(mine, 0);
    // A product in a folder of its own: the library holds that folder above the caller's number.
    ASSERT_EQ(mkdir((root_ + "/own").c_str(), 0755), 0);
    ASSERT_EQ(brelLogAddProductCfg(2, "second", (root_ + "/own/p2.cfg").c_str()), BRELLOG_OK);
    addOriginator(2, 5);
    std::set<int> during = openDescriptors();
    ASSERT_GT(*during.rbegin(), mine) << "the library opened nothing after the caller's descriptor";

    brelLog_cleanup(1);
    std::set<int> expected = before;
    expected.insert(mine);
    EXPECT_EQ(openDescriptors(), expected);
    struct stat info;
    EXPECT_EQ(fstat(mine, &info), 0) << "the caller's descriptor was closed";
    EXPECT_EQ(write(mine, "x", 1), 1);
    close(mine);
}

}  // namespace
