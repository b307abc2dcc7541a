/* End to end, previews of a change: a dry run decides and reports exactly as the change
 * would and leaves every file as it was, to the byte and the modification time; --diff
 * shows what a change made or would make; a change already made rewrites nothing.
 * SPDX-License-Identifier: MIT */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

const std::string added = "kylogcfg/messages/1\n";

// Every file and folder of the test's folder: its content and its modification time.
using Snapshot = std::map<std::string, std::tuple<std::string, int64_t, int64_t>>;

Snapshot snapshot(const std::string &root) {
    Snapshot files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
        std::string path = entry.path().string();
        if (path.rfind(root + "/std", 0) == 0) continue;  // the harness's captured streams
        struct stat info;
        lstat(path.c_str(), &info);
        std::string content = entry.is_regular_file() ? e2e::readFile(path) : "";
        files[path] = {content, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    }
    return files;
}

std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string> &more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(store.run({"-a", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=1", "-s", "SyslogIdent=bill"}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "5", "-g", "audit", "-s", "FileName=audit.log"}).out, added);
    }
    std::string root() const { return fs::path(store.dir()).parent_path().string(); }
    e2e::Store store;
};

// What a dry run says where the real run says out: its closing message in the conditional,
// or that nothing would change when the real run changed no file. The steps remove the
// host-wide catalogue folder on the way, so the shipped English texts count as well.
std::string previewOf(const std::string &out, bool changed, bool deletion) {
    struct Closing {
        std::string real, wouldAdd, wouldRemove, wouldDelete, nothing;
    };
    const std::vector<Closing> closings = {
        {added, "kylogcfg/messages/13\n", "", "", "kylogcfg/messages/16\n"},
        {"kylogcfg/messages/0\n", "", "kylogcfg/messages/14\n", "kylogcfg/messages/15\n", "kylogcfg/messages/16\n"},
        {"The configuration was added.\n", "The configuration would be added.\n", "", "",
         "Nothing would change: the configuration is already as requested.\n"},
        {"The configuration was removed.\n", "", "The configuration would be removed.\n",
         "The configuration would be deleted.\n", "Nothing would change: the configuration is already as requested.\n"},
    };
    std::string preview = out;
    for (const Closing &closing : closings) {
        size_t at = preview.find(closing.real);
        if (at == std::string::npos) continue;
        const std::string &would = !changed                     ? closing.nothing
                                   : !closing.wouldAdd.empty() ? closing.wouldAdd
                                   : deletion                  ? closing.wouldDelete
                                                               : closing.wouldRemove;
        preview.replace(at, closing.real.size(), would);
    }
    return preview;
}

// Each step, run first as a dry run and then for real, both with --diff: the dry run
// changes nothing and says, to the byte, what the real run then says and does, with its
// closing message in the conditional.
TEST_F(Preview, ADryRunSaysExactlyWhatTheChangeThenDoesAndChangesNothing) {
    const std::vector<std::vector<std::string>> steps = {
        {"-a", "-p", "6", "-n", "audit", "-c", "AUDIT"},
        {"-a", "-p", "5", "-n", "billing", "-c", "BILLING"},
        {"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=4", "-s", "LogToStdout=true"},
        {"-a", "-p", "5", "-o", "8", "-s", "DebugLevel=2"},
        {"-a", "-p", "5", "-o", "ALL", "-s", "DiagnosticLevel=3"},
        {"-a", "-p", "5", "-o", "9", "-s", "Colour=red"},
        {"-a", "-p", "5", "-g", "ALL", "-s", "DebugLevel=6"},
        {"-r", "-p", "5", "-o", "ALL", "-s", "DiagnosticLevel"},
        {"-r", "-p", "5", "-g", "audit", "-s", "FileName"},
        {"-r", "-p", "5", "-o", "8"},
        {"-a", "-s", "JVMPath=/opt/java", "-s", "Colour=x"},
        {"-r", "-s", "JVMPath", "-s", "LoggingTools.L10nResourceDir"},
        {"-r", "-s", "JVMPath"},
        {"--delete", "-p", "5"},
        {"-r", "-p", "5", "-o", "7"},
        {"-r", "-p", "5", "-g", "audit"},
        {"--delete", "-p", "5"},
        {"-r", "-p", "6"},
    };
    for (std::vector<std::string> step : steps) {
        for (std::string &word : step) {
            if (word == "AUDIT" || word == "BILLING") word = store.path(word == "AUDIT" ? "audit.cfg" : "billing.cfg");
        }
        std::string shown;
        for (const std::string &word : step) shown += word + " ";
        SCOPED_TRACE(shown);
        Snapshot before = snapshot(root());
        e2e::Result dry = store.run(with(step, {"--dry-run", "--diff"}));
        EXPECT_EQ(snapshot(root()), before) << "the dry run changed a file";
        e2e::Result real = store.run(with(step, {"--diff"}));
        bool changed = snapshot(root()) != before;
        EXPECT_EQ(dry.status, real.status);
        EXPECT_EQ(dry.out, previewOf(real.out, changed, step[0] == "--delete"));
        EXPECT_EQ(dry.err, real.err);
        EXPECT_EQ(!changed, real.out.find("\n--- ") == std::string::npos && real.out.rfind("--- ", 0) != 0)
            << "files changed exactly when the diff shows a change:\n" << real.out;
    }
}

// A store whose product 5 has many records: four originators (the default one among them)
// and three log sets, two settings each; product 6 has one log set, so that it may be deleted.
class PreviewOfMany : public ::testing::Test {
protected:
    // A fresh store for each case.
    void makeStore() {
        owned = std::make_unique<e2e::Store>();
        const e2e::Store &store = *owned;
        e2e::addBillingAndAudit(store);
    }
    // What patch makes of before with one file's diff.
    std::string patched(const std::string &before, const std::string &diff) const {
        std::string dir = owned->root();
        std::ofstream(dir + "/old", std::ios::binary) << before;
        std::ofstream(dir + "/diff", std::ios::binary) << diff;
        std::string command = "patch -s -o '" + dir + "/new' '" + dir + "/old' < '" + dir + "/diff' 2>&1";
        EXPECT_EQ(system(command.c_str()), 0) << diff;
        std::string text = e2e::readFile(dir + "/new");
        for (const char *name : {"/old", "/diff", "/new"}) unlink((dir + name).c_str());
        return text;
    }
    std::unique_ptr<e2e::Store> owned;
};

// The diff that an output ends with, from its first file header on.
std::string diffIn(const std::string &out) {
    size_t at = out.rfind("--- ", 0) == 0 ? 0 : out.find("\n--- ");
    return at == std::string::npos ? "" : out.substr(at == 0 ? 0 : at + 1);
}

// The diff of each file, by the path it names: the new one's, or the old one's when the file
// goes.
std::map<std::string, std::string> diffsByFile(const std::string &diff) {
    std::map<std::string, std::string> files;
    std::string path;
    for (const std::string &line : e2e::lines(diff)) {
        if (line.rfind("--- ", 0) == 0) path = line.substr(4);
        if (line.rfind("+++ ", 0) == 0 && line != "+++ /dev/null") {
            std::string now = line.substr(4);
            files[now] = files[path];
            files.erase(path);
            path = now;
        }
        files[path] += line + "\n";
    }
    return files;
}

// Each operation on many records, on a store of its own, run as a dry run with --diff and
// then for real with --diff: both show the same diff, byte for byte, and every file after the
// real run is what the dry run's diff makes of it before (patch applies it), a file that
// goes is gone, and every file the diff does not name holds what it held.
TEST_F(PreviewOfMany, ADryRunShowsTheDiffThatTheWriteThenMakes) {
    const std::vector<std::vector<std::string>> operations = {
        {"-a", "-p", "5", "-o", "ALL", "-s", "DebugLevel=6", "-s", "SyslogIdent=all"},
        {"-r", "-p", "5", "-o", "ALL", "-s", "SyslogIdent"},
        {"-r", "-p", "5", "-o", "ALL"},
        {"-a", "-p", "5", "-g", "ALL", "-s", "LogToStdout=true", "-s", "DebugLevel=3"},
        {"-r", "-p", "5", "-g", "ALL", "-s", "DebugLevel"},
        {"-r", "-p", "billing", "-g", "ALL"},
        {"-r", "-p", "5", "-o", "3"},
        {"--delete", "-p", "6"},
        {"-a", "-p", "7", "-n", "payroll", "-c", "PAYROLL"},
        {"-a", "-s", "JVMPath=/opt/java", "-s", "LoggingTools.L10nResourceDir=/opt/l10n"},
    };
    for (std::vector<std::string> operation : operations) {
        ASSERT_NO_FATAL_FAILURE(makeStore());
        const e2e::Store &store = *owned;
        for (std::string &word : operation) {
            if (word == "PAYROLL") word = store.path("payroll.cfg");
        }
        std::string shown;
        for (const std::string &word : operation) shown += word + " ";
        SCOPED_TRACE(shown);
        Snapshot before = snapshot(store.root());
        e2e::Result dry = store.run(with(operation, {"--dry-run", "--diff"}));
        ASSERT_EQ(dry.status, 0) << dry.err;
        ASSERT_EQ(snapshot(store.root()), before) << "the dry run changed a file";
        e2e::Result real = store.run(with(operation, {"--diff"}));
        ASSERT_EQ(real.status, 0) << real.err;
        std::string diff = diffIn(dry.out);
        ASSERT_NE(diff, "") << dry.out;
        EXPECT_EQ(diffIn(real.out), diff);
        Snapshot after = snapshot(store.root());
        std::map<std::string, std::string> diffs = diffsByFile(diff);
        for (const auto &[path, fileDiff] : diffs) {
            SCOPED_TRACE(path);
            bool goes = fileDiff.find("\n+++ /dev/null\n") != std::string::npos;
            std::string old = before.count(path) ? std::get<0>(before[path]) : "";
            std::string expected = patched(old, fileDiff);
            if (goes) {
                EXPECT_EQ(after.count(path), 0u) << "the file stays";
                EXPECT_EQ(expected, "");
            } else {
                ASSERT_EQ(after.count(path), 1u) << "no file was written";
                EXPECT_EQ(std::get<0>(after[path]), expected);
            }
        }
        for (const auto &[path, entry] : before) {
            if (diffs.count(path) != 0) continue;
            ASSERT_EQ(after.count(path), 1u) << path << " went without a diff";
            EXPECT_EQ(std::get<0>(after[path]), std::get<0>(entry)) << path;
        }
    }
}

TEST(PreviewWithoutStore, ADryRunCreatesNeitherTheStoreNorItsLock) {
    e2e::Store store(false);
    std::string folder = store.dir();
    e2e::Result dry = store.run({"-N", "-a", "-s", "JVMPath=/opt/java", "--diff"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "The configuration would be added.\n--- /dev/null\n+++ " + folder +
                           "/host.cfg\n@@ -0,0 +1,3 @@\n+# Settings of the logging framework that hold for the "
                           "whole host.\n+[host]\n+JVMPath = \"/opt/java\"\n");
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Preview, AChangeAlreadyMadeRewritesNothing) {
    const std::vector<std::vector<std::string>> again = {
        {"-a", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")},
        {"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=1", "-s", "SyslogIdent=bill"},
        {"-a", "-p", "5", "-g", "audit", "-s", "FileName=audit.log"},
        {"-r", "-p", "5", "-o", "7", "-s", "LogToOslog"},
    };
    for (const std::vector<std::string> &step : again) {
        SCOPED_TRACE(step[0] + " " + step[step.size() - 1]);
        Snapshot before = snapshot(root());
        e2e::Result r = store.run(with(step, {"--diff"}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("--- "), std::string::npos) << r.out;
        EXPECT_EQ(snapshot(root()), before);
    }
}

TEST_F(Preview, TheDiffOfAChangeShowsItsLines) {
    e2e::Result r = store.run({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=4", "--diff"});
    std::string file = store.path("billing.cfg");
    EXPECT_EQ(r.out, added + "--- " + file + "\n+++ " + file +
                         "\n@@ -2,7 +2,7 @@\n # [logset \"NAME\"] section per log set.\n \n [originator 7]\n"
                         "-DebugLevel = 1\n+DebugLevel = 4\n SyslogIdent = \"bill\"\n \n [logset \"audit\"]\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Preview, PreviewsGoWithChangesOnly) {
    for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
             {"-l", "--dry-run"}, {"-l", "--diff"}, {"--check", "-N"}}) {
        e2e::Result r = store.run(words);
        EXPECT_EQ(r.status, 1) << words[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kylogcfg/errorcodes/524305\n");
    }
}

}  // namespace
