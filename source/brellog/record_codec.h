/* Private to the library: the settings a configuration record carries (key, id,
 * member, range, which kind of record holds it), their defaults, and the mapping
 * between a record and its section in a product's configuration file. */
#ifndef BRELLOG_SOURCE_RECORD_CODEC_H
#define BRELLOG_SOURCE_RECORD_CODEC_H

#include <cstdint>
#include <string>
#include <vector>

#include "logcfg.h"
#include "store_session.h"
#include "store_text.h"

namespace brellog::records {

// The ids of the settings, shared with the tool's setting keys. Each is a single bit
// of settingsMask, except kAppMsgLogging, which uses LOGCFG_MASK_APP_MSG_LOGGING.
enum SettingId : int {
    kLogDirectory = 0x1,
    kOidNames = 0x2,
    kL10nLib = 0x4,
    kL10nResource = 0x8,
    kL10nResourceDir = 0x10,
    kDebugLevel = 0x20,
    kDiagnosticLevel = 0x40,
    kLogToStdout = 0x80,
    kLogToStderr = 0x100,
    kLogToOslog = 0x200,
    kRolloverMode = 0x400,
    kMaxLogFileSizeKB = 0x800,
    kRolloverAtLocalTime = 0x1000,
    kRolloverPeriod = 0x2000,
    kNumberOfLogFiles = 0x4000,
    kSyslogIdent = 0x40000,
    kSyslogOpt = 0x80000,
    kSyslogFacility = 0x100000,
    kLogFilePermissions = 0x200000,
    kLogRecycle = 0x1000000,
    kDynaReload = 0x4000000,
    kFileName = 0x8000000,
    kOidAppMsgLogging = 0x10000000,
    kOidDebugLogging = 0x20000000,
    kOidDiagLogging = 0x40000000,
    kAppMsgLogging = 0x7ffffffe,
};

// The sections of a product's configuration file: [originator N] and [logset "name"].
extern const std::vector<text::KindRule> kProductFileRules;
text::SectionId originatorSection(uint64_t originatorId);
text::SectionId logSetSection(const std::string &name);

// An id that can name an originator: neither 0 (a log set's record) nor all bits set.
bool validOriginator(uint64_t originatorId);

// The comment that opens a configuration file the library creates.
std::string productFileComment(uint64_t productId);
// True when the text starts with the comment of productFileComment, for any product.
bool hasProductFileComment(const std::string &content);

// Parses a product's configuration file; a missing file is an empty one.
int loadProductFile(const std::string &path, session::DocumentPtr &doc);

// Enters the store and parses the configuration file of a registered product.
int loadProduct(session::Access access, uint64_t productId, std::string &path, session::DocumentPtr &doc);

// Sets every member: the defaults, and the identity of the section's originator or
// log set (a log set's name is a text the library keeps until brelLog_cleanup).
void initRecord(LogCfg &record, uint64_t productId, const text::SectionId &section);

// A record of the section's settings (initRecord, then its keys). On failure
// (BRELLOG_CORRUPT_FILE) the record holds the defaults.
int fromSection(uint64_t productId, const text::Section &section, LogCfg &record);

// The edits that make the section (null when the file has none yet) hold exactly the
// record's settings of its settingsMask. BRELLOG_BAD_VALUE for a member holding a value
// the setting cannot take, BRELLOG_CORRUPT_FILE when the existing section is unreadable.
int toEdits(const LogCfg &record, const text::Section *existing, const text::SectionId &target,
            std::vector<text::KeyEdit> &edits);

// Releases the settings' pointer members and sets them and logSetName to null.
void freePointers(LogCfg &record);

// Per-setting operations by setting id: each checks that the record can hold the
// setting (BRELLOG_UNKNOWN_SETTING) and the value (BRELLOG_BAD_VALUE, BRELLOG_TOO_LONG),
// sets the member and records the setting in settingsMask.
int setNumber(LogCfg *record, int settingId, uint64_t value);
int setSigned(LogCfg *record, int settingId, int64_t value);
int setText(LogCfg *record, int settingId, const char *value);
int setSwitch(LogCfg *record, int settingId, bool on);
// Returns the setting to its default and clears it from settingsMask.
int removeSetting(LogCfg *record, int settingId);

}  // namespace brellog::records

#endif
