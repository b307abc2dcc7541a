/* The rule of every setting key when settings are applied to a record: which values
 * are applied and with what number, which are rejected with or without a message, which
 * are passed over, and how the list as a whole ends.
 * SPDX-License-Identifier: MIT */
#include "operations.h"
#include "tool_fixture.h"

namespace {

// Which record a setting is applied to. The kind can decide the outcome by itself: OIDNames is
// taken by an originator but refused for a log set, and FileName the other way round.
enum Kind { ORIGINATOR, LOG_SET };
// Each outcome fixes four things that the test checks together: the setter call, the returned
// status, the count of accepted settings and the text on the tool's output.
enum Outcome {
    APPLIED,      // the logged call below is made
    REJECTED,     // message 0x80009, no call
    // Only the message is left out: the status is still KYLOG_ERR_SOME_SETTINGS and the setting is
    // not counted as accepted.
    SILENT,       // rejected without a message
    UNKNOWN_KEY,  // message 0x8000c, no call
    // Counted as accepted all the same, so a list of one such setting ends with status 0 and a
    // count of 1.
    PASSED_OVER,  // no call, no message, no effect on the status
};

// One row is one setting applied alone to a fresh record, so no row depends on those before it.
struct Case {
    const char *key;
    const char *value;
    Kind kind;
    Outcome outcome;
    // The setter's name and arguments as the fake library logs them. It is null in rows without a
    // call, but an APPLIED row must have it, since the test builds a std::string from it.
    const char *call;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show a failing
// row as key=value instead of as raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.key << "=" << c.value << (c.kind == LOG_SET ? " (log set)" : ""); }

// Some values probe conversions. 4294967299 is 2^32 + 3, which would pass as level 3 if cut to 32
// bits, and 4294967296:00 would likewise become hour 0. Times become seconds since midnight: 7:05
// is 7 * 3600 + 5 * 60 = 25500. Permissions are octal but logged in decimal: 644 is 6 * 64 + 4 * 8
// + 4 = 420. In "%d:%d" a number may follow blanks but the colon may not, so "12: 30" is read and
// "12 :30" is not.
const Case cases[] = {
    // texts: anything but the empty text, handed over unchanged
    {"LogDirectory", "/var/log/app", ORIGINATOR, APPLIED, "brelLogCfgSetDirectory /var/log/app (null)"},
    {"LogDirectory", "", ORIGINATOR, REJECTED, nullptr},
    {"OIDNames", "1,2", ORIGINATOR, APPLIED, "brelLogCfgSetOIDNames 1,2"},
    {"OIDNames", "", ORIGINATOR, REJECTED, nullptr},
    {"OIDNames", "1,2", LOG_SET, SILENT, nullptr},
    {"L10nLib", "libmsg.so", ORIGINATOR, APPLIED, "brelLogCfgSetL10nLib libmsg.so"},
    {"L10nLib", "", LOG_SET, REJECTED, nullptr},
    {"L10nResource", "app", LOG_SET, APPLIED, "brelLogCfgSetL10nResource app"},
    {"L10nResourceDir", "/usr/share/app", ORIGINATOR, APPLIED, "brelLogCfgSetL10nResourceDir /usr/share/app"},
    {"OIDAppMsgLogging", "7", ORIGINATOR, APPLIED, "brelLogCfgSetLogsetOIDappMsgLogging 7"},
    {"OIDDebugLogging", "7,8", LOG_SET, APPLIED, "brelLogCfgSetLogsetOIDDebugLogging 7,8"},
    {"OIDDiagLogging", "", LOG_SET, REJECTED, nullptr},
    {"FileName", "audit.log", LOG_SET, APPLIED, "brelLogCfgSetLogsetFilename audit.log"},
    {"FileName", "", LOG_SET, REJECTED, nullptr},
    {"FileName", "audit.log", ORIGINATOR, SILENT, nullptr},
    {"SyslogIdent", "", ORIGINATOR, APPLIED, "brelLogCfgSetSyslogIdent "},
    {"SyslogIdent", "app d", ORIGINATOR, APPLIED, "brelLogCfgSetSyslogIdent app d"},
    // levels: digits only, 0 to 6
    {"DebugLevel", "0", ORIGINATOR, APPLIED, "brelLogCfgSetDebugLevel 0"},
    {"DebugLevel", "6", ORIGINATOR, APPLIED, "brelLogCfgSetDebugLevel 6"},
    {"DebugLevel", "0006", ORIGINATOR, APPLIED, "brelLogCfgSetDebugLevel 6"},
    {"DebugLevel", "7", ORIGINATOR, REJECTED, nullptr},
    {"DebugLevel", "+3", ORIGINATOR, REJECTED, nullptr},
    {"DebugLevel", " 3", ORIGINATOR, REJECTED, nullptr},
    {"DebugLevel", "3a", ORIGINATOR, REJECTED, nullptr},
    {"DebugLevel", "", ORIGINATOR, REJECTED, nullptr},
    {"DebugLevel", "4294967299", ORIGINATOR, REJECTED, nullptr},
    {"DiagnosticLevel", "6", LOG_SET, APPLIED, "brelLogCfgSetDiagLevel 6"},
    {"DiagnosticLevel", "-1", LOG_SET, REJECTED, nullptr},
    // atoi's syntax: text after the number ignored, no number is 0
    {"DynaReloadInSec", "30", ORIGINATOR, APPLIED, "brelLogCfgSetDynaSetting 30"},
    {"DynaReloadInSec", " 15s", ORIGINATOR, APPLIED, "brelLogCfgSetDynaSetting 15"},
    {"DynaReloadInSec", "never", ORIGINATOR, APPLIED, "brelLogCfgSetDynaSetting 0"},
    {"DynaReloadInSec", "2147483647", ORIGINATOR, APPLIED, "brelLogCfgSetDynaSetting 2147483647"},
    {"DynaReloadInSec", "2147483648", ORIGINATOR, REJECTED, nullptr},
    {"DynaReloadInSec", "-1", ORIGINATOR, REJECTED, nullptr},
    {"SyslogOpt", "-2", ORIGINATOR, APPLIED, "brelLogCfgSetSyslogOpt -2"},
    {"SyslogOpt", "none", ORIGINATOR, APPLIED, "brelLogCfgSetSyslogOpt 0"},
    {"SyslogOpt", "99999999999", ORIGINATOR, REJECTED, nullptr},
    // the boolean words, exactly as spelt
    {"LogToStdout", "true", ORIGINATOR, APPLIED, "brelLogCfgEnableLogToStdout"},
    {"LogToStdout", "True", ORIGINATOR, APPLIED, "brelLogCfgEnableLogToStdout"},
    {"LogToStdout", "false", ORIGINATOR, APPLIED, "brelLogCfgDisableLogToStdout"},
    {"LogToStdout", "False", ORIGINATOR, APPLIED, "brelLogCfgDisableLogToStdout"},
    {"LogToStdout", "TRUE", ORIGINATOR, REJECTED, nullptr},
    {"LogToStdout", "on", ORIGINATOR, REJECTED, nullptr},
    {"LogToStderr", "True", LOG_SET, APPLIED, "brelLogCfgEnableLogToStderr"},
    {"LogToStderr", "false", LOG_SET, APPLIED, "brelLogCfgDisableLogToStderr"},
    {"LogToOslog", "true", ORIGINATOR, APPLIED, "brelLogCfgEnableLogToOslog"},
    {"LogToOslog", "False", ORIGINATOR, APPLIED, "brelLogCfgDisableLogToOslog"},
    {"LogToOslog", "FALSE", ORIGINATOR, REJECTED, nullptr},
    {"LogRecycle", "True", ORIGINATOR, APPLIED, "brelLogCfgEnableLogRecycling"},
    {"LogRecycle", "false", ORIGINATOR, APPLIED, "brelLogCfgDisableLogRecycling"},
    {"LogRecycle", "yes", ORIGINATOR, REJECTED, nullptr},
    {"AppMsgLogging", "ON", ORIGINATOR, APPLIED, "brelLogCfgEnableAppMsgLogging"},
    {"AppMsgLogging", "on", ORIGINATOR, APPLIED, "brelLogCfgEnableAppMsgLogging"},
    {"AppMsgLogging", "OFF", LOG_SET, APPLIED, "brelLogCfgDisableAppMsgLogging"},
    {"AppMsgLogging", "off", LOG_SET, APPLIED, "brelLogCfgDisableAppMsgLogging"},
    {"AppMsgLogging", "On", ORIGINATOR, REJECTED, nullptr},
    {"AppMsgLogging", "true", ORIGINATOR, REJECTED, nullptr},
    // the rollover mode: the library's names, and None for mode 0
    {"RolloverMode", "Size", ORIGINATOR, APPLIED, "brelLogCfgSetRolloverMode 1"},
    {"RolloverMode", "None", ORIGINATOR, APPLIED, "brelLogCfgSetRolloverMode 0"},
    {"RolloverMode", "none", ORIGINATOR, REJECTED, nullptr},
    {"RolloverMode", "Weekly", ORIGINATOR, REJECTED, nullptr},
    // strtoul's syntax, 1 or more; nothing that strtoul would wrap
    {"MaxLogFileSizeKB", "1", ORIGINATOR, APPLIED, "brelLogCfgSetMaxFileSize 1"},
    {"MaxLogFileSizeKB", "10MB", ORIGINATOR, APPLIED, "brelLogCfgSetMaxFileSize 10"},
    {"MaxLogFileSizeKB", "18446744073709551615", ORIGINATOR, APPLIED,
     "brelLogCfgSetMaxFileSize 18446744073709551615"},
    {"MaxLogFileSizeKB", "0", ORIGINATOR, REJECTED, nullptr},
    {"MaxLogFileSizeKB", "large", ORIGINATOR, REJECTED, nullptr},
    {"MaxLogFileSizeKB", "-5", ORIGINATOR, REJECTED, nullptr},
    {"MaxLogFileSizeKB", "18446744073709551616", ORIGINATOR, REJECTED, nullptr},
    // 0 or more as a signed number; no number is 0
    {"RolloverPeriodInSeconds", "0", ORIGINATOR, APPLIED, "brelLogCfgSetRolloverPeriod 0"},
    {"RolloverPeriodInSeconds", "daily", ORIGINATOR, APPLIED, "brelLogCfgSetRolloverPeriod 0"},
    {"RolloverPeriodInSeconds", "9223372036854775807", ORIGINATOR, APPLIED,
     "brelLogCfgSetRolloverPeriod 9223372036854775807"},
    {"RolloverPeriodInSeconds", "9223372036854775808", ORIGINATOR, REJECTED, nullptr},
    {"RolloverPeriodInSeconds", "-5", ORIGINATOR, REJECTED, nullptr},
    {"RolloverPeriodInSeconds", "99999999999999999999", ORIGINATOR, REJECTED, nullptr},
    // digits only, 1 or more
    {"NumberOfLogFiles", "1", ORIGINATOR, APPLIED, "brelLogCfgSetNumberOfLogFiles 1"},
    {"NumberOfLogFiles", "007", ORIGINATOR, APPLIED, "brelLogCfgSetNumberOfLogFiles 7"},
    {"NumberOfLogFiles", "0", ORIGINATOR, REJECTED, nullptr},
    {"NumberOfLogFiles", "5a", ORIGINATOR, REJECTED, nullptr},
    {"NumberOfLogFiles", "18446744073709551616", ORIGINATOR, REJECTED, nullptr},
    // the time of day as "%d:%d" reads it
    {"RolloverAtLocalTime", "0:00", ORIGINATOR, APPLIED, "brelLogCfgSetRolloverTime 0"},
    {"RolloverAtLocalTime", "7:05", ORIGINATOR, APPLIED, "brelLogCfgSetRolloverTime 25500"},
    {"RolloverAtLocalTime", "23:59", ORIGINATOR, APPLIED, "brelLogCfgSetRolloverTime 86340"},
    {"RolloverAtLocalTime", "12:30:15", ORIGINATOR, APPLIED, "brelLogCfgSetRolloverTime 45000"},
    {"RolloverAtLocalTime", "12: 30", ORIGINATOR, APPLIED, "brelLogCfgSetRolloverTime 45000"},
    {"RolloverAtLocalTime", "24:00", ORIGINATOR, REJECTED, nullptr},
    {"RolloverAtLocalTime", "12:60", ORIGINATOR, REJECTED, nullptr},
    {"RolloverAtLocalTime", "-1:00", ORIGINATOR, REJECTED, nullptr},
    {"RolloverAtLocalTime", "12", ORIGINATOR, REJECTED, nullptr},
    {"RolloverAtLocalTime", "12 :30", ORIGINATOR, REJECTED, nullptr},
    {"RolloverAtLocalTime", "12:", ORIGINATOR, REJECTED, nullptr},
    {"RolloverAtLocalTime", ":30", ORIGINATOR, REJECTED, nullptr},
    {"RolloverAtLocalTime", "4294967296:00", ORIGINATOR, REJECTED, nullptr},
    // the library's facility names, passed on unchecked: an unknown one is the library's -1
    {"SyslogFacility", "user", ORIGINATOR, APPLIED, "brelLogCfgSetSyslogFacility 8"},
    {"SyslogFacility", "nosuch", ORIGINATOR, APPLIED, "brelLogCfgSetSyslogFacility -1"},
    // octal taking up the whole value
    {"LogFilePermissions", "644", ORIGINATOR, APPLIED, "brelLogCfgSetLogFilePermissions 420"},
    {"LogFilePermissions", "0644", ORIGINATOR, APPLIED, "brelLogCfgSetLogFilePermissions 420"},
    {"LogFilePermissions", "648", ORIGINATOR, REJECTED, nullptr},
    {"LogFilePermissions", "0x1a4", ORIGINATOR, REJECTED, nullptr},
    {"LogFilePermissions", "644 ", ORIGINATOR, REJECTED, nullptr},
    {"LogFilePermissions", "", ORIGINATOR, REJECTED, nullptr},
    {"LogFilePermissions", "7777777777777777777777777", ORIGINATOR, REJECTED, nullptr},
    // host-wide settings belong to no record
    {"JVMPath", "/opt/jvm", ORIGINATOR, PASSED_OVER, nullptr},
    {"LoggingTools.L10nResourceDir", "/opt/res", LOG_SET, PASSED_OVER, nullptr},
    // keys outside the table, the empty key among them
    {"debuglevel", "3", ORIGINATOR, UNKNOWN_KEY, nullptr},
    {"", "3", LOG_SET, UNKNOWN_KEY, nullptr},
};

class ApplyingTest : public OperationsTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ApplyingTest, FollowsTheRuleOfItsKey)
{
    const Case &c = GetParam();
    // The record must match the row's kind, because the same key and value can be applied to one
    // kind and refused for the other.
    LogCfg record = c.kind == LOG_SET ? fake::logSetRecord(5, "audit") : fake::originatorRecord(5, 7);
    SettingData setting = parsed(c.key);
    // The value is set directly, past the splitting of a command-line word, so a row can hold any
    // text, the empty one included. The cast only drops const: the table's values are string
    // literals, so the code under test must not write to them.
    setting.value = const_cast<char *>(c.value);

    // Neither 0 nor 1, the two counts expected below, so a call that leaves the count unset fails
    // the test.
    int acceptedCount = -1;
    int status = addSettingsToConfiguration(&record, &setting, 1, &acceptedCount);

    // The whole list is compared, so an APPLIED row must make exactly one setter call and every
    // other row none.
    std::vector<std::string> expectedCalls;
    if (c.outcome == APPLIED) expectedCalls.push_back(c.call);
    EXPECT_EQ(settingCalls(), expectedCalls);
    // Acceptance does not mean a call was made: a host-wide key such as JVMPath is accepted here
    // without touching the record.
    bool accepted = c.outcome == APPLIED || c.outcome == PASSED_OVER;
    EXPECT_EQ(status, accepted ? 0 : KYLOG_ERR_SOME_SETTINGS);
    EXPECT_EQ(acceptedCount, accepted ? 1 : 0);
    // SILENT shares the empty text with the two accepted outcomes; the status and count above are
    // what tell it apart from them.
    std::string message = c.outcome == REJECTED      ? toolError(KYLOG_ERR_INVALID_VALUE)
                          : c.outcome == UNKNOWN_KEY ? toolError(KYLOG_ERR_UNKNOWN_SETTING)
                                                     : "";
    EXPECT_EQ(out(), message);
    // The tool's own messages go to out(). err() gets the library's failures, and no row makes the
    // library fail.
    EXPECT_EQ(err(), "");
    // The checks above are EXPECT, not ASSERT, so a failing row still gets here and releases its
    // record.
    brelLogFreeCfg(&record);
}

// Each row becomes a test of its own, named by its index, so a row put in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(EveryKey, ApplyingTest, ::testing::ValuesIn(cases));

// Runs whole lists against one originator record, to show how one setting's outcome affects the
// settings after it.
class SettingListTest : public OperationsTest {
protected:
    void TearDown() override
    {
        // The record is released while the base fixture is still set up, and the base's own
        // TearDown must still be called afterwards.
        brelLogFreeCfg(&record);
        OperationsTest::TearDown();
    }
    // Reads the list from gArgData, so useSettings has to come first in each test.
    int apply() { return addSettingsToConfiguration(&record, gArgData.settings, gArgData.settingCount, &accepted); }
    LogCfg record = fake::originatorRecord(5, 7);
    int accepted = -1;
};

// Of five settings, two are applied. DebugLevel=9 is above 6 and Colour is no known key, which
// gives two messages. FileName does not fit an originator and is refused without one, so only the
// status and the count show it.
TEST_F(SettingListTest, RejectionsAreReportedOneByOneAndTheRestIsApplied)
{
    useSettings({"DebugLevel=9", "Colour=red", "LogToStdout=true", "FileName=x.log", "DiagnosticLevel=2"});
    EXPECT_EQ(apply(), KYLOG_ERR_SOME_SETTINGS);
    // Calls follow the order of the list, and DiagnosticLevel is still reached after three
    // refusals.
    EXPECT_EQ(settingCalls(), (std::vector<std::string>{"brelLogCfgEnableLogToStdout", "brelLogCfgSetDiagLevel 2"}));
    EXPECT_EQ(out(), toolError(KYLOG_ERR_INVALID_VALUE) + toolError(KYLOG_ERR_UNKNOWN_SETTING));
    EXPECT_EQ(accepted, 2);
}

// The directory must not be set to the part before the second equals sign, /var/log/a. The refusal
// does not end the list, so DebugLevel=3 is still applied.
TEST_F(SettingListTest, AValueCutAtASecondEqualsIsRejectedWhole)
{
    useSettings({"LogDirectory=/var/log/a=b", "Colour=x=y", "DebugLevel=3"});
    EXPECT_EQ(apply(), KYLOG_ERR_SOME_SETTINGS);
    EXPECT_EQ(settingCalls(), std::vector<std::string>{"brelLogCfgSetDebugLevel 3"});
    // Colour=x=y has both faults but gives one message, so the key has to be looked up before the
    // value is judged.
    EXPECT_EQ(out(), toolError(KYLOG_ERR_INVALID_VALUE) + toolError(KYLOG_ERR_UNKNOWN_SETTING))
        << "an unknown key is told as unknown, whatever its value";
    EXPECT_EQ(accepted, 1);
}

// A word without an equals sign has no value at all, which is graver than an empty value: the
// latter is only rejected. What was applied before it stays applied.
TEST_F(SettingListTest, AMissingValueEndsTheListWithItsKeyReported)
{
    useSettings({"DebugLevel=3", "LogDirectory", "DebugLevel=9", "LogToStdout=true"});
    EXPECT_EQ(apply(), KYLOG_STATUS_MISSING_VALUE);
    // Had the list gone on, LogToStdout would add a call here and DebugLevel=9 a second message
    // below.
    EXPECT_EQ(settingCalls(), std::vector<std::string>{"brelLogCfgSetDebugLevel 3"});
    EXPECT_EQ(out(), toolError(KYLOG_ERR_INVALID_VALUE));
    EXPECT_EQ(err(), "");
}

TEST_F(SettingListTest, ALibraryFailureEndsTheListWithItsStatus)
{
    // The value 3 used below passes the tool's own check of 0 to 6, so the failure can come only
    // from the library's setter.
    fake::status["brelLogCfgSetDebugLevel"] = BRELLOG_BAD_VALUE;
    useSettings({"LogToStderr=true", "DebugLevel=3", "LogToStdout=true"});
    // The library's status is returned as it is, not turned into KYLOG_ERR_SOME_SETTINGS.
    EXPECT_EQ(apply(), BRELLOG_BAD_VALUE);
    // The failing call is logged too, since it was made; LogToStdout after it is never tried.
    EXPECT_EQ(settingCalls(),
              (std::vector<std::string>{"brelLogCfgEnableLogToStderr", "brelLogCfgSetDebugLevel 3"}));
    EXPECT_EQ(out(), "");
    // A library failure is told on err() with the library's message, and out() stays empty.
    EXPECT_EQ(err(), libraryMessage(BRELLOG_BAD_VALUE));
}

TEST_F(SettingListTest, NoSettingsIsNothingToDo)
{
    // With a count of 0 the null list must not be read, yet the accepted count still has to be
    // set, from -1 to 0.
    EXPECT_EQ(addSettingsToConfiguration(&record, nullptr, 0, &accepted), 0);
    EXPECT_EQ(accepted, 0);
    // Looks at the full log of the fake library, not just the setter calls.
    EXPECT_TRUE(fake::calls.empty());
}

// The FileName bit goes into the mask of a log set's record after every setting that did
// not end the call, rejected ones included; an originator's mask is left alone.
struct MaskCase {
    Kind kind;
    std::vector<std::string> settings;
    bool bitSet;
};

class MaskTest : public OperationsTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskTest, FileNameBitAfterAHandledSettingOfALogSet)
{
    LogCfg record = GetParam().kind == LOG_SET ? fake::logSetRecord(5, "audit") : fake::originatorRecord(5, 7);
    // Starts with another bit set, so the comparison below shows that the FileName bit is added to
    // the mask and does not replace it.
    record.settingsMask = BRELLOG_SETTING_DEBUG_LEVEL;
    useSettings(GetParam().settings);
    // The count is needed for the call but is not checked here.
    int accepted = 0;
    addSettingsToConfiguration(&record, gArgData.settings, gArgData.settingCount, &accepted);
    // Compares the whole mask, so a stray bit fails the test as much as a missing one.
    EXPECT_EQ(record.settingsMask, BRELLOG_SETTING_DEBUG_LEVEL | (GetParam().bitSet ? BRELLOG_SETTING_FILE_NAME : 0));
    brelLogFreeCfg(&record);
}

// For a log set, an applied, a rejected and a passed-over setting each set the bit. A missing
// value ends the call before that point, and an empty list never gets there. The originator's two
// settings are both handled, yet its mask stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Settings, MaskTest,
    ::testing::Values(MaskCase{LOG_SET, {"LogToStdout=true"}, true}, MaskCase{LOG_SET, {"DebugLevel=9"}, true},
                      MaskCase{LOG_SET, {"JVMPath=/opt/jvm"}, true}, MaskCase{LOG_SET, {"LogDirectory"}, false},
                      MaskCase{LOG_SET, {}, false}, MaskCase{ORIGINATOR, {"LogToStdout=true", "DebugLevel=9"}, false}));

}  // namespace
