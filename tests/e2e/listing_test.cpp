/* End to end through the listings: the product list with the host-wide settings, a
 * product's originators and log sets, and the reports of one originator or log set,
 * compared line by line, on a file and on a pipe; and every value the editing accepts
 * listed back as the report writes it.
 * SPDX-License-Identifier: MIT */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

using Lines = std::vector<std::string>;
using Words = std::vector<std::string>;

// The host-wide line that listings of a default-constructed store end with, even before a test
// adds a host-wide setting; a store built with false does not list it.
const std::string toolsResDirLine = std::string("LoggingTools.L10nResourceDir = ") + e2e::testCatalogue;

// The setting lines of a record holding nothing but defaults, before and after the lines
// in which the two reports differ.
const Lines defaultHead = {
    "LogDirectory = ",         "DebugLevel = 0",          "DiagnosticLevel = 0",
    "DynaReloadInSec = 0",     "LogToStdout = False",     "LogToStderr = False",
    "LogToOslog = False",      "RolloverMode = None",     "LogRecycle = False",
    "MaxLogFileSizeKB = 1024", "RolloverPeriodInSeconds = 86400", "RolloverAtLocalTime = 0:00",
    "NumberOfLogFiles = 10",
};
// An originator's report puts OIDNames and AppMsgLogging between the head and this tail, a log
// set's report only AppMsgLogging. Texts without a value, such as L10nLib or FileName, get no line
// at all, so they are missing from the lists of defaults.
const Lines defaultTail = {"SyslogIdent = ", "SyslogOpt = 0", "SyslogFacility = LOG_USER", "LogFilePermissions = 644"};

// Settings that leave no member at its default, shared by originators and log sets.
const Words everyCommonSetting = {
    "-s", "LogDirectory=/var/log/billing", "-s", "DebugLevel=6",          "-s", "DiagnosticLevel=5",
    "-s", "DynaReloadInSec=30",            "-s", "LogToStdout=true",      "-s", "LogToStderr=True",
    "-s", "LogToOslog=true",               "-s", "RolloverMode=SizeOrTime", "-s", "LogRecycle=true",
    "-s", "MaxLogFileSizeKB=2048",         "-s", "RolloverPeriodInSeconds=3600", "-s", "RolloverAtLocalTime=7:05",
    "-s", "NumberOfLogFiles=5",            "-s", "AppMsgLogging=ON",      "-s", "L10nLib=libbilling.so",
    "-s", "L10nResource=billing",          "-s", "L10nResourceDir=/usr/share/billing", "-s", "SyslogIdent=billing",
    "-s", "SyslogOpt=3",                   "-s", "SyslogFacility=LOG_LOCAL0", "-s", "LogFilePermissions=0640",
};
// What everyCommonSetting must be reported as. Each value differs from its line in defaultHead, so
// a setting that was dropped on the way shows up as a mismatch. Spelling is normalised by the
// report: both "true" and "True" come back as "True".
const Lines fullHead = {
    "LogDirectory = /var/log/billing", "DebugLevel = 6",          "DiagnosticLevel = 5",
    "DynaReloadInSec = 30",            "LogToStdout = True",      "LogToStderr = True",
    "LogToOslog = True",               "RolloverMode = SizeOrTime", "LogRecycle = True",
    "MaxLogFileSizeKB = 2048",         "RolloverPeriodInSeconds = 3600", "RolloverAtLocalTime = 7:05",
    "NumberOfLogFiles = 5",
};
// Kept apart from the head and the tail because its place differs: after AppMsgLogging in an
// originator's report, before FileName in a log set's.
const Lines fullLocalisation = {"L10nLib = libbilling.so", "L10nResource = billing",
                                "L10nResourceDir = /usr/share/billing"};
// The permissions are given as 0640 and reported without the leading zero.
const Lines fullTail = {"SyslogIdent = billing", "SyslogOpt = 3", "SyslogFacility = LOG_LOCAL0",
                        "LogFilePermissions = 640"};

// Puts the parts one after the other in the order given. The tests compare whole reports with the
// result, so the order of the parts is itself checked, as are missing and surplus lines.
Lines joined(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Takes its first argument by value, so shared lists such as everyCommonSetting are never changed.
// The first argument's words stay in front: {"--add", "-p", "5"} with {"-o", "7"} gives --add -p 5
// -o 7.
Words with(Words words, const Words &more)
{
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// GoogleTest builds a new fixture object for each test, so each starts from its own store object
// with product 5 as the only product registered here. The 5 in the expected headings is this
// product.
class Listing : public ::testing::Test {
protected:
    // A product registered as 5 "billing".
    void SetUp() override { ASSERT_EQ(run({"--add", "-p", "5", "-n", "billing", "-c", store.path("5.cfg")}).status, 0); }
    // Checks nothing itself, so tests that expect a failure or a special status call this rather
    // than listed().
    e2e::Result run(const Words &words) { return store.run(words); }
    // Runs a successful listing and gives its standard output as lines.
    Lines listed(const Words &words)
    {
        // The checks are EXPECT, not ASSERT, because a fatal assertion can only return from a
        // function that returns void. After a failed run the caller therefore still gets whatever
        // lines were printed.
        e2e::Result r = run(words);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return e2e::lines(r.out);
    }
    // The words must name the record first, with -o or -g, and then its settings. A failed ASSERT
    // leaves only this helper: the test is marked as failed but goes on with its next statement.
    void add(const Words &words) { ASSERT_EQ(run(with({"--add", "-p", "5"}, words)).status, 0); }

    // Built with its default argument, which is what gives the listings their
    // LoggingTools.L10nResourceDir line.
    e2e::Store store;
};

/* ---- the product list ---- */

TEST_F(Listing, ProductsWithTheHostWideSettingsJVMPathFirst)
{
    ASSERT_EQ(run({"--add", "-p", "6", "-n", "audit,aud", "-c", store.path("6.cfg")}).status, 0);
    // JVMPath has no line while it is not set; the second heading is there for the resource folder
    // alone.
    EXPECT_EQ(listed({"--list"}), (Lines{"kylogcfg/messages/2", "5\t\t billing", "6\t\t audit,aud",
                                         "kylogcfg/messages/5", toolsResDirLine}));
    // Set after the resource folder was already in the store, yet expected in front of it: the
    // order is the report's, not that of the edits.
    ASSERT_EQ(run({"--add", "-s", "JVMPath=/opt/jvm/bin/java"}).status, 0);
    EXPECT_EQ(listed({"--list"}), (Lines{"kylogcfg/messages/2", "5\t\t billing", "6\t\t audit,aud",
                                         "kylogcfg/messages/5", "JVMPath = /opt/jvm/bin/java", toolsResDirLine}));
    // Quiet mode drops both headings and leaves products and settings with nothing between them.
    EXPECT_EQ(listed({"--list", "-q"}), (Lines{"5\t\t billing", "6\t\t audit,aud", "JVMPath = /opt/jvm/bin/java",
                                               toolsResDirLine}));
}

// Without the test catalogue the headings are the real catalogue's English texts.
TEST(ListingWithoutHostWideSettings, TheProductHeadingAloneOrWithOneSetting)
{
    // Passing false gives a store without the host-wide resource folder, so the first listing has
    // no setting to show.
    e2e::Store store(false);
    e2e::Result r = store.run({"--list"});
    EXPECT_EQ(r.status, 0);
    Lines empty = e2e::lines(r.out);
    // Fatal, because empty[0] is read further down. The single line is the product heading,
    // printed even with no product; the host-wide heading appears only once there is a setting
    // below it.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(r.err, "");

    ASSERT_EQ(store.run({"--add", "-s", "JVMPath=/opt/jvm"}).status, 0);
    Lines withJvm = e2e::lines(store.run({"--list"}).out);
    // Three lines: the product heading, the host-wide heading and the setting. Only the first and
    // the last are compared by content.
    ASSERT_EQ(withJvm.size(), 3u);
    EXPECT_EQ(withJvm[0], empty[0]);
    EXPECT_EQ(withJvm[2], "JVMPath = /opt/jvm");
}

/* ---- a product's originators and log sets ---- */

TEST_F(Listing, OriginatorsThenLogSetsInTheOrderStored)
{
    // The edits mix originators with log sets and follow neither numeric nor alphabetical order. A
    // listing that sorted its entries, or did not group them by kind, would fail the comparison.
    add({"-o", "20", "-s", "DebugLevel=1"});
    add({"-g", "zeta", "-s", "DebugLevel=1"});
    add({"-o", "Default", "-s", "DebugLevel=1"});
    add({"-o", "4", "-s", "DebugLevel=1"});
    add({"-g", "alpha", "-s", "DebugLevel=1"});
    EXPECT_EQ(listed({"--list", "-p", "5"}), (Lines{"kylogcfg/messages/3(5)", "20", "Default", "4",
                                                    "kylogcfg/messages/8(5)", "zeta", "alpha"}));
    // The product is found by its name here, and without the headings nothing marks where the log
    // sets begin.
    EXPECT_EQ(listed({"--list", "-p", "billing", "-q"}), (Lines{"20", "Default", "4", "zeta", "alpha"}));
}

// The originators' heading is printed even when nothing follows it, while the log sets' heading
// needs at least one log set.
TEST_F(Listing, OnlyLogSetsOrNeither)
{
    EXPECT_EQ(listed({"--list", "-p", "5"}), Lines{"kylogcfg/messages/3(5)"});
    add({"-g", "audit", "-s", "DebugLevel=1"});
    EXPECT_EQ(listed({"--list", "-p", "5"}), (Lines{"kylogcfg/messages/3(5)", "kylogcfg/messages/8(5)", "audit"}));
}

/* ---- the reports ---- */

TEST_F(Listing, OriginatorReportOfDefaults)
{
    // Stores a value equal to the default: the originator must be listed by the product or the
    // report is refused, yet every line must still show a default.
    add({"-o", "7", "-s", "DebugLevel=0"});
    Lines expected = joined({{"kylogcfg/messages/4(7,5)"}, defaultHead, {"OIDNames = ", "AppMsgLogging = OFF"},
                             defaultTail});
    EXPECT_EQ(listed({"--list", "-p", "5", "-o", "7"}), expected);
}

// Compares the report read from a pipe as well, so both ways of capturing the output must give the
// same lines.
TEST_F(Listing, OriginatorReportOfEverySetting)
{
    add(with({"-o", "7", "-s", "OIDNames=1,2"}, everyCommonSetting));
    // The localisation texts follow AppMsgLogging here; the log set report has them before
    // FileName.
    Lines expected = joined({{"kylogcfg/messages/4(7,5)"}, fullHead, {"OIDNames = 1,2", "AppMsgLogging = ON"},
                             fullLocalisation, fullTail});
    EXPECT_EQ(listed({"--list", "-p", "5", "-o", "7"}), expected);
    EXPECT_EQ(e2e::lines(store.runPiped({"--list", "-p", "5", "-o", "7"}).out), expected);
}

// The heading names the log set first and then the product. Unlike an originator's report, this
// one has no OIDNames line, not even an empty one.
TEST_F(Listing, LogSetReportOfDefaults)
{
    add({"-g", "audit", "-s", "DebugLevel=0"});
    Lines expected = joined({{"kylogcfg/messages/7(audit,5)"}, defaultHead, {"AppMsgLogging = OFF"}, defaultTail});
    EXPECT_EQ(listed({"--list", "-p", "5", "-g", "audit"}), expected);
}

TEST_F(Listing, LogSetReportOfEverySetting)
{
    // FileName and the three OID settings given here appear only in the log set report, so they
    // are added to the common settings instead of being part of them.
    add(with({"-g", "audit", "-s", "FileName=audit.log", "-s", "OIDAppMsgLogging=7", "-s", "OIDDebugLogging=7,8",
              "-s", "OIDDiagLogging=9"},
             everyCommonSetting));
    Lines expected = joined({{"kylogcfg/messages/7(audit,5)"}, fullHead, fullLocalisation,
                             {"FileName = audit.log", "AppMsgLogging = ON", "OIDAppMsgLogging = 7",
                              "OIDDebugLogging = 7,8", "OIDDiagLogging = 9"},
                             fullTail});
    EXPECT_EQ(listed({"--list", "-p", "5", "-g", "audit"}), expected);
    EXPECT_EQ(e2e::lines(store.runPiped({"--list", "-p", "5", "-g", "audit"}).out), expected);
}

// The read of a log set that is not stored delivers a record of defaults with a status of
// its own: the report is printed and that status ends the run.
TEST_F(Listing, ALogSetNotStoredIsReportedWithTheReadsStatus)
{
    // Uses run() because listed() would report status 6 as a failure.
    e2e::Result r = run({"--list", "-p", "5", "-g", "nosuch"});
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(e2e::lines(r.out), joined({{"kylogcfg/messages/7(nosuch,5)"}, defaultHead, {"AppMsgLogging = OFF"},
                                         defaultTail}));
    EXPECT_EQ(r.err, "");
}

TEST_F(Listing, AllAsLogSetReportsTheDefaultLogSet)
{
    // A value other than the default, so that the comparison with ALL proves that the stored
    // record was read and not a record of defaults.
    add({"-g", "Default", "-s", "LogToStderr=true"});
    Lines expected = listed({"--list", "-p", "5", "-g", "Default"});
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected[0], "kylogcfg/messages/7(Default,5)");
    EXPECT_NE(std::find(expected.begin(), expected.end(), "LogToStderr = True"), expected.end());
    // The comparison includes the heading, so a run given ALL must name the log set as Default.
    EXPECT_EQ(listed({"--list", "-p", "5", "-g", "ALL"}), expected);
}

// ALL is no listing, and is checked against the product as the default originator; an
// originator the product does not list is refused by that same check.
TEST_F(Listing, AllOriginatorsOrOneTheProductDoesNotListIsRefused)
{
    // With Default stored, the check made for ALL finds its originator, and the refusal carries a
    // code of its own, 524301, instead of the 524288 that the unlisted 8 gets.
    add({"-o", "Default", "-s", "DebugLevel=1"});
    struct {
        const char *originator;
        int status;
        const char *err;
    } const cases[] = {{"ALL", 1, "kylogcfg/errorcodes/524301\n"}, {"8", 1, "kylogcfg/errorcodes/524288\n"}};
    for (const auto &c : cases) {
        e2e::Result r = run({"--list", "-p", "5", "-o", c.originator});
        EXPECT_EQ(r.status, c.status) << c.originator;
        EXPECT_EQ(r.out, "") << c.originator;
        EXPECT_EQ(r.err, c.err) << c.originator;
    }
}

TEST_F(Listing, QuietModeKeepsEveryLineButTheHeading)
{
    // As in the report of defaults, this only makes the originator exist. The expected lines are
    // that report's without its first.
    add({"-o", "7", "-s", "DebugLevel=0"});
    EXPECT_EQ(listed({"--list", "-p", "5", "-o", "7", "-q"}),
              joined({defaultHead, {"OIDNames = ", "AppMsgLogging = OFF"}, defaultTail}));
}

TEST_F(Listing, HeadingsAndLinesKeepTheirOrderOnAPipe)
{
    add({"-o", "7", "-s", "DebugLevel=1"});
    add({"-g", "audit", "-s", "DebugLevel=1"});
    // C standard output is usually buffered differently on a pipe, so text written by separate
    // routes could change places there. The listings with two headings are the ones where that
    // would show.
    for (const Words &words : {Words{"--list"}, Words{"--list", "-p", "5"}}) {
        e2e::Result piped = store.runPiped(words);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.out, run(words).out);
    }
    // Spelled out in full, since the loop only shows that both outputs agree, not that their order
    // is right.
    EXPECT_EQ(store.runPiped({"--list", "-p", "5"}).out,
              "kylogcfg/messages/3(5)\n7\nkylogcfg/messages/8(5)\naudit\n");
}

/* ---- round trip: what the editing accepts is listed back as the report writes it ---- */

struct RoundTrip {
    // The NAME=VALUE word as it is passed after -s.
    const char *setting;
    // The whole line expected in the report, compared for equality and not as a part of a line.
    const char *line;
    const char *before = nullptr;  // set first where the line would also be the default
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTrip. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.setting; }

// Inherits the setup of Listing, so product 5 is registered anew for each value and no case sees
// the settings of another.
class ListedBack : public Listing, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(ListedBack, AsTheReportWritesIt)
{
    // rfind with position 0 can match only at the start, so this asks whether the setting begins
    // with "FileName". That one belongs to log sets; the other cases are all settings an
    // originator accepts.
    const char *target = std::string(GetParam().setting).rfind("FileName", 0) == 0 ? "-g" : "-o";
    const char *name = *target == 'g' ? "audit" : "7";
    // A separate run before the one under test. For "DiagnosticLevel=0" it stores 4 first;
    // otherwise the expected "DiagnosticLevel = 0" would be found even if the edit had done
    // nothing.
    if (GetParam().before) add({target, name, "-s", GetParam().before});
    add({target, name, "-s", GetParam().setting});
    Lines lines = listed({"--list", "-p", "5", target, name, "-q"});
    EXPECT_NE(std::find(lines.begin(), lines.end(), GetParam().line), lines.end()) << ::testing::PrintToString(lines);
}

// Numbers are read up to the first character that does not fit, and a unit is not applied: "10MB"
// gives 10, " 15s" gives 15, and a word such as "weekly" gives 0. Leading zeros go, so 0006
// becomes 6. The two longest numbers are the largest unsigned and signed 64-bit values and must
// come back whole. Times lose their seconds and get two-digit minutes: 12:30:15 becomes 12:30 and
// 0:7 becomes 0:07. The short facility name "local7" is reported as LOG_LOCAL7.
INSTANTIATE_TEST_SUITE_P(
    AcceptedValues, ListedBack,
    ::testing::Values(
        RoundTrip{"LogDirectory=/srv/logs dir", "LogDirectory = /srv/logs dir"},
        RoundTrip{"DebugLevel=0006", "DebugLevel = 6"}, RoundTrip{"DiagnosticLevel=0", "DiagnosticLevel = 0", "DiagnosticLevel=4"},
        RoundTrip{"DynaReloadInSec= 15s", "DynaReloadInSec = 15"},
        RoundTrip{"DynaReloadInSec=never", "DynaReloadInSec = 0", "DynaReloadInSec=30"},
        RoundTrip{"LogToStdout=True", "LogToStdout = True"}, RoundTrip{"LogToStderr=true", "LogToStderr = True"},
        RoundTrip{"LogToOslog=True", "LogToOslog = True"}, RoundTrip{"LogRecycle=true", "LogRecycle = True"},
        RoundTrip{"RolloverMode=Size", "RolloverMode = Size"}, RoundTrip{"RolloverMode=Period", "RolloverMode = Period"},
        RoundTrip{"RolloverMode=SizeOrPeriod", "RolloverMode = SizeOrPeriod"},
        RoundTrip{"MaxLogFileSizeKB=10MB", "MaxLogFileSizeKB = 10"},
        RoundTrip{"MaxLogFileSizeKB=18446744073709551615", "MaxLogFileSizeKB = 18446744073709551615"},
        RoundTrip{"RolloverPeriodInSeconds=0", "RolloverPeriodInSeconds = 0"},
        RoundTrip{"RolloverPeriodInSeconds=weekly", "RolloverPeriodInSeconds = 0"},
        RoundTrip{"RolloverPeriodInSeconds=9223372036854775807", "RolloverPeriodInSeconds = 9223372036854775807"},
        RoundTrip{"RolloverAtLocalTime=7:05", "RolloverAtLocalTime = 7:05"},
        RoundTrip{"RolloverAtLocalTime=23:59", "RolloverAtLocalTime = 23:59"},
        RoundTrip{"RolloverAtLocalTime=0:7", "RolloverAtLocalTime = 0:07"},
        RoundTrip{"RolloverAtLocalTime=12:30:15", "RolloverAtLocalTime = 12:30"},
        RoundTrip{"NumberOfLogFiles=007", "NumberOfLogFiles = 7"},
        RoundTrip{"OIDNames=1,2,3", "OIDNames = 1,2,3"}, RoundTrip{"AppMsgLogging=on", "AppMsgLogging = ON"},
        RoundTrip{"L10nLib=libmsg.so", "L10nLib = libmsg.so"},
        RoundTrip{"L10nResource=msgs", "L10nResource = msgs"},
        RoundTrip{"L10nResourceDir=/usr/share/msgs", "L10nResourceDir = /usr/share/msgs"},
        RoundTrip{"FileName=audit.log", "FileName = audit.log"},
        RoundTrip{"SyslogIdent=billing", "SyslogIdent = billing"}, RoundTrip{"SyslogOpt=11 options", "SyslogOpt = 11"},
        RoundTrip{"SyslogFacility=LOG_DAEMON", "SyslogFacility = LOG_DAEMON"},
        RoundTrip{"SyslogFacility=local7", "SyslogFacility = LOG_LOCAL7"},
        RoundTrip{"LogFilePermissions=0644", "LogFilePermissions = 644"},
        RoundTrip{"LogFilePermissions=600", "LogFilePermissions = 600"},
        RoundTrip{"LogFilePermissions=0", "LogFilePermissions = 0"}));

}  // namespace
