/* The one table of settings and what is read from it alone: lookups by id and by key,
 * the defaults of a record, and the check and form of each setting's value in a file.
 * Nothing here reads or writes a file or a record's members.
 * SPDX-License-Identifier: MIT */
#include "schema.h"

#include <strings.h>
#include <syslog.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <array>
#include <vector>

#include "conversions.h"
#include "numbers.h"

namespace brellog::schema {
namespace {

// Expands to two initialisers, filling the adjacent offset and size fields of a Setting, so a row
// that uses it must keep those fields next to each other and in that order.
#define MEMBER(name) offsetof(LogCfg, name), sizeof(LogCfg::name)
// Offset 0 is also a real place in LogCfg, so a row without a member is told by Store::None, not
// by its offset.
#define NO_MEMBER 0, 0

// The order is that in which a record's keys are written into a new section of a file,
// so it never changes; keys are unique.
const Setting kSettings[] = {
    {BRELLOG_SETTING_LOG_DIRECTORY, "LogDirectory", Holder::Both, Store::Inline, Form::Text, MEMBER(logDirectory), 0, LOGCFG_DIRECTORY_SIZE - 1},
    {BRELLOG_SETTING_OID_NAMES, "OIDNames", Holder::Originator, Store::Inline, Form::Text, MEMBER(oidNames), 0, LOGCFG_OIDNAMES_SIZE - 1},
    {BRELLOG_SETTING_L10N_LIB, "L10nLib", Holder::Both, Store::Pointer, Form::Text, MEMBER(l10nLib), 0, 0},
    {BRELLOG_SETTING_L10N_RESOURCE, "L10nResource", Holder::Both, Store::Pointer, Form::Text, MEMBER(l10nResource), 0, 0},
    {BRELLOG_SETTING_L10N_RESOURCE_DIR, "L10nResourceDir", Holder::Both, Store::Pointer, Form::Text, MEMBER(l10nResourceDir), 0, 0},
    {BRELLOG_SETTING_DEBUG_LEVEL, "DebugLevel", Holder::Both, Store::Int, Form::Decimal, MEMBER(debugLevel), 0, 6},
    {BRELLOG_SETTING_DIAGNOSTIC_LEVEL, "DiagnosticLevel", Holder::Both, Store::Int, Form::Decimal, MEMBER(diagnosticLevel), 0, 6},
    {BRELLOG_SETTING_LOG_TO_STDOUT, "LogToStdout", Holder::Both, Store::Flag, Form::Bool, MEMBER(outputFlags), LOGCFG_OUT_STDOUT, 1},
    {BRELLOG_SETTING_LOG_TO_STDERR, "LogToStderr", Holder::Both, Store::Flag, Form::Bool, MEMBER(outputFlags), LOGCFG_OUT_STDERR, 1},
    {BRELLOG_SETTING_LOG_TO_OSLOG, "LogToOslog", Holder::Both, Store::Flag, Form::Bool, MEMBER(outputFlags), LOGCFG_OUT_OSLOG, 1},
    {BRELLOG_SETTING_ROLLOVER_MODE, "RolloverMode", Holder::Both, Store::Int, Form::Mode, MEMBER(rolloverMode), 0, INT_MAX},
    {BRELLOG_SETTING_MAX_LOG_FILE_SIZE_KB, "MaxLogFileSizeKB", Holder::Both, Store::UInt64, Form::Decimal, MEMBER(maxLogFileSizeKB), 1, UINT64_MAX},
    {BRELLOG_SETTING_ROLLOVER_AT_LOCAL_TIME, "RolloverAtLocalTime", Holder::Both, Store::Int64, Form::Decimal, MEMBER(rolloverAtLocalTime), 0, 86399},
    {BRELLOG_SETTING_ROLLOVER_PERIOD, "RolloverPeriodInSeconds", Holder::Both, Store::UInt64, Form::Decimal, MEMBER(rolloverPeriodInSeconds), 0, INT64_MAX},
    {BRELLOG_SETTING_NUMBER_OF_LOG_FILES, "NumberOfLogFiles", Holder::Both, Store::UInt64, Form::Decimal, MEMBER(numberOfLogFiles), 1, UINT64_MAX},
    {BRELLOG_SETTING_SYSLOG_IDENT, "SyslogIdent", Holder::Both, Store::Inline, Form::Text, MEMBER(syslogIdent), 0, LOGCFG_SYSLOGIDENT_SIZE - 1},
    {BRELLOG_SETTING_SYSLOG_OPT, "SyslogOpt", Holder::Both, Store::Int, Form::Decimal, MEMBER(syslogOpt), 0, INT_MAX},
    {BRELLOG_SETTING_SYSLOG_FACILITY, "SyslogFacility", Holder::Both, Store::Int, Form::Facility, MEMBER(syslogFacility), 0, INT_MAX},
    {BRELLOG_SETTING_LOG_FILE_PERMISSIONS, "LogFilePermissions", Holder::Both, Store::Int, Form::Octal, MEMBER(logFilePermissions), 0, 07777},
    {BRELLOG_SETTING_LOG_RECYCLE, "LogRecycle", Holder::Both, Store::Int, Form::Bool, MEMBER(logRecycle), 0, 1},
    {BRELLOG_SETTING_DYNA_RELOAD, "DynaReloadInSec", Holder::Both, Store::Int, Form::Decimal, MEMBER(dynaReloadInSec), 0, INT_MAX},
    {BRELLOG_SETTING_FILE_NAME, "FileName", Holder::LogSet, Store::Pointer, Form::Text, MEMBER(fileName), 0, 0},
    {BRELLOG_SETTING_OID_APP_MSG_LOGGING, "OIDAppMsgLogging", Holder::Both, Store::Pointer, Form::Text, MEMBER(oidAppMsgLogging), 0, 0},
    {BRELLOG_SETTING_OID_DEBUG_LOGGING, "OIDDebugLogging", Holder::Both, Store::Pointer, Form::Text, MEMBER(oidDebugLogging), 0, 0},
    {BRELLOG_SETTING_OID_DIAG_LOGGING, "OIDDiagLogging", Holder::Both, Store::Pointer, Form::Text, MEMBER(oidDiagLogging), 0, 0},
    {BRELLOG_SETTING_APP_MSG_LOGGING, "AppMsgLogging", Holder::Both, Store::Int, Form::Bool, MEMBER(appMsgLogging), 0, 1},
    {BRELLOG_SETTING_JVM_PATH, "JVMPath", Holder::Host, Store::None, Form::Text, NO_MEMBER, 0, 0},
    {BRELLOG_SETTING_TOOLS_RESOURCE_DIR, "LoggingTools.L10nResourceDir", Holder::Host, Store::None, Form::Text, NO_MEMBER, 0, 0},
};

// The header states the count by hand as a constant, so a row added or dropped here without
// changing it there stops the build.
static_assert(std::size(kSettings) == kSettingCount);

#undef NO_MEMBER
#undef MEMBER

}  // namespace

// Hands out pointers into the static array rather than a copy, so rows reached through the table
// can be kept for as long as the process runs.
Table all() { return {std::begin(kSettings), std::end(kSettings)}; }

const Setting *byId(int32_t id) {
    for (const Setting &setting : kSettings) {
        if (setting.id == id) return &setting;
    }
    return nullptr;
}

// The match is exact and case-sensitive, and a key that no row has gives null. The view need not
// end in a NUL.
const Setting *byKey(std::string_view key) {
    // Every key line of every file is looked up here while it is parsed: the settings are
    // grouped by the length of their key, so that a lookup reads only a few of them.
    constexpr size_t kLongest = 32;
    // Built once, on the first lookup; the language makes concurrent first calls wait for it. The
    // groups hold pointers to rows of the static table, which do not move.
    static const auto byLength = [] {
        std::array<std::vector<const Setting *>, kLongest> groups;
        // The key's length is the array index, unchecked here: a new key of 32 or more characters
        // needs a larger kLongest. The longest now, "LoggingTools.L10nResourceDir", has 28.
        for (const Setting &setting : kSettings) groups[strlen(setting.key)].push_back(&setting);
        return groups;
    }();
    // Keys come from files and can have any length, so this keeps the index below inside the
    // array.
    if (key.size() >= kLongest) return nullptr;
    for (const Setting *setting : byLength[key.size()]) {
        // Both keys have the same length within a group, so comparing that many bytes is a full
        // comparison and a mere prefix cannot match.
        if (memcmp(setting->key, key.data(), key.size()) == 0) return setting;
    }
    return nullptr;
}

bool holds(const Setting &setting, bool isLogSet) {
    switch (setting.holder) {
        case Holder::Both: return true;
        case Holder::Originator: return !isLogSet;
        case Holder::LogSet: return isLogSet;
        // A host setting belongs to no record, so it falls through to false for both kinds.
        case Holder::Host: break;
    }
    return false;
}

const LogCfg &defaults() {
    static const LogCfg record = [] {
        LogCfg r;
        // Zero is the default of each member not set below: switches off, levels 0, inline texts
        // empty and pointers null.
        memset(&r, 0, sizeof r);
        r.logFilePermissions = 0644;
        r.maxLogFileSizeKB = 1024;
        r.rolloverPeriodInSeconds = 86400;
        r.numberOfLogFiles = 10;
        r.syslogFacility = LOG_USER;
        return r;
    }();
    return record;
}

// Only the default case reads min and max. A flag's min is its bit in outputFlags, so a range
// check on it would compare the value with a bit mask.
bool validNumber(const Setting &setting, uint64_t value) {
    switch (setting.form) {
        // The INT_MAX test has to come before the cast: 4294967296 would otherwise narrow to 0 and
        // be judged as mode 0.
        case Form::Mode: return value <= INT_MAX && conversions::rolloverModeName(static_cast<int>(value));
        case Form::Facility: return value <= INT_MAX && conversions::facilityName(static_cast<int>(value));
        case Form::Bool: return value <= 1;
        // Both ends are included: RolloverAtLocalTime takes 86399 but not 86400, and
        // MaxLogFileSizeKB refuses 0.
        default: return value >= setting.min && value <= setting.max;
    }
}

// Reads the text without applying the setting's range: "9" for DebugLevel gives 9 and true, and
// validNumber then refuses it. Callers must look at the result before using value, which may be
// overwritten on failure.
bool parseNumberText(const Setting &setting, std::string_view text, uint64_t &value) {
    int number = -1;
    switch (setting.form) {
        case Form::Octal: return numbers::readUnsigned(text, 8, value) == numbers::Read::Number;
        case Form::Mode: number = conversions::rolloverModeNumber(text); break;
        case Form::Facility: number = conversions::facilityNumber(text); break;
        case Form::Bool:
            // The length test makes the whole word match and keeps the comparison inside the view.
            // "TRUE" reads as 1, while "1" or "yes" leaves number at -1 and is refused.
            if (text.size() == 4 && strncasecmp(text.data(), "true", 4) == 0) number = 1;
            if (text.size() == 5 && strncasecmp(text.data(), "false", 5) == 0) number = 0;
            break;
        default: return numbers::readUnsigned(text, 10, value) == numbers::Read::Number;
    }
    value = static_cast<uint64_t>(number);
    return number >= 0;
}

// The value must have passed validNumber: an unknown mode or facility has no name to build the
// string from.
std::string numberText(const Setting &setting, uint64_t value) {
    char octal[32];
    switch (setting.form) {
        // The # flag writes a leading zero, so 420 becomes "0644". The largest 64-bit value needs
        // 22 octal digits, which fits the buffer with that zero and the terminator.
        case Form::Octal: snprintf(octal, sizeof octal, "%#llo", static_cast<unsigned long long>(value)); return octal;
        case Form::Mode: return conversions::rolloverModeName(static_cast<int>(value));
        case Form::Facility: return conversions::facilityName(static_cast<int>(value));
        case Form::Bool: return value ? "true" : "false";
        default: return std::to_string(value);
    }
}

bool acceptsValue(const Setting &setting, std::string_view value) {
    // Record texts are C strings, so anything after an embedded NUL would be lost to their
    // readers.
    if (value.find('\0') != std::string_view::npos) return false;
    // The length limit applies to inline texts alone, whose max leaves room for the terminator.
    // FileName is held by pointer, so its max of 0 is no limit.
    if (setting.isText()) return setting.store != Store::Inline || value.size() <= setting.max;
    uint64_t number = 0;
    // The order matters, since parsing fills the number that is then checked: "7" for DebugLevel
    // parses, then fails against the max of 6.
    return parseNumberText(setting, value, number) && validNumber(setting, number);
}

}  // namespace brellog::schema
