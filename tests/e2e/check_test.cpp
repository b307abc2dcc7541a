/* End to end, the whole store's check: every problem of a store reported with its file
 * and line, a sound store passing, and the check neither waiting for the lock nor
 * changing anything.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

const std::string added = "kylogcfg/messages/1\n";

void append(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::app | std::ios::binary) << text; }

std::string problem(const std::string &path, int status) {
    return "kylogcfg/messages/12(" + path + ",brellog/errorcodes/" + std::to_string(status) + ")";
}
std::string problemAt(const std::string &path, int line, int status) {
    return "kylogcfg/messages/11(" + path + "," + std::to_string(line) + ",brellog/errorcodes/" + std::to_string(status) + ")";
}

class Check : public ::testing::Test {
protected:
    void SetUp() override {
        for (int id : {5, 6}) {
            std::string name = id == 5 ? "billing" : "audit";
            ASSERT_EQ(store.run({"-a", "-p", std::to_string(id), "-n", name, "-c", store.path(name + ".cfg")}).out, added);
        }
        ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "OIDNames=scheduler,queue"}).out, added);
    }
    std::string registry() const { return store.dir() + "/products.cfg"; }
    e2e::Store store;
};

TEST_F(Check, ASoundStorePassesWithoutTakingTheLockOrChangingAFile) {
    int lock = open((store.dir() + "/store.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    std::string before = e2e::readFile(registry()) + e2e::readFile(store.path("billing.cfg"));
    e2e::Result r = store.run({"--check"}, {"BRELLOG_LOCK_TIMEOUT=0"});
    close(lock);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "kylogcfg/messages/9(2)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(e2e::readFile(registry()) + e2e::readFile(store.path("billing.cfg")), before);
}

TEST_F(Check, EveryProblemIsNamedWithItsFileAndLine) {
    // Two bad lines in one product's file: both are told, and the other files still read.
    append(store.path("billing.cfg"), "no key here\n[originator 8]\nOIDNames = \"queue\"\n[originator 7]\n");
    ASSERT_EQ(store.run({"-a", "-p", "6", "-o", "3", "-s", "OIDNames=scheduler"}).out, added);
    // Hand-made registrations: a file registered twice, a folder, a missing file, a FIFO,
    // one without a path.
    std::string folder = store.path("folder.cfg");
    ASSERT_TRUE(fs::create_directory(folder));
    std::string fifo = store.path("fifo.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    append(registry(), "[product 7]\nNames = \"twice\"\nPath = \"" + store.path("audit.cfg") + "\"\n"
                       "[product 8]\nNames = \"dir\"\nPath = \"" + folder + "\"\n"
                       "[product 9]\nNames = \"gone\"\nPath = \"" + store.path("gone.cfg") + "\"\n"
                       "[product 10]\nNames = \"pipe\"\nPath = \"" + fifo + "\"\n"
                       "[product 11]\nNames = \"nowhere\"\n");
    std::string audit = store.path("audit.cfg");
    std::string billing = store.path("billing.cfg");
    int auditLine = 0;
    for (const std::string &line : e2e::lines(e2e::readFile(audit))) {
        ++auditLine;
        if (line.rfind("OIDNames", 0) == 0) break;
    }

    e2e::Result r = store.run({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::lines(r.out), (std::vector<std::string>{
                                     problemAt(registry(), 22, 34),
                                     problemAt(billing, 6, 27),
                                     problemAt(billing, 9, 27),
                                     problemAt(audit, auditLine, 40),
                                     problemAt(registry(), 12, 33),
                                     problem(folder, 39),
                                     problem(store.path("gone.cfg"), 38),
                                     problem(fifo, 39),
                                     "kylogcfg/messages/10(8)",
                                 }))
        << r.out;
    EXPECT_EQ(r.err, "");
}

// A host file that cannot be read cannot name the test catalogue: the shipped one speaks.
TEST_F(Check, ADamagedHostFileIsNamedWithItsLine) {
    std::string host = store.dir() + "/host.cfg";
    append(host, "JVMPath\n");
    e2e::Result r = store.run({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::lines(r.out).at(0).rfind(host + ", line 4: A configuration file is damaged", 0), 0u) << r.out;
    EXPECT_EQ(e2e::lines(r.out).at(1), "Problems found in the store: 1. Nothing was changed.");
}

TEST_F(Check, FilesTheTrustRuleRefusesAreProblemsToo) {
    if (!e2e::runningAsRoot()) GTEST_SKIP() << "needs root and the user nobody";
    std::string open = store.path("open");
    ASSERT_TRUE(fs::create_directory(open));
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    std::string planted = open + "/planted.cfg";
    append(planted, "[originator 1]\n");
    append(registry(), "[product 12]\nNames = \"planted\"\nPath = \"" + planted + "\"\n");
    e2e::Result r = store.run({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::lines(r.out), (std::vector<std::string>{problem(planted, 35), "kylogcfg/messages/10(1)"}));
}

TEST(CheckWithoutStore, AStoreNotMadeYetIsSound) {
    e2e::Store store(false);
    e2e::Result r = store.run({"--check"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "The store is sound. Registered products checked with their files: 0.\n");
    EXPECT_FALSE(fs::exists(store.dir()));
}

}  // namespace
