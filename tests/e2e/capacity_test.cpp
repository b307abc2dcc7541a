/* End to end, a product with more originators than the library's first capacity for one
 * product's records: 300 originators, each added by a run of its own while others run at
 * the same time, are all kept, and the text and JSON listings show every one of them. And a
 * product of more log sets than the listing holds at a time: every one is listed.
 * SPDX-License-Identifier: MIT */
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness.h"

namespace {

constexpr int kOriginators = 300;  // more than the 200 records that a listing asks for first
constexpr int kAtOnce = 25;        // runs started together before the next ones

// The originators 1 to last as a listing names them: the default originator by its name.
std::set<std::string> listedUpTo(int last, bool json) {
    std::set<std::string> numbers;
    for (int i = 1; i <= last; ++i) numbers.insert(i == 112 && !json ? "Default" : std::to_string(i));
    return numbers;
}

// One store for the whole suite: its 300 runs are what costs, and the listings only read it.
class ManyOriginators : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store = new e2e::Store();
        ASSERT_EQ(store->run({"--add", "-p", "5", "-n", "billing", "-c", store->path("billing.cfg")}).status, 0);
        // Each run adds one originator; the runs of a group contend for the lock, and a
        // waiter gets long enough that none gives up. A failed run leaves its number.
        std::string failed = store->root() + "/failed";
        std::string command = "export BRELLOG_CONFIG_DIR='" + store->dir() + "' LANG=C.UTF-8 BRELLOG_LOCK_TIMEOUT=120; " +
                              "unset LC_ALL; i=1; while [ $i -le " + std::to_string(kOriginators) + " ]; do '" +
                              e2e::binary + "' --add -p 5 -o $i -s DebugLevel=3 >/dev/null 2>&1 || echo $i >>'" +
                              failed + "' & [ $((i % " + std::to_string(kAtOnce) +
                              ")) -eq 0 ] && wait; i=$((i + 1)); done; wait";
        ASSERT_EQ(system(command.c_str()), 0);
        ASSERT_EQ(e2e::readFile(failed), "") << "the runs that failed";
    }
    static void TearDownTestSuite() {
        delete store;
        store = nullptr;
    }
    static e2e::Store *store;
};

e2e::Store *ManyOriginators::store = nullptr;

TEST_F(ManyOriginators, TheTextListingShowsEveryOne) {
    e2e::Result r = store->run({"--list", "-p", "5", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> listed = e2e::lines(r.out);
    EXPECT_EQ(listed.size(), static_cast<size_t>(kOriginators)) << "each originator once";
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), listedUpTo(kOriginators, false));
}

TEST_F(ManyOriginators, TheJsonListingHoldsEveryOne) {
    e2e::Result r = store->run({"--list", "--json", "-p", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json document = nlohmann::json::parse(r.out);
    std::set<std::string> listed;
    for (const nlohmann::json &id : document.at("originators")) listed.insert(std::to_string(id.get<uint64_t>()));
    EXPECT_EQ(document.at("originators").size(), static_cast<size_t>(kOriginators)) << "each originator once";
    EXPECT_EQ(listed, listedUpTo(kOriginators, true));
}

// An edit of every originator reaches all of them, and the listing of one shows it.
TEST_F(ManyOriginators, AnEditOfAllReachesEveryOne) {
    ASSERT_EQ(store->run({"--add", "-p", "5", "-o", "ALL", "-s", "DebugLevel=5"}).status, 0);
    for (const char *originator : {"1", "200", "201", "300"}) {
        e2e::Result r = store->run({"--list", "-p", "5", "-o", originator, "-q"});
        std::vector<std::string> lines = e2e::lines(r.out);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "DebugLevel = 5"), lines.end()) << "originator " << originator;
    }
}

// A file of 9,000 log sets, written as an administrator might, in an order that is not the
// names' own; the tool reads their names a piece at a time.
class ManyLogSets : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream file(config);
        for (int i = 0; i < 9000; ++i) {
            names.push_back("set" + std::to_string(i * 7919 % 9000));
            file << "[logset \"" << names.back() << "\"]\nFileName = " << names.back() << ".log\nDebugLevel = 3\n";
        }
        file.close();
        ASSERT_EQ(store.run({"--add", "-p", "5", "-n", "audit", "-c", config}).status, 0);
    }
    e2e::Store store;
    std::string config = store.path("audit.cfg");
    std::vector<std::string> names;
};

// The text listing and the JSON listing give each once and in the order of the file.
TEST_F(ManyLogSets, BothListingsGiveEveryOneInTheOrderOfTheFile) {
    e2e::Result text = store.run({"--list", "-p", "5", "-q"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(e2e::lines(text.out), names);
    e2e::Result json = store.run({"--list", "--json", "-p", "5"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out).at("logSets").get<std::vector<std::string>>(), names);
}

// A removal from every log set reaches each of them once, across the pieces, and leaves
// every other line as it was; the removal of every log set leaves none.
TEST_F(ManyLogSets, ARemovalFromEveryOneReachesEachOnce) {
    std::string expected;
    for (const std::string &name : names) expected += "[logset \"" + name + "\"]\nFileName = " + name + ".log\n";
    e2e::Result r = store.run({"--remove", "-p", "5", "-g", "ALL", "-s", "DebugLevel"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::readFile(config), expected);

    r = store.run({"--remove", "-p", "5", "-g", "ALL"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::readFile(config), "");
    EXPECT_EQ(store.run({"--list", "-p", "5", "-q"}).out, "");
}

}  // namespace
