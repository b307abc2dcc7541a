/* The real program, traced with strace: once a run has walked the store's folder and a
 * product's path, it renames, removes, opens and looks at their files only through the
 * folders it holds, never by a path from "/" that someone could redirect between a check
 * and its use. Covers a registration, an edit and a deletion.
 * SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

namespace {

struct Count {
    size_t byPath = 0;      // calls that name one of the test's files from "/"
    size_t throughHeld = 0; // calls on a held folder's descriptor
};

// Runs kylogcfg under strace as the harness runs it, and counts the calls on the test's
// folder: by an absolute path, after the first walk of it began, and through held folders.
Count traceRun(const e2e::Store &store, const std::vector<std::string> &args, std::string &exitLine) {
    std::string log = store.root() + "/../" + std::to_string(getpid()) + ".trace";
    std::string command = "env LANG=C.UTF-8 LC_ALL=C.UTF-8 BRELLOG_CONFIG_DIR=" + store.dir() +
                          " strace -f -qq -y -o " + log +
                          " -e trace=open,openat,openat2,stat,lstat,newfstatat,statx,access,faccessat,"
                          "rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat " +
                          e2e::binary;
    for (const std::string &arg : args) command += " '" + arg + "'";
    command += " </dev/null >/dev/null 2>&1; echo $?";
    FILE *out = popen(command.c_str(), "r");
    char line[64] = "";
    if (out && !fgets(line, sizeof line, out)) line[0] = '\0';
    if (out) pclose(out);
    exitLine = line;
    Count count;
    std::ifstream in(log);
    const std::string root = store.root();
    // A call whose path argument is absolute and lies in the test's folder; *at calls
    // relative to a descriptor are shown as NUM<folder>, "name".
    std::regex byPath("^\\d+ +\\w+\\((AT_FDCWD(<[^>]*>)?, )?\"" + root);
    std::regex held("^\\d+ +\\w+\\(\\d+<" + root);
    bool walked = false;
    for (std::string call; std::getline(in, call);) {
        if (std::regex_search(call, held)) {
            walked = true;
            ++count.throughHeld;
        } else if (walked && std::regex_search(call, byPath)) {
            ADD_FAILURE() << "by path after the walk: " << call;
            ++count.byPath;
        }
    }
    unlink(log.c_str());
    return count;
}

bool haveStrace() { return system("strace -V >/dev/null 2>&1") == 0; }

TEST(Descriptors, ARegistrationAnEditAndADeletionActOnlyThroughHeldFolders) {
    if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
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
        std::string exitLine;
        Count count = traceRun(store, run.args, exitLine);
        EXPECT_EQ(exitLine, "0\n");
        EXPECT_EQ(count.byPath, 0u);
        EXPECT_GT(count.throughHeld, 0u);  // the trace saw the run's work at all
        printf("%s: %zu calls through held folders, %zu by absolute path after the walk\n", run.what,
               count.throughHeld, count.byPath);
    }
    EXPECT_EQ(access(file.c_str(), F_OK), -1);  // the deletion did happen
}

}  // namespace
