/* The settings table read as a whole: what every caller relies on of it (keys and ids
 * that name one setting each, a mask bit per setting, holders, and defaults in range).
 * SPDX-License-Identifier: MIT */
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "brellog.h"
#include "schema.h"

namespace {

using brellog::schema::Holder;
using brellog::schema::Setting;

// The keys that files and the tool share, each with the id that the C interface gives it.
const std::map<std::string, int32_t> kSharedKeys = {
    {"LogDirectory", BRELLOG_SETTING_LOG_DIRECTORY},
    {"OIDNames", BRELLOG_SETTING_OID_NAMES},
    {"L10nLib", BRELLOG_SETTING_L10N_LIB},
    {"L10nResource", BRELLOG_SETTING_L10N_RESOURCE},
    {"L10nResourceDir", BRELLOG_SETTING_L10N_RESOURCE_DIR},
    {"DebugLevel", BRELLOG_SETTING_DEBUG_LEVEL},
    {"DiagnosticLevel", BRELLOG_SETTING_DIAGNOSTIC_LEVEL},
    {"LogToStdout", BRELLOG_SETTING_LOG_TO_STDOUT},
    {"LogToStderr", BRELLOG_SETTING_LOG_TO_STDERR},
    {"LogToOslog", BRELLOG_SETTING_LOG_TO_OSLOG},
    {"RolloverMode", BRELLOG_SETTING_ROLLOVER_MODE},
    {"MaxLogFileSizeKB", BRELLOG_SETTING_MAX_LOG_FILE_SIZE_KB},
    {"RolloverAtLocalTime", BRELLOG_SETTING_ROLLOVER_AT_LOCAL_TIME},
    {"RolloverPeriodInSeconds", BRELLOG_SETTING_ROLLOVER_PERIOD},
    {"NumberOfLogFiles", BRELLOG_SETTING_NUMBER_OF_LOG_FILES},
    {"SyslogIdent", BRELLOG_SETTING_SYSLOG_IDENT},
    {"SyslogOpt", BRELLOG_SETTING_SYSLOG_OPT},
    {"SyslogFacility", BRELLOG_SETTING_SYSLOG_FACILITY},
    {"LogFilePermissions", BRELLOG_SETTING_LOG_FILE_PERMISSIONS},
    {"LogRecycle", BRELLOG_SETTING_LOG_RECYCLE},
    {"DynaReloadInSec", BRELLOG_SETTING_DYNA_RELOAD},
    {"FileName", BRELLOG_SETTING_FILE_NAME},
    {"OIDAppMsgLogging", BRELLOG_SETTING_OID_APP_MSG_LOGGING},
    {"OIDDebugLogging", BRELLOG_SETTING_OID_DEBUG_LOGGING},
    {"OIDDiagLogging", BRELLOG_SETTING_OID_DIAG_LOGGING},
    {"AppMsgLogging", BRELLOG_SETTING_APP_MSG_LOGGING},
    {"JVMPath", BRELLOG_SETTING_JVM_PATH},
    {"LoggingTools.L10nResourceDir", BRELLOG_SETTING_TOOLS_RESOURCE_DIR},
};

// Walks the table once, with sets that refuse a second insert to expose a repeated key or id. The
// lookups are compared by address, so byKey and byId must return the table's own entry, not a copy
// or another entry with equal contents. A new setting also needs its row in kSharedKeys, or the
// comparison of the maps fails.
TEST(Schema, EveryKeyAndIdNamesOneSettingAndEveryRecordSettingHasItsOwnMaskBit) {
    std::set<std::string> keys;
    std::set<int32_t> ids;
    uint32_t bits = 0;
    for (const Setting &setting : brellog::schema::all()) {
        SCOPED_TRACE(setting.key);
        EXPECT_TRUE(keys.insert(setting.key).second);
        EXPECT_TRUE(ids.insert(setting.id).second);
        EXPECT_EQ(brellog::schema::byKey(setting.key), &setting);
        EXPECT_EQ(brellog::schema::byId(setting.id), &setting);
        EXPECT_NE(setting.id, BRELLOG_SETTING_UNKNOWN);
        // Host settings leave the loop before bit() is asked for: the mask covers the settings of
        // records only.
        if (setting.holder == Holder::Host) continue;
        uint32_t bit = static_cast<uint32_t>(setting.bit());
        // Subtracting 1 flips the lowest set bit and the zeros below it, so a single bit leaves
        // nothing: 8 & 7 is 0, while 12 & 11 leaves 8. The bits gathered so far then show whether
        // an earlier setting already took this one.
        EXPECT_EQ(bit & (bit - 1), 0u) << "one bit";
        EXPECT_EQ(bits & bit, 0u) << "a bit of its own";
        bits |= bit;
    }
    std::map<std::string, int32_t> held;
    // Comparing whole maps catches a missing key, an extra one and a changed id in one step.
    // Repeated keys would collapse here, which is why the loop above looks for them first.
    for (const Setting &setting : brellog::schema::all()) held[setting.key] = setting.id;
    EXPECT_EQ(held, kSharedKeys) << "a key missing, extra or with another id";
    // Ids outside the table must give null rather than a nearby setting.
    for (int32_t other : {0, static_cast<int32_t>(BRELLOG_SETTING_UNKNOWN), 0x8000, 0x10000, 0x20000, 0x7fffffff}) {
        EXPECT_EQ(brellog::schema::byId(other), nullptr) << other;
    }
    // Keys match in their exact case and in full: "DebugLevel" and "LoggingTools.L10nResourceDir"
    // exist, but neither a lower-case form nor the part before the dot finds them.
    EXPECT_EQ(brellog::schema::byKey("debuglevel"), nullptr);
    EXPECT_EQ(brellog::schema::byKey("LoggingTools"), nullptr);
}

// The flag given to holds() selects one of two kinds of record. OIDNames belongs only to the kind
// for false, FileName only to the kind for true, and JVMPath to neither. The pointers are
// dereferenced unchecked, so these three ids must stay in the table.
TEST(Schema, RecordsHoldTheirOwnSettingsAndTheHostItsTwo) {
    const Setting *oidNames = brellog::schema::byId(BRELLOG_SETTING_OID_NAMES);
    const Setting *fileName = brellog::schema::byId(BRELLOG_SETTING_FILE_NAME);
    const Setting *jvmPath = brellog::schema::byId(BRELLOG_SETTING_JVM_PATH);
    EXPECT_TRUE(brellog::schema::holds(*oidNames, false));
    EXPECT_FALSE(brellog::schema::holds(*oidNames, true));
    EXPECT_TRUE(brellog::schema::holds(*fileName, true));
    EXPECT_FALSE(brellog::schema::holds(*fileName, false));
    EXPECT_FALSE(brellog::schema::holds(*jvmPath, false));
    EXPECT_FALSE(brellog::schema::holds(*jvmPath, true));
}

struct ValueCase {
    int32_t id;
    std::string value;
    bool accepted;
};

class FileValue : public testing::TestWithParam<ValueCase> {};

// Looks the setting up by id and dereferences the result, so a case may only use an id that the
// table has.
TEST_P(FileValue, IsAcceptedOnlyInTheFormAndRangeOfItsSetting) {
    const ValueCase &c = GetParam();
    EXPECT_EQ(brellog::schema::acceptsValue(*brellog::schema::byId(c.id), c.value), c.accepted);
}

// Many cases sit in pairs on either side of a limit: debug level 6 and 7, local time 86399 and
// 86400, an ident of 79 and 80 characters. The size accepts the largest unsigned 64-bit number,
// while the period refuses 9223372036854775808, one more than a signed 64-bit number holds. "8"
// fails as permissions because it is no octal digit. The file name of 5000 characters shows that
// the ident's length limit is not shared by every text. GoogleTest numbers the cases by position,
// so one inserted midway renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Settings, FileValue,
    testing::Values(ValueCase{BRELLOG_SETTING_DEBUG_LEVEL, "6", true}, ValueCase{BRELLOG_SETTING_DEBUG_LEVEL, "7", false},
                    ValueCase{BRELLOG_SETTING_DEBUG_LEVEL, "+3", false},
                    ValueCase{BRELLOG_SETTING_MAX_LOG_FILE_SIZE_KB, "0", false},
                    ValueCase{BRELLOG_SETTING_MAX_LOG_FILE_SIZE_KB, "18446744073709551615", true},
                    ValueCase{BRELLOG_SETTING_ROLLOVER_PERIOD, "9223372036854775808", false},
                    ValueCase{BRELLOG_SETTING_ROLLOVER_AT_LOCAL_TIME, "86399", true},
                    ValueCase{BRELLOG_SETTING_ROLLOVER_AT_LOCAL_TIME, "86400", false},
                    ValueCase{BRELLOG_SETTING_LOG_FILE_PERMISSIONS, "0640", true},
                    ValueCase{BRELLOG_SETTING_LOG_FILE_PERMISSIONS, "8", false},
                    ValueCase{BRELLOG_SETTING_LOG_FILE_PERMISSIONS, "17777", false},
                    ValueCase{BRELLOG_SETTING_ROLLOVER_MODE, "sizeortime", true},
                    ValueCase{BRELLOG_SETTING_ROLLOVER_MODE, "Weekly", false},
                    ValueCase{BRELLOG_SETTING_SYSLOG_FACILITY, "local3", true},
                    ValueCase{BRELLOG_SETTING_SYSLOG_FACILITY, "LOG_NOSUCH", false},
                    ValueCase{BRELLOG_SETTING_LOG_TO_STDOUT, "TRUE", true},
                    ValueCase{BRELLOG_SETTING_LOG_TO_STDOUT, "yes", false},
                    ValueCase{BRELLOG_SETTING_SYSLOG_IDENT, std::string(79, 'x'), true},
                    ValueCase{BRELLOG_SETTING_SYSLOG_IDENT, std::string(80, 'x'), false},
                    ValueCase{BRELLOG_SETTING_FILE_NAME, std::string(5000, 'x'), true}));

}  // namespace
