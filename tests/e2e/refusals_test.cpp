/* End to end, the runs that cannot do all that was asked: each says which message or
 * status stopped it, on the stream it belongs to, exits with a failure, and leaves the
 * store as it was; nothing is cut silently and no listing lets a stored byte reach the
 * terminal as a control character.
 * SPDX-License-Identifier: MIT */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brellog.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

std::string tool(int64_t code, const std::string &args = "") {
    return "kylogcfg/errorcodes/" + std::to_string(code) + (args.empty() ? "" : "(" + args + ")") + "\n";
}
std::string library(int code) { return "brellog/errorcodes/" + std::to_string(code) + "\n"; }
// The line after a library status that names the file or folder and why.
std::string cause(int reason, const std::string &args) {
    return "kylogcfg/failures/" + std::to_string(reason) + "(" + args + ")\n";
}
const std::string added = "kylogcfg/messages/1\n";
const std::string removed = "kylogcfg/messages/0\n";

void write(const std::string &path, const std::string &content) { std::ofstream(path, std::ios::binary) << content; }

class Refusals : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(store.run({"--add", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}).out, added);
    }
    // Every file of the store and beside it, with its content: what "nothing changed" compares.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const fs::path &folder : {fs::path(store.dir()), fs::path(store.path("")).parent_path()}) {
            for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
                if (entry.is_regular_file()) files[entry.path().string()] = e2e::readFile(entry.path().string());
            }
        }
        return files;
    }
    // The product lines of the product listing.
    std::vector<std::string> products() {
        std::vector<std::string> found;
        for (const std::string &line : listed({"-l"})) {
            if (line.find("\t\t ") != std::string::npos) found.push_back(line);
        }
        return found;
    }
    // Runs the tool and expects exactly these streams and this exit status.
    void expectRun(const std::vector<std::string> &words, int status, const std::string &out, const std::string &err) {
        e2e::Result r = store.run(words);
        EXPECT_EQ(r.status, status) << words[0];
        EXPECT_EQ(r.out, out) << words[0];
        EXPECT_EQ(r.err, err) << words[0];
    }
    std::vector<std::string> listed(const std::vector<std::string> &words) {
        std::vector<std::string> args = words;
        args.push_back("-q");
        return e2e::lines(store.run(args).out);
    }
    e2e::Store store;
};

TEST_F(Refusals, AValueCutAtASecondEqualsIsRefusedNotStored) {
    ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "LogDirectory=/var/log/kept"}).out, added);
    std::map<std::string, std::string> before = snapshot();
    expectRun({"-a", "-p", "5", "-o", "7", "-s", "LogDirectory=/var/log/a=b"}, 1, tool(0x80009, "LogDirectory"), "");
    expectRun({"-a", "-p", "5", "-o", "8", "-s", "LogDirectory=/var/log/a==b"}, 1, tool(0x80009, "LogDirectory"), "");
    expectRun({"-a", "-s", "JVMPath=/opt/java=11/bin/java"}, 0x80009 & 0xff, tool(0x80009, "JVMPath"), "");
    EXPECT_EQ(snapshot(), before);

    // A run of "=" between key and value is one, and an "=" at the end loses nothing.
    expectRun({"-a", "-p", "5", "-o", "7", "-s", "LogDirectory==/var/log/b="}, 0, added, "");
    EXPECT_EQ(listed({"-l", "-p", "5", "-o", "7"}).at(0), "LogDirectory = /var/log/b");
}

TEST_F(Refusals, ARegistrationRefusesNamesThatLookUpsCouldNotFindOrWouldConfuse) {
    const struct {
        const char *names;
        int status;
    } cases[] = {
        {"x\n99\t\t forged", 36}, {"bell\a", 36}, {"a,,b", 36}, {" ", 36}, {"audit, ", 36},
        {"42", 36},  {"0x1F", 36}, {"billing", 37}, {"audit,billing", 37}, {" billing ", 37},
    };
    std::map<std::string, std::string> before = snapshot();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.names);
        expectRun({"-a", "-p", "6", "-n", c.names, "-c", store.path("audit.cfg")}, c.status, "", library(c.status));
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(products(), std::vector<std::string>{"5\t\t billing"});

    // Names that merely hold digits, and a product's own names again, are fine.
    expectRun({"-a", "-p", "6", "-n", "audit 2,x1", "-c", store.path("audit.cfg")}, 0, added, "");
    std::map<std::string, std::string> registered = snapshot();
    expectRun({"-a", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}, 0, added, "");
    EXPECT_EQ(snapshot(), registered) << "registering again with its own names changes nothing";
    expectRun({"-a", "-p", "5", "-n", "billing,bill", "-c", store.path("billing.cfg")}, 0, added, "");
    EXPECT_EQ(products(), (std::vector<std::string>{"5\t\t billing,bill", "6\t\t audit 2,x1"}));
}

TEST_F(Refusals, ListingsShowControlBytesEscapedAndLeaveTheStoredTextAlone) {
    // C1 controls as UTF-8 (CSI, U+009B) and as a lone byte, beside characters whose UTF-8
    // holds the same bytes (U+0100, U+4E2D), which stay as they are, and a character of
    // EUC-CN, which in this UTF-8 locale is no character and is shown byte by byte.
    std::string ident = "red\x1b[31m\aon\tscreen\xc2\x9b" "2J\x9b" "K \xc4\x80\xe4\xb8\xad\xd6\xd0";
    ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "SyslogIdent=" + ident}).out, added);
    ASSERT_EQ(store.run({"-a", "-p", "5", "-g", "audit\x1b]0;x", "-s", "FileName=a\x7f.log"}).out, added);
    ASSERT_EQ(store.run({"-a", "-s", "JVMPath=/opt/\x1b[2Jjava"}).out, added);
    // A registry made by hand, as another tool or an editor might have left it.
    std::string registry = store.dir() + "/products.cfg";
    write(registry, e2e::readFile(registry) + "[product 6]\nNames = \"x\\n99\\t\\t forged\"\nPath = \"" +
                        store.path("other.cfg") + "\"\n");
    std::map<std::string, std::string> before = snapshot();

    std::vector<std::string> products = listed({"-l"});
    EXPECT_EQ(products.at(1), "6\t\t x\\x0A99\\x09\\x09 forged") << "no forged product line";
    EXPECT_EQ(products.at(2), "JVMPath = /opt/\\x1B[2Jjava");
    EXPECT_EQ(listed({"-l", "-p", "5"}), (std::vector<std::string>{"7", "audit\\x1B]0;x"}));
    std::vector<std::string> report = listed({"-l", "-p", "5", "-o", "7"});
    EXPECT_NE(std::find(report.begin(), report.end(), "SyslogIdent = red\\x1B[31m\\x07on\\x09screen\\xC2\\x9B2J\\x9BK \xc4\x80\xe4\xb8\xad\\xD6\\xD0"), report.end());
    e2e::Result logSet = store.run({"-l", "-p", "5", "-g", "audit\x1b]0;x"});
    EXPECT_EQ(e2e::lines(logSet.out).at(0), "kylogcfg/messages/7(audit\\x1B]0;x,5)");
    EXPECT_NE(logSet.out.find("FileName = a\\x7F.log\n"), std::string::npos) << logSet.out;
    EXPECT_EQ(snapshot(), before);

    // The value itself is stored as given: setting it again changes nothing.
    ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "SyslogIdent=" + ident}).out, added);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Refusals, EveryOriginatorOrLogSetOfAProductNotRegisteredIsSaidToBeNone) {
    std::map<std::string, std::string> before = snapshot();
    expectRun({"-a", "-p", "9", "-o", "ALL", "-s", "DebugLevel=2"}, 21, "", library(21));
    expectRun({"-r", "-p", "9", "-o", "ALL"}, 21, "", library(21));
    expectRun({"-r", "-p", "9", "-o", "ALL", "-s", "DebugLevel"}, 21, "", library(21));
    expectRun({"-r", "-p", "9", "-g", "ALL"}, 21, "", library(21));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Refusals, EveryOriginatorOrLogSetOfAProductWhoseFileIsDamagedIsSaidToBeDamaged) {
    ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=1"}).out, added);
    std::string file = store.path("billing.cfg");
    write(file, e2e::readFile(file) + "no key here\n");
    std::string damaged = library(27) + cause(BRELLOG_REASON_DAMAGED, file + "," + std::to_string(e2e::lines(e2e::readFile(file)).size()));
    std::map<std::string, std::string> before = snapshot();
    expectRun({"-a", "-p", "5", "-o", "ALL", "-s", "DebugLevel=2"}, 27, "", damaged);
    expectRun({"-r", "-p", "5", "-o", "ALL"}, 27, "", damaged);
    expectRun({"-r", "-p", "5", "-g", "ALL"}, 27, "", damaged);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Refusals, ADeletionThatCannotReadTheProductsFileChangesNothing) {
    std::string file = store.path("billing.cfg");
    const struct {
        const char *what;
        void (*make)(const std::string &);
        int status;
        std::string cause;
    } cases[] = {
        {"damaged", [](const std::string &f) { write(f, "[originator 7]\nthis is no key\n"); }, 27,
         cause(BRELLOG_REASON_DAMAGED, file + ",2")},
        {"a folder", [](const std::string &f) { ASSERT_EQ(mkdir(f.c_str(), 0755), 0); }, 25,
         cause(BRELLOG_REASON_NOT_REGULAR, file)},
        {"a FIFO", [](const std::string &f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, 25,
         cause(BRELLOG_REASON_NOT_REGULAR, file)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file);
        c.make(file);
        std::map<std::string, std::string> before = snapshot();
        expectRun({"--delete", "-p", "5"}, c.status, "", library(c.status) + c.cause);
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
        EXPECT_EQ(products(), std::vector<std::string>{"5\t\t billing"});
    }
    // A file that is simply not there yet holds no originators: the product goes.
    fs::remove_all(file);
    expectRun({"--delete", "-p", "5"}, 0, removed, "");
    EXPECT_EQ(products(), std::vector<std::string>{});
}

TEST_F(Refusals, ADamagedHostFileEndsTheProductListingWithItsStatus) {
    ASSERT_EQ(store.run({"-a", "-s", "JVMPath=/opt/java"}).out, added);
    std::string host = store.dir() + "/host.cfg";
    write(host, e2e::readFile(host) + "JVMPath\n");
    // The damaged file cannot name the test catalogue either: the shipped English one speaks.
    e2e::Result r = store.run({"-l"});
    EXPECT_EQ(r.status, 27);
    EXPECT_EQ(r.out, "Registered products:\n5\t\t billing\n");
    EXPECT_EQ(r.err.rfind("A configuration file is damaged and cannot be read", 0), 0u) << r.err;
    ASSERT_EQ(e2e::lines(r.err).size(), 2u) << r.err;
    size_t line = e2e::lines(e2e::readFile(host)).size();
    EXPECT_EQ(e2e::lines(r.err).at(1), host + " is damaged at line " + std::to_string(line) +
                                           "; kylogcfg --check lists every bad line");
}

TEST_F(Refusals, TheSettingsOfAllOriginatorsAreNotListedAndTheRunFails) {
    ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "Default", "-s", "DebugLevel=1"}).out, added);
    expectRun({"-l", "-p", "5", "-o", "ALL"}, 1, "", tool(0x8000d));
}

TEST_F(Refusals, AnAdditionThatAcceptsNoSettingCreatesNoRecord) {
    std::map<std::string, std::string> before = snapshot();
    expectRun({"-a", "-p", "5", "-o", "9", "-s", "Colour=red"}, 1, tool(0x8000c, "Colour"), "");
    expectRun({"-a", "-p", "5", "-g", "audit", "-s", "DebugLevel=9", "-s", "OIDNames=x"}, 1,
              tool(0x80009, "DebugLevel"), "");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(listed({"-l", "-p", "5"}), std::vector<std::string>{});

    // A record that exists is written with what was accepted, as before.
    ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "9", "-s", "DebugLevel=1"}).out, added);
    expectRun({"-a", "-p", "5", "-o", "9", "-s", "Colour=red", "-s", "DebugLevel=4"}, 1, tool(0x8000c, "Colour"), "");
    EXPECT_EQ(listed({"-l", "-p", "5", "-o", "9"}).at(1), "DebugLevel = 4");
}

TEST_F(Refusals, AHostWideRequestClosesWithNotSetAfterEverySettingsOwnMessage) {
    e2e::Result r = store.runPiped({"-r", "-s", "JVMPath", "-s", "Colour", "-s", "LoggingTools.L10nResourceDir=x"});
    EXPECT_EQ(r.status, 55);
    EXPECT_EQ(r.out, tool(0x8000c, "Colour") + library(55));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(e2e::readFile(store.dir() + "/host.cfg").find("L10nResourceDir"), std::string::npos)
        << "the settings after the one not set were still removed";
}

}  // namespace
