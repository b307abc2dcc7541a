/* End to end through the editing operations: registering and unregistering products,
 * adding and removing settings of originators and log sets, deleting a product's
 * configuration and the host-wide settings, each checked afterwards through what the
 * store holds as the tool lists it or as the product's configuration file reads.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <stdint.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

using Lines = std::vector<std::string>;

// Builds the exact line for one of the tool's own codes, which is printed in decimal:
// tool(0x8000c, "Colour") gives "kylogcfg/errorcodes/524300(Colour)" and a newline, and without an
// argument the brackets are left out too.
std::string tool(int64_t code, const std::string &args = "")
{
    std::string text = "kylogcfg/errorcodes/" + std::to_string(code);
    return text + (args.empty() ? "" : "(" + args + ")") + "\n";
}
// The library's statuses carry their own prefix, so an expectation also pins which side refused:
// library(0x8000f) ends in 524303.
std::string library(int code) { return "brellog/errorcodes/" + std::to_string(code) + "\n"; }
const std::string added = "kylogcfg/messages/1\n";
const std::string removed = "kylogcfg/messages/0\n";

// Matches whole lines, so spacing and case must be as the tool prints them: a setting given as
// "true" is looked up as "True".
bool has(const Lines &lines, const std::string &line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

// Gtest makes a new fixture, and with it a new store object, for each test. Product 5, named
// billing, is registered before the body starts, so a test may use it at once but must add the
// originators and log sets it needs.
class Editing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps gtest from running the test's body, so no test goes on
        // without product 5.
        ASSERT_EQ(store.run({"--add", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}).out, added);
    }
    // Runs the tool and expects it to succeed with the one message given.
    void expectDone(const std::vector<std::string> &words, const std::string &message)
    {
        // The two streams are compared apart and in full, so an extra line on either fails the
        // test even when the exit status is 0.
        e2e::Result r = store.run(words);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(r.err, "");
    }
    // The setting lines of an originator's (-o) or a log set's (-g) report.
    Lines report(const std::string &option, const std::string &target)
    {
        // With -q the report leaves out its opening message line, such as
        // kylogcfg/messages/4(112,5), and what comes back can be compared as plain setting lines.
        e2e::Result r = store.run({"--list", "-p", "5", option, target, "-q"});
        EXPECT_EQ(r.status, 0) << r.err;
        return e2e::lines(r.out);
    }
    // Log sets are listed here beside the originators, so a test that stores both must expect
    // both, as in "7" and "Default".
    Lines originators() { return e2e::lines(store.run({"--list", "-p", "5", "-q"}).out); }
    // The product lines of the product list, without the host-wide settings.
    Lines products()
    {
        Lines found;
        for (const std::string &line : e2e::lines(store.run({"--list", "-q"}).out)) {
            // Two tabs and a space mark a product: "5\t\t billing" is kept, while a host-wide line
            // such as "JVMPath = /opt/jvm" is dropped.
            if (line.find("\t\t ") != std::string::npos) found.push_back(line);
        }
        return found;
    }
    // The file as it stands on disk, which shows what a report would not. A deleted file reads as
    // an empty string, and the deletion test counts on that.
    std::string configuration() { return e2e::readFile(store.path("billing.cfg")); }

    e2e::Store store;
};

TEST_F(Editing, RegisteringListsTheProductAndUnregisteringRemovesIt)
{
    EXPECT_EQ(products(), Lines{"5\t\t billing"});
    // Registering number 5 again is accepted and brings a second name, bill, which the next
    // command uses in place of the number.
    expectDone({"--add", "-p", "5", "-n", "billing,bill", "-c", store.path("billing.cfg")}, added);
    expectDone({"--add", "-p", "bill", "-o", "7", "-s", "DebugLevel=1"}, added);
    // Unregistering goes through although originator 7 still has a record; a deletion would be
    // refused in that state.
    expectDone({"--remove", "-p", "billing"}, removed);
    EXPECT_EQ(products(), Lines{});
    EXPECT_EQ(store.run({"--list", "-p", "billing"}).err, tool(0x80000));
}

TEST_F(Editing, RegisteringRefusesAPathWithoutSlash)
{
    e2e::Result r = store.run({"--add", "-p", "6", "-n", "audit", "-c", "audit.cfg"});
    // An exit status holds only the low byte of a code, here 3, so the full code, 524288 + 3 =
    // 524291, can be read from the error line alone.
    EXPECT_EQ(r.status, 0x80003 & 0xff);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kylogcfg/errorcodes/524291\n");
    EXPECT_EQ(products(), Lines{"5\t\t billing"});
}

TEST_F(Editing, SettingsOfOneOriginatorAreAddedChangedAndRemoved)
{
    expectDone({"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=3", "-s", "LogToStdout=true"}, added);
    // A second addition merges into the record: DebugLevel goes from 3 to 5, and LogToStdout, not
    // named here, stays.
    expectDone({"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=5"}, added);
    Lines lines = report("-o", "7");
    EXPECT_TRUE(has(lines, "DebugLevel = 5"));
    EXPECT_TRUE(has(lines, "LogToStdout = True"));

    // A removal takes the bare key. The record stays, and the removed setting is listed with the
    // value it has when unset, 0.
    expectDone({"--remove", "-p", "5", "-o", "7", "-s", "DebugLevel"}, removed);
    lines = report("-o", "7");
    EXPECT_TRUE(has(lines, "DebugLevel = 0"));
    EXPECT_TRUE(has(lines, "LogToStdout = True"));
}

TEST_F(Editing, AKeyOutsideTheTableIsReportedAndTheGoodOnesAreStored)
{
    e2e::Result r = store.run({"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=4", "-s", "Colour=red", "-s",
                               "LogToStderr=True"});
    // A partly accepted addition ends with 1, not with the low byte of the code it prints, which
    // would be 12.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tool(0x8000c, "Colour"));
    Lines lines = report("-o", "7");
    EXPECT_TRUE(has(lines, "DebugLevel = 4"));
    EXPECT_TRUE(has(lines, "LogToStderr = True"));
}

TEST_F(Editing, ARejectedValueIsNamedAndTheRecordKeepsTheAcceptedOnes)
{
    e2e::Result r = store.run({"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=9", "-s", "NumberOfLogFiles=3",
                               "-s", "RolloverAtLocalTime=24:00"});
    EXPECT_EQ(r.status, 1);
    // Both refusals come out of one run, in the order the settings were given; the first does not
    // stop the check of the later ones.
    EXPECT_EQ(r.out, tool(0x80009, "DebugLevel") + tool(0x80009, "RolloverAtLocalTime"));
    Lines lines = report("-o", "7");
    EXPECT_TRUE(has(lines, "NumberOfLogFiles = 3"));
    EXPECT_TRUE(has(lines, "DebugLevel = 0"));
    EXPECT_TRUE(has(lines, "RolloverAtLocalTime = 0:00"));
}

// A missing value, and a value that passes the tool's rule but that the library refuses,
// leave the record unwritten and say why.
TEST_F(Editing, ASettingThatEndsTheAdditionWritesNothingAndSaysWhy)
{
    struct Case {
        std::string setting, out, err;
    };
    // The tool stops the first case itself and reports on standard output. The second gets as far
    // as the library, whose status 23 appears on standard error.
    for (const Case &c : {Case{"LogDirectory=", tool(0x80009, "LogDirectory"), ""},
                          Case{"SyslogFacility=bogus", "", library(23)}}) {
        e2e::Result r = store.run({"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=2", "-s", c.setting});
        EXPECT_EQ(r.status, 1) << c.setting;
        EXPECT_EQ(r.out, c.out) << c.setting;
        EXPECT_EQ(r.err, c.err) << c.setting;
        // DebugLevel=2 is valid and came first, yet originator 7 has no record: one ending setting
        // discards the whole addition.
        EXPECT_EQ(originators(), Lines{}) << c.setting;
    }
}

TEST_F(Editing, TheDefaultOriginatorIsOriginator112)
{
    expectDone({"--add", "-p", "5", "-o", "Default", "-s", "DiagnosticLevel=2"}, added);
    EXPECT_EQ(originators(), Lines{"Default"});
    EXPECT_TRUE(has(report("-o", "112"), "DiagnosticLevel = 2"));
    // The name is accepted in lower case too, and the message shows the number 112 where the
    // listing of originators shows "Default".
    EXPECT_EQ(e2e::lines(store.run({"--list", "-p", "5", "-o", "default"}).out).at(0), "kylogcfg/messages/4(112,5)");
}

// A removal tests the originator given against the product's, and ALL stands for the
// default originator there: the product must have it for ALL to be accepted.
TEST_F(Editing, AllOriginatorsGetTheSettingsOrLoseTheirConfiguration)
{
    expectDone({"--add", "-p", "5", "-o", "Default", "-s", "DebugLevel=1"}, added);
    expectDone({"--add", "-p", "5", "-o", "8", "-s", "DebugLevel=2", "-s", "LogToOslog=true"}, added);
    expectDone({"--add", "-p", "5", "-g", "audit", "-s", "DebugLevel=1"}, added);
    expectDone({"--add", "-p", "5", "-o", "ALL", "-s", "DebugLevel=6"}, added);
    EXPECT_TRUE(has(report("-o", "112"), "DebugLevel = 6"));
    EXPECT_TRUE(has(report("-o", "8"), "DebugLevel = 6"));
    EXPECT_TRUE(has(report("-g", "audit"), "DebugLevel = 1"));  // a log set is no originator

    // Originator 112 never had LogToOslog set, and the removal over all originators still counts
    // as done.
    expectDone({"--remove", "-p", "5", "-o", "all", "-s", "LogToOslog"}, removed);
    EXPECT_TRUE(has(report("-o", "8"), "LogToOslog = False"));
    EXPECT_TRUE(has(report("-o", "8"), "DebugLevel = 6"));

    expectDone({"--remove", "-p", "5", "-o", "All"}, removed);
    EXPECT_EQ(originators(), Lines{"audit"});  // the log set's line: every originator is gone
}

TEST_F(Editing, AllOriginatorsOfAProductWithoutRecordsIsNothingToDo)
{
    // ALL reaches the originators that have records and creates none, so with no records the
    // command succeeds and the listing stays empty.
    expectDone({"--add", "-p", "5", "-o", "ALL", "-s", "DebugLevel=6"}, added);
    EXPECT_EQ(originators(), Lines{});
}

TEST_F(Editing, LogSetsAreAddedAndRemovedOneOrAll)
{
    expectDone({"--add", "-p", "5", "-g", "audit", "-s", "FileName=audit.log", "-s", "DebugLevel=2"}, added);
    // For log sets ALL does create a record: no command names the log set Default, yet it is
    // stored afterwards.
    expectDone({"--add", "-p", "5", "-g", "ALL", "-s", "LogToStdout=true"}, added);
    expectDone({"--add", "-p", "5", "-o", "7", "-s", "LogToStdout=true"}, added);
    EXPECT_TRUE(has(report("-g", "audit"), "FileName = audit.log"));
    EXPECT_TRUE(has(report("-g", "Default"), "LogToStdout = True"));

    expectDone({"--remove", "-p", "5", "-g", "all", "-s", "LogToStdout"}, removed);
    EXPECT_TRUE(has(report("-g", "Default"), "LogToStdout = False"));
    EXPECT_TRUE(has(report("-o", "7"), "LogToStdout = True"));

    expectDone({"--remove", "-p", "5", "-g", "audit"}, removed);
    // "Default" is the log set here, as no default originator was added. The extra parentheses
    // keep the macro from splitting the list at its comma.
    EXPECT_EQ(originators(), (Lines{"7", "Default"}));
    expectDone({"--remove", "-p", "5", "-g", "ALL"}, removed);
    EXPECT_EQ(originators(), Lines{"7"});
}

// While another process holds the store, a change waits once for the lock timeout and then
// says that the store is held, also when the command names the product by its name; a
// listing reads on.
TEST_F(Editing, AStoreHeldByAnotherProcessIsSaidToBeHeld)
{
    expectDone({"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=3"}, added);
    // A flock belongs to the open file, so this process keeps it while the tool runs. O_CLOEXEC
    // keeps the descriptor from programs started meanwhile, which would otherwise share the lock.
    int lock = open((store.dir() + "/store.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"--add", "-p", "billing", "-o", "7", "-s", "DebugLevel=4"},
          std::vector<std::string>{"--remove", "-p", "billing", "-o", "7"}, std::vector<std::string>{"--delete", "-p", "5"},
          std::vector<std::string>{"--add", "-s", "JVMPath=/opt/jvm"}}) {
        e2e::Result r = store.run(words, {"BRELLOG_LOCK_TIMEOUT=1"});
        EXPECT_EQ(r.status, 24) << words[0];
        // Joining the streams lets the message come on either one, but it must come exactly once
        // and alone.
        EXPECT_EQ(r.out + r.err, library(24)) << words[0];
    }
    // A listing takes no lock: it reads what the holder has not changed.
    e2e::Result listing = store.run({"--list", "-p", "billing", "-o", "7"}, {"BRELLOG_LOCK_TIMEOUT=0"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_TRUE(has(e2e::lines(listing.out), "DebugLevel = 3"));
    // Closing the only descriptor releases the lock. The value is still 3, so the refused change
    // to 4 was not applied late.
    close(lock);
    EXPECT_TRUE(has(report("-o", "7"), "DebugLevel = 3"));
}

TEST_F(Editing, RemovingSettingsOfALogSetNotStoredSaysSo)
{
    std::string before = configuration();
    e2e::Result r = store.run({"--remove", "-p", "5", "-g", "nosuch", "-s", "DebugLevel"});
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out, "");
    // For a log set the library gives the answer, status 6; an originator that the product does
    // not list is refused with the tool's own code 0x80000.
    EXPECT_EQ(r.err, library(6));
    EXPECT_EQ(configuration(), before);
}

TEST_F(Editing, OriginatorAndLogSetSettingsStayWhereTheyBelong)
{
    e2e::Result r = store.run({"--add", "-p", "5", "-g", "audit", "-s", "OIDNames=1", "-s", "DebugLevel=1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    r = store.run({"--add", "-p", "5", "-o", "7", "-s", "FileName=x.log", "-s", "DebugLevel=1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Searching the whole file shows that the refused FileName was not stored under any record,
    // not just that originator 7's report lacks it.
    EXPECT_EQ(configuration().find("x.log"), std::string::npos);
    EXPECT_TRUE(has(report("-g", "audit"), "DebugLevel = 1"));
    EXPECT_TRUE(has(report("-o", "7"), "DebugLevel = 1"));
}

TEST_F(Editing, RemovingAnUnknownKeyStillRemovesTheOthers)
{
    expectDone({"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=3", "-s", "LogToStdout=true"}, added);
    e2e::Result r = store.run({"--remove", "-p", "5", "-o", "7", "-s", "Colour", "-s", "DebugLevel"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tool(0x8000c, "Colour"));
    // The unknown key is reported twice: by the tool, which names it on standard output, and by
    // the library's status on standard error.
    EXPECT_EQ(r.err, library(0x8000f));
    EXPECT_TRUE(has(report("-o", "7"), "DebugLevel = 0"));
}

TEST_F(Editing, RemovingAnOriginatorTheProductDoesNotListIsRefused)
{
    e2e::Result r = store.run({"--remove", "-p", "5", "-o", "9"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, tool(0x80000));
}

TEST_F(Editing, DeletionWaitsUntilTheOriginatorsAreGone)
{
    expectDone({"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=3"}, added);
    e2e::Result refused = store.run({"--delete", "-p", "5"});
    EXPECT_EQ(refused.status, 1);
    // The refusal is a message on standard output, not an error code, and the file must still have
    // its content.
    EXPECT_EQ(refused.out, "kylogcfg/messages/6\n");
    EXPECT_NE(configuration(), "");

    expectDone({"--remove", "-p", "5", "-o", "7"}, removed);
    expectDone({"--delete", "-p", "5"}, removed);
    EXPECT_EQ(configuration(), "");
    EXPECT_EQ(products(), Lines{});
}

TEST_F(Editing, DeletingAProductNoLongerRegisteredFailsWithTheLibrarysStatus)
{
    expectDone({"--remove", "-p", "5"}, removed);
    e2e::Result r = store.run({"--delete", "-p", "5"});
    EXPECT_EQ(r.status, 21);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, library(21));
}

TEST_F(Editing, HostWideSettingsAreSetListedAndRemoved)
{
    expectDone({"--add", "-s", "JVMPath=/opt/jvm/bin/java"}, added);
    EXPECT_TRUE(has(e2e::lines(store.run({"--list", "-q"}).out), "JVMPath = /opt/jvm/bin/java"));
    expectDone({"--remove", "-s", "JVMPath"}, removed);
    EXPECT_FALSE(has(e2e::lines(store.run({"--list", "-q"}).out), "JVMPath = /opt/jvm/bin/java"));

    e2e::Result r = store.run({"--remove", "-s", "JVMPath"});
    EXPECT_EQ(r.status, 55);
    // Here the library's status comes on standard output, unlike the failed deletion of an
    // unregistered product, which reports on standard error.
    EXPECT_EQ(r.out, library(55));
    EXPECT_EQ(r.err, "");
}

TEST_F(Editing, HostWideRequestsRefuseOtherKeysAndMissingValues)
{
    e2e::Result r = store.run({"--add", "-s", "DebugLevel=3", "-s", "JVMPath=/opt/jvm"});
    // A host-wide request ends with the low byte of the code, 12, where a product's setting with
    // an unknown key ends with 1. The valid JVMPath after the refused key is stored all the same.
    EXPECT_EQ(r.status, 0x8000c & 0xff);
    EXPECT_EQ(r.out, tool(0x8000c, "DebugLevel"));
    EXPECT_TRUE(has(e2e::lines(store.run({"--list", "-q"}).out), "JVMPath = /opt/jvm"));

    r = store.run({"--add", "-s", "JVMPath"});
    EXPECT_EQ(r.status, 0x80009 & 0xff);
    EXPECT_EQ(r.out, tool(0x80009, "JVMPath"));
    // A key without a value is refused and does not clear the setting: the path stored before is
    // still listed.
    EXPECT_TRUE(has(e2e::lines(store.run({"--list", "-q"}).out), "JVMPath = /opt/jvm"));
}

TEST_F(Editing, QuietModePrintsNothingAndStillChangesTheStore)
{
    e2e::Result r = store.run({"-q", "--add", "-p", "5", "-o", "7", "-s", "DebugLevel=2", "-s", "Colour=red"});
    // With both streams silent, the exit status is the one sign that Colour was refused.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_TRUE(has(report("-o", "7"), "DebugLevel = 2"));
}

}  // namespace
