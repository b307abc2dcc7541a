/* The real program, traced with strace: whatever an operation does to how many records, it
 * writes each file it changes once (one rename into it, or one removal) and no file it
 * leaves as it was; and it reads each file it needs once, also a file changed so recently
 * that its stamp cannot tell one version from the next, and no other product's file.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

using Words = std::vector<std::string>;

// What a traced run did to each file, by its full path.
struct Accesses {
    std::map<std::string, size_t> renamedInto;  // renames that put a file at the path
    std::map<std::string, size_t> removed;      // unlinks of the path
    std::map<std::string, size_t> bytesRead;    // bytes read or mapped from the file at the path
};

Accesses accessesIn(const std::string &trace) {
    // With -y every descriptor is shown with its path: 17</dir> or 18</dir/file>.
    static const std::regex read(R"re(^\d+ +p?read(64)?\(\d+<([^>]+)>, .*\) = (\d+)$)re");
    static const std::regex mapped(R"re(^\d+ +mmap\(NULL, (\d+), [^,]+, [^,]+, \d+<([^>]+)>, 0\) = 0x)re");
    static const std::regex renamed(R"re(^\d+ +renameat2?\(\d+<[^>]+>, "[^"]+", \d+<([^>]+)>, "([^"]+)"(, \w+)?\) = 0$)re");
    static const std::regex unlinked(R"re(^\d+ +unlinkat\(\d+<([^>]+)>, "([^"]+)", 0\) = 0$)re");
    Accesses found;
    std::ifstream in(trace);
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, read)) {
            found.bytesRead[m[2]] += std::stoul(m[3]);
        } else if (std::regex_search(line, m, mapped)) {
            found.bytesRead[m[2]] += std::stoul(m[1]);
        } else if (std::regex_search(line, m, renamed)) {
            ++found.renamedInto[m[1].str() + "/" + m[2].str()];
        } else if (std::regex_search(line, m, unlinked)) {
            ++found.removed[m[1].str() + "/" + m[2].str()];
        }
    }
    return found;
}

size_t countOf(const std::map<std::string, size_t> &counts, const std::string &path) {
    auto found = counts.find(path);
    return found == counts.end() ? 0 : found->second;
}

// The store's files and the products' files, by name, and what each holds ("none": no file).
using Files = std::map<std::string, std::string>;

const char kNone[] = "\x01none";

class FileAccesses : public ::testing::Test {
protected:
    // A fresh store for each case.
    void makeStore() {
        store = std::make_unique<e2e::Store>();
        const e2e::Store &store = *this->store;
        e2e::addBillingAndAudit(store);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        ASSERT_EQ(store.run({"-a", "-s", "JVMPath=/opt/java"}).status, 0);
    }

    std::vector<std::string> paths() const {
        const e2e::Store &store = *this->store;
        return {store.dir() + "/products.cfg", store.dir() + "/host.cfg", store.path("billing.cfg"),
                store.path("audit.cfg"), store.path("payroll.cfg")};
    }

    Files contents() const {
        Files files;
        for (const std::string &path : paths()) files[path] = fs::exists(path) ? e2e::readFile(path) : kNone;
        return files;
    }

    // Every file of the store and of the products counts as changed within the last clock
    // tick for the whole run: its modification time is a little ahead of the clock, as one
    // that the run before has just written is for a few milliseconds.
    void makeEveryFileRecent() const {
        struct timespec ahead[2];
        clock_gettime(CLOCK_REALTIME, &ahead[1]);
        ahead[1].tv_sec += 30;
        ahead[0] = ahead[1];
        for (const std::string &path : paths()) {
            if (!fs::exists(path)) continue;
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ahead, 0), 0) << path;
        }
    }

    // Runs the tool under strace, tracing the calls that read, map, rename and remove files.
    Accesses traced(const Words &words, e2e::Result &result) const {
        std::string trace = store->root() + "/../" + std::to_string(getpid()) + ".accesses";
        std::string command = e2e::traced(trace, "-y -e trace=read,pread64,mmap,rename,renameat,renameat2,unlinkat");
        result = store->runUnder({"sh", "-c", command + " \"$0\" \"$@\""}, words);
        Accesses found = accessesIn(trace);
        unlink(trace.c_str());
        return found;
    }

    std::unique_ptr<e2e::Store> store;
};

struct Operation {
    const char *what;
    Words words;
    bool changes;                  // whether it changes any file
    std::set<std::string> unread;  // names of files that the operation has no reason to read
};

// Each operation on a fresh store: every file whose bytes it changed was renamed into place
// once, every file it removed was removed once, every other file was neither renamed nor
// removed; every file it read was read once (its bytes once, however often the operation
// looked at it), and the files it had no reason to look at were not read at all.
TEST_F(FileAccesses, EachOperationWritesEachChangedFileOnceAndReadsEachFileOnce) {
    KYLOG_NEED_STRACE();
    const std::string payroll = "PAYROLL";  // the new product's file, in the case's store
    const std::vector<Operation> operations = {
        {"one edit", {"-a", "-p", "5", "-o", "1", "-s", "DebugLevel=4"}, true, {"audit.cfg"}},
        // The edit of every originator reads the product's file alone: none of another product.
        {"an edit of every originator", {"-a", "-p", "5", "-o", "ALL", "-s", "DebugLevel=6", "-s", "SyslogIdent=all"},
         true, {"audit.cfg"}},
        {"a setting removed from every originator", {"-r", "-p", "5", "-o", "ALL", "-s", "SyslogIdent"}, true,
         {"audit.cfg"}},
        {"every originator removed", {"-r", "-p", "5", "-o", "ALL"}, true, {"audit.cfg"}},
        {"an originator removed with all its settings", {"-r", "-p", "5", "-o", "3"}, true, {"audit.cfg"}},
        {"an edit of every log set", {"-a", "-p", "5", "-g", "ALL", "-s", "LogToStdout=true"}, true, {"audit.cfg"}},
        {"a setting removed from every log set", {"-r", "-p", "5", "-g", "ALL", "-s", "DebugLevel"}, true,
         {"audit.cfg"}},
        {"every log set removed, the product named", {"-r", "-p", "billing", "-g", "ALL"}, true, {"audit.cfg"}},
        {"a deletion", {"--delete", "-p", "6"}, true, {"billing.cfg"}},
        {"a registration", {"-a", "-p", "7", "-n", "payroll", "-c", payroll}, true, {"billing.cfg", "audit.cfg"}},
        {"a registration removed", {"-r", "-p", "6"}, true, {"billing.cfg", "audit.cfg"}},
        {"a host-wide setting", {"-a", "-s", "JVMPath=/opt/jdk"}, true, {"billing.cfg", "audit.cfg"}},
        {"a change already made", {"-a", "-p", "5", "-o", "1", "-s", "DebugLevel=2"}, false, {"audit.cfg"}},
        {"a dry run", {"-a", "-p", "5", "-o", "ALL", "-s", "DebugLevel=6", "-N", "--diff"}, false, {"audit.cfg"}},
        {"an edit with its diff", {"-r", "-p", "5", "-g", "ALL", "-s", "FileName", "--diff"}, true, {"audit.cfg"}},
    };
    for (const Operation &operation : operations) {
        SCOPED_TRACE(operation.what);
        ASSERT_NO_FATAL_FAILURE(makeStore());
        Words words = operation.words;
        for (std::string &word : words) {
            if (word == payroll) word = store->path("payroll.cfg");
        }
        ASSERT_NO_FATAL_FAILURE(makeEveryFileRecent());
        Files before = contents();
        e2e::Result result;
        Accesses accesses = traced(words, result);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        Files after = contents();
        size_t changed = 0;
        for (const auto &[path, text] : before) {
            SCOPED_TRACE(path);
            const std::string &now = after[path];
            bool removed = text != kNone && now == kNone;
            bool written = now != kNone && now != text;
            changed += removed || written ? 1 : 0;
            EXPECT_EQ(countOf(accesses.renamedInto, path), written ? 1u : 0u);
            EXPECT_EQ(countOf(accesses.removed, path), removed ? 1u : 0u);
            size_t read = countOf(accesses.bytesRead, path);
            if (text == kNone) {
                EXPECT_EQ(read, 0u);
            } else if (read != 0) {
                EXPECT_EQ(read, text.size()) << "read more than once";
            }
            std::string name = path.substr(path.rfind('/') + 1);
            if (operation.unread.count(name) != 0) {
                EXPECT_EQ(read, 0u) << "read without a reason";
            }
            printf("%s: %s renamed into %zu, removed %zu, %zu of %zu bytes read\n", operation.what, name.c_str(),
                   countOf(accesses.renamedInto, path), countOf(accesses.removed, path), read,
                   text == kNone ? 0 : text.size());
        }
        EXPECT_EQ(changed != 0, operation.changes);
    }
}

}  // namespace
