/* A store that the previous release wrote, kept under previous-version/ as that release
 * left it (before/) and as it left it after a set of edits (after/): this release must
 * list it as that release did and, given the same edits, leave the same bytes. Paths in
 * the files name the folder of the product files as @FILES@.
 * SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string kFixture = PREVIOUS_VERSION_DIR;

std::string withFolder(std::string text, const std::string &folder) {
    const std::string mark = "@FILES@";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + folder.size()))
        text.replace(at, mark.size(), folder);
    return text;
}

std::string fixture(const std::string &name, const std::string &folder) {
    return withFolder(e2e::readFile(kFixture + "/" + name), folder);
}

void writeFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

class PreviousVersion : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(store_.dir());
        for (const char *name : {"products.cfg", "host.cfg"})
            writeFile(store_.dir() + "/" + name, fixture(std::string("before/") + name, folder_));
        for (const char *name : {"billing.cfg", "audit.cfg"})
            writeFile(store_.path(name), fixture(std::string("before/") + name, folder_));
    }

    e2e::Store store_{false};
    std::string folder_ = store_.path("").substr(0, store_.path("").size() - 1);
};

TEST_F(PreviousVersion, ListsAsThePreviousReleaseDid) {
    const struct {
        std::vector<std::string> args;
        const char *expected;
    } kListings[] = {
        {{"-l", "-p", "billing"}, "before/list.txt"},
        {{"-l", "-p", "billing", "-o", "7"}, "before/list-o7.txt"},
        {{"-l", "-p", "billing", "-g", "nightly"}, "before/list-nightly.txt"},
    };
    for (const auto &listing : kListings) {
        e2e::Result result = store_.run(listing.args, {"LANG=C.UTF-8"});
        EXPECT_EQ(result.status, 0) << listing.expected << ": " << result.err;
        EXPECT_EQ(result.out, fixture(listing.expected, folder_)) << listing.expected;
    }
}

TEST_F(PreviousVersion, EditsLeaveTheBytesThePreviousReleaseLeft) {
    const std::vector<std::vector<std::string>> kEdits = {
        {"-q", "-a", "-p", "billing", "-o", "7", "-s", "DebugLevel=5", "-s", "OIDNames=w2"},
        {"-q", "-r", "-p", "billing", "-g", "nightly", "-s", "LogFilePermissions"},
        {"-q", "-a", "-p", "bill", "-o", "9", "-s", "RolloverAtLocalTime=02:30"},
        {"-q", "-a", "-s", "JVMPath=/opt/jvm"},
        {"-q", "--delete", "-p", "audit"},
    };
    for (const auto &edit : kEdits) {
        e2e::Result result = store_.run(edit);
        ASSERT_EQ(result.status, 0) << edit[2] << " " << edit[4] << ": " << result.err;
    }
    EXPECT_EQ(e2e::readFile(store_.dir() + "/products.cfg"), fixture("after/products.cfg", folder_));
    EXPECT_EQ(e2e::readFile(store_.dir() + "/host.cfg"), fixture("after/host.cfg", folder_));
    EXPECT_EQ(e2e::readFile(store_.path("billing.cfg")), fixture("after/billing.cfg", folder_));
    EXPECT_FALSE(std::filesystem::exists(store_.path("audit.cfg")));
}

}  // namespace
