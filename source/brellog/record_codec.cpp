/* The settings of a configuration record: one table (key, id, member, range, holder)
 * drives the defaults, the per-setting operations and the translation between a
 * record and the keys of its section, so no setting is handled in two places. */
#include "record_codec.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <strings.h>
#include <syslog.h>

#include "brellog.h"
#include "conversions.h"
#include "registry.h"

namespace brellog::records {
namespace {

// How a member is held in the record.
enum class Store { Int, Int64, UInt64, Flag, Inline, Pointer };
// How its value is written in the file.
enum class Form { Decimal, Octal, Mode, Facility, Bool, Text };
// Which kind of record can carry a setting. holds() compares it with the record's isLogSet, and
// fillSettings skips a key whose setting the record cannot carry instead of failing on it.
enum class Holder { Both, Originator, LogSet };

// One row of kSettings. offset locates the member inside LogCfg and store decides the C type used
// to read and write it there, so the two must agree with the declaration of the member. For a text
// held inline, size is the whole array with its terminator, hence one more than max.
struct Setting {
    int id;
    const char *key;
    Store store;
    Form form;
    size_t offset;
    size_t size;
    uint64_t min;  // for a flag: its bit in outputFlags
    uint64_t max;  // for a text held in the record: its most characters
    Holder holder;

    // The setting's bit in settingsMask.
    int32_t bit() const { return id == kAppMsgLogging ? LOGCFG_MASK_APP_MSG_LOGGING : id; }
};

// Fills two neighbouring fields of a row, offset and then size, so those fields of Setting must
// stay adjacent and in this order. For a pointer member the size is that of the pointer, not of
// the text.
#define MEMBER(name) offsetof(LogCfg, name), sizeof(LogCfg::name)

// The order of the rows is the order in which toEdits emits its edits. The three Flag rows share
// the one member outputFlags and differ only in min, the bit they own. Rows of the forms Mode,
// Facility and Bool are not checked against min and max, and a text behind a pointer has no length
// limit, so its max of 0 is not a bound.
const Setting kSettings[] = {
    {kLogDirectory, "LogDirectory", Store::Inline, Form::Text, MEMBER(logDirectory), 0, LOGCFG_DIRECTORY_SIZE - 1, Holder::Both},
    {kOidNames, "OIDNames", Store::Inline, Form::Text, MEMBER(oidNames), 0, LOGCFG_OIDNAMES_SIZE - 1, Holder::Originator},
    {kL10nLib, "L10nLib", Store::Pointer, Form::Text, MEMBER(l10nLib), 0, 0, Holder::Both},
    {kL10nResource, "L10nResource", Store::Pointer, Form::Text, MEMBER(l10nResource), 0, 0, Holder::Both},
    {kL10nResourceDir, "L10nResourceDir", Store::Pointer, Form::Text, MEMBER(l10nResourceDir), 0, 0, Holder::Both},
    {kDebugLevel, "DebugLevel", Store::Int, Form::Decimal, MEMBER(debugLevel), 0, 6, Holder::Both},
    {kDiagnosticLevel, "DiagnosticLevel", Store::Int, Form::Decimal, MEMBER(diagnosticLevel), 0, 6, Holder::Both},
    {kLogToStdout, "LogToStdout", Store::Flag, Form::Bool, MEMBER(outputFlags), LOGCFG_OUT_STDOUT, 1, Holder::Both},
    {kLogToStderr, "LogToStderr", Store::Flag, Form::Bool, MEMBER(outputFlags), LOGCFG_OUT_STDERR, 1, Holder::Both},
    {kLogToOslog, "LogToOslog", Store::Flag, Form::Bool, MEMBER(outputFlags), LOGCFG_OUT_OSLOG, 1, Holder::Both},
    {kRolloverMode, "RolloverMode", Store::Int, Form::Mode, MEMBER(rolloverMode), 0, INT_MAX, Holder::Both},
    {kMaxLogFileSizeKB, "MaxLogFileSizeKB", Store::UInt64, Form::Decimal, MEMBER(maxLogFileSizeKB), 1, UINT64_MAX, Holder::Both},
    {kRolloverAtLocalTime, "RolloverAtLocalTime", Store::Int64, Form::Decimal, MEMBER(rolloverAtLocalTime), 0, 86399, Holder::Both},
    {kRolloverPeriod, "RolloverPeriodInSeconds", Store::UInt64, Form::Decimal, MEMBER(rolloverPeriodInSeconds), 0, INT64_MAX, Holder::Both},
    {kNumberOfLogFiles, "NumberOfLogFiles", Store::UInt64, Form::Decimal, MEMBER(numberOfLogFiles), 1, UINT64_MAX, Holder::Both},
    {kSyslogIdent, "SyslogIdent", Store::Inline, Form::Text, MEMBER(syslogIdent), 0, LOGCFG_SYSLOGIDENT_SIZE - 1, Holder::Both},
    {kSyslogOpt, "SyslogOpt", Store::Int, Form::Decimal, MEMBER(syslogOpt), 0, INT_MAX, Holder::Both},
    {kSyslogFacility, "SyslogFacility", Store::Int, Form::Facility, MEMBER(syslogFacility), 0, INT_MAX, Holder::Both},
    {kLogFilePermissions, "LogFilePermissions", Store::Int, Form::Octal, MEMBER(logFilePermissions), 0, 07777, Holder::Both},
    {kLogRecycle, "LogRecycle", Store::Int, Form::Bool, MEMBER(logRecycle), 0, 1, Holder::Both},
    {kDynaReload, "DynaReloadInSec", Store::Int, Form::Decimal, MEMBER(dynaReloadInSec), 0, INT_MAX, Holder::Both},
    {kFileName, "FileName", Store::Pointer, Form::Text, MEMBER(fileName), 0, 0, Holder::LogSet},
    {kOidAppMsgLogging, "OIDAppMsgLogging", Store::Pointer, Form::Text, MEMBER(oidAppMsgLogging), 0, 0, Holder::Both},
    {kOidDebugLogging, "OIDDebugLogging", Store::Pointer, Form::Text, MEMBER(oidDebugLogging), 0, 0, Holder::Both},
    {kOidDiagLogging, "OIDDiagLogging", Store::Pointer, Form::Text, MEMBER(oidDiagLogging), 0, 0, Holder::Both},
    {kAppMsgLogging, "AppMsgLogging", Store::Int, Form::Bool, MEMBER(appMsgLogging), 0, 1, Holder::Both},
};

#undef MEMBER

// Built once, on first use, and then only copied. All its pointer members are null, so a record
// assigned from it shares no allocation with it or with another record.
const LogCfg &defaults() {
    static const LogCfg record = [] {
        LogCfg r;
        // Gives every member not set below its default: flags off, inline texts empty, pointers
        // null, settingsMask 0.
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

// Compares whole ids, not bits: 0x3, the ids of LogDirectory and OIDNames combined, matches no row
// and yields null.
const Setting *byId(int id) {
    for (const Setting &setting : kSettings) {
        if (setting.id == id) return &setting;
    }
    return nullptr;
}

// The match is exact and case-sensitive, so "debuglevel" does not find DebugLevel and fillSettings
// passes over it as an unknown key.
const Setting *byKey(const std::string &key) {
    for (const Setting &setting : kSettings) {
        if (key == setting.key) return &setting;
    }
    return nullptr;
}

// For a setting that is not Both, the two sides must agree. FileName (LogSet) gives true == false
// for an originator's record and is refused; OIDNames (Originator) gives false == false there and
// is accepted.
bool holds(const Setting &setting, bool isLogSet) {
    return setting.holder == Holder::Both || (setting.holder == Holder::LogSet) == isLogSet;
}

// Reaches the member by its byte offset, so T must be the type that the row's store stands for:
// int for Int and Flag, char * for Pointer. For Inline, T is char and the result is the first
// character of the array, whose address is then the start of the text.
template <typename T>
T &member(LogCfg &record, const Setting &setting) {
    return *reinterpret_cast<T *>(reinterpret_cast<char *>(&record) + setting.offset);
}

template <typename T>
const T &member(const LogCfg &record, const Setting &setting) {
    return *reinterpret_cast<const T *>(reinterpret_cast<const char *>(&record) + setting.offset);
}

// Tells whether a setting can take the number. Mode and Facility accept what has a name in
// conversions, and the INT_MAX test has to come first so that the cast to int cannot turn a large
// value into a known one. Only Decimal and Octal use the row's range: 0644 is 420, within 0 to
// 07777 (4095). Flags have the form Bool, so the bit stored in their min is never taken for a
// lower bound.
bool validNumber(const Setting &setting, uint64_t value) {
    switch (setting.form) {
        case Form::Mode: return value <= INT_MAX && conversions::rolloverModeName(static_cast<int>(value));
        case Form::Facility: return value <= INT_MAX && conversions::facilityName(static_cast<int>(value));
        case Form::Bool: return value <= 1;
        default: return value >= setting.min && value <= setting.max;
    }
}

// The number a member holds; false when it holds none the setting can take.
bool readNumber(const LogCfg &record, const Setting &setting, uint64_t &value) {
    switch (setting.store) {
        case Store::Int: {
            // A Bool kept in an int counts as true for any non-zero value, so 5 and -1 both read
            // as 1. For the other forms a negative number is refused by its sign, because the cast
            // to uint64_t would make it a huge positive one that a later check might not explain.
            int held = member<int>(record, setting);
            value = setting.form == Form::Bool ? held != 0 : static_cast<uint64_t>(held);
            return (held >= 0 || setting.form == Form::Bool) && validNumber(setting, value);
        }
        case Store::Int64: {
            int64_t held = member<int64_t>(record, setting);
            value = static_cast<uint64_t>(held);
            return held >= 0 && validNumber(setting, value);
        }
        case Store::UInt64: value = member<uint64_t>(record, setting); return validNumber(setting, value);
        // A single bit is either set or not, so there is nothing to validate and the read cannot
        // fail.
        case Store::Flag: value = (member<int>(record, setting) & static_cast<int>(setting.min)) != 0; return true;
        default: return false;
    }
}

// Stores without any check: setNumber and assignValue run validNumber first, which is what keeps
// the narrowing casts here from changing the value.
void writeNumber(LogCfg &record, const Setting &setting, uint64_t value) {
    switch (setting.store) {
        case Store::Int: member<int>(record, setting) = static_cast<int>(value); break;
        case Store::Int64: member<int64_t>(record, setting) = static_cast<int64_t>(value); break;
        case Store::UInt64: member<uint64_t>(record, setting) = value; break;
        case Store::Flag: {
            int &flags = member<int>(record, setting);
            // Touches only this setting's bit, since the other output switches live in the same
            // int.
            flags = value ? flags | static_cast<int>(setting.min) : flags & ~static_cast<int>(setting.min);
            break;
        }
        default: break;
    }
}

// Expects a value that has passed validNumber. For Mode and Facility that guarantees a name; a
// null one could not be turned into a std::string.
std::string numberText(const Setting &setting, uint64_t value) {
    char octal[32];
    switch (setting.form) {
        // The # flag makes printf write a leading 0, so 420 becomes "0644", while zero stays a
        // single "0".
        case Form::Octal: snprintf(octal, sizeof octal, "%#llo", static_cast<unsigned long long>(value)); return octal;
        case Form::Mode: return conversions::rolloverModeName(static_cast<int>(value));
        case Form::Facility: return conversions::facilityName(static_cast<int>(value));
        case Form::Bool: return value ? "true" : "false";
        default: return std::to_string(value);
    }
}

// Reads digits with or without a leading 0: "0644" runs through 0, 6, 52 and 420. Twelve digits
// need at most 36 bits, so the length limit rules out overflow; whether the value suits the
// setting is left to validNumber.
bool parseOctal(const std::string &text, uint64_t &value) {
    if (text.empty() || text.size() > 12) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '7') return false;
        value = value * 8 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// Turns the decoded text into a number but does not check its range; assignValue does that next.
// For the named forms a negative number means that the text was not recognised, and value is then
// meaningless. A Bool is "true" or "false" in any case; "1" is refused.
bool parseNumberText(const Setting &setting, const std::string &text, uint64_t &value) {
    int number = -1;
    switch (setting.form) {
        case Form::Octal: return parseOctal(text, value);
        case Form::Mode: number = conversions::rolloverModeNumber(text); break;
        case Form::Facility: number = conversions::facilityNumber(text); break;
        case Form::Bool:
            if (strcasecmp(text.c_str(), "true") == 0) number = 1;
            if (strcasecmp(text.c_str(), "false") == 0) number = 0;
            break;
        default: return text::parseDecimal(text, value);
    }
    value = static_cast<uint64_t>(number);
    return number >= 0;
}

// The text a text member holds (nullopt for a null pointer); false when a text held
// in the record has no terminator within its capacity.
bool readText(const LogCfg &record, const Setting &setting, std::optional<std::string> &value) {
    if (setting.store == Store::Pointer) {
        const char *held = member<char *>(record, setting);
        value = held ? std::optional<std::string>(held) : std::nullopt;
        return true;
    }
    const char *held = &member<char>(record, setting);
    // The terminator is searched for within the member's capacity first, because building the
    // string below would otherwise read on into the members that follow.
    if (!memchr(held, '\0', setting.size)) return false;
    value = std::string(held);
    return true;
}

// Stores a text without touching settingsMask, and leaves the old value in place on every failure.
// An inner NUL is refused because the C string in the record would end there: "a\0b" would be held
// as "a".
int writeText(LogCfg &record, const Setting &setting, const std::string &value) {
    if (value.find('\0') != std::string::npos) return BRELLOG_BAD_VALUE;
    if (setting.store == Store::Inline) {
        // max is the capacity less one, so the text and its terminator, size() + 1 bytes, fit the
        // array exactly at the limit.
        if (value.size() > setting.max) return BRELLOG_TOO_LONG;
        memcpy(&member<char>(record, setting), value.c_str(), value.size() + 1);
        return BRELLOG_OK;
    }
    // The copy is made before the old text is freed, so running out of memory loses nothing. The
    // member must hold null or a malloc'ed text, as free is called on it.
    char *copy = strdup(value.c_str());
    if (!copy) return BRELLOG_NO_MEMORY;
    free(member<char *>(record, setting));
    member<char *>(record, setting) = copy;
    return BRELLOG_OK;
}

bool isText(const Setting &setting) { return setting.form == Form::Text; }

// The member's value as written in the file; nullopt for a text that is not set.
int formatValue(const LogCfg &record, const Setting &setting, std::optional<std::string> &raw) {
    if (isText(setting)) {
        if (!readText(record, setting, raw)) return BRELLOG_BAD_VALUE;
        // Only a text that is set gets quoted; a null pointer stays nullopt, which keeps it apart
        // from an empty text.
        if (raw) raw = text::quote(*raw);
        return BRELLOG_OK;
    }
    uint64_t value = 0;
    if (!readNumber(record, setting, value)) return BRELLOG_BAD_VALUE;
    raw = numberText(setting, value);
    return BRELLOG_OK;
}

// Takes the decoded text from the file. A number is parsed and validated before it is written, so
// a refused value leaves the member as it was.
bool assignValue(LogCfg &record, const Setting &setting, const std::string &value) {
    if (isText(setting)) return writeText(record, setting, value) == BRELLOG_OK;
    uint64_t number = 0;
    if (!parseNumberText(setting, value, number) || !validNumber(setting, number)) return false;
    writeNumber(record, setting, number);
    return true;
}

// Restores the default in the way the member is stored. A flag must have just its own bit cleared:
// copying the default outputFlags would switch off the other two outputs as well.
void resetMember(LogCfg &record, const Setting &setting) {
    if (setting.store == Store::Pointer) {
        free(member<char *>(record, setting));
        member<char *>(record, setting) = nullptr;
    } else if (setting.store == Store::Flag) {
        writeNumber(record, setting, 0);
    } else {
        memcpy(&member<char>(record, setting), &member<char>(defaults(), setting), setting.size);
    }
}

// The setting of id, when the record can hold it.
int settingFor(const LogCfg *record, int settingId, const Setting *&setting) {
    // Checked before the lookup, since holds() needs the record's kind. A setting that exists but
    // belongs to the other kind of record gets the same status as an id that is not in the table.
    if (!record) return BRELLOG_INVALID_ARGUMENT;
    setting = byId(settingId);
    return setting && holds(*setting, record->isLogSet == 1) ? BRELLOG_OK : BRELLOG_UNKNOWN_SETTING;
}

// Expects a record that already holds the defaults and the right isLogSet. It stops at the first
// bad entry, leaving the texts assigned so far in the record, so the caller has to release them
// with freePointers on failure too.
int fillSettings(const text::Section &section, LogCfg &record) {
    int32_t seen = 0;
    for (const text::Entry &entry : section.entries) {
        const Setting *setting = byKey(entry.key);
        if (!setting || !holds(*setting, record.isLogSet == 1)) continue;  // a key of someone else's
        std::string value;
        // The seen bit makes a key that occurs twice an error, so neither of two values silently
        // wins. Keys skipped above are not tracked and may repeat.
        if ((seen & setting->bit()) || !text::decode(entry.raw, value) || !assignValue(record, *setting, value))
            return BRELLOG_CORRUPT_FILE;
        seen |= setting->bit();
    }
    // Replaces the mask, and only after every entry was accepted, so it names exactly the settings
    // found in the section.
    record.settingsMask = seen;
    return BRELLOG_OK;
}

// Every record of the file must be one the library can read.
int validateProductFile(const text::Document &doc) {
    for (const text::Section &section : doc.sections) {
        uint64_t id = 0;
        if (section.id.kind == "originator" && text::parseDecimal(section.id.arg, id) && !validOriginator(id))
            return BRELLOG_CORRUPT_FILE;
        // A trial record for each section, discarded after the check. isLogSet is set first
        // because it decides which keys are examined: FileName is checked in a logset section and
        // skipped in an originator one.
        LogCfg record = defaults();
        record.isLogSet = section.id.kind == "logset";
        int status = fillSettings(section, record);
        // Comes before the status is looked at, because a failed fill may have allocated texts as
        // well.
        freePointers(record);
        if (status != BRELLOG_OK) return status;
    }
    return BRELLOG_OK;
}

}  // namespace

const std::vector<text::KindRule> kProductFileRules = {{"originator", text::ArgKind::Number},
                                                       {"logset", text::ArgKind::Name}};

text::SectionId originatorSection(uint64_t originatorId) { return {"originator", std::to_string(originatorId)}; }

text::SectionId logSetSection(const std::string &name) { return {"logset", name}; }

bool validOriginator(uint64_t originatorId) { return originatorId != 0 && originatorId != UINT64_MAX; }

// Ends just before the product's number, which is what lets hasProductFileComment recognise the
// file of any product. Changing this wording would stop files created earlier from being
// recognised.
const char kProductFileCommentStart[] = "# Logging configuration of product ";

std::string productFileComment(uint64_t productId) {
    return kProductFileCommentStart + std::to_string(productId) +
           ": one [originator ID] section per originator and one\n"
           "# [logset \"NAME\"] section per log set.\n";
}

// rfind with position 0 can match only at the very start, so the same sentence further down does
// not count.
bool hasProductFileComment(const std::string &content) { return content.rfind(kProductFileCommentStart, 0) == 0; }

int loadProductFile(const std::string &path, session::DocumentPtr &doc) {
    return session::load(path, kProductFileRules, doc, validateProductFile);
}

// The store must be entered first, because registry::configPath looks for the registry at
// session::location(). The path is handed back so that a writer can save to the same file.
int loadProduct(session::Access access, uint64_t productId, std::string &path, session::DocumentPtr &doc) {
    int status = session::enter(access);
    if (status == BRELLOG_OK) status = registry::configPath(productId, path);
    return status == BRELLOG_OK ? loadProductFile(path, doc) : status;
}

// Overwrites the whole record without freeing anything, so a record that owns texts must go
// through freePointers first. A log set's record keeps originatorId 0 from the defaults.
void initRecord(LogCfg &record, uint64_t productId, const text::SectionId &section) {
    record = defaults();
    record.productId = productId;
    record.isLogSet = section.kind == "logset";
    if (record.isLogSet) {
        // Owned by the library: a caller does not release a record whose read failed.
        record.logSetName = session::keepText(section.arg);
    } else {
        text::parseDecimal(section.arg, record.originatorId);
    }
}

int fromSection(uint64_t productId, const text::Section &section, LogCfg &record) {
    initRecord(record, productId, section.id);
    int status = fillSettings(section, record);
    if (status == BRELLOG_OK) return status;
    // Drops whatever was read before the bad entry, then sets the record up again so that no half
    // of the section shows. logSetName has to be set anew as well, because freePointers clears it.
    freePointers(record);
    initRecord(record, productId, section.id);
    return status;
}

// Reads the existing section into a scratch record and compares the two setting by setting. There
// is an edit for each setting the target can hold, without a value when the record does not set
// it. On failure edits may be incomplete, so the status must be checked before they are used.
int toEdits(const LogCfg &record, const text::Section *existing, const text::SectionId &target,
            std::vector<text::KeyEdit> &edits) {
    LogCfg stored;
    initRecord(stored, 0, target);
    int status = existing ? fillSettings(*existing, stored) : BRELLOG_OK;
    // The kind of the target decides, not that of the record passed in: writing a log set's record
    // to an originator leaves out FileName.
    bool isLogSet = stored.isLogSet == 1;
    for (const Setting &setting : kSettings) {
        if (status != BRELLOG_OK) break;
        if (!holds(setting, isLogSet)) continue;
        std::optional<std::string> wanted, current;
        if (record.settingsMask & setting.bit()) status = formatValue(record, setting, wanted);
        // Needs no status check, since fillSettings let in only values that pass the same tests.
        if (stored.settingsMask & setting.bit()) formatValue(stored, setting, current);
        // The last field is true when both values format alike. As current is formatted from the
        // parsed value, a mere difference in spelling, such as 644 against 0644, counts as no
        // change.
        text::KeyEdit edit{setting.key, wanted, wanted && wanted == current};
        edits.push_back(edit);
    }
    freePointers(stored);
    return status;
}

// A second call does no harm, as each pointer is null after the first. The list must name each
// member that kSettings stores as a Pointer, or its text would leak. settingsMask is left alone.
void freePointers(LogCfg &record) {
    for (char **pointer : {&record.l10nLib, &record.l10nResource, &record.l10nResourceDir, &record.fileName,
                           &record.oidAppMsgLogging, &record.oidDebugLogging, &record.oidDiagLogging}) {
        free(*pointer);
        *pointer = nullptr;
    }
    record.logSetName = nullptr;  // kept by the library until brelLog_cleanup
}

int setNumber(LogCfg *record, int settingId, uint64_t value) {
    const Setting *setting = nullptr;
    int status = settingFor(record, settingId, setting);
    if (status != BRELLOG_OK) return status;
    // Tested before the write, so a refused value changes neither member nor mask.
    // RolloverAtLocalTime, for example, takes 86399 but not 86400.
    if (isText(*setting) || !validNumber(*setting, value)) return BRELLOG_BAD_VALUE;
    writeNumber(*record, *setting, value);
    record->settingsMask |= setting->bit();
    return BRELLOG_OK;
}

int setSigned(LogCfg *record, int settingId, int64_t value) {
    // A negative number has to be caught here, since the cast below would make it a large positive
    // one that a setting with the maximum UINT64_MAX accepts.
    if (value < 0) return record ? BRELLOG_BAD_VALUE : BRELLOG_INVALID_ARGUMENT;
    return setNumber(record, settingId, static_cast<uint64_t>(value));
}

int setText(LogCfg *record, int settingId, const char *value) {
    const Setting *setting = nullptr;
    int status = settingFor(record, settingId, setting);
    if (status != BRELLOG_OK) return status;
    // Null is not a way to unset a text; removeSetting does that. An empty text is a value like
    // any other and marks the setting as set.
    if (!value) return BRELLOG_INVALID_ARGUMENT;
    status = writeText(*record, *setting, value);
    if (status == BRELLOG_OK) record->settingsMask |= setting->bit();
    return status;
}

int setSwitch(LogCfg *record, int settingId, bool on) { return setNumber(record, settingId, on ? 1 : 0); }

int removeSetting(LogCfg *record, int settingId) {
    const Setting *setting = nullptr;
    int status = settingFor(record, settingId, setting);
    if (status != BRELLOG_OK) return status;
    resetMember(*record, *setting);
    // With the bit gone, toEdits produces an edit without a value for this key. Clearing a setting
    // that was not set is harmless.
    record->settingsMask &= ~setting->bit();
    return BRELLOG_OK;
}

}  // namespace brellog::records
