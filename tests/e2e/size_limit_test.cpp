/* End to end, the largest file the library reads: a file above the limit is refused with
 * its own status before a byte of it is read, named with the limit, whatever the limit is
 * set to by BRELLOG_MAX_FILE_SIZE (bytes, or K, M and G); a value that is no size leaves
 * the default of 256 MiB. A file at the limit is read.
 * SPDX-License-Identifier: MIT */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "brellog.h"
#include "harness.h"

namespace {

const std::string added = "kylogcfg/messages/1\n";
constexpr uint64_t kDefault = 256ull * 1024 * 1024;
constexpr uint64_t kSmall = 3000;  // the size of the small product's file

std::string refused(const std::string &file, uint64_t limit) {
    return "brellog/errorcodes/44\nkylogcfg/failures/" + std::to_string(BRELLOG_REASON_TOO_LARGE) + "(" + file + "," +
           std::to_string(limit) + ")\n";
}

class SizeLimit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(store.run({"--add", "-p", "5", "-n", "small", "-c", small}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "small", "-o", "7", "-s", "DebugLevel=2"}).out, added);
        std::string text = e2e::readFile(small);
        text += std::string(kSmall - text.size() - 1, '#') + "\n";  // one comment line up to the size
        std::ofstream(small, std::ios::binary | std::ios::trunc) << text;
        // A file of zeros just above the default, with no block on the disk: read, it would
        // cost its 256 MiB of memory and be found damaged.
        ASSERT_EQ(store.run({"--add", "-p", "6", "-n", "big", "-c", big}).out, added);
        ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(kDefault + 1)), 0);
        ASSERT_EQ(stat(big.c_str(), &made), 0);
    }
    e2e::Store store;
    struct stat made = {};
    std::string small = store.path("small.cfg"), big = store.path("big.cfg");
};

TEST_F(SizeLimit, AFileAboveTheLimitIsRefusedBeforeItIsReadAndAFileAtItIsRead) {
    struct Case {
        std::optional<std::string> value;  // BRELLOG_MAX_FILE_SIZE; none: unset
        uint64_t limit;                    // the limit in force
    };
    const Case cases[] = {
        {std::nullopt, kDefault},
        {"2999", 2999},  // the small file is above it
        {"3000", 3000},  // at it
        {"3001", 3001},
        {"2K", 2048},
        {"3K", 3072},
        {"1M", 1024 * 1024},
        {"256M", kDefault},
        // No size: the default holds, neither no limit nor a limit of nothing.
        {"", kDefault},
        {"abc", kDefault},
        {"-5", kDefault},
        {"0", kDefault},
        {"12Q", kDefault},
        {"1.5K", kDefault},
        {" 3000", kDefault},
        {"3000 ", kDefault},
        {"K", kDefault},
        {"3KB", kDefault},
        {"99999999999999999999", kDefault},
        {"20000000000G", kDefault},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? "BRELLOG_MAX_FILE_SIZE=\"" + *c.value + "\"" : "unset");
        std::vector<std::string> env;
        if (c.value) env.push_back("BRELLOG_MAX_FILE_SIZE=" + *c.value);
        e2e::Result listing = store.run({"-l", "-p", "small", "-o", "7"}, env);
        if (kSmall <= c.limit) {
            EXPECT_EQ(listing.status, 0) << listing.err;
            std::vector<std::string> lines = e2e::lines(listing.out);
            EXPECT_NE(std::find(lines.begin(), lines.end(), "DebugLevel = 2"), lines.end()) << listing.out;
        } else {
            EXPECT_EQ(listing.status, 44);
            EXPECT_EQ(listing.out, "");
            EXPECT_EQ(listing.err, refused(small, c.limit));
        }
        e2e::Result edit = store.run({"-a", "-p", "big", "-o", "7", "-s", "DebugLevel=2"}, env);
        EXPECT_EQ(edit.status, 44);
        EXPECT_EQ(edit.out, "brellog/errorcodes/44\nkylogcfg/failures/11(" + big + "," + std::to_string(c.limit) + ")\n")
            << "a failed read before an addition is told on standard output";
    }
    struct stat now = {};
    ASSERT_EQ(stat(big.c_str(), &now), 0);
    EXPECT_EQ(now.st_size, made.st_size);
    EXPECT_EQ(now.st_mtim.tv_nsec, made.st_mtim.tv_nsec) << "the big file was written";
}

// The check names the file with its cause and goes on with the others.
TEST_F(SizeLimit, TheCheckReportsAFileAboveTheLimitWithTheLimit) {
    e2e::Result check = store.run({"--check"}, {"BRELLOG_MAX_FILE_SIZE=2K"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(e2e::lines(check.out),
              (std::vector<std::string>{"kylogcfg/messages/12(" + small + ",brellog/errorcodes/44)",
                                        "kylogcfg/failures/11(" + small + ",2048)",
                                        "kylogcfg/messages/12(" + big + ",brellog/errorcodes/44)",
                                        "kylogcfg/failures/11(" + big + ",2048)", "kylogcfg/messages/10(2)"}));
    e2e::Result json = store.run({"--check", "--json"}, {"BRELLOG_MAX_FILE_SIZE=2K"});
    nlohmann::json problems = nlohmann::json::parse(json.out).at("problems");
    ASSERT_EQ(problems.size(), 2u) << json.out;
    EXPECT_EQ(problems.at(0), nlohmann::json({{"file", small}, {"line", nullptr}, {"status", 44}, {"fault", nullptr},
                                              {"key", nullptr},
                                              {"cause", {{"path", small}, {"reason", "too-large"}, {"detail", 2048}}}}));
}

}  // namespace
