/* A record's members as the settings table describes them: filled from the keys of a
 * section, turned back into key edits, changed by the per-setting operations, and the
 * check of each section of a product's file while it is parsed.
 * SPDX-License-Identifier: MIT */
#include "record_section.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "brellog.h"
#include "schema.h"

namespace brellog::records {
namespace {

using schema::Setting;
using schema::Store;

// The member at the setting's byte offset in the record. Nothing checks T: the caller picks it to
// match setting.store, and char for an inline text, where the result is the text's first
// character.
template <typename T>
T &member(LogCfg &record, const Setting &setting) {
    return *reinterpret_cast<T *>(reinterpret_cast<char *>(&record) + setting.offset);
}

template <typename T>
const T &member(const LogCfg &record, const Setting &setting) {
    return *reinterpret_cast<const T *>(reinterpret_cast<const char *>(&record) + setting.offset);
}

// The number a member holds; false when it holds none the setting can take.
bool readNumber(const LogCfg &record, const Setting &setting, uint64_t &value) {
    switch (setting.store) {
        case Store::Int: {
            int held = member<int>(record, setting);
            // A switch takes any nonzero int as 1. For the other int settings a negative is
            // refused through held itself, since the cast has by then turned -1 into
            // 18446744073709551615.
            bool isBool = setting.form == schema::Form::Bool;
            value = isBool ? held != 0 : static_cast<uint64_t>(held);
            return (held >= 0 || isBool) && schema::validNumber(setting, value);
        }
        case Store::Int64: {
            int64_t held = member<int64_t>(record, setting);
            value = static_cast<uint64_t>(held);
            return held >= 0 && schema::validNumber(setting, value);
        }
        case Store::UInt64: value = member<uint64_t>(record, setting); return schema::validNumber(setting, value);
        // For a flag, setting.min is the mask of its bit within an int, not a lower bound.
        case Store::Flag: value = (member<int>(record, setting) & static_cast<int>(setting.min)) != 0; return true;
        default: return false;
    }
}

// Checks no range: callers pass the value through schema::validNumber first, because the casts
// would change one that does not fit (4294967297 becomes 1 in a 32-bit int).
void writeNumber(LogCfg &record, const Setting &setting, uint64_t value) {
    switch (setting.store) {
        case Store::Int: member<int>(record, setting) = static_cast<int>(value); break;
        case Store::Int64: member<int64_t>(record, setting) = static_cast<int64_t>(value); break;
        case Store::UInt64: member<uint64_t>(record, setting) = value; break;
        case Store::Flag: {
            int &flags = member<int>(record, setting);
            // The other bits of the int stay as they are: with a mask of 4, flags of 5 become 1
            // when switched off and 5 again when switched on.
            flags = value ? flags | static_cast<int>(setting.min) : flags & ~static_cast<int>(setting.min);
            break;
        }
        default: break;
    }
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
    // The search stops at the member's capacity, so that the string built below cannot run past
    // the member.
    if (!memchr(held, '\0', setting.size)) return false;
    value = std::string(held);
    return true;
}

// Changes the member only on success. A text with a NUL inside is refused, since a C string would
// end there and lose the rest.
int writeText(LogCfg &record, const Setting &setting, const std::string &value) {
    if (value.find('\0') != std::string::npos) return BRELLOG_BAD_VALUE;
    if (setting.store == Store::Inline) {
        // The copy takes the terminator too, so setting.max must stay below the member's size by
        // at least one byte.
        if (value.size() > setting.max) return BRELLOG_TOO_LONG;
        memcpy(&member<char>(record, setting), value.c_str(), value.size() + 1);
        return BRELLOG_OK;
    }
    char *copy = strdup(value.c_str());
    if (!copy) return BRELLOG_NO_MEMORY;
    // The old text is released only once the copy exists, so running out of memory leaves the
    // member as it was.
    free(member<char *>(record, setting));
    member<char *>(record, setting) = copy;
    return BRELLOG_OK;
}

// The member's value as written in the file; nullopt for a text that is not set.
int formatValue(const LogCfg &record, const Setting &setting, std::optional<std::string> &raw) {
    if (setting.isText()) {
        if (!readText(record, setting, raw)) return BRELLOG_BAD_VALUE;
        if (raw) raw = text::quote(*raw);
        return BRELLOG_OK;
    }
    uint64_t value = 0;
    if (!readNumber(record, setting, value)) return BRELLOG_BAD_VALUE;
    raw = schema::numberText(setting, value);
    return BRELLOG_OK;
}

bool assignValue(LogCfg &record, const Setting &setting, const std::string &value) {
    if (setting.isText()) return writeText(record, setting, value) == BRELLOG_OK;
    uint64_t number = 0;
    if (!schema::parseNumberText(setting, value, number) || !schema::validNumber(setting, number)) return false;
    writeNumber(record, setting, number);
    return true;
}

// Leaves settingsMask alone; removeSetting clears the bit. A flag is cleared by its own bit,
// because copying the whole int from the defaults would also reset the other flags kept in it.
void resetMember(LogCfg &record, const Setting &setting) {
    if (setting.store == Store::Pointer) {
        free(member<char *>(record, setting));
        member<char *>(record, setting) = nullptr;
    } else if (setting.store == Store::Flag) {
        writeNumber(record, setting, 0);
    } else {
        memcpy(&member<char>(record, setting), &member<char>(schema::defaults(), setting), setting.size);
    }
}

// The setting of id, when the record can hold it.
int settingFor(const LogCfg *record, int settingId, const Setting *&setting) {
    if (!record) return BRELLOG_INVALID_ARGUMENT;
    setting = schema::byId(settingId);
    return setting && schema::holds(*setting, record->isLogSet == 1) ? BRELLOG_OK : BRELLOG_UNKNOWN_SETTING;
}

// Needs a record that initRecord has set up, as isLogSet decides which keys apply. On failure
// settingsMask is unchanged, but members from earlier keys are already written and may own memory,
// so the caller has to call freePointers.
int fillSettings(const text::Section &section, LogCfg &record) {
    int32_t seen = 0;
    std::string value;
    for (const text::Entry &entry : section.entries) {
        const Setting *setting = schema::byKey(entry.key);
        if (!setting || !schema::holds(*setting, record.isLogSet == 1)) continue;  // a key of someone else's
        // A second entry for the same setting fails before its value is looked at, so neither of
        // the two silently wins.
        if ((seen & setting->bit()) || !text::decode(entry.raw, value) || !assignValue(record, *setting, value))
            return BRELLOG_CORRUPT_FILE;
        seen |= setting->bit();
    }
    record.settingsMask = seen;
    return BRELLOG_OK;
}

// The values a section holds, each in the form the record's own would be written in (so that
// a value unchanged keeps its line as written), by the place of its setting in the table.
struct StoredForms {
    int32_t mask = 0;
    std::array<std::optional<std::string>, schema::kSettingCount> forms;
};

// The form of one raw value, read through the setting's member of a record that holds nothing
// else: only that member is set, read and released, so the rest needs no defaults.
bool storedForm(const Setting &setting, std::string_view raw, std::string &value, std::optional<std::string> &form) {
    LogCfg scratch;
    if (setting.store == Store::Pointer) member<char *>(scratch, setting) = nullptr;
    if (setting.store == Store::Flag) member<int>(scratch, setting) = 0;
    bool read = text::decode(raw, value) && assignValue(scratch, setting, value);
    if (read) formatValue(scratch, setting, form);
    if (setting.store == Store::Pointer) free(member<char *>(scratch, setting));
    return read;
}

// The same checks as fillSettings: a setting given twice or a value it cannot take is a
// section the library cannot read.
int storedForms(const text::Section &section, bool isLogSet, StoredForms &stored) {
    std::string value;
    const Setting *first = schema::all().begin();
    for (const text::Entry &entry : section.entries) {
        const Setting *setting = schema::byKey(entry.key);
        if (!setting || !schema::holds(*setting, isLogSet)) continue;  // a key of someone else's
        if ((stored.mask & setting->bit()) || !storedForm(*setting, entry.raw, value, stored.forms[setting - first]))
            return BRELLOG_CORRUPT_FILE;
        stored.mask |= setting->bit();
    }
    return BRELLOG_OK;
}

}  // namespace

const text::Rules kProductFileRules = {{kOriginatorKind, text::ArgKind::Number}, {kLogSetKind, text::ArgKind::Name}};

text::SectionId originatorSection(uint64_t originatorId) { return {std::string(kOriginatorKind), std::to_string(originatorId)}; }

text::SectionId logSetSection(std::string_view name) { return {std::string(kLogSetKind), std::string(name)}; }

bool validOriginator(uint64_t originatorId) { return originatorId != 0 && originatorId != UINT64_MAX; }

// Overwrites pointer members without releasing them: a record that owns texts needs freePointers
// first.
void initRecord(LogCfg &record, uint64_t productId, const text::SectionId &section, char *logSetName) {
    record = schema::defaults();
    record.productId = productId;
    record.isLogSet = section.kind == kLogSetKind;
    if (record.isLogSet) {
        record.logSetName = logSetName;
    } else {
        text::parseDecimal(section.arg, record.originatorId);
    }
}

int fromSection(uint64_t productId, const text::Section &section, char *logSetName, LogCfg &record) {
    initRecord(record, productId, section.id, logSetName);
    return settingsFrom(section, record);
}

int settingsFrom(const text::Section &section, LogCfg &record) {
    int status = fillSettings(section, record);
    if (status == BRELLOG_OK) return status;
    char *logSetName = record.logSetName;
    freePointers(record);
    initRecord(record, record.productId, section.id, logSetName);
    return status;
}

int toEdits(const LogCfg &record, const text::Section *existing, const text::SectionId &target,
            std::vector<text::KeyEdit> &edits) {
    bool isLogSet = target.kind == kLogSetKind;
    StoredForms stored;
    int status = existing ? storedForms(*existing, isLogSet, stored) : BRELLOG_OK;
    int32_t either = record.settingsMask | stored.mask;
    size_t index = 0;
    for (const Setting &setting : schema::all()) {
        if (status != BRELLOG_OK) break;
        std::optional<std::string> &current = stored.forms[index++];
        // A setting that neither the record nor the section holds asks for no change.
        if (!(either & setting.bit()) || !schema::holds(setting, isLogSet)) continue;
        std::optional<std::string> wanted;
        if (record.settingsMask & setting.bit()) status = formatValue(record, setting, wanted);
        bool keep = wanted && wanted == current;
        edits.push_back({setting.key, std::move(wanted), keep});
    }
    return status;
}

// A new setting stored as a pointer must be added to this list, or its text leaks. Nulling the
// members makes a second call harmless. settingsMask keeps its bits.
void freePointers(LogCfg &record) {
    for (char **pointer : {&record.l10nLib, &record.l10nResource, &record.l10nResourceDir, &record.fileName,
                           &record.oidAppMsgLogging, &record.oidDebugLogging, &record.oidDiagLogging}) {
        free(*pointer);
        *pointer = nullptr;
    }
    record.logSetName = nullptr;  // not the record's to release
}

bool isStored(const LogCfg &record, int32_t settingId) {
    const Setting *setting = schema::byId(settingId);
    return setting && (record.settingsMask & setting->bit()) != 0;
}

int setNumber(LogCfg *record, int settingId, uint64_t value) {
    const Setting *setting = nullptr;
    int status = settingFor(record, settingId, setting);
    if (status != BRELLOG_OK) return status;
    if (setting->isText() || !schema::validNumber(*setting, value)) return BRELLOG_BAD_VALUE;
    writeNumber(*record, *setting, value);
    record->settingsMask |= setting->bit();
    return BRELLOG_OK;
}

int setSigned(LogCfg *record, int settingId, int64_t value) {
    // Tested before the cast, which would turn a negative into a huge number that a 64-bit setting
    // might accept. A null record is still reported as an invalid argument, as setNumber would.
    if (value < 0) return record ? BRELLOG_BAD_VALUE : BRELLOG_INVALID_ARGUMENT;
    return setNumber(record, settingId, static_cast<uint64_t>(value));
}

int setText(LogCfg *record, int settingId, const char *value) {
    const Setting *setting = nullptr;
    int status = settingFor(record, settingId, setting);
    if (status != BRELLOG_OK) return status;
    if (!value) return BRELLOG_INVALID_ARGUMENT;
    // The value is copied into a std::string before the old text is freed, so passing the record's
    // own current text works.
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
    record->settingsMask &= ~setting->bit();
    return BRELLOG_OK;
}

// Starts a section: entry relies on the kind and the cleared mask set here, so it must run before
// the section's entries. The same key may thus appear in two sections, but not twice in one.
text::Fault FileChecker::section(const text::SectionKey &key) {
    isLogSet_ = key.kind == kLogSetKind;
    seen_ = 0;
    uint64_t originatorId = 0;
    bool valid = isLogSet_ || (text::parseDecimal(key.arg, originatorId) && validOriginator(originatorId));
    return valid ? text::Fault::None : text::Fault::BadHeader;
}

text::Fault FileChecker::entry(std::string_view key, std::string_view raw) {
    const Setting *setting = schema::byKey(key);
    // Comes first so that the quoting and value of a key that fillSettings would skip are not
    // judged.
    if (!setting || !schema::holds(*setting, isLogSet_)) return text::Fault::UnknownKey;
    if (seen_ & setting->bit()) return text::Fault::KeyTwice;
    std::string_view value;
    // The value may point into scratch_, which the next entry reuses, so it is not kept beyond
    // this call.
    if (!text::decodeView(raw, scratch_, value)) return text::Fault::BadQuoting;
    if (!schema::acceptsValue(*setting, value)) return text::Fault::BadValue;
    seen_ |= setting->bit();
    return text::Fault::None;
}

}  // namespace brellog::records
