/* The rule of every setting value when settings are applied to a record in memory:
 * each value is checked against the syntax and bounds of its key, converted, and handed
 * to the library's setter for that member; a bad value is reported and skipped. The
 * same rule checks the values of a state document (ApplySettingValue).
 * SPDX-License-Identifier: MIT */
#include <climits>
#include <cstring>

#include "messages.h"
#include "operations.h"

namespace {

/* Outcomes of reading a boolean word. */
const int WORD_OFF = 0;
const int WORD_ON = 1;
const int WORD_INVALID = -1;

/* ---- number conversions: the syntax of atoi, strtoul and "%d", without overflow ---- */

/* strtol's syntax, with the digits read by the library's one reader of numbers, which no
 * locale changes: leading blanks, a sign, then the digits of the base up to the first
 * other character. *end is text itself when there is no digit (the number is then 0).
 * False when the digits exceed 64 bits. */
bool readNumber(const char *text, int base, bool *negative, uint64_t *magnitude, const char **end) {
    const char *sign = text + strspn(text, " \t\n\v\f\r");
    *negative = *sign == '-';
    const char *digits = sign + (*sign == '-' || *sign == '+');
    *magnitude = 0;
    int status = brelLogReadDigits(digits, base, magnitude, end);
    if (status == BRELLOG_BAD_VALUE) *end = text;
    return status == BRELLOG_OK || status == BRELLOG_BAD_VALUE;
}

/* strtol's decimal int: leading blanks, a sign, digits up to the first non-digit; a text
 * without digits is 0. False when the number does not fit an int. */
bool readInt(const char *text, int *number, const char **end) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!readNumber(text, 10, &negative, &magnitude, end)) return false;
    if (magnitude > static_cast<uint64_t>(INT_MAX) + (negative ? 1 : 0)) return false;
    *number = negative ? static_cast<int>(-static_cast<int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

bool toInt(const char *text, int *number) {
    const char *end = nullptr;
    return readInt(text, number, &end);
}

/* strtoul's decimal number, refusing what strtoul would wrap: a number beyond 64 bits
 * or a negative one ("-5" is not 2^64 - 5). */
bool toUnsigned64(const char *text, uint64_t *number) {
    bool negative = false;
    const char *end = nullptr;
    if (!readNumber(text, 10, &negative, number, &end)) return false;
    return !negative || *number == 0;
}

bool digitsOnly(const char *text) { return *text != '\0' && text[strspn(text, "0123456789")] == '\0'; }

bool isEmpty(const char *text) { return *text == '\0'; }

/* ---- the rule of each setting ---- */

int textSetting(const char *value, int (*set)(LogCfg *, const char *), LogCfg *record) {
    return isEmpty(value) ? VALUE_REJECTED : set(record, value);
}

int readWord(const char *value, const char *on, const char *onAlso, const char *off, const char *offAlso) {
    if (strcmp(value, on) == 0 || strcmp(value, onAlso) == 0) return WORD_ON;
    if (strcmp(value, off) == 0 || strcmp(value, offAlso) == 0) return WORD_OFF;
    return WORD_INVALID;
}

int switchSetting(int word, int (*enable)(LogCfg *), int (*disable)(LogCfg *), LogCfg *record) {
    if (word == WORD_INVALID) return VALUE_REJECTED;
    return word == WORD_ON ? enable(record) : disable(record);
}

int trueFalseSetting(const char *value, int (*enable)(LogCfg *), int (*disable)(LogCfg *), LogCfg *record) {
    return switchSetting(readWord(value, "true", "True", "false", "False"), enable, disable, record);
}

int levelSetting(const char *value, int (*set)(LogCfg *, int), LogCfg *record) {
    int level = 0;
    if (!digitsOnly(value) || !toInt(value, &level) || level > 6) return VALUE_REJECTED;
    return set(record, level);
}

int dynaReloadSetting(const char *value, LogCfg *record) {
    int seconds = 0;
    if (!toInt(value, &seconds) || seconds < 0) return VALUE_REJECTED;
    return brelLogCfgSetDynaSetting(record, seconds);
}

int rolloverModeSetting(const char *value, LogCfg *record) {
    int mode = SettingStringToRolloverModeEnum(value);
    if (mode == 0 && strcmp(value, "None") != 0) return VALUE_REJECTED;
    return brelLogCfgSetRolloverMode(record, mode);
}

int maxFileSizeSetting(const char *value, LogCfg *record) {
    uint64_t size = 0;
    if (!toUnsigned64(value, &size) || size == 0) return VALUE_REJECTED;
    return brelLogCfgSetMaxFileSize(record, size);
}

/* Hours and minutes as "%d:%d" reads them; text after the minutes is ignored. */
int rolloverTimeSetting(const char *value, LogCfg *record) {
    int hours = 0;
    int minutes = 0;
    const char *end = nullptr;
    if (!readInt(value, &hours, &end) || end == value || *end != ':') return VALUE_REJECTED;
    const char *minutesText = end + 1;
    if (!readInt(minutesText, &minutes, &end) || end == minutesText) return VALUE_REJECTED;
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return VALUE_REJECTED;
    return brelLogCfgSetRolloverTime(record, static_cast<int64_t>(hours) * 3600 + minutes * 60);
}

int rolloverPeriodSetting(const char *value, LogCfg *record) {
    uint64_t seconds = 0;
    if (!toUnsigned64(value, &seconds) || seconds > INT64_MAX) return VALUE_REJECTED;
    return brelLogCfgSetRolloverPeriod(record, seconds);
}

int numberOfFilesSetting(const char *value, LogCfg *record) {
    uint64_t number = 0;
    if (!digitsOnly(value) || !toUnsigned64(value, &number) || number == 0) return VALUE_REJECTED;
    return brelLogCfgSetNumberOfLogFiles(record, number);
}

int syslogOptSetting(const char *value, LogCfg *record) {
    int options = 0;
    if (!toInt(value, &options)) return VALUE_REJECTED;
    return brelLogCfgSetSyslogOpt(record, options);
}

/* An octal number that takes up the whole value: 644 and 0644 alike. */
int permissionsSetting(const char *value, LogCfg *record) {
    bool negative = false;
    uint64_t mode = 0;
    const char *end = nullptr;
    if (!readNumber(value, 8, &negative, &mode, &end) || end == value || *end != '\0' || mode > LONG_MAX)
        return VALUE_REJECTED;
    return brelLogCfgSetLogFilePermissions(record, negative ? -static_cast<long>(mode) : static_cast<long>(mode));
}

}  // namespace

/* A value that lost text after a second "=" is rejected whole, never stored cut. */
int ApplySettingValue(LogCfg *record, const SettingData *setting) {
    const char *value = setting->value;
    if (setting->cut && setting->settingId != BRELLOG_SETTING_UNKNOWN) return VALUE_REJECTED;
    switch (setting->settingId) {
    case BRELLOG_SETTING_LOG_DIRECTORY:
        return isEmpty(value) ? VALUE_REJECTED : brelLogCfgSetDirectory(record, value, nullptr);
    case BRELLOG_SETTING_OID_NAMES:
        if (record->isLogSet == 1) return VALUE_NOT_FOR_RECORD;
        return textSetting(value, brelLogCfgSetOIDNames, record);
    case BRELLOG_SETTING_L10N_LIB: return textSetting(value, brelLogCfgSetL10nLib, record);
    case BRELLOG_SETTING_L10N_RESOURCE: return textSetting(value, brelLogCfgSetL10nResource, record);
    case BRELLOG_SETTING_L10N_RESOURCE_DIR: return textSetting(value, brelLogCfgSetL10nResourceDir, record);
    case BRELLOG_SETTING_DEBUG_LEVEL: return levelSetting(value, brelLogCfgSetDebugLevel, record);
    case BRELLOG_SETTING_DIAGNOSTIC_LEVEL: return levelSetting(value, brelLogCfgSetDiagLevel, record);
    case BRELLOG_SETTING_DYNA_RELOAD: return dynaReloadSetting(value, record);
    case BRELLOG_SETTING_LOG_TO_STDOUT:
        return trueFalseSetting(value, brelLogCfgEnableLogToStdout, brelLogCfgDisableLogToStdout, record);
    case BRELLOG_SETTING_LOG_TO_STDERR:
        return trueFalseSetting(value, brelLogCfgEnableLogToStderr, brelLogCfgDisableLogToStderr, record);
    case BRELLOG_SETTING_LOG_TO_OSLOG:
        return trueFalseSetting(value, brelLogCfgEnableLogToOslog, brelLogCfgDisableLogToOslog, record);
    case BRELLOG_SETTING_ROLLOVER_MODE: return rolloverModeSetting(value, record);
    case BRELLOG_SETTING_MAX_LOG_FILE_SIZE_KB: return maxFileSizeSetting(value, record);
    case BRELLOG_SETTING_ROLLOVER_AT_LOCAL_TIME: return rolloverTimeSetting(value, record);
    case BRELLOG_SETTING_ROLLOVER_PERIOD: return rolloverPeriodSetting(value, record);
    case BRELLOG_SETTING_NUMBER_OF_LOG_FILES: return numberOfFilesSetting(value, record);
    case BRELLOG_SETTING_SYSLOG_IDENT: return brelLogCfgSetSyslogIdent(record, value);
    case BRELLOG_SETTING_SYSLOG_OPT: return syslogOptSetting(value, record);
    case BRELLOG_SETTING_SYSLOG_FACILITY: return brelLogCfgSetSyslogFacility(record, strToFacility(value));
    case BRELLOG_SETTING_LOG_FILE_PERMISSIONS: return permissionsSetting(value, record);
    case BRELLOG_SETTING_LOG_RECYCLE:
        return trueFalseSetting(value, brelLogCfgEnableLogRecycling, brelLogCfgDisableLogRecycling, record);
    case BRELLOG_SETTING_APP_MSG_LOGGING:
        return switchSetting(readWord(value, "ON", "on", "OFF", "off"), brelLogCfgEnableAppMsgLogging,
                             brelLogCfgDisableAppMsgLogging, record);
    case BRELLOG_SETTING_OID_APP_MSG_LOGGING: return textSetting(value, brelLogCfgSetLogsetOIDappMsgLogging, record);
    case BRELLOG_SETTING_OID_DEBUG_LOGGING: return textSetting(value, brelLogCfgSetLogsetOIDDebugLogging, record);
    case BRELLOG_SETTING_OID_DIAG_LOGGING: return textSetting(value, brelLogCfgSetLogsetOIDDiagLogging, record);
    case BRELLOG_SETTING_FILE_NAME:
        if (record->isLogSet != 1) return VALUE_NOT_FOR_RECORD;
        return textSetting(value, brelLogCfgSetLogsetFilename, record);
    case BRELLOG_SETTING_JVM_PATH:
    case BRELLOG_SETTING_TOOLS_RESOURCE_DIR: return VALUE_HOST_WIDE; /* not a member of any record */
    default: return VALUE_UNKNOWN_KEY;
    }
}

const char *SettingKey(const SettingData *setting) {
    const char *key = setting->name ? setting->name : brelLogSettingKey(setting->settingId);
    return key ? key : "";
}

void PrintErrorInvalidValueForSetting(const char *key) { PrintKeyMessage(KYLOG_ERR_INVALID_VALUE, key); }

int addSettingsToConfiguration(LogCfg *record, const SettingData *settings, int count, int *accepted) {
    bool rejected = false;
    *accepted = 0;
    for (int i = 0; i < count; i++) {
        /* A missing value and a value the library refuses end the call; both are reported,
         * since the record then stays unwritten and nothing else would say why. */
        if (!settings[i].value) {
            PrintErrorInvalidValueForSetting(SettingKey(&settings[i]));
            return KYLOG_STATUS_MISSING_VALUE;
        }
        int outcome = ApplySettingValue(record, &settings[i]);
        if (outcome == VALUE_HOST_WIDE) outcome = 0; /* passed over */
        if (outcome == VALUE_REJECTED) PrintErrorInvalidValueForSetting(SettingKey(&settings[i]));
        if (outcome == VALUE_UNKNOWN_KEY) PrintKeyMessage(KYLOG_ERR_UNKNOWN_SETTING, SettingKey(&settings[i]));
        if (outcome == VALUE_REJECTED || outcome == VALUE_NOT_FOR_RECORD || outcome == VALUE_UNKNOWN_KEY) {
            rejected = true;
        } else if (outcome != 0) {
            PrintLibraryStatus(hresource.err, outcome);
            return outcome;
        } else {
            ++*accepted;
        }
        if (record->logSetName) record->settingsMask |= BRELLOG_SETTING_FILE_NAME;
    }
    return rejected ? KYLOG_ERR_SOME_SETTINGS : 0;
}

