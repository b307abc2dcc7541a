/* A configuration record and its section in a product's file, with no I/O: the
 * [originator N] and [logset "NAME"] sections, a record filled from a section, the key
 * edits that store a record, the per-setting operations on a record's members, and the
 * check that every section of a file is a record the library can read.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_CORE_RECORD_SECTION_H
#define BRELLOG_CORE_RECORD_SECTION_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logcfg.h"
#include "text.h"

namespace brellog::records {

// The two kinds of section a product's file holds.
constexpr std::string_view kOriginatorKind = "originator";
constexpr std::string_view kLogSetKind = "logset";
extern const text::Rules kProductFileRules;
text::SectionId originatorSection(uint64_t originatorId);
text::SectionId logSetSection(std::string_view name);

// An id that can name an originator: neither 0 (a log set's record) nor all bits set.
bool validOriginator(uint64_t originatorId);

// Sets every member: the defaults, and the identity of the section's originator or log
// set. A log set's record points at logSetName, which the caller keeps alive.
void initRecord(LogCfg &record, uint64_t productId, const text::SectionId &section, char *logSetName);

// A record of the section's settings (initRecord, then its keys). On failure
// (BRELLOG_CORRUPT_FILE) the record holds the defaults.
int fromSection(uint64_t productId, const text::Section &section, char *logSetName, LogCfg &record);
// The same into a record that initRecord set for the section's identity already.
int settingsFrom(const text::Section &section, LogCfg &record);

// The edits that make the section (null when the file has none yet) hold exactly the
// record's settings of its settingsMask. BRELLOG_BAD_VALUE for a member holding a value
// the setting cannot take, BRELLOG_CORRUPT_FILE when the existing section is unreadable.
int toEdits(const LogCfg &record, const text::Section *existing, const text::SectionId &target,
            std::vector<text::KeyEdit> &edits);

// Releases the settings' pointer members and sets them and logSetName to null.
void freePointers(LogCfg &record);

// True when the record holds the setting explicitly (its bit in settingsMask).
bool isStored(const LogCfg &record, int32_t settingId);

// Per-setting operations by setting id: each checks that the record can hold the
// setting (BRELLOG_UNKNOWN_SETTING) and the value (BRELLOG_BAD_VALUE, BRELLOG_TOO_LONG),
// sets the member and records the setting in settingsMask.
int setNumber(LogCfg *record, int settingId, uint64_t value);
int setSigned(LogCfg *record, int settingId, int64_t value);
int setText(LogCfg *record, int settingId, const char *value);
int setSwitch(LogCfg *record, int settingId, bool on);
// Returns the setting to its default and clears it from settingsMask.
int removeSetting(LogCfg *record, int settingId);

// Refuses, while a product's file is parsed, a section that is no record the library can
// read: an originator id of 0 or all bits set, a setting given twice, or a value its
// setting cannot take. Keys the library does not know, or that the section's kind of
// record does not hold, may be someone else's: they are told as unknown, and the file reads.
class FileChecker : public text::Checker {
public:
    text::Fault section(const text::SectionKey &key) override;
    text::Fault entry(std::string_view key, std::string_view raw) override;

private:
    bool isLogSet_ = false;
    int32_t seen_ = 0;
    std::string scratch_;  // reused for escaped values, so that checking one seldom allocates
};

}  // namespace brellog::records

#endif
