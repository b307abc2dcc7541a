/* End to end, a store of 200 products, each with its file in a folder of its own, used by
 * runs that may open only 64 descriptors: a run that reads every product's file (a name
 * lookup, the listing, the check, an edit of every originator) answers as a run without
 * that limit does, instead of failing or taking a file it could not open for one without
 * the name.
 * SPDX-License-Identifier: MIT */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

constexpr int kProducts = 200;
const std::vector<std::string> kFewDescriptors = {"prlimit", "--nofile=64:64", "--"};

// One store for the suite: its 200 registrations are what costs.
class ManyProducts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store = new e2e::Store();
        std::string failed = store->root() + "/failed";
        std::string command = "export BRELLOG_CONFIG_DIR='" + store->dir() + "' LANG=C.UTF-8; unset LC_ALL; " +
                              "i=1; while [ $i -le " + std::to_string(kProducts) + " ]; do mkdir -p '" + store->root() +
                              "'/files/$i && '" + e2e::binary +
                              "' --add -p $i -n product$i -c '" + store->root() +
                              "'/files/$i/product.cfg >/dev/null 2>&1 || echo $i >>'" + failed +
                              "'; i=$((i + 1)); done";
        ASSERT_EQ(system(command.c_str()), 0);
        ASSERT_EQ(e2e::readFile(failed), "") << "the registrations that failed";
        // The name is held by the last product's file, which a lookup reads last.
        std::string last = std::to_string(kProducts);
        ASSERT_EQ(store->run({"--add", "-p", last, "-o", "7", "-s", "OIDNames=worker"}).status, 0);
        ASSERT_EQ(store->run({"--add", "-p", last, "-o", "9", "-s", "DebugLevel=2"}).status, 0);
    }
    static void TearDownTestSuite() {
        delete store;
        store = nullptr;
    }
    static e2e::Store *store;
};

e2e::Store *ManyProducts::store = nullptr;

bool holdsLine(const std::string &text, const std::string &line) {
    std::vector<std::string> lines = e2e::lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each read answers under the limit exactly as without it, and without it succeeds.
TEST_F(ManyProducts, ReadsOfEveryFileAnswerAsWithoutTheLimit) {
    const std::vector<std::vector<std::string>> reads = {
        {"--list", "-p", std::to_string(kProducts), "-o", "worker"},
        {"--list", "-p", "product200", "-o", "9"},
        {"--list"},
        {"--list", "--json"},
        {"--check"},
    };
    for (const std::vector<std::string> &read : reads) {
        std::string shown = read[0] + " " + read.back();
        e2e::Result free = store->run(read);
        ASSERT_EQ(free.status, 0) << shown << ": " << free.err;
        e2e::Result limited = store->runUnder(kFewDescriptors, read);
        EXPECT_EQ(limited.status, free.status) << shown << ": " << limited.err;
        EXPECT_EQ(limited.out, free.out) << shown;
        EXPECT_EQ(limited.err, free.err) << shown;
    }
    EXPECT_TRUE(holdsLine(store->run({"--list", "-p", "200", "-o", "worker"}).out, "OIDNames = worker"));
}

// An edit of every originator of the last product, and one of an originator by its name,
// both made under the limit, reach the file.
TEST_F(ManyProducts, EditsUnderTheLimitReachTheFile) {
    e2e::Result all = store->runUnder(kFewDescriptors, {"--add", "-p", "200", "-o", "ALL", "-s", "DebugLevel=6"});
    ASSERT_EQ(all.status, 0) << all.err;
    for (const char *originator : {"7", "9"}) {
        e2e::Result r = store->run({"--list", "-p", "200", "-o", originator});
        EXPECT_TRUE(holdsLine(r.out, "DebugLevel = 6")) << originator << ": " << r.out;
    }
    e2e::Result named = store->runUnder(kFewDescriptors, {"--add", "-p", "200", "-o", "worker", "-s", "DebugLevel=4"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(holdsLine(store->run({"--list", "-p", "200", "-o", "7"}).out, "DebugLevel = 4"));
    EXPECT_TRUE(holdsLine(store->run({"--list", "-p", "200", "-o", "9"}).out, "DebugLevel = 6"));
}

}  // namespace
