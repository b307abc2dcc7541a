/* The real program, traced with strace: once a run has walked the store's folder and a
 * product's path, it renames, removes, opens and looks at their files only through the
 * folders it holds, never by a path from "/" that someone could redirect between a check
 * and its use, and it walks each path once, even where the walk fails. Covers a
 * registration, an edit, a removal and a deletion.
 * SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "brellog.h"
#include "harness.h"
#include "support.h"

namespace {

// A run of kylogcfg under strace, as the harness runs it: its exit status, its output and
// the calls that strace logged.
struct Traced {
    std::string exitLine;
    std::string out, err;
    std::vector<std::string> calls;
};

// storeDir: the store's folder, when not the store's own.
Traced traceRun(const e2e::Store &store, const std::string &options, const std::vector<std::string> &args,
                const std::string &storeDir = "") {
    std::string base = store.root() + "/../" + std::to_string(getpid());
    std::string command = "env LANG=C.UTF-8 LC_ALL=C.UTF-8 BRELLOG_CONFIG_DIR=" +
                          (storeDir.empty() ? store.dir() : storeDir) + " " +
                          e2e::traced(base + ".trace", "-y " + options) + " " + e2e::binary;
    for (const std::string &arg : args) command += " '" + arg + "'";
    command += " </dev/null >" + base + ".out 2>" + base + ".err; echo $?";
    Traced traced;
    FILE *pipe = popen(command.c_str(), "r");
    char line[64] = "";
    if (pipe && !fgets(line, sizeof line, pipe)) line[0] = '\0';
    if (pipe) pclose(pipe);
    traced.exitLine = line;
    traced.out = e2e::readFile(base + ".out");
    traced.err = e2e::readFile(base + ".err");
    std::ifstream in(base + ".trace");
    for (std::string call; std::getline(in, call);) traced.calls.push_back(call);
    for (const char *suffix : {".trace", ".out", ".err"}) unlink((base + suffix).c_str());
    return traced;
}

struct Count {
    size_t byPath = 0;       // calls that name one of the test's files from "/"
    size_t throughHeld = 0;  // calls on a held folder's descriptor
};

// Counts the calls on the test's folder: by an absolute path once the first walk of it
// began, and through held folders.
Count countCalls(const e2e::Store &store, const std::vector<std::string> &calls) {
    Count count;
    const std::string root = store.root();
    // A call whose path argument is absolute and lies in the test's folder; *at calls
    // relative to a descriptor are shown as NUM<folder>, "name".
    std::regex byPath("^\\d+ +\\w+\\((AT_FDCWD(<[^>]*>)?, )?\"" + root);
    std::regex held("^\\d+ +\\w+\\(\\d+<" + root);
    bool walked = false;
    for (const std::string &call : calls) {
        if (std::regex_search(call, held)) {
            walked = true;
            ++count.throughHeld;
        } else if (walked && std::regex_search(call, byPath)) {
            ADD_FAILURE() << "by path after the walk: " << call;
            ++count.byPath;
        }
    }
    return count;
}


// How often the run walked into the folder name of parent: every walk of a path through it
// opens it there once (O_PATH), whether it exists or not.
size_t walksInto(const std::vector<std::string> &calls, const std::string &parent, const std::string &name) {
    std::regex step("^\\d+ +openat\\(\\d+<" + parent + ">, \"" + name + "\", [^)]*O_PATH");
    size_t walks = 0;
    for (const std::string &call : calls) walks += std::regex_search(call, step) ? 1 : 0;
    return walks;
}

const char kWalkCalls[] = "-e trace=openat";

TEST(Descriptors, ARegistrationAnEditAndADeletionActOnlyThroughHeldFolders) {
    KYLOG_NEED_STRACE();
    e2e::Store store;
    std::string file = store.path("billing.cfg");
    const struct {
        const char *what;
        std::vector<std::string> args;
    } runs[] = {
        {"a registration", {"--add", "-p", "5", "-n", "billing", "-c", file}},
        {"an edit", {"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=3"}},
        {"a removal of the record", {"--remove", "-p", "5", "-o", "7"}},
        {"a deletion", {"--delete", "-p", "5"}},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.what);
        Traced traced = traceRun(store,
                                 "-e trace=open,openat,openat2,stat,lstat,newfstatat,statx,access,faccessat,"
                                 "rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat",
                                 run.args);
        EXPECT_EQ(traced.exitLine, "0\n");
        Count count = countCalls(store, traced.calls);
        EXPECT_EQ(count.byPath, 0u);
        EXPECT_GT(count.throughHeld, 0u);  // the trace saw the run's work at all
        printf("%s: %zu calls through held folders, %zu by absolute path after the walk\n", run.what,
               count.throughHeld, count.byPath);
        // The store's path and the product's are each walked once, however many steps use them.
        EXPECT_EQ(walksInto(traced.calls, store.root(), "store"), 1u);
        EXPECT_EQ(walksInto(traced.calls, store.root(), "files"), 1u);
    }
    EXPECT_EQ(access(file.c_str(), F_OK), -1);  // the deletion did happen
}

// A registration that fails on its way keeps the first walk's verdict: the existence test,
// the read and the creation do not walk the path again, where a second walk could be sent
// somewhere else.
TEST(Descriptors, ARegistrationWhoseWayFailsWalksItOnce) {
    KYLOG_NEED_STRACE();
    e2e::Store store;
    std::string files = store.root() + "/files";
    ASSERT_EQ(symlink((files + "/gone/x.cfg").c_str(), (files + "/dangling").c_str()), 0);
    ASSERT_EQ(mkdir((files + "/linked").c_str(), 0755), 0);
    ASSERT_EQ(symlink((files + "/gone/x.cfg").c_str(), (files + "/linked/x.cfg").c_str()), 0);
    const struct {
        const char *what;
        std::string path;
        std::string folder;  // the component of files the walk must take once
    } cases[] = {
        {"a folder that does not exist", files + "/missing/x.cfg", "missing"},
        {"a link to a folder that does not exist", files + "/dangling", "dangling"},
        {"a file that is a link into a folder that does not exist", files + "/linked/x.cfg", "linked"},
    };
    for (const auto &run : cases) {
        SCOPED_TRACE(run.what);
        Traced traced = traceRun(store, kWalkCalls, {"--add", "-p", "5", "-n", "billing", "-c", run.path});
        EXPECT_NE(traced.exitLine, "0\n");
        // The file cannot be made where its folder is missing, and the run says so.
        EXPECT_NE(traced.err.find("brellog/errorcodes/" + std::to_string(BRELLOG_WRITE_FAILED)), std::string::npos)
            << traced.err;
        EXPECT_EQ(walksInto(traced.calls, files, run.folder), 1u);
        EXPECT_EQ(walksInto(traced.calls, store.root(), "store"), 1u);
        EXPECT_EQ(access((files + "/gone").c_str(), F_OK), -1);
    }
}

// A store that a registration creates is made from the folders that the run's first walk of
// its path held when it found them missing, not walked to again; and the walk of the
// product's file, which starts the same way, goes on from the folders that walk holds: the
// way through the test's folder is taken once.
TEST(Descriptors, AStoreThatARegistrationCreatesIsWalkedOnce) {
    KYLOG_NEED_STRACE();
    e2e::Store store;
    std::string root = store.root();
    std::string storeDir = root + "/new/store";
    Traced traced = traceRun(store, kWalkCalls, {"--add", "-p", "5", "-n", "billing", "-c", store.path("b.cfg")},
                             storeDir);
    EXPECT_EQ(traced.exitLine, "0\n");
    EXPECT_NE(e2e::readFile(storeDir + "/products.cfg").find("b.cfg"), std::string::npos);
    size_t slash = root.rfind('/');
    EXPECT_EQ(walksInto(traced.calls, root.substr(0, slash), root.substr(slash + 1)), 1u);
}

TEST(Descriptors, AFailedFolderSyncIsReportedAndTheDiffStillShowsTheChange) {
    KYLOG_NEED_STRACE();
    e2e::Store store;
    std::string file = store.path("billing.cfg");
    ASSERT_EQ(store.run({"--add", "-p", "5", "-n", "billing", "-c", file}).status, 0);
    // Only calls on the product file's folder are traced, so only its sync fails.
    std::string folder = file.substr(0, file.rfind('/'));
    Traced traced = traceRun(store, "-P " + folder + " -e trace=fsync -e inject=fsync:error=EIO",
                             {"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=3", "--diff"});
    EXPECT_NE(traced.exitLine, "0\n");
    EXPECT_NE(traced.err.find("brellog/errorcodes/" + std::to_string(BRELLOG_NOT_DURABLE)), std::string::npos)
        << traced.err;
    EXPECT_NE(traced.out.find("+DebugLevel = 3"), std::string::npos) << traced.out;
    EXPECT_NE(e2e::readFile(file).find("DebugLevel = 3"), std::string::npos);  // replaced all the same
}

}  // namespace
