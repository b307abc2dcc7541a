/* The setting reports: the settings of one originator or of one log set, a heading and
 * then one line per setting in a fixed order and format; and how every listing shows a
 * stored text, control bytes escaped.
 * SPDX-License-Identifier: MIT */
#include <cstdio>

#include "messages.h"
#include "operations.h"

namespace {

void printTextLine(int settingId, const char *text) {
    printf("%s = %s\n", brelLogSettingKey(settingId), ListedText(text).c_str());
}

void printOptionalLine(int settingId, const char *text) {
    if (text) printTextLine(settingId, text);
}

void printIntLine(int settingId, int number) { printf("%s = %d\n", brelLogSettingKey(settingId), number); }

void printUnsignedLine(int settingId, uint64_t number) { printf("%s = %lu\n", brelLogSettingKey(settingId), number); }

void printTrueFalseLine(int settingId, bool on) { printTextLine(settingId, on ? "True" : "False"); }

/* Lines 1 to 13, the same in both reports. */
void printCommonLines(const LogCfg *record) {
    char rolloverMode[BRELLOG_ROLLOVER_TEXT_SIZE] = {0};
    RolloverModeEnumToSettingString(record->rolloverMode, rolloverMode);
    int seconds = static_cast<int>(record->rolloverAtLocalTime);
    int hours = seconds / 3600;
    int minutes = (seconds - hours * 3600) / 60;
    printTextLine(BRELLOG_SETTING_LOG_DIRECTORY, record->logDirectory);
    printIntLine(BRELLOG_SETTING_DEBUG_LEVEL, record->debugLevel);
    printIntLine(BRELLOG_SETTING_DIAGNOSTIC_LEVEL, record->diagnosticLevel);
    printIntLine(BRELLOG_SETTING_DYNA_RELOAD, record->dynaReloadInSec);
    printTrueFalseLine(BRELLOG_SETTING_LOG_TO_STDOUT, record->outputFlags & LOGCFG_OUT_STDOUT);
    printTrueFalseLine(BRELLOG_SETTING_LOG_TO_STDERR, record->outputFlags & LOGCFG_OUT_STDERR);
    printTrueFalseLine(BRELLOG_SETTING_LOG_TO_OSLOG, record->outputFlags & LOGCFG_OUT_OSLOG);
    printTextLine(BRELLOG_SETTING_ROLLOVER_MODE, rolloverMode);
    printTrueFalseLine(BRELLOG_SETTING_LOG_RECYCLE, record->logRecycle != 0);
    printUnsignedLine(BRELLOG_SETTING_MAX_LOG_FILE_SIZE_KB, record->maxLogFileSizeKB);
    printUnsignedLine(BRELLOG_SETTING_ROLLOVER_PERIOD, record->rolloverPeriodInSeconds);
    printf("%s = %d:%02d\n", brelLogSettingKey(BRELLOG_SETTING_ROLLOVER_AT_LOCAL_TIME), hours, minutes);
    printUnsignedLine(BRELLOG_SETTING_NUMBER_OF_LOG_FILES, record->numberOfLogFiles);
}

void printLocalisationLines(const LogCfg *record) {
    printOptionalLine(BRELLOG_SETTING_L10N_LIB, record->l10nLib);
    printOptionalLine(BRELLOG_SETTING_L10N_RESOURCE, record->l10nResource);
    printOptionalLine(BRELLOG_SETTING_L10N_RESOURCE_DIR, record->l10nResourceDir);
}

void printAppMsgLoggingLine(const LogCfg *record) {
    printTextLine(BRELLOG_SETTING_APP_MSG_LOGGING, record->appMsgLogging ? "ON" : "OFF");
}

/* The closing lines of both reports. */
void printSyslogLines(const LogCfg *record) {
    printTextLine(BRELLOG_SETTING_SYSLOG_IDENT, record->syslogIdent);
    printIntLine(BRELLOG_SETTING_SYSLOG_OPT, record->syslogOpt);
    printTextLine(BRELLOG_SETTING_SYSLOG_FACILITY, facilityToStr(record->syslogFacility));
    printf("%s = %o\n", brelLogSettingKey(BRELLOG_SETTING_LOG_FILE_PERMISSIONS),
           static_cast<unsigned>(record->logFilePermissions));
}

}  // namespace

std::string ListedText(const char *text) {
    std::string shown;
    for (const char *at = text; *at != '\0'; ++at) {
        unsigned char byte = static_cast<unsigned char>(*at);
        if (byte >= 0x20 && byte != 0x7f) {
            shown += *at;
            continue;
        }
        char escaped[5];
        snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
    return shown;
}

int ListCfg(uint64_t productId, uint64_t originatorId) {
    LogCfg record = {};
    int status = brelLogReadCfg(productId, originatorId, &record);
    if (status != 0) {
        PrintLibraryStatus(hresource.err, status);
        return status;
    }
    PrintMessage(hresource.out, "kylogcfg", MESSAGE_ORIGINATOR_SETTINGS, "messages", TWO_IDS, originatorId, productId);
    printCommonLines(&record);
    printTextLine(BRELLOG_SETTING_OID_NAMES, record.oidNames);
    printAppMsgLoggingLine(&record);
    printLocalisationLines(&record);
    printSyslogLines(&record);
    brelLogFreeCfg(&record);
    return 0;
}

int ListLogSetCfg(uint64_t productId, const char *logSetName) {
    LogCfg record = {};
    int status = brelLogReadlogsetCfg(productId, logSetName, &record);
    if (status != 0 && record.isLogSet != 1) {
        PrintLibraryStatus(hresource.err, status);
        return status;
    }
    UChar name[MESSAGE_TEXT_UNITS + 1];
    CutToMessageText(ListedText(logSetName).c_str(), name);
    PrintMessage(hresource.out, "kylogcfg", MESSAGE_LOG_SET_SETTINGS, "messages", TEXT_AND_ID, name, productId);
    printCommonLines(&record);
    printLocalisationLines(&record);
    printOptionalLine(BRELLOG_SETTING_FILE_NAME, record.fileName);
    printAppMsgLoggingLine(&record);
    printOptionalLine(BRELLOG_SETTING_OID_APP_MSG_LOGGING, record.oidAppMsgLogging);
    printOptionalLine(BRELLOG_SETTING_OID_DEBUG_LOGGING, record.oidDebugLogging);
    printOptionalLine(BRELLOG_SETTING_OID_DIAG_LOGGING, record.oidDiagLogging);
    printSyslogLines(&record);
    brelLogFreeCfg(&record);
    return status;
}
