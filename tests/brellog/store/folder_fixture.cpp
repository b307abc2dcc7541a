/* The temporary tree of the files layer's tests: made below /tmp (sticky, root's), its
 * root folder root's and 0755, and removed whole at the end.
 * SPDX-License-Identifier: MIT */
#include "folder_fixture.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "resolve.h"

namespace {

// Builds a real tree for each test and deletes it afterwards. The helpers that create entries set
// owner and mode as separate steps, so that the umask has no say, and return the absolute path; a
// failed step is reported without stopping the test. Deletion goes through nftw, which calls
// removeEntry for each entry and stops once it returns nonzero.
int removeEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

}  // namespace

void FolderTest::SetUp() {
    if (geteuid() != 0) GTEST_SKIP() << "giving entries to other users needs root";
    char pattern[] = "/tmp/brellog-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
}

void FolderTest::TearDown() {
    brellog::resolve::forget();  // the walks kept for later ones hold folders of the tree
    // root_ is empty when SetUp skipped. FTW_DEPTH hands over a folder after its contents, since
    // remove needs it empty, and FTW_PHYS keeps links from being followed.
    if (!root_.empty()) nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string FolderTest::dir(const std::string &path, mode_t mode, uid_t owner) {
    std::string full = at(path);
    EXPECT_EQ(mkdir(full.c_str(), 0700), 0) << full;
    EXPECT_EQ(chown(full.c_str(), owner, owner), 0) << full;
    EXPECT_EQ(chmod(full.c_str(), mode), 0) << full;
    return full;
}

std::string FolderTest::file(const std::string &path, const std::string &content, mode_t mode, uid_t owner) {
    std::string full = at(path);
    // The unnamed stream closes at the end of this statement, so the content is written out before
    // the owner changes.
    std::ofstream(full, std::ios::binary) << content;
    EXPECT_EQ(chown(full.c_str(), owner, owner), 0) << full;
    EXPECT_EQ(chmod(full.c_str(), mode), 0) << full;
    return full;
}

std::string FolderTest::link(const std::string &path, const std::string &target, uid_t owner) {
    std::string full = at(path);
    EXPECT_EQ(symlink(target.c_str(), full.c_str()), 0) << full;
    // lchown acts on the link itself; chown would change the target.
    EXPECT_EQ(lchown(full.c_str(), owner, owner), 0) << full;
    return full;
}

std::string FolderTest::slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct stat FolderTest::statOf(const std::string &path) {
    struct stat info = {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}
