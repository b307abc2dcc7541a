/* The operations behind the command line: dispatch of the selected operation, the
 * host-wide settings, adding, removing and deleting configuration with the rules of
 * every setting value, and the listings of products, originators, log sets and settings. */
#include "configsettings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unicode/ustring.h>

namespace {

// A text is found by bundle, table and number together. Both bundles are read with the same
// "errorcodes" table name, so the bundle alone decides whether a number is taken as a library
// status or as one of the tool's own 0x80000 errors.
const char *const TOOL_BUNDLE = "kylogcfg";
const char *const LIBRARY_BUNDLE = "brellog";
const char *const ERRORS = "errorcodes";
const char *const MESSAGES = "messages";

/* Numbers of the "messages" table. */
const int MESSAGE_REMOVED = 0;
const int MESSAGE_ADDED = 1;
const int MESSAGE_PRODUCTS = 2;
const int MESSAGE_ORIGINATORS = 3;
const int MESSAGE_ORIGINATOR_SETTINGS = 4;
const int MESSAGE_HOST_WIDE = 5;
const int MESSAGE_DELETE_REFUSED = 6;
const int MESSAGE_LOG_SET_SETTINGS = 7;
const int MESSAGE_LOG_SETS = 8;

/* Capacities the library is asked to fill. */
const uint64_t PRODUCT_CAPACITY = 200;
// This is both the size of the local array in addSettingsToAll and the limit that
// readAllConfigurations hands to the library, so the two must stay the same constant; a limit
// above the array size would let the library write past its end.
const uint64_t ALL_RECORDS_CAPACITY = 1024;
const size_t HOST_WIDE_BUFFER_SIZE = 2048;

/* Status of addSettingsToConfiguration when a setting carries no value. */
const int STATUS_MISSING_VALUE = 3;

/* Outcomes of one setting besides 0 (applied or passed over) and a library status. */
const int VALUE_REJECTED = -1; /* reported with 0x80009 by the caller */
const int VALUE_REFUSED = -2;  /* counted as rejected, already reported or silent */

/* Outcomes of reading a boolean word. */
const int WORD_OFF = 0;
const int WORD_ON = 1;
const int WORD_INVALID = -1;

// Takes the stream as an argument because not every status goes to standard error: a host-wide
// setting that is not set, and a failed read before an addition, are printed on standard output.
void printLibraryStatus(UFILE *stream, int status)
{
    PrintMessage(stream, LIBRARY_BUNDLE, status, ERRORS, 0);
}

void printHeading(int number) { PrintMessage(hresource.out, TOOL_BUNDLE, number, MESSAGES, 0); }

/* A tool message on standard output whose one argument is a setting's key. */
void printKeyMessage(int number, const char *key)
{
    UChar text[MESSAGE_TEXT_UNITS + 1];
    CutToMessageText(key, text);
    PrintMessage(hresource.out, TOOL_BUNDLE, number, ERRORS, 1, text);
}

/* The key as the user typed it, or the table's text for a key of the table. */
const char *settingKey(const SettingData *setting)
{
    const char *key = setting->name ? setting->name : SettingKeyText(setting->settingId);
    return key ? key : "";
}

// Prints the closing message only for status 0 and passes the status through unchanged. A failure
// therefore gets no text here, and the functions called before it have to report their own.
int succeedsWith(int status, int message)
{
    if (status == 0) printHeading(message);
    return status;
}

/* ---- number conversions: the syntax of atoi, strtoul and "%d", without overflow ---- */

/* strtol's decimal int: leading blanks, a sign, digits up to the first non-digit; a text
 * without digits is 0. False when the number does not fit an int. */
bool readInt(const char *text, int *number, char **end)
{
    // strtol sets errno on overflow but never clears it, so a stale ERANGE from an earlier call
    // would make a good number look bad.
    errno = 0;
    long value = strtol(text, end, 10);
    // Where long is wider than int, strtol accepts numbers that an int cannot hold without raising
    // ERANGE: "2147483648" is one above INT_MAX and is stopped only by the comparison. On failure
    // *number keeps its old value.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    *number = static_cast<int>(value);
    return true;
}

// For callers that do not care where the number stops. Text after the digits is ignored, so "30s"
// gives 30; a caller that must refuse such text checks digitsOnly first.
bool toInt(const char *text, int *number)
{
    char *end = nullptr;
    return readInt(text, number, &end);
}

/* strtoul's decimal number, refusing what strtoul would wrap: a number beyond 64 bits
 * or a negative one ("-5" is not 2^64 - 5). */
bool toUnsigned64(const char *text, uint64_t *number)
{
    errno = 0;
    char *end = nullptr;
    unsigned long long value = strtoull(text, &end, 10);
    if (errno == ERANGE) return false;
    // strtoull accepts a minus sign and returns the negated value modulo 2^64, so "-5" arrives as
    // 18446744073709551611 without ERANGE. The sign has to be looked for in the text itself, after
    // the same blanks that strtoull skips. "-0" passes, since its value is 0.
    const char *start = text + strspn(text, " \t\n\v\f\r");
    if (*start == '-' && value != 0) return false;
    *number = value;
    return true;
}

// strspn gives the length of the leading run of digits, and the character at that index is the
// terminator only when nothing else follows. Signs, blanks and the empty text are refused, all of
// which strtol would let through: "+3" and " 3" fail here.
bool digitsOnly(const char *text) { return *text != '\0' && text[strspn(text, "0123456789")] == '\0'; }

bool isEmpty(const char *text) { return *text == '\0'; }

/* ---- the rule of each setting ---- */

int textSetting(const char *value, int (*set)(LogCfg *, const char *), LogCfg *record)
{
    return isEmpty(value) ? VALUE_REJECTED : set(record, value);
}

// Matches whole words in exactly the two spellings given for each state, so with "true" and "True"
// a value such as "TRUE" or "1" is WORD_INVALID.
int readWord(const char *value, const char *on, const char *onAlso, const char *off, const char *offAlso)
{
    if (strcmp(value, on) == 0 || strcmp(value, onAlso) == 0) return WORD_ON;
    if (strcmp(value, off) == 0 || strcmp(value, offAlso) == 0) return WORD_OFF;
    return WORD_INVALID;
}

// Takes the word already read, so that settings with different vocabularies share it: True and
// False for most switches, ON and OFF for the application message logging. An invalid word calls
// neither setter and leaves the record as it was.
int switchSetting(int word, int (*enable)(LogCfg *), int (*disable)(LogCfg *), LogCfg *record)
{
    if (word == WORD_INVALID) return VALUE_REJECTED;
    return word == WORD_ON ? enable(record) : disable(record);
}

int trueFalseSetting(const char *value, int (*enable)(LogCfg *), int (*disable)(LogCfg *), LogCfg *record)
{
    return switchSetting(readWord(value, "true", "True", "false", "False"), enable, disable, record);
}

// Accepts 0 to 6. No test for a negative level is needed, because digitsOnly has already refused
// the sign; toInt can then fail only on a number too large for an int.
int levelSetting(const char *value, int (*set)(LogCfg *, int), LogCfg *record)
{
    int level = 0;
    if (!digitsOnly(value) || !toInt(value, &level) || level > 6) return VALUE_REJECTED;
    return set(record, level);
}

// Zero is allowed and a negative number is not. Only the leading number counts, so "15 sec" sets
// 15.
int dynaReloadSetting(const char *value, LogCfg *record)
{
    int seconds = 0;
    if (!toInt(value, &seconds) || seconds < 0) return VALUE_REJECTED;
    return brelLogCfgSetDynaSetting(record, seconds);
}

int rolloverModeSetting(const char *value, LogCfg *record)
{
    int mode = SettingStringToRolloverModeEnum(value);
    // Mode 0 stands both for the word "None" and for a text that the conversion does not know, so
    // the number alone cannot tell them apart. Comparing the text keeps "None" valid while an
    // unknown word is rejected.
    if (mode == 0 && strcmp(value, "None") != 0) return VALUE_REJECTED;
    return brelLogCfgSetRolloverMode(record, mode);
}

int maxFileSizeSetting(const char *value, LogCfg *record)
{
    uint64_t size = 0;
    // Refusing 0 also catches a text without digits, because "abc" converts to 0. Text after the
    // number is ignored, so "500KB" sets 500.
    if (!toUnsigned64(value, &size) || size == 0) return VALUE_REJECTED;
    return brelLogCfgSetMaxFileSize(record, size);
}

/* Hours and minutes as "%d:%d" reads them; text after the minutes is ignored. */
int rolloverTimeSetting(const char *value, LogCfg *record)
{
    int hours = 0;
    int minutes = 0;
    char *end = nullptr;
    // end == value means that no digit was read, which readInt by itself reports as a successful
    // 0; without this test ":30" would pass as 0:30. A value without a colon, such as "7", stops
    // at the terminator and is rejected too.
    if (!readInt(value, &hours, &end) || end == value || *end != ':') return VALUE_REJECTED;
    const char *minutesText = end + 1;
    // The minutes need the same test for a missing digit: for "7:" readInt succeeds with 0 and
    // leaves end at minutesText.
    if (!readInt(minutesText, &minutes, &end) || end == minutesText) return VALUE_REJECTED;
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return VALUE_REJECTED;
    // The record holds the time as seconds since midnight: "7:30" becomes 7 * 3600 + 30 * 60 =
    // 27000, and the largest accepted time, "23:59", becomes 86340. printCommonLines turns the
    // number back into hours and minutes.
    return brelLogCfgSetRolloverTime(record, static_cast<int64_t>(hours) * 3600 + minutes * 60);
}

int rolloverPeriodSetting(const char *value, LogCfg *record)
{
    uint64_t seconds = 0;
    // The upper bound keeps the period within a signed 64-bit number: 9223372036854775807 is
    // accepted and the next number is not. Zero is accepted, unlike for the file size and the
    // number of files.
    if (!toUnsigned64(value, &seconds) || seconds > INT64_MAX) return VALUE_REJECTED;
    return brelLogCfgSetRolloverPeriod(record, seconds);
}

int numberOfFilesSetting(const char *value, LogCfg *record)
{
    uint64_t number = 0;
    // Stricter than the other unsigned settings: the whole value must be digits, so "5 files" is
    // rejected here, where the file size would take the leading 5.
    if (!digitsOnly(value) || !toUnsigned64(value, &number) || number == 0) return VALUE_REJECTED;
    return brelLogCfgSetNumberOfLogFiles(record, number);
}

// Any int is passed on, negative ones included, because no range is checked at this point.
int syslogOptSetting(const char *value, LogCfg *record)
{
    int options = 0;
    if (!toInt(value, &options)) return VALUE_REJECTED;
    return brelLogCfgSetSyslogOpt(record, options);
}

/* An octal number that takes up the whole value: 644 and 0644 alike. */
int permissionsSetting(const char *value, LogCfg *record)
{
    errno = 0;
    char *end = nullptr;
    long mode = strtol(value, &end, 8);
    // The whole value has to be octal. "0644" gives 420 in decimal, which the listing prints as
    // 644 again, while "648" stops at the 8 and is rejected because *end is not the terminator.
    if (errno == ERANGE || end == value || *end != '\0') return VALUE_REJECTED;
    return brelLogCfgSetLogFilePermissions(record, mode);
}

// Reports the key itself and so returns VALUE_REFUSED. With VALUE_REJECTED the caller would print
// a second message, about an invalid value, for the same setting.
int unknownSetting(const SettingData *setting)
{
    printKeyMessage(KYLOG_ERR_UNKNOWN_SETTING, settingKey(setting));
    return VALUE_REFUSED;
}

/* Applies one setting that has a value: 0, a library status, VALUE_REJECTED or VALUE_REFUSED. */
int applySetting(LogCfg *record, const SettingData *setting)
{
    const char *value = setting->value;
    switch (setting->settingId) {
    case SETTING_LOG_DIRECTORY:
        // The directory's setter takes a third argument and does not fit textSetting's function
        // pointer, so the test for an empty value is repeated here.
        return isEmpty(value) ? VALUE_REJECTED : brelLogCfgSetDirectory(record, value, nullptr);
    case SETTING_OID_NAMES:
        // A log set's record takes no OIDNames. The refusal prints nothing, but it still makes the
        // whole request end with KYLOG_ERR_SOME_SETTINGS.
        if (record->isLogSet == 1) return VALUE_REFUSED;
        return textSetting(value, brelLogCfgSetOIDNames, record);
    case SETTING_L10N_LIB: return textSetting(value, brelLogCfgSetL10nLib, record);
    case SETTING_L10N_RESOURCE: return textSetting(value, brelLogCfgSetL10nResource, record);
    case SETTING_L10N_RESOURCE_DIR: return textSetting(value, brelLogCfgSetL10nResourceDir, record);
    case SETTING_DEBUG_LEVEL: return levelSetting(value, brelLogCfgSetDebugLevel, record);
    case SETTING_DIAGNOSTIC_LEVEL: return levelSetting(value, brelLogCfgSetDiagLevel, record);
    case SETTING_DYNA_RELOAD: return dynaReloadSetting(value, record);
    case SETTING_LOG_TO_STDOUT:
        return trueFalseSetting(value, brelLogCfgEnableLogToStdout, brelLogCfgDisableLogToStdout, record);
    case SETTING_LOG_TO_STDERR:
        return trueFalseSetting(value, brelLogCfgEnableLogToStderr, brelLogCfgDisableLogToStderr, record);
    case SETTING_LOG_TO_OSLOG:
        return trueFalseSetting(value, brelLogCfgEnableLogToOslog, brelLogCfgDisableLogToOslog, record);
    case SETTING_ROLLOVER_MODE: return rolloverModeSetting(value, record);
    case SETTING_MAX_LOG_FILE_SIZE_KB: return maxFileSizeSetting(value, record);
    case SETTING_ROLLOVER_AT_LOCAL_TIME: return rolloverTimeSetting(value, record);
    case SETTING_ROLLOVER_PERIOD: return rolloverPeriodSetting(value, record);
    case SETTING_NUMBER_OF_LOG_FILES: return numberOfFilesSetting(value, record);
    // No test for an empty value here, unlike the text settings that go through textSetting; an
    // empty identifier is handed to the setter.
    case SETTING_SYSLOG_IDENT: return brelLogCfgSetSyslogIdent(record, value);
    case SETTING_SYSLOG_OPT: return syslogOptSetting(value, record);
    case SETTING_SYSLOG_FACILITY: return brelLogCfgSetSyslogFacility(record, strToFacility(value));
    case SETTING_LOG_FILE_PERMISSIONS: return permissionsSetting(value, record);
    case SETTING_LOG_RECYCLE:
        return trueFalseSetting(value, brelLogCfgEnableLogRecycling, brelLogCfgDisableLogRecycling, record);
    case SETTING_APP_MSG_LOGGING:
        return switchSetting(readWord(value, "ON", "on", "OFF", "off"), brelLogCfgEnableAppMsgLogging,
                             brelLogCfgDisableAppMsgLogging, record);
    case SETTING_OID_APP_MSG_LOGGING: return textSetting(value, brelLogCfgSetLogsetOIDappMsgLogging, record);
    case SETTING_OID_DEBUG_LOGGING: return textSetting(value, brelLogCfgSetLogsetOIDDebugLogging, record);
    case SETTING_OID_DIAG_LOGGING: return textSetting(value, brelLogCfgSetLogsetOIDDiagLogging, record);
    case SETTING_FILE_NAME:
        // The reverse of the rule for OIDNames: only a log set's record has a file name, and any
        // other record refuses it without a message.
        if (record->isLogSet != 1) return VALUE_REFUSED;
        return textSetting(value, brelLogCfgSetLogsetFilename, record);
    case SETTING_JVM_PATH:
    case SETTING_TOOLS_RESOURCE_DIR: return 0; /* host-wide: not a member of any record */
    default: return unknownSetting(setting);
    }
}

/* ---- host-wide settings ---- */

/* One host-wide setting: its outcome, reported where it arises. */
int hostWideSetting(const SettingData *setting, bool adding)
{
    // Only two keys are host-wide, so after the test below a false jvmPath can only mean the
    // tools' resource directory. The later choices between two library calls rely on that.
    bool jvmPath = setting->settingId == SETTING_JVM_PATH;
    if (!jvmPath && setting->settingId != SETTING_TOOLS_RESOURCE_DIR) {
        printKeyMessage(KYLOG_ERR_UNKNOWN_SETTING, settingKey(setting));
        return KYLOG_ERR_UNKNOWN_SETTING;
    }
    // A value is required only for adding; a removal needs just the key, and a value given with it
    // is not looked at.
    if (adding && !setting->value) {
        PrintErrorInvalidValueForSetting(settingKey(setting));
        return KYLOG_ERR_INVALID_VALUE;
    }
    int status;
    if (adding) {
        status = jvmPath ? brelLogAddJVMPathSetting(setting->value) : brelLogCfgSetToolsResDir(setting->value);
    } else {
        status = jvmPath ? brelLogRemoveJVMPathSetting() : brelLogCfgRemoveToolsResDir();
    }
    // BRELLOG_NOT_SET goes to standard output and other failures to standard error. Either way the
    // status is returned, so removing a setting that is not set still makes the request fail.
    if (status != 0) printLibraryStatus(status == BRELLOG_NOT_SET ? hresource.out : hresource.err, status);
    return status;
}

/* Every setting is tried; the request fails with the first failure. */
int hostWideRequest(bool adding)
{
    int request = 0;
    for (int i = 0; i < gArgData.settingCount; i++) {
        int outcome = hostWideSetting(&gArgData.settings[i], adding);
        // Keeps the first failure and lets later settings run. Outcomes of 0,
        // KYLOG_ERR_UNKNOWN_SETTING and 0 return KYLOG_ERR_UNKNOWN_SETTING, with the first and
        // third settings changed and no closing message printed.
        if (request == 0) request = outcome;
    }
    return succeedsWith(request, adding ? MESSAGE_ADDED : MESSAGE_REMOVED);
}

/* ---- deletion ---- */

int deleteProduct(void)
{
    uint64_t ids[PRODUCT_CAPACITY];
    uint64_t count = 0;
    int status = brelLogGetAllOriginators(gArgData.productId, ids, PRODUCT_CAPACITY, &count);
    // A product that still has originators is not deleted; they have to be removed first. This
    // test comes before anything is changed, so a refusal leaves the file and the registration as
    // they were.
    if (status == 0 && count > 0) {
        printHeading(MESSAGE_DELETE_REFUSED);
        return 1; /* refused: a script must not take the product for deleted */
    }
    // When the originators cannot be read, the product is only unregistered and its file is left
    // in place. RemoveProduct reports its own failure, whereas DeleteConfig below does not, hence
    // the separate report there.
    if (status != 0) return succeedsWith(RemoveProduct(gArgData.productId), MESSAGE_REMOVED);
    status = DeleteConfig();
    if (status != 0) printLibraryStatus(hresource.err, status);
    return succeedsWith(status, MESSAGE_REMOVED);
}

/* ---- records ---- */

/* Stores a changed record; true when the library stored it. A refused write is reported,
 * so that a store the user may not change does not fail without a word. */
bool writeRecord(LogCfg *record, bool asLogSet)
{
    // Success has two different numbers: the library answers a log set's write with
    // BRELLOG_LOGSET_STORED and an originator's with BRELLOG_OK. Comparing a log set's status with
    // 0 would take every stored record for a failure.
    int stored = asLogSet ? BRELLOG_LOGSET_STORED : BRELLOG_OK;
    // The product, originator and log set are taken from the record, not from the argument record.
    // This is what lets addSettingsToAll store many records through the same function.
    int status = asLogSet ? brelLogWritelogSetCfg(record->productId, record->logSetName, record)
                          : brelLogWriteCfg(record->productId, record->originatorId, record);
    if (status != stored && status != BRELLOG_OK) printLibraryStatus(hresource.err, status);
    return status == stored;
}

int addSettingsToAll(void)
{
    LogCfg *records[ALL_RECORDS_CAPACITY];
    uint64_t count = 0;
    int status = readAllConfigurations(records, &count);
    if (status != 0) return status;
    for (uint64_t i = 0; i < count; i++) {
        // The library's read covers every product, so the records of the others are passed over
        // here; they are still released below with the rest.
        if (records[i]->productId != gArgData.productId) continue;
        status = EditOriginatorSettings(records[i]);
        // A partly rejected request keeps its own status, while any other failure becomes 1. Both
        // stop the walk: the settings are the same for each record, so going on would repeat the
        // same messages. Records stored before the stop remain changed.
        if (status == KYLOG_ERR_SOME_SETTINGS) break;
        if (status != 0) {
            status = 1;
            break;
        }
    }
    // Reached after a break as well, and runs over all the records read, not only those edited.
    for (uint64_t i = 0; i < count; i++) brelLogFreeCfg(records[i]);
    return status;
}

int addSettingsToOne(void)
{
    LogCfg record = {};
    int status = gArgData.logSetName
                     ? brelLogReadlogsetCfg(gArgData.productId, gArgData.logSetName, &record)
                     : brelLogReadCfg(gArgData.productId, gArgData.originatorId, &record);
    // BRELLOG_NO_RECORD is not an error when adding: the settings then go into a new record. Any
    // other failure ends the call before something could be written over a record that was not
    // read.
    if (status != 0 && status != BRELLOG_NO_RECORD) {
        printLibraryStatus(hresource.out, status);
        return status;
    }
    // The details have been reported by now, so a partial rejection and a complete failure both
    // become 1. The accepted settings of a partial rejection are stored nevertheless.
    status = EditOriginatorSettings(&record) == 0 ? 0 : 1;
    brelLogFreeCfg(&record);
    return status;
}

/* Reads one originator's record (logSetName null) or one log set's. A failed read is
 * reported for a log set as for an originator, so that no removal fails without a word. */
int readTarget(uint64_t originatorId, const char *logSetName, LogCfg *record)
{
    // readConfiguration reports its own failure, so only the log set's read needs a message here.
    if (!logSetName) return readConfiguration(gArgData.productId, originatorId, record);
    int status = brelLogReadlogsetCfg(gArgData.productId, logSetName, record);
    if (status != 0) printLibraryStatus(hresource.err, status);
    return status;
}

/* Removes the argument record's settings from one originator or log set, or its whole
 * configuration when no setting is given. A single target reports a partial removal as 1;
 * the walks over every originator or log set keep the removal's own status. */
int removeFromTarget(uint64_t originatorId, const char *logSetName, bool single)
{
    // No settings on the command line means that the whole configuration goes, and it is removed
    // without being read first.
    if (gArgData.settingCount == 0) {
        return logSetName ? RemoveLogSetCfg(gArgData.productId, logSetName)
                          : RemoveOriginatorCfg(gArgData.productId, originatorId);
    }
    LogCfg record = {};
    int status = readTarget(originatorId, logSetName, &record);
    if (status != 0) return status;
    status = RemoveOriginatorSettings(&record);
    brelLogFreeCfg(&record);
    return single && status != 0 ? 1 : status;
}

/* Every originator record of the product, or every log set record. */
int removeFromEvery(bool logSets)
{
    LogCfg *records[PRODUCT_CAPACITY];
    uint64_t count = 0;
    int status = brelLogReadProdIDCfg(nullptr, gArgData.productId, PRODUCT_CAPACITY, records, &count);
    for (uint64_t i = 0; i < count; i++) {
        const LogCfg *record = records[i];
        // A log set's record is known by its name and an originator's by an id other than 0. The
        // records of the kind not asked for are passed over.
        if (logSets ? record->logSetName == nullptr : record->originatorId == 0) continue;
        // The record read above only supplies the id or the name. When settings are given,
        // removeFromTarget reads the target afresh, changes that copy and stores it.
        status = removeFromTarget(record->originatorId, logSets ? record->logSetName : nullptr, false);
    }
    return status;
}

/* ---- listing lines ---- */

void printTextLine(int settingId, const char *text) { printf("%s = %s\n", SettingKeyText(settingId), text); }

// A null text leaves the line out altogether, while an empty one still prints the key with nothing
// after the equals sign.
void printOptionalLine(int settingId, const char *text)
{
    if (text) printTextLine(settingId, text);
}

void printIntLine(int settingId, int number) { printf("%s = %d\n", SettingKeyText(settingId), number); }

void printUnsignedLine(int settingId, uint64_t number) { printf("%s = %lu\n", SettingKeyText(settingId), number); }

void printTrueFalseLine(int settingId, bool on) { printTextLine(settingId, on ? "True" : "False"); }

/* Lines 1 to 13, the same in both reports. */
void printCommonLines(const LogCfg *record)
{
    // Zeroed so that the text is a terminated, empty string even if the conversion writes nothing
    // into it.
    char rolloverMode[BRELLOG_ROLLOVER_TEXT_SIZE] = {0};
    RolloverModeEnumToSettingString(record->rolloverMode, rolloverMode);
    // The reverse of rolloverTimeSetting: 27000 seconds give 7 hours, and the remaining 1800
    // seconds give 30 minutes. Seconds short of a full minute are dropped.
    int seconds = static_cast<int>(record->rolloverAtLocalTime);
    int hours = seconds / 3600;
    int minutes = (seconds - hours * 3600) / 60;
    printTextLine(SETTING_LOG_DIRECTORY, record->logDirectory);
    printIntLine(SETTING_DEBUG_LEVEL, record->debugLevel);
    printIntLine(SETTING_DIAGNOSTIC_LEVEL, record->diagnosticLevel);
    printIntLine(SETTING_DYNA_RELOAD, record->dynaReloadInSec);
    printTrueFalseLine(SETTING_LOG_TO_STDOUT, record->outputFlags & LOGCFG_OUT_STDOUT);
    printTrueFalseLine(SETTING_LOG_TO_STDERR, record->outputFlags & LOGCFG_OUT_STDERR);
    printTrueFalseLine(SETTING_LOG_TO_OSLOG, record->outputFlags & LOGCFG_OUT_OSLOG);
    printTextLine(SETTING_ROLLOVER_MODE, rolloverMode);
    printTrueFalseLine(SETTING_LOG_RECYCLE, record->logRecycle != 0);
    printUnsignedLine(SETTING_MAX_LOG_FILE_SIZE_KB, record->maxLogFileSizeKB);
    printUnsignedLine(SETTING_ROLLOVER_PERIOD, record->rolloverPeriodInSeconds);
    // The minutes are padded to two digits, so 25500 seconds print as 7:05; rolloverTimeSetting
    // reads that form back to the same number.
    printf("%s = %d:%02d\n", SettingKeyText(SETTING_ROLLOVER_AT_LOCAL_TIME), hours, minutes);
    printUnsignedLine(SETTING_NUMBER_OF_LOG_FILES, record->numberOfLogFiles);
}

void printLocalisationLines(const LogCfg *record)
{
    printOptionalLine(SETTING_L10N_LIB, record->l10nLib);
    printOptionalLine(SETTING_L10N_RESOURCE, record->l10nResource);
    printOptionalLine(SETTING_L10N_RESOURCE_DIR, record->l10nResourceDir);
}

void printAppMsgLoggingLine(const LogCfg *record)
{
    printTextLine(SETTING_APP_MSG_LOGGING, record->appMsgLogging ? "ON" : "OFF");
}

/* The closing lines of both reports. */
void printSyslogLines(const LogCfg *record)
{
    printTextLine(SETTING_SYSLOG_IDENT, record->syslogIdent);
    printIntLine(SETTING_SYSLOG_OPT, record->syslogOpt);
    printTextLine(SETTING_SYSLOG_FACILITY, facilityToStr(record->syslogFacility));
    // Printed in octal, the base in which permissionsSetting reads the value, so a listed number
    // can be given back unchanged.
    printf("%s = %o\n", SettingKeyText(SETTING_LOG_FILE_PERMISSIONS),
           static_cast<unsigned>(record->logFilePermissions));
}

/* A host-wide setting read into a zeroed malloc buffer; null when it is not set. */
char *readHostWide(int (*get)(char **))
{
    // The getter receives the address of the pointer, and the zeroed buffer behind it reads as an
    // empty text until it is filled. On success the buffer belongs to the caller; on failure it is
    // freed here.
    char *buffer = static_cast<char *>(calloc(HOST_WIDE_BUFFER_SIZE, 1));
    if (get(&buffer) == 0) return buffer;
    free(buffer);
    return nullptr;
}

// Takes over the value and frees it after printing. Null, which readHostWide returns for a setting
// that is not set, prints nothing.
void printHostWide(int settingId, char *value)
{
    if (!value) return;
    printf("%s = %s\n", SettingKeyText(settingId), value);
    free(value);
}

}  // namespace

/* ---- dispatch ---- */

int ConfigureSettings(void)
{
    // Additions and removals get their closing message here. Deletion and the host-wide requests
    // print their own, because a refused deletion needs a different text and the host-wide message
    // depends on the direction.
    switch (gArgData.operation) {
    case OP_ADD_PRODUCT:
    case OP_ADD_SETTINGS: return succeedsWith(InstallConfig(), MESSAGE_ADDED);
    case OP_REMOVE_PRODUCT:
    case OP_REMOVE_SETTINGS: return succeedsWith(UnInstallConfig(), MESSAGE_REMOVED);
    case OP_DELETE: return deleteProduct();
    case OP_LIST_PRODUCTS:
    case OP_LIST_ORIGINATORS:
    case OP_LIST_SETTINGS: return ListConfiguration();
    case OP_ADD_GLOBAL_SETTINGS: return hostWideRequest(true);
    case OP_REMOVE_GLOBAL_SETTINGS: return hostWideRequest(false);
    default: return 0; /* OP_LIST left standing: its message is already printed */
    }
}

/* ---- applying settings ---- */

void PrintErrorInvalidValueForSetting(const char *key) { printKeyMessage(KYLOG_ERR_INVALID_VALUE, key); }

// Applies the settings in order and changes only the record in memory; storing it is left to the
// caller. With DebugLevel 3, DiagnosticLevel 9 and DebugLevel 5, the 9 is reported and skipped,
// the record ends with debug level 5, and the result is KYLOG_ERR_SOME_SETTINGS.
int addSettingsToConfiguration(LogCfg *record, const SettingData *settings, int count)
{
    bool rejected = false;
    for (int i = 0; i < count; i++) {
        /* A missing value and a value the library refuses end the call; both are reported,
         * since the record then stays unwritten and nothing else would say why. */
        if (!settings[i].value) {
            PrintErrorInvalidValueForSetting(settingKey(&settings[i]));
            return STATUS_MISSING_VALUE;
        }
        int outcome = applySetting(record, &settings[i]);
        if (outcome == VALUE_REJECTED) PrintErrorInvalidValueForSetting(settingKey(&settings[i]));
        // A rejected or refused value is remembered and the loop goes on, so one run reports every
        // bad value it meets. A library status ends the loop instead, and settings applied earlier
        // stay in the record.
        if (outcome == VALUE_REJECTED || outcome == VALUE_REFUSED) {
            rejected = true;
        } else if (outcome != 0) {
            printLibraryStatus(hresource.err, outcome);
            return outcome;
        }
        // Setting identifiers double as bits of the mask. A record with a log set name gets the
        // file name's bit after each setting that does not end the call, whichever setting it was.
        if (record->logSetName) record->settingsMask |= SETTING_FILE_NAME;
    }
    return rejected ? KYLOG_ERR_SOME_SETTINGS : 0;
}

/* ---- adding ---- */

int InstallConfig(void)
{
    if (gArgData.operation == OP_ADD_PRODUCT) {
        // Only the presence of a slash is checked, so "./product.conf" passes and "product.conf"
        // does not. The path must not be null at this point, since strchr reads it at once.
        if (!strchr(gArgData.configPath, '/')) {
            /* said, since a bare file name would otherwise be refused without a word */
            return PrintMessage(hresource.err, TOOL_BUNDLE, KYLOG_ERR_NO_CONFIG_PATH, ERRORS, 0);
        }
        return EditProduct(gArgData.productId, gArgData.names, gArgData.configPath);
    }
    if (gArgData.operation != OP_ADD_SETTINGS) return 0;
    return gArgData.allOriginators ? addSettingsToAll() : addSettingsToOne();
}

int EditProduct(uint64_t productId, const char *names, const char *configPath)
{
    int status = brelLogAddProductCfg(productId, names, configPath);
    if (status != 0) printLibraryStatus(hresource.err, status);
    return status;
}

int EditOriginatorSettings(LogCfg *record)
{
    int status = addSettingsToConfiguration(record, gArgData.settings, gArgData.settingCount);
    // KYLOG_ERR_SOME_SETTINGS does not prevent the write: the accepted settings are stored and the
    // status still tells of the rejected ones. A missing value or a library refusal returns before
    // the write, so the stored configuration stays as it was.
    if (status != 0 && status != KYLOG_ERR_SOME_SETTINGS) return status;
    return writeRecord(record, gArgData.logSetName != nullptr) ? status : 1;
}

// The array must have room for ALL_RECORDS_CAPACITY pointers, because that number, not the
// caller's own size, is given to the library. The caller releases the records.
int readAllConfigurations(LogCfg **records, uint64_t *count)
{
    int status = brelLogReadAllCfg(nullptr, ALL_RECORDS_CAPACITY, records, count);
    if (status != 0) printLibraryStatus(hresource.err, status);
    return status;
}

/* ---- removing ---- */

int UnInstallConfig(void)
{
    if (gArgData.operation == OP_REMOVE_PRODUCT) return RemoveProduct(gArgData.productId);
    if (gArgData.operation != OP_REMOVE_SETTINGS) return 0;
    // The two walks are tried before the single target, so when every originator or every log set
    // is asked for, a single id or name is not used.
    if (gArgData.allOriginators) return removeFromEvery(false);
    if (gArgData.allLogSets) return removeFromEvery(true);
    return removeFromTarget(gArgData.originatorId, gArgData.logSetName, true);
}

int RemoveProduct(uint64_t productId)
{
    int status = brelLogRemoveProductCfg(productId);
    if (status != 0) printLibraryStatus(hresource.err, status);
    return status;
}

int DeleteConfig(void)
{
    const char *location = GetBrelLogCfgLoc();
    char *path = nullptr;
    int status = GetProductCfgPath(location, gArgData.productId, &path);
    // The path stays null when it cannot be found; nothing is then deleted or unregistered, and
    // the lookup's status is returned. Otherwise the file goes first and the registration after
    // it, and the path is released with the library's own function.
    if (path) {
        brelLogDeleteFile(path);
        brelLogFree(path);
        status = brelLogRemoveProductCfg(gArgData.productId);
    }
    return status;
}

int RemoveOriginatorCfg(uint64_t productId, uint64_t originatorId)
{
    int status = brelLogRemoveCfg(productId, originatorId);
    if (status == 0) return 0;
    printLibraryStatus(hresource.err, status);
    return 1;
}

int RemoveLogSetCfg(uint64_t productId, const char *logSetName)
{
    int status = brelLogRemoveLogSetCfg(productId, logSetName);
    if (status == 0) return 0;
    printLibraryStatus(hresource.err, status);
    return 1;
}

int readConfiguration(uint64_t productId, uint64_t originatorId, LogCfg *record)
{
    int status = brelLogReadCfg(productId, originatorId, record);
    if (status != 0) printLibraryStatus(hresource.err, status);
    return status;
}

int RemoveOriginatorSettings(LogCfg *record)
{
    int status = removeSettingsFromConfiguration(record, gArgData.settings, gArgData.settingCount);
    if (status != 0) printLibraryStatus(hresource.err, status);
    // Whether this is a log set is read from the record, not from the command line as in
    // EditOriginatorSettings, because removeFromEvery also comes here with no log set named there.
    // The record is written even if some removals were refused.
    return writeRecord(record, record->isLogSet != 0) ? status : 1;
}

int removeSettingsFromConfiguration(LogCfg *record, const SettingData *settings, int count)
{
    bool refused = false;
    for (int i = 0; i < count; i++) {
        // An unknown key has no identifier to hand to the library, so it is reported by its text.
        // Either kind of refusal leaves the loop running, and the remaining settings are still
        // removed.
        if (settings[i].settingId == SETTING_UNKNOWN) {
            printKeyMessage(KYLOG_ERR_UNKNOWN_SETTING, settingKey(&settings[i]));
            refused = true;
        } else if (brelLogCfgRemoveSettings(record, settings[i].settingId) != 0) {
            refused = true;
        }
    }
    return refused ? KYLOG_ERR_SOME_SETTINGS : 0;
}

/* ---- listing ---- */

int ListConfiguration(void)
{
    switch (gArgData.operation) {
    case OP_LIST_PRODUCTS: return ListAllProducts();
    case OP_LIST_ORIGINATORS: return ListAllOriginators(gArgData.productId);
    case OP_LIST_SETTINGS:
        if (gArgData.allOriginators) {
            PrintMessage(hresource.err, TOOL_BUNDLE, KYLOG_ERR_LIST_ALL, ERRORS, 0);
            return 0;
        }
        // A log set name takes precedence over the originator id.
        if (gArgData.logSetName) return ListLogSetCfg(gArgData.productId, gArgData.logSetName);
        return ListCfg(gArgData.productId, gArgData.originatorId);
    default: return 0;
    }
}

int ListAllProducts(void)
{
    uint64_t ids[PRODUCT_CAPACITY];
    // Starts as null pointers, so an entry for which the library gives no name is recognised below
    // and left out of the listing.
    char *names[PRODUCT_CAPACITY] = {};
    uint64_t count = 0;
    int status = brelLogGetAllProductsEx(ids, PRODUCT_CAPACITY, &count, names);
    if (status != 0) {
        printLibraryStatus(hresource.err, status);
        return status;
    }
    printHeading(MESSAGE_PRODUCTS);
    for (uint64_t i = 0; i < count; i++) {
        if (names[i]) printf("%lu\t\t %s\n", ids[i], names[i]);
    }
    // Both values are read before anything is printed, so that the heading appears only when at
    // least one is set. Each buffer then has to reach printHostWide, which frees it.
    char *jvmPath = readHostWide(brelLogGetJVMPathSetting);
    char *toolsResDir = readHostWide(brelLogCfgGetToolsResDir);
    if (jvmPath || toolsResDir) printHeading(MESSAGE_HOST_WIDE);
    printHostWide(SETTING_JVM_PATH, jvmPath);
    printHostWide(SETTING_TOOLS_RESOURCE_DIR, toolsResDir);
    return 0;
}

int ListAllOriginators(uint64_t productId)
{
    LogCfg *records[PRODUCT_CAPACITY];
    uint64_t count = 0;
    int status = brelLogReadProdIDCfg(nullptr, productId, PRODUCT_CAPACITY, records, &count);
    if (status != 0) {
        printLibraryStatus(hresource.err, status);
        return status;
    }
    // Each record goes into at most one of the two lists, so neither can outgrow the capacity that
    // limited the read. A record with an originator id counts as an originator even if it also has
    // a log set name.
    uint64_t originators[PRODUCT_CAPACITY];
    const char *logSets[PRODUCT_CAPACITY];
    uint64_t originatorCount = 0;
    uint64_t logSetCount = 0;
    for (uint64_t i = 0; i < count; i++) {
        if (records[i]->originatorId != 0) {
            originators[originatorCount++] = records[i]->originatorId;
        } else if (records[i]->logSetName) {
            // Only the pointer is kept; the name still belongs to the record, which therefore has
            // to stay allocated until the names are printed.
            logSets[logSetCount++] = records[i]->logSetName;
        }
    }
    PrintMessage(hresource.out, TOOL_BUNDLE, MESSAGE_ORIGINATORS, MESSAGES, 1, productId);
    for (uint64_t i = 0; i < originatorCount; i++) {
        if (IsDefaultOriginator(originators[i])) {
            printf("%s\n", "Default");
        } else {
            printf("%lu\n", originators[i]);
        }
    }
    if (logSetCount == 0) return 0;
    PrintMessage(hresource.out, TOOL_BUNDLE, MESSAGE_LOG_SETS, MESSAGES, 1, productId);
    for (uint64_t i = 0; i < logSetCount; i++) printf("%s\n", logSets[i]);
    return 0;
}

int ListCfg(uint64_t productId, uint64_t originatorId)
{
    LogCfg record = {};
    int status = brelLogReadCfg(productId, originatorId, &record);
    if (status != 0) {
        printLibraryStatus(hresource.err, status);
        return status;
    }
    PrintMessage(hresource.out, TOOL_BUNDLE, MESSAGE_ORIGINATOR_SETTINGS, MESSAGES, 1, originatorId, productId);
    printCommonLines(&record);
    printTextLine(SETTING_OID_NAMES, record.oidNames);
    printAppMsgLoggingLine(&record);
    printLocalisationLines(&record);
    printSyslogLines(&record);
    brelLogFreeCfg(&record);
    return 0;
}

int ListLogSetCfg(uint64_t productId, const char *logSetName)
{
    LogCfg record = {};
    int status = brelLogReadlogsetCfg(productId, logSetName, &record);
    // The record starts zeroed, so isLogSet is 1 only if the read filled it in. A status other
    // than 0 is taken as a failure only when that mark is missing; otherwise the listing is
    // printed and the status returned at the end.
    if (status != 0 && record.isLogSet != 1) {
        printLibraryStatus(hresource.err, status);
        return status;
    }
    // The name comes from the user and may be long, so it is cut for the heading. The extra unit
    // holds the terminator.
    UChar name[MESSAGE_TEXT_UNITS + 1];
    CutToMessageText(logSetName, name);
    PrintMessage(hresource.out, TOOL_BUNDLE, MESSAGE_LOG_SET_SETTINGS, MESSAGES, 1, name, productId);
    printCommonLines(&record);
    printLocalisationLines(&record);
    printOptionalLine(SETTING_FILE_NAME, record.fileName);
    printAppMsgLoggingLine(&record);
    printOptionalLine(SETTING_OID_APP_MSG_LOGGING, record.oidAppMsgLogging);
    printOptionalLine(SETTING_OID_DEBUG_LOGGING, record.oidDebugLogging);
    printOptionalLine(SETTING_OID_DIAG_LOGGING, record.oidDiagLogging);
    printSyslogLines(&record);
    brelLogFreeCfg(&record);
    return status;
}
