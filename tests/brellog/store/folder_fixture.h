/* A temporary tree of folders, files and links for the files layer's tests, built as root
 * so that any entry can be given to another user (by uid alone: no account is needed),
 * and removed again at the end.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_TESTS_FOLDER_FIXTURE_H
#define BRELLOG_TESTS_FOLDER_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// Two users that are neither root nor the running user.
constexpr uid_t kUserA = 65501;
constexpr uid_t kUserB = 65502;

class FolderTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // The tree is built by the tests' tables too. Each takes a path below the tree's root (relative) and gives the absolute one.
    std::string dir(const std::string &path, mode_t mode = 0755, uid_t owner = 0);
    std::string file(const std::string &path, const std::string &content = "x\n", mode_t mode = 0644,
                     uid_t owner = 0);
    std::string link(const std::string &path, const std::string &target, uid_t owner = 0);
    std::string at(const std::string &path) const { return root_ + "/" + path; }
    static std::string slurp(const std::string &path);
    static struct stat statOf(const std::string &path);

    std::string root_;
};

#endif
