/* The host-wide settings (set, get into the caller's buffer, remove) and the
 * rollover-mode and facility conversions.
 * SPDX-License-Identifier: MIT */
#include <climits>
#include <syslog.h>

#include "store_fixture.h"

namespace {

// Runs the library's calls for two host-wide texts and its text-to-number conversions against
// fixed expectations. The setting tests build on StoreTest and change stored state step by step,
// so each expectation depends on the calls before it. The conversion and digit tests use no
// fixture and compare returned values, and in places returned addresses, directly.
class HostWideTest : public StoreTest {};

// Function pointers let one test body drive both families of calls; name just labels the trace of
// a failure.
struct HostSetting {
    const char *name;
    int (*set)(const char *);
    int (*get)(char **);
    int (*remove)();
};

const HostSetting kHostSettings[] = {
    {"JVMPath", brelLogAddJVMPathSetting, brelLogGetJVMPathSetting, brelLogRemoveJVMPathSetting},
    {"LoggingTools.L10nResourceDir", brelLogCfgSetToolsResDir, brelLogCfgGetToolsResDir, brelLogCfgRemoveToolsResDir},
};

TEST_F(HostWideTest, SetGetRemove) {
    for (const HostSetting &s : kHostSettings) {
        SCOPED_TRACE(s.name);
        std::string longValue(5000, 'v');  // longer than the tool's 2048-byte buffer
        char *buffer = static_cast<char *>(calloc(1, 2048));
        EXPECT_EQ(s.get(&buffer), BRELLOG_NOT_SET);
        EXPECT_EQ(s.remove(), BRELLOG_NOT_SET);
        EXPECT_EQ(s.set(nullptr), BRELLOG_INVALID_ARGUMENT);
        EXPECT_EQ(s.set(""), BRELLOG_INVALID_ARGUMENT);
        ASSERT_EQ(s.set("first"), BRELLOG_OK);
        // Sets over "first" without a remove between, so the single remove below must leave
        // nothing of either value.
        ASSERT_EQ(s.set(longValue.c_str()), BRELLOG_OK);
        ASSERT_EQ(s.get(&buffer), BRELLOG_OK);
        // 5000 characters cannot fit the 2048 bytes allocated above, so get must have put a larger
        // block behind the pointer. That is why the buffer comes from the heap and free takes
        // whatever the pointer holds at the end.
        EXPECT_EQ(std::string(buffer), longValue);
        EXPECT_EQ(s.remove(), BRELLOG_OK);
        EXPECT_EQ(s.get(&buffer), BRELLOG_NOT_SET);
        free(buffer);
    }
}

TEST_F(HostWideTest, TheTwoSettingsAreIndependent) {
    ASSERT_EQ(brelLogAddJVMPathSetting("/usr/lib/jvm"), BRELLOG_OK);
    ASSERT_EQ(brelLogCfgSetToolsResDir("/opt/res"), BRELLOG_OK);
    ASSERT_EQ(brelLogRemoveJVMPathSetting(), BRELLOG_OK);
    // "/opt/res" needs 9 bytes with its terminator, one more than this buffer has.
    char *buffer = static_cast<char *>(calloc(1, 8));
    ASSERT_EQ(brelLogCfgGetToolsResDir(&buffer), BRELLOG_OK);
    EXPECT_STREQ(buffer, "/opt/res");
    free(buffer);
}

TEST(ConversionTest, RolloverModesRoundTripAndUnknownTextsAreNone) {
    char text[BRELLOG_ROLLOVER_TEXT_SIZE];
    for (const char *name : {"None", "Size", "Time", "Period", "SizeOrTime", "SizeOrPeriod"}) {
        int mode = SettingStringToRolloverModeEnum(name);
        EXPECT_EQ(RolloverModeEnumToSettingString(mode, text), BRELLOG_OK);
        EXPECT_STREQ(text, name);
    }
    EXPECT_EQ(SettingStringToRolloverModeEnum("None"), 0);
    // Letter case is ignored.
    EXPECT_EQ(SettingStringToRolloverModeEnum("size"), SettingStringToRolloverModeEnum("Size"));
    EXPECT_EQ(SettingStringToRolloverModeEnum("Weekly"), 0);
    EXPECT_EQ(SettingStringToRolloverModeEnum(nullptr), 0);
    EXPECT_EQ(RolloverModeEnumToSettingString(INT_MIN, text), BRELLOG_BAD_VALUE);
    // Even after a refused value the array must hold a terminated text.
    EXPECT_LT(strlen(text), sizeof text);
}

TEST(ConversionTest, FacilitiesByEitherNameAndTextForEveryNumber) {
    EXPECT_EQ(strToFacility("LOG_LOCAL7"), LOG_LOCAL7);
    EXPECT_EQ(strToFacility("daemon"), LOG_DAEMON);
    EXPECT_EQ(strToFacility("log_user"), LOG_USER);
    EXPECT_STREQ(facilityToStr(LOG_AUTHPRIV), "LOG_AUTHPRIV");
    LogCfg record;
    memset(&record, 0, sizeof record);
    // The refusal is checked through the setter, so no particular number is fixed for an unknown
    // name. "local8" is one past the last local facility.
    for (const char *unknown : {"LOG_NOPE", "", "LOG_", "local8"})
        EXPECT_EQ(brelLogCfgSetSyslogFacility(&record, strToFacility(unknown)), BRELLOG_BAD_VALUE) << unknown;
    // Facility codes are non-negative multiples of 8, so 1 and 1234 (154 * 8 + 2) are none.
    for (int number : {INT_MIN, -1, 1, 1234, INT_MAX}) {
        const char *name = facilityToStr(number);
        ASSERT_NE(name, nullptr);
        EXPECT_NE(std::string(name).find(std::to_string(number)), std::string::npos);
    }
    brelLog_cleanup(1);
}

// A number that is no facility has one text, kept for the process: asking again gives that
// text, so that a million calls hold no more than one, and brelLog_cleanup leaves it.
TEST(ConversionTest, AnUnknownFacilityHasOneTextForTheProcess) {
    const char *first = facilityToStr(999);
    ASSERT_STREQ(first, "unknown (999)");
    // Compares addresses, not characters.
    for (int call = 0; call < 100000; ++call) ASSERT_EQ(facilityToStr(999), first) << "call " << call;
    // A second unknown number must not overwrite the text that first points to.
    EXPECT_STREQ(facilityToStr(998), "unknown (998)");
    brelLog_cleanup(1);
    EXPECT_STREQ(first, "unknown (999)");
    EXPECT_EQ(facilityToStr(999), first);
}

// The digits of a number at a text's start, with where they end and why a read fails.
TEST(ReadDigits, TellsWhereTheDigitsEndAndWhyAReadFails) {
    const char text[] = "0644x";
    uint64_t value = 0;
    const char *end = nullptr;
    EXPECT_EQ(brelLogReadDigits(text, 8, &value, &end), BRELLOG_OK);
    // Octal on both sides: 6 * 64 + 4 * 8 + 4 = 420.
    EXPECT_EQ(value, 0644u);
    EXPECT_EQ(end, text + 4);
    // Starts at the 'x': with no digit to read, end stays at the start.
    EXPECT_EQ(brelLogReadDigits(text + 4, 10, &value, &end), BRELLOG_BAD_VALUE);
    EXPECT_EQ(end, text + 4);
    // Twenty digits, as many as the largest uint64_t has, but greater in value.
    EXPECT_EQ(brelLogReadDigits("99999999999999999999", 10, &value, &end), BRELLOG_TOO_LONG);
    // The text starts with '0', a valid binary digit, so it is the base that is refused.
    EXPECT_EQ(brelLogReadDigits(text, 2, &value, &end), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(brelLogReadDigits(nullptr, 10, &value, &end), BRELLOG_INVALID_ARGUMENT);
}

}  // namespace
