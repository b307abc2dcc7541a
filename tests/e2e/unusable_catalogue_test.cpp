/* A catalogue that cannot be used, end to end: when the root bundle of either catalogue is
 * damaged or refused in every folder the program looks in, the run prints the fallback
 * sentence on standard error and ends with status 1 before reading any option (quiet mode
 * included), and the store is left as it was; one usable folder is enough for the run, and
 * the folders after it are not even walked. The program runs as a copy inside a tree of its
 * own, so that the folder beside it is the test's to break.
 * SPDX-License-Identifier: MIT */
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const char kFallback[] = "Unable to open resource bundle.\n";

// What one way of spoiling a root bundle does to it, and whether it needs root to do.
struct Spoiling {
    const char *what;
    std::function<void(const fs::path &bundle)> spoil;
    bool needsRoot;
};

void overwrite(const fs::path &bundle, const std::string &bytes) {
    std::ofstream(bundle, std::ios::binary | std::ios::trunc) << bytes;
}

const Spoiling kSpoilings[] = {
    {"overwritten with text", [](const fs::path &b) { overwrite(b, std::string(4096, 'x')); }, false},
    {"cut to its header", [](const fs::path &b) { fs::resize_file(b, 32); }, false},
    {"cut short by one byte", [](const fs::path &b) { fs::resize_file(b, fs::file_size(b) - 1); }, false},
    {"empty", [](const fs::path &b) { fs::resize_file(b, 0); }, false},
    {"its index damaged",
     [](const fs::path &b) {
         std::fstream file(b, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(36);  // past ICU's data header: the root's resource word, then the index
         file.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
     },
     false},
    {"removed", [](const fs::path &b) { fs::remove(b); }, false},
    {"writable by its group", [](const fs::path &b) { ASSERT_EQ(chmod(b.c_str(), 0664), 0); }, false},
    {"a link to a sound bundle",
     [](const fs::path &b) {
         fs::rename(b, b.string() + ".sound");
         fs::create_symlink(b.filename().string() + ".sound", b);
     },
     false},
    {"owned by another user", [](const fs::path &b) { ASSERT_EQ(chown(b.c_str(), kNobody, kNobody), 0); }, true},
};

// The store's files and what each holds.
std::map<std::string, std::string> snapshot(const std::string &dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        files[entry.path().filename().string()] = e2e::readFile(entry.path().string());
    }
    return files;
}

class UnusableCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        if (fs::exists(INSTALLED_CATALOGUE_DIR))
            GTEST_SKIP() << "the installed catalogue " INSTALLED_CATALOGUE_DIR " would serve the runs";
        fs::create_directories(tree_ + "/bin");
        ASSERT_EQ(e2e::copyProgram(tree_ + "/bin"), program_);
        ASSERT_EQ(store_.run({"-a", "-s", "LoggingTools.L10nResourceDir=" + hostWide_}).status, 0);
    }

    // Fresh copies of the test catalogue in both folders, with the root of bundle spoiled as
    // told in those named by spoiled.
    void prepare(const std::string &bundle, const Spoiling &spoiling, const std::vector<std::string> &spoiled) {
        for (const std::string &folder : {hostWide_, besideProgram_}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
            fs::copy(e2e::testCatalogue, folder, fs::copy_options::recursive);
        }
        for (const std::string &folder : spoiled) spoiling.spoil(folder + "/" + bundle + "/root.res");
    }

    // A registration that prints nothing when it is carried out.
    e2e::Result registration() const {
        return store_.runProgram(program_, {"-q", "--add", "-p", "5", "-n", "billing", "-c", store_.path("b.cfg")});
    }

    // The calls on files of a quiet listing, each folder descriptor shown with its path.
    std::string traced() const {
        std::string trace = store_.root() + "/trace";
        std::string command = "env -u LC_ALL BRELLOG_CONFIG_DIR=" + store_.dir() +
                              " LANG=C.UTF-8 " + e2e::traced(trace, "-y -e trace=%file") + " " + program_ +
                              " -q -l >/dev/null 2>&1";
        EXPECT_EQ(system(command.c_str()), 0);
        return e2e::readFile(trace);
    }

    e2e::Store store_{false};
    std::string tree_ = store_.root() + "/tree";
    std::string program_ = tree_ + "/bin/kylogcfg";
    std::string besideProgram_ = tree_ + "/" RESOURCE_SUBDIR;
    std::string hostWide_ = store_.root() + "/host-wide";
};

TEST_F(UnusableCatalogue, EveryFolderSpoiledEndsTheRunWithTheFallbackSentence) {
    for (const Spoiling &spoiling : kSpoilings) {
        if (spoiling.needsRoot && !e2e::runningAsRoot()) continue;
        for (const std::string bundle : {"kylogcfg", "brellog"}) {
            SCOPED_TRACE(bundle + "/root.res " + spoiling.what);
            prepare(bundle, spoiling, {hostWide_, besideProgram_});
            std::map<std::string, std::string> before = snapshot(store_.dir());
            e2e::Result run = registration();
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, kFallback);
            EXPECT_EQ(snapshot(store_.dir()), before) << "the store was changed";
        }
    }
}

// Either folder alone serves, so it is the spoiling of both that ends the runs above.
TEST_F(UnusableCatalogue, OneUsableFolderIsEnough) {
    const Spoiling &spoiling = kSpoilings[0];
    for (const std::string bundle : {"kylogcfg", "brellog"}) {
        for (const std::string &spoiled : {hostWide_, besideProgram_}) {
            SCOPED_TRACE(bundle + " spoiled in " + spoiled);
            prepare(bundle, spoiling, {spoiled});
            e2e::Result run = registration();
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            e2e::Result listing = store_.runProgram(program_, {"-l"});
            EXPECT_NE(listing.out.find("kylogcfg/messages/2"), std::string::npos) << listing.out << listing.err;
            EXPECT_NE(listing.out.find("billing"), std::string::npos) << listing.out;
            ASSERT_EQ(store_.runProgram(program_, {"-q", "--remove", "-p", "5"}).status, 0);
        }
    }
}

// The first component of an absolute path ("usr" of /usr/share).
std::string firstComponent(const std::string &path) { return std::next(fs::path(path).begin())->string(); }

// The host-wide folder serves and the shipped one beside the program gives the English
// roots: the installed data folder is left alone. Its walk would begin with a step from "/".
TEST_F(UnusableCatalogue, TheInstalledFolderIsWalkedOnlyWhenNoFolderBeforeItServes) {
    KYLOG_NEED_STRACE();
    const std::string first = firstComponent(INSTALLED_CATALOGUE_DIR);
    for (const std::string &path : {store_.root(), std::string(e2e::binary)}) {
        if (firstComponent(path) == first) GTEST_SKIP() << path << " lies on the way to the installed folder";
    }
    const std::string step = "</>, \"" + first + "\", ";
    prepare("kylogcfg", kSpoilings[0], {});
    std::string served = traced();
    ASSERT_NE(served.find("root.res"), std::string::npos) << "strace saw nothing:\n" << served;
    EXPECT_EQ(served.find(step), std::string::npos) << served;
    // With nothing beside the program, the walk goes on to the installed folder.
    fs::remove_all(tree_ + "/share");
    std::string unserved = traced();
    EXPECT_NE(unserved.find(step), std::string::npos) << unserved;
}

}  // namespace
