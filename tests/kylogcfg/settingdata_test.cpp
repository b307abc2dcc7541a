/* parseSettingData: how one Name=Value argument is split in place and which id its key
 * gets from the library's settings table.
 * SPDX-License-Identifier: MIT */
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend.h"
#include "schema.h"
#include "support.h"

namespace {

// Runs the parser on modifiable copies of argument texts and compares the record it fills, and
// what the buffer reads afterwards, with expected values. Every test builds its buffer with
// writable and hands it to parse. The record's name and value point into that buffer, so it must
// stay alive and unmoved while the record is examined. One test walks the library's own table, one
// a list of awkward splits, and the last checks the pointers themselves.
constexpr int32_t unknownKey = BRELLOG_SETTING_UNKNOWN;

struct Parsed {
    SettingData record;
    std::string argument;  // the argument's text as it reads after the split
};

// The buffer comes in by reference because the returned record points into it; a copy local to
// this function would leave those pointers dangling.
Parsed parse(std::vector<char> &text) {
    SettingData record{};
    parseSettingData(text.data(), &record);
    return {record, std::string(text.data())};
}

std::vector<char> writable(const std::string &text) {
    std::vector<char> buffer(text.begin(), text.end());
    // The parser receives a bare pointer, so the terminator alone marks the end; it also gives an
    // empty argument one valid byte.
    buffer.push_back('\0');
    return buffer;
}

TEST(ParseSettingData, EveryKeyOfTheTableGetsTheLibrarysIdAndNoName) {
    for (const brellog::schema::Setting &known : brellog::schema::all()) {
        std::vector<char> text = writable(std::string(known.key) + "=v");
        Parsed parsed = parse(text);
        EXPECT_EQ(parsed.record.settingId, known.id) << known.key;
        EXPECT_EQ(parsed.record.name, nullptr) << known.key;
        EXPECT_EQ(textOf(parsed.record.value), "v") << known.key;
    }
}

struct SplitCase {
    const char *argument;
    int32_t id;
    std::optional<std::string> value;
    std::optional<std::string> name;  // set only for a key outside the table
    // Reading stops at the first terminator: "LogDirectory=/var/log=old" reads "LogDirectory"
    // afterwards, while "=Value" stays whole because leading equals signs are skipped, not
    // overwritten.
    std::string afterSplit;
    bool cut = false;  // text after a second "=" was dropped
};

// A run of equals signs counts as one separator, so "LogDirectory==/var/log" still has the value
// "/var/log". Trailing signs are dropped without setting cut; "JVMPath=/opt/java==11" sets it,
// since "11" is lost.
const SplitCase splitCases[] = {
    {"DebugLevel=5", BRELLOG_SETTING_DEBUG_LEVEL, "5", std::nullopt, "DebugLevel"},
    {"debuglevel=5", unknownKey, "5", "debuglevel", "debuglevel"},
    {" DebugLevel=5", unknownKey, "5", " DebugLevel", " DebugLevel"},
    {"DebugLevel =5", unknownKey, "5", "DebugLevel ", "DebugLevel "},
    {"Debug=5", unknownKey, "5", "Debug", "Debug"},
    {"DebugLevelX=5", unknownKey, "5", "DebugLevelX", "DebugLevelX"},
    {"L10nResource=x", BRELLOG_SETTING_L10N_RESOURCE, "x", std::nullopt, "L10nResource"},
    {"L10nResourceDir=x", BRELLOG_SETTING_L10N_RESOURCE_DIR, "x", std::nullopt, "L10nResourceDir"},
    {"LoggingTools.L10nResourceDir=x", BRELLOG_SETTING_TOOLS_RESOURCE_DIR, "x", std::nullopt, "LoggingTools.L10nResourceDir"},
    {"AppMsgLogging=ON", BRELLOG_SETTING_APP_MSG_LOGGING, "ON", std::nullopt, "AppMsgLogging"},
    {"LogDirectory=/var/log=old", BRELLOG_SETTING_LOG_DIRECTORY, "/var/log", std::nullopt, "LogDirectory", true},
    {"JVMPath=/opt/java==11", BRELLOG_SETTING_JVM_PATH, "/opt/java", std::nullopt, "JVMPath", true},
    {"LogDirectory==/var/log", BRELLOG_SETTING_LOG_DIRECTORY, "/var/log", std::nullopt, "LogDirectory"},
    {"LogDirectory=/var/log=", BRELLOG_SETTING_LOG_DIRECTORY, "/var/log", std::nullopt, "LogDirectory"},
    {"LogDirectory=/var/log===", BRELLOG_SETTING_LOG_DIRECTORY, "/var/log", std::nullopt, "LogDirectory"},
    {"JVMPath", BRELLOG_SETTING_JVM_PATH, std::nullopt, std::nullopt, "JVMPath"},
    {"JVMPath=", BRELLOG_SETTING_JVM_PATH, std::nullopt, std::nullopt, "JVMPath"},
    {"MySetting", unknownKey, std::nullopt, "MySetting", "MySetting"},
    {"=Value", unknownKey, std::nullopt, "Value", "=Value"},
    {"==DebugLevel", BRELLOG_SETTING_DEBUG_LEVEL, std::nullopt, std::nullopt, "==DebugLevel"},
    // No key at all: kept as a key outside the table whose text is empty.
    {"", unknownKey, std::nullopt, "", ""},
    {"===", unknownKey, std::nullopt, "", "==="},
};

TEST(ParseSettingData, SplitsTheArgumentInPlaceAtTheFirstTwoEquals) {
    for (const SplitCase &c : splitCases) {
        std::vector<char> text = writable(c.argument);
        Parsed parsed = parse(text);
        SCOPED_TRACE(std::string("argument \"") + c.argument + "\"");
        EXPECT_EQ(parsed.record.settingId, c.id);
        EXPECT_EQ(textOf(parsed.record.value), c.value);
        EXPECT_EQ(textOf(parsed.record.name), c.name);
        EXPECT_EQ(parsed.argument, c.afterSplit);
        EXPECT_EQ(parsed.record.cut, c.cut);
    }
}

TEST(ParseSettingData, KeyAndValuePointIntoTheArgumentItself) {
    std::vector<char> text = writable("MySetting=on");
    Parsed parsed = parse(text);
    EXPECT_EQ(parsed.record.name, text.data());
    // "MySetting" fills offsets 0 to 8 and the equals sign is at 9, so the value starts at 10.
    EXPECT_EQ(parsed.record.value, text.data() + 10);
    std::vector<char> empty = writable("==");
    Parsed keyless = parse(empty);
    // Stops the test on a null name, for which the range checks below would mean nothing. The
    // buffer is three bytes with its terminator, so a name pointing at the terminator, offset 2,
    // is accepted.
    ASSERT_NE(keyless.record.name, nullptr);
    EXPECT_GE(keyless.record.name, empty.data());
    EXPECT_LT(keyless.record.name, empty.data() + empty.size());
}

}  // namespace
