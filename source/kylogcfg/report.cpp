/* The setting reports: the settings of one originator or of one log set in a fixed order
 * and format, read once into report lines that the text listing prints under a heading
 * and the JSON listing turns into a document.
 * SPDX-License-Identifier: MIT */
#include <cstdio>
#include <optional>

#include "messages.h"
#include "operations.h"
#include "shown.h"

namespace {

// Gives hours and minutes as "H:MM", the hours without a leading zero, and drops the seconds left
// over: 7530 has 2 hours, then (7530 - 7200) / 60 = 5 minutes, so the text is "2:05".
std::string rolloverTimeText(int64_t secondsAfterMidnight) {
    int seconds = static_cast<int>(secondsAfterMidnight);
    int hours = seconds / 3600;
    int minutes = (seconds - hours * 3600) / 60;
    char time[32];
    snprintf(time, sizeof time, "%d:%02d", hours, minutes);
    return time;
}

// The buffer starts zeroed, so it reads as an empty text wherever the conversion writes nothing,
// and returning it copies it into a string before the array goes out of scope.
std::string rolloverModeText(int mode) {
    char text[BRELLOG_ROLLOVER_TEXT_SIZE] = {0};
    RolloverModeEnumToSettingString(mode, text);
    return text;
}

// The mode is written as bare octal digits, so 420 becomes "644" with no leading zero. The cast is
// needed because %o takes an unsigned int, while the parameter is 64 bits wide.
std::string octalText(int64_t mode) {
    char text[32];
    snprintf(text, sizeof text, "%o", static_cast<unsigned>(mode));
    return text;
}

const char *trueFalse(bool on) { return on ? "True" : "False"; }

/* The value of a record's setting as the listing shows it: a text, or null for a text
 * setting that has none. Every form is one that --setting takes back. */
std::optional<std::string> valueOf(const LogCfg *record, int settingId) {
    // A std::string must not be built from a null pointer, so null becomes "no value" here. An
    // empty but non-null text stays a value, and the two are told apart later by the line's
    // present flag.
    auto text = [](const char *value) { return value ? std::optional<std::string>(value) : std::nullopt; };
    switch (settingId) {
    case BRELLOG_SETTING_LOG_DIRECTORY: return text(record->logDirectory);
    case BRELLOG_SETTING_OID_NAMES: return text(record->oidNames);
    case BRELLOG_SETTING_L10N_LIB: return text(record->l10nLib);
    case BRELLOG_SETTING_L10N_RESOURCE: return text(record->l10nResource);
    case BRELLOG_SETTING_L10N_RESOURCE_DIR: return text(record->l10nResourceDir);
    case BRELLOG_SETTING_DEBUG_LEVEL: return std::to_string(record->debugLevel);
    case BRELLOG_SETTING_DIAGNOSTIC_LEVEL: return std::to_string(record->diagnosticLevel);
    case BRELLOG_SETTING_DYNA_RELOAD: return std::to_string(record->dynaReloadInSec);
    // The three outputs share one word of flags. Masking out one bit and converting to bool gives
    // True for a set bit whatever its position, so the flags need not equal 1.
    case BRELLOG_SETTING_LOG_TO_STDOUT: return trueFalse(record->outputFlags & LOGCFG_OUT_STDOUT);
    case BRELLOG_SETTING_LOG_TO_STDERR: return trueFalse(record->outputFlags & LOGCFG_OUT_STDERR);
    case BRELLOG_SETTING_LOG_TO_OSLOG: return trueFalse(record->outputFlags & LOGCFG_OUT_OSLOG);
    case BRELLOG_SETTING_ROLLOVER_MODE: return rolloverModeText(record->rolloverMode);
    case BRELLOG_SETTING_LOG_RECYCLE: return trueFalse(record->logRecycle != 0);
    case BRELLOG_SETTING_MAX_LOG_FILE_SIZE_KB: return std::to_string(record->maxLogFileSizeKB);
    case BRELLOG_SETTING_ROLLOVER_PERIOD: return std::to_string(record->rolloverPeriodInSeconds);
    case BRELLOG_SETTING_ROLLOVER_AT_LOCAL_TIME: return rolloverTimeText(record->rolloverAtLocalTime);
    case BRELLOG_SETTING_NUMBER_OF_LOG_FILES: return std::to_string(record->numberOfLogFiles);
    case BRELLOG_SETTING_APP_MSG_LOGGING: return record->appMsgLogging ? "ON" : "OFF";
    case BRELLOG_SETTING_SYSLOG_IDENT: return text(record->syslogIdent);
    case BRELLOG_SETTING_SYSLOG_OPT: return std::to_string(record->syslogOpt);
    // The facility is stored as a number and listed by name; a null name from the lookup makes the
    // setting count as having no value.
    case BRELLOG_SETTING_SYSLOG_FACILITY: return text(facilityToStr(record->syslogFacility));
    case BRELLOG_SETTING_LOG_FILE_PERMISSIONS: return octalText(record->logFilePermissions);
    case BRELLOG_SETTING_FILE_NAME: return text(record->fileName);
    case BRELLOG_SETTING_OID_APP_MSG_LOGGING: return text(record->oidAppMsgLogging);
    case BRELLOG_SETTING_OID_DEBUG_LOGGING: return text(record->oidDebugLogging);
    case BRELLOG_SETTING_OID_DIAG_LOGGING: return text(record->oidDiagLogging);
    // An id without a case above gets no value, so a setting added to one of the orders below but
    // not to this switch would be left out of the text listing without a message.
    default: return std::nullopt;
    }
}

/* Lines 1 to 13 of both reports, then each report's own. */
#define COMMON_LINES                                                                                            \
    BRELLOG_SETTING_LOG_DIRECTORY, BRELLOG_SETTING_DEBUG_LEVEL, BRELLOG_SETTING_DIAGNOSTIC_LEVEL,               \
        BRELLOG_SETTING_DYNA_RELOAD, BRELLOG_SETTING_LOG_TO_STDOUT, BRELLOG_SETTING_LOG_TO_STDERR,              \
        BRELLOG_SETTING_LOG_TO_OSLOG, BRELLOG_SETTING_ROLLOVER_MODE, BRELLOG_SETTING_LOG_RECYCLE,               \
        BRELLOG_SETTING_MAX_LOG_FILE_SIZE_KB, BRELLOG_SETTING_ROLLOVER_PERIOD,                                  \
        BRELLOG_SETTING_ROLLOVER_AT_LOCAL_TIME, BRELLOG_SETTING_NUMBER_OF_LOG_FILES
#define LOCALISATION_LINES BRELLOG_SETTING_L10N_LIB, BRELLOG_SETTING_L10N_RESOURCE, BRELLOG_SETTING_L10N_RESOURCE_DIR
#define SYSLOG_LINES                                                                                            \
    BRELLOG_SETTING_SYSLOG_IDENT, BRELLOG_SETTING_SYSLOG_OPT, BRELLOG_SETTING_SYSLOG_FACILITY,                  \
        BRELLOG_SETTING_LOG_FILE_PERMISSIONS

// The order here is the order of the output. The 13 common lines are followed by 2 of its own, 3
// for localisation and 4 for syslog, 22 in all.
const std::vector<int> originatorReport = {COMMON_LINES, BRELLOG_SETTING_OID_NAMES, BRELLOG_SETTING_APP_MSG_LOGGING,
                                           LOCALISATION_LINES, SYSLOG_LINES};
// Has 25 entries: 13 common, 3 for localisation, 5 of its own and 4 for syslog.
const std::vector<int> logSetReport = {COMMON_LINES,
                                       LOCALISATION_LINES,
                                       BRELLOG_SETTING_FILE_NAME,
                                       BRELLOG_SETTING_APP_MSG_LOGGING,
                                       BRELLOG_SETTING_OID_APP_MSG_LOGGING,
                                       BRELLOG_SETTING_OID_DEBUG_LOGGING,
                                       BRELLOG_SETTING_OID_DIAG_LOGGING,
                                       SYSLOG_LINES};
/* An originator may hold the three OID...Logging texts too, which its report leaves out. */
const std::vector<int> originatorSettings = {COMMON_LINES,
                                             BRELLOG_SETTING_OID_NAMES,
                                             BRELLOG_SETTING_APP_MSG_LOGGING,
                                             LOCALISATION_LINES,
                                             SYSLOG_LINES,
                                             BRELLOG_SETTING_OID_APP_MSG_LOGGING,
                                             BRELLOG_SETTING_OID_DEBUG_LOGGING,
                                             BRELLOG_SETTING_OID_DIAG_LOGGING};

#undef COMMON_LINES
#undef LOCALISATION_LINES
#undef SYSLOG_LINES

// Appends one line for each id, including settings without a value, and does not clear the vector
// first. A record that was read therefore always leaves lines behind, which ListLogSetCfg relies
// on.
void addLines(const LogCfg *record, const std::vector<int> &order, std::vector<ReportLine> &lines) {
    for (int settingId : order) lines.push_back(SettingLine(record, settingId));
}

// Settings without a value are skipped, while an empty text still prints as "Name = ". Only the
// value goes through ShownText, whose temporary string lives until printf has returned.
void printLines(const std::vector<ReportLine> &lines) {
    for (const ReportLine &line : lines) {
        if (line.present) printf("%s = %s\n", brelLogSettingKey(line.settingId), ShownText(line.value).c_str());
    }
}

}  // namespace

// A missing text and an empty one both yield "" here, and only the third member tells them apart.
// For the last member just the answer 1 counts as stored; any other result reads as not stored.
// The record must still be unfreed, since its texts are read here.
ReportLine SettingLine(const LogCfg *record, int settingId) {
    std::optional<std::string> value = valueOf(record, settingId);
    return {settingId, value.value_or(""), value.has_value(), brelLogCfgIsStored(record, settingId) == 1};
}

// The result refers to a constant list that lasts as long as the program, so callers may keep the
// reference. For an originator it is the wider list of 25 ids, not the 22 of its report.
const std::vector<int> &RecordSettings(bool logSet) { return logSet ? logSetReport : originatorSettings; }

// On a failed read the status is printed here and the lines stay untouched, so a caller need not
// report it again.
int ReadOriginatorReport(uint64_t productId, uint64_t originatorId, std::vector<ReportLine> &lines) {
    LogCfg record = {};
    int status = brelLogReadCfg(productId, originatorId, &record);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    addLines(&record, originatorReport, lines);
    // The record may be freed only after the lines are built, because valueOf reads the texts it
    // points to.
    brelLogFreeCfg(&record);
    return 0;
}

// Unlike the originator's report, this one can return a nonzero status and lines together, so
// callers have to look at both.
int ReadLogSetReport(uint64_t productId, const char *logSetName, std::vector<ReportLine> &lines) {
    LogCfg record = {};
    int status = brelLogReadlogsetCfg(productId, logSetName, &record);
    // A failed read still gives a report if it marked the record as a log set. The record starts
    // zeroed, so isLogSet is 1 only when the read put it there; otherwise the failure is printed
    // and no line is added.
    if (status != 0 && record.isLogSet != 1) return PrintLibraryStatus(hresource.err, status);
    addLines(&record, logSetReport, lines);
    brelLogFreeCfg(&record);
    return status;
}

// The settings are read before anything is printed, so a failed read leaves no heading without a
// list under it.
int ListCfg(uint64_t productId, uint64_t originatorId) {
    std::vector<ReportLine> lines;
    int status = ReadOriginatorReport(productId, originatorId, lines);
    if (status != 0) return status;
    // The heading takes the originator's id first and the product's second, the reverse of this
    // function's parameters.
    PrintMessage(hresource.out, "kylogcfg", MESSAGE_ORIGINATOR_SETTINGS, "messages", TWO_IDS, originatorId, productId);
    printLines(lines);
    return 0;
}

int ListLogSetCfg(uint64_t productId, const char *logSetName) {
    std::vector<ReportLine> lines;
    int status = ReadLogSetReport(productId, logSetName, lines);
    // The test is on the lines, not the status: with lines present, the listing is printed even
    // when the status is nonzero, and that status is still returned at the end.
    if (lines.empty()) return status;
    UChar name[MESSAGE_TEXT_UNITS + 1];
    CutToMessageText(logSetName, name);
    PrintMessage(hresource.out, "kylogcfg", MESSAGE_LOG_SET_SETTINGS, "messages", TEXT_AND_ID, name, productId);
    printLines(lines);
    return status;
}
