/* The setting reports: the settings of one originator or of one log set in a fixed order
 * and format, read once into report lines that the text listing prints under a heading
 * and the JSON listing turns into a document.
 * SPDX-License-Identifier: MIT */
#include <cstdio>

#include "messages.h"
#include "operations.h"
#include "shown.h"

namespace {

/* Each line knows whether the record holds its setting or shows the default. */
struct ReportBuilder {
    const LogCfg *record;
    std::vector<ReportLine> &lines;

    void text(int settingId, const char *value) {
        lines.push_back({settingId, value ? value : "", value != nullptr, brelLogCfgIsStored(record, settingId) == 1});
    }
    void number(int settingId, long long value) { text(settingId, std::to_string(value).c_str()); }
    void trueFalse(int settingId, bool on) { text(settingId, on ? "True" : "False"); }
};

/* Lines 1 to 13, the same in both reports. */
void addCommonLines(ReportBuilder &report) {
    const LogCfg *record = report.record;
    char rolloverMode[BRELLOG_ROLLOVER_TEXT_SIZE] = {0};
    RolloverModeEnumToSettingString(record->rolloverMode, rolloverMode);
    int seconds = static_cast<int>(record->rolloverAtLocalTime);
    int hours = seconds / 3600;
    int minutes = (seconds - hours * 3600) / 60;
    char time[32];
    snprintf(time, sizeof time, "%d:%02d", hours, minutes);
    report.text(BRELLOG_SETTING_LOG_DIRECTORY, record->logDirectory);
    report.number(BRELLOG_SETTING_DEBUG_LEVEL, record->debugLevel);
    report.number(BRELLOG_SETTING_DIAGNOSTIC_LEVEL, record->diagnosticLevel);
    report.number(BRELLOG_SETTING_DYNA_RELOAD, record->dynaReloadInSec);
    report.trueFalse(BRELLOG_SETTING_LOG_TO_STDOUT, record->outputFlags & LOGCFG_OUT_STDOUT);
    report.trueFalse(BRELLOG_SETTING_LOG_TO_STDERR, record->outputFlags & LOGCFG_OUT_STDERR);
    report.trueFalse(BRELLOG_SETTING_LOG_TO_OSLOG, record->outputFlags & LOGCFG_OUT_OSLOG);
    report.text(BRELLOG_SETTING_ROLLOVER_MODE, rolloverMode);
    report.trueFalse(BRELLOG_SETTING_LOG_RECYCLE, record->logRecycle != 0);
    report.text(BRELLOG_SETTING_MAX_LOG_FILE_SIZE_KB, std::to_string(record->maxLogFileSizeKB).c_str());
    report.text(BRELLOG_SETTING_ROLLOVER_PERIOD, std::to_string(record->rolloverPeriodInSeconds).c_str());
    report.text(BRELLOG_SETTING_ROLLOVER_AT_LOCAL_TIME, time);
    report.text(BRELLOG_SETTING_NUMBER_OF_LOG_FILES, std::to_string(record->numberOfLogFiles).c_str());
}

void addLocalisationLines(ReportBuilder &report) {
    report.text(BRELLOG_SETTING_L10N_LIB, report.record->l10nLib);
    report.text(BRELLOG_SETTING_L10N_RESOURCE, report.record->l10nResource);
    report.text(BRELLOG_SETTING_L10N_RESOURCE_DIR, report.record->l10nResourceDir);
}

void addAppMsgLoggingLine(ReportBuilder &report) {
    report.text(BRELLOG_SETTING_APP_MSG_LOGGING, report.record->appMsgLogging ? "ON" : "OFF");
}

/* The closing lines of both reports. */
void addSyslogLines(ReportBuilder &report) {
    const LogCfg *record = report.record;
    char permissions[32];
    snprintf(permissions, sizeof permissions, "%o", static_cast<unsigned>(record->logFilePermissions));
    report.text(BRELLOG_SETTING_SYSLOG_IDENT, record->syslogIdent);
    report.number(BRELLOG_SETTING_SYSLOG_OPT, record->syslogOpt);
    report.text(BRELLOG_SETTING_SYSLOG_FACILITY, facilityToStr(record->syslogFacility));
    report.text(BRELLOG_SETTING_LOG_FILE_PERMISSIONS, permissions);
}

void printLines(const std::vector<ReportLine> &lines) {
    for (const ReportLine &line : lines) {
        if (line.present) printf("%s = %s\n", brelLogSettingKey(line.settingId), ShownText(line.value).c_str());
    }
}

}  // namespace

int ReadOriginatorReport(uint64_t productId, uint64_t originatorId, std::vector<ReportLine> &lines) {
    LogCfg record = {};
    int status = brelLogReadCfg(productId, originatorId, &record);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    ReportBuilder report{&record, lines};
    addCommonLines(report);
    report.text(BRELLOG_SETTING_OID_NAMES, record.oidNames);
    addAppMsgLoggingLine(report);
    addLocalisationLines(report);
    addSyslogLines(report);
    brelLogFreeCfg(&record);
    return 0;
}

int ReadLogSetReport(uint64_t productId, const char *logSetName, std::vector<ReportLine> &lines) {
    LogCfg record = {};
    int status = brelLogReadlogsetCfg(productId, logSetName, &record);
    if (status != 0 && record.isLogSet != 1) return PrintLibraryStatus(hresource.err, status);
    ReportBuilder report{&record, lines};
    addCommonLines(report);
    addLocalisationLines(report);
    report.text(BRELLOG_SETTING_FILE_NAME, record.fileName);
    addAppMsgLoggingLine(report);
    report.text(BRELLOG_SETTING_OID_APP_MSG_LOGGING, record.oidAppMsgLogging);
    report.text(BRELLOG_SETTING_OID_DEBUG_LOGGING, record.oidDebugLogging);
    report.text(BRELLOG_SETTING_OID_DIAG_LOGGING, record.oidDiagLogging);
    addSyslogLines(report);
    brelLogFreeCfg(&record);
    return status;
}

int ListCfg(uint64_t productId, uint64_t originatorId) {
    std::vector<ReportLine> lines;
    int status = ReadOriginatorReport(productId, originatorId, lines);
    if (status != 0) return status;
    PrintMessage(hresource.out, "kylogcfg", MESSAGE_ORIGINATOR_SETTINGS, "messages", TWO_IDS, originatorId, productId);
    printLines(lines);
    return 0;
}

int ListLogSetCfg(uint64_t productId, const char *logSetName) {
    std::vector<ReportLine> lines;
    int status = ReadLogSetReport(productId, logSetName, lines);
    if (lines.empty()) return status;
    UChar name[MESSAGE_TEXT_UNITS + 1];
    CutToMessageText(logSetName, name);
    PrintMessage(hresource.out, "kylogcfg", MESSAGE_LOG_SET_SETTINGS, "messages", TEXT_AND_ID, name, productId);
    printLines(lines);
    return status;
}
