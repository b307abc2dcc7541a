/* parseSettingData: how one Name=Value argument is split in place and which id its key
 * gets; and the key texts the operations look up by id. */
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kylogcfg.h"

namespace {

// The ids the configuration library knows the settings by; they may never change.
struct KeyId {
    const char *key;
    int32_t id;
};

const KeyId libraryIds[] = {
    {"LogDirectory", 0x1},           {"OIDNames", 0x2},
    {"L10nLib", 0x4},                {"L10nResource", 0x8},
    {"L10nResourceDir", 0x10},       {"DebugLevel", 0x20},
    {"DiagnosticLevel", 0x40},       {"DynaReloadInSec", 0x4000000},
    {"LogToStdout", 0x80},           {"LogToStderr", 0x100},
    {"LogToOslog", 0x200},           {"RolloverMode", 0x400},
    {"MaxLogFileSizeKB", 0x800},     {"RolloverAtLocalTime", 0x1000},
    {"RolloverPeriodInSeconds", 0x2000}, {"NumberOfLogFiles", 0x4000},
    {"AppMsgLogging", 0x7ffffffe},   {"OIDAppMsgLogging", 0x10000000},
    {"OIDDebugLogging", 0x20000000}, {"OIDDiagLogging", 0x40000000},
    {"FileName", 0x8000000},         {"JVMPath", 0x800000},
    {"LoggingTools.L10nResourceDir", 0x2000000}, {"SyslogIdent", 0x40000},
    {"SyslogOpt", 0x80000},          {"SyslogFacility", 0x100000},
    {"LogFilePermissions", 0x200000}, {"LogRecycle", 0x1000000},
};

constexpr int32_t unknownKey = 0x400000;

struct Parsed {
    int result;
    SettingData record;
    std::string argument;  // the argument's text as it reads after the split
};

Parsed parse(std::vector<char> &text) {
    SettingData record{};
    int result = parseSettingData(text.data(), &record);
    return {result, record, std::string(text.data())};
}

std::vector<char> writable(const std::string &text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

std::optional<std::string> textOf(const char *pointer) {
    return pointer ? std::optional<std::string>(pointer) : std::nullopt;
}

TEST(ParseSettingData, EveryKeyOfTheTableGetsTheLibrarysIdAndNoName) {
    for (const KeyId &known : libraryIds) {
        std::vector<char> text = writable(std::string(known.key) + "=v");
        Parsed parsed = parse(text);
        EXPECT_EQ(parsed.result, 0) << known.key;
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
    std::string afterSplit;
};

const SplitCase splitCases[] = {
    {"DebugLevel=5", 0x20, "5", std::nullopt, "DebugLevel"},
    {"debuglevel=5", unknownKey, "5", "debuglevel", "debuglevel"},
    {" DebugLevel=5", unknownKey, "5", " DebugLevel", " DebugLevel"},
    {"DebugLevel =5", unknownKey, "5", "DebugLevel ", "DebugLevel "},
    {"Debug=5", unknownKey, "5", "Debug", "Debug"},
    {"DebugLevelX=5", unknownKey, "5", "DebugLevelX", "DebugLevelX"},
    {"L10nResource=x", 0x8, "x", std::nullopt, "L10nResource"},
    {"L10nResourceDir=x", 0x10, "x", std::nullopt, "L10nResourceDir"},
    {"LoggingTools.L10nResourceDir=x", 0x2000000, "x", std::nullopt, "LoggingTools.L10nResourceDir"},
    {"AppMsgLogging=ON", 0x7ffffffe, "ON", std::nullopt, "AppMsgLogging"},
    {"LogDirectory=/var/log=old", 0x1, "/var/log", std::nullopt, "LogDirectory"},
    {"LogDirectory==/var/log", 0x1, "/var/log", std::nullopt, "LogDirectory"},
    {"JVMPath", 0x800000, std::nullopt, std::nullopt, "JVMPath"},
    {"JVMPath=", 0x800000, std::nullopt, std::nullopt, "JVMPath"},
    {"MySetting", unknownKey, std::nullopt, "MySetting", "MySetting"},
    {"=Value", unknownKey, std::nullopt, "Value", "=Value"},
    {"==DebugLevel", 0x20, std::nullopt, std::nullopt, "==DebugLevel"},
    // No key at all: kept as a key outside the table whose text is empty.
    {"", unknownKey, std::nullopt, "", ""},
    {"===", unknownKey, std::nullopt, "", "==="},
};

TEST(ParseSettingData, SplitsTheArgumentInPlaceAtTheFirstTwoEquals) {
    for (const SplitCase &c : splitCases) {
        std::vector<char> text = writable(c.argument);
        Parsed parsed = parse(text);
        SCOPED_TRACE(std::string("argument \"") + c.argument + "\"");
        EXPECT_EQ(parsed.result, 0);
        EXPECT_EQ(parsed.record.settingId, c.id);
        EXPECT_EQ(textOf(parsed.record.value), c.value);
        EXPECT_EQ(textOf(parsed.record.name), c.name);
        EXPECT_EQ(parsed.argument, c.afterSplit);
    }
}

TEST(ParseSettingData, KeyAndValuePointIntoTheArgumentItself) {
    std::vector<char> text = writable("MySetting=on");
    Parsed parsed = parse(text);
    EXPECT_EQ(parsed.record.name, text.data());
    EXPECT_EQ(parsed.record.value, text.data() + 10);
    std::vector<char> empty = writable("==");
    Parsed keyless = parse(empty);
    ASSERT_NE(keyless.record.name, nullptr);
    EXPECT_GE(keyless.record.name, empty.data());
    EXPECT_LT(keyless.record.name, empty.data() + empty.size());
}

TEST(SettingKeyText, GivesTheKeyOfEveryTableIdAndNothingForOtherIds) {
    for (const KeyId &known : libraryIds) EXPECT_STREQ(SettingKeyText(known.id), known.key);
    for (int32_t other : {0, unknownKey, 0x8000, 0x10000, 0x20000, 0x7fffffff, INT32_MIN}) {
        EXPECT_EQ(SettingKeyText(other), nullptr) << other;
    }
}

}  // namespace
