/* Products and the tool on one store at once, each its own process: a product that has read
 * and then only waits, without brelLog_cleanup, shuts no one out; a product in the middle of
 * its unit makes other writers fail after their lock timeout while every reader goes on; a
 * product's write outside a unit over a file that the tool changed since its read is
 * refused with 41, and its read again and repeat succeed without losing the tool's change.
 * The products are scripted_product, linked against the shared library, driven line by line.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

using Words = std::vector<std::string>;

std::string library(int code) { return "brellog/errorcodes/" + std::to_string(code) + "\n"; }
const std::string added = "kylogcfg/messages/1\n";
const std::string removed = "kylogcfg/messages/0\n";

// A running scripted product: each command sent is answered by one line.
class Product {
public:
    // env: NAME=VALUE entries set for the product alone (the store's folder it inherits).
    explicit Product(const Words &env = {}) {
        // A product that ended leaves the test to say so, not to die of the pipe.
        signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            for (const std::string &assignment : env) putenv(const_cast<char *>(assignment.c_str()));
            execl(SCRIPTED_PRODUCT, SCRIPTED_PRODUCT, static_cast<char *>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Product() { finish(); }
    Product(const Product &) = delete;
    Product &operator=(const Product &) = delete;

    // The product's answer to the command; "" when it gave none (it ended).
    std::string ask(const std::string &command) {
        fprintf(to_, "%s\n", command.c_str());
        fflush(to_);
        char line[256];
        if (!fgets(line, sizeof line, from_)) return "";
        std::string answer = line;
        if (!answer.empty() && answer.back() == '\n') answer.pop_back();
        return answer;
    }
    // Ends its input and waits for it: its exit status.
    int finish() {
        if (pid_ < 0) return -1;
        fclose(to_);
        fclose(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    FILE *to_ = nullptr;
    FILE *from_ = nullptr;
};

class Readers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(store.run({"--add", "-p", "10", "-n", "app", "-c", store.path("app.cfg")}).out, added);
        ASSERT_EQ(store.run({"--add", "-p", "10", "-o", "5", "-s", "DebugLevel=3"}).out, added);
    }
    // A change by the tool that may not wait for the lock at all.
    e2e::Result change(const Words &words) { return store.run(words, {"BRELLOG_LOCK_TIMEOUT=0"}); }
    std::vector<std::string> appFile() { return e2e::lines(e2e::readFile(store.path("app.cfg"))); }
    bool appHas(const std::string &line) {
        for (const std::string &held : appFile()) {
            if (held == line) return true;
        }
        return false;
    }
    e2e::Store store;
};

// Every kind of change the tool makes succeeds at once while the product holds what it
// read, and the product's next read sees the tool's change.
TEST_F(Readers, AProductThatHasReadAndWaitsShutsNoOneOut) {
    Product product;
    ASSERT_EQ(product.ask("read 10 5"), "read 0 3 0");
    struct Case {
        Words words;
        const std::string &says;
    };
    for (const Case &c : {Case{{"--add", "-p", "10", "-o", "5", "-s", "DebugLevel=4"}, added},
                          Case{{"--add", "-p", "20", "-n", "other", "-c", store.path("other.cfg")}, added},
                          Case{{"--add", "-p", "10", "-g", "audit", "-s", "FileName=audit.log"}, added},
                          Case{{"--add", "-s", "JVMPath=/opt/jvm/bin/java"}, added},
                          Case{{"--remove", "-p", "10", "-g", "audit"}, removed}, Case{{"--delete", "-p", "20"}, removed}}) {
        e2e::Result r = change(c.words);
        EXPECT_EQ(r.status, 0) << c.words[0] << " " << c.words[1] << ": " << r.err;
        EXPECT_EQ(r.out + r.err, c.says) << c.words[0] << " " << c.words[1];
    }
    EXPECT_EQ(product.ask("read 10 5"), "read 0 4 0");
    EXPECT_EQ(product.finish(), 0);
}

// A product that began a unit holds the store until its commit: another product's write and
// the tool's change fail with 24 after their timeout, while their reads, and the tool's
// listing, see the last committed state. After the commit every writer goes on at once.
TEST_F(Readers, AProductInItsUnitMakesWritersWaitButNoReader) {
    Product holder;
    ASSERT_EQ(holder.ask("begin"), "begin 0");
    ASSERT_EQ(holder.ask("read 10 5"), "read 0 3 0");
    ASSERT_EQ(holder.ask("write 10 5 6"), "write 0");

    Product other({"BRELLOG_LOCK_TIMEOUT=0.2"});
    EXPECT_EQ(other.ask("read 10 5"), "read 0 3 0") << "a unit's changes are not on disk before its commit";
    EXPECT_EQ(other.ask("write 10 5 5"), "write 24");
    e2e::Result tool = change({"--add", "-p", "10", "-o", "5", "-s", "DiagnosticLevel=1"});
    EXPECT_EQ(tool.status, 24);
    EXPECT_EQ(tool.out + tool.err, library(24));
    e2e::Result listing = change({"--list", "-p", "10", "-o", "5"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_NE(listing.out.find("DebugLevel = 3"), std::string::npos) << listing.out;

    ASSERT_EQ(holder.ask("commit"), "commit 0");
    EXPECT_EQ(other.ask("read 10 5"), "read 0 6 0");
    EXPECT_EQ(other.ask("write 10 5 5"), "write 0") << "a write that met a held store is not locked out later";
    EXPECT_TRUE(appHas("DebugLevel = 5"));
    EXPECT_EQ(holder.finish(), 0);
    EXPECT_EQ(other.finish(), 0);
}

// The product decides on what it read; the tool changes the file meanwhile. The product's
// write is refused (41) and changes nothing; read again, the record holds the tool's change,
// and the repeated write keeps it beside the product's own.
TEST_F(Readers, AWriteOverAVersionNotReadIsRefusedAndARepeatAfterAReadKeepsBoth) {
    Product product;
    ASSERT_EQ(product.ask("read 10 5"), "read 0 3 0");
    ASSERT_EQ(change({"--add", "-p", "10", "-o", "5", "-s", "DiagnosticLevel=2"}).out, added);
    std::vector<std::string> before = appFile();
    EXPECT_EQ(product.ask("write 10 5 6"), "write 41");
    EXPECT_EQ(appFile(), before) << "a refused write leaves the file as the tool wrote it";
    EXPECT_EQ(product.ask("read 10 5"), "read 0 3 2");
    EXPECT_EQ(product.ask("write 10 5 6"), "write 0");
    EXPECT_TRUE(appHas("DebugLevel = 6"));
    EXPECT_TRUE(appHas("DiagnosticLevel = 2"));
    EXPECT_EQ(product.finish(), 0);
}

}  // namespace
