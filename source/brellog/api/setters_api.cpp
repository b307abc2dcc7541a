/* The per-setting calls of the C interface: each sets one member of a record through
 * the settings table (which checks holder, range and length) and records the setting
 * in settingsMask, so that a write stores it.
 * SPDX-License-Identifier: MIT */
#include "boundary.h"
#include "brellog.h"
#include "record_section.h"

using namespace brellog;
using namespace brellog::records;

extern "C" {

// The last parameter has no name and is ignored; only the directory is passed on.
int brelLogCfgSetDirectory(LogCfg *record, const char *directory, const char *) {
    return boundary::guarded([&] { return setText(record, BRELLOG_SETTING_LOG_DIRECTORY, directory); });
}
int brelLogCfgSetOIDNames(LogCfg *record, const char *names) {
    return boundary::guarded([&] { return setText(record, BRELLOG_SETTING_OID_NAMES, names); });
}
int brelLogCfgSetL10nLib(LogCfg *record, const char *library) {
    return boundary::guarded([&] { return setText(record, BRELLOG_SETTING_L10N_LIB, library); });
}
int brelLogCfgSetL10nResource(LogCfg *record, const char *resource) {
    return boundary::guarded([&] { return setText(record, BRELLOG_SETTING_L10N_RESOURCE, resource); });
}
// This is the directory of one record, under its own setting id. The host-wide directory set by
// brelLogCfgSetToolsResDir has another id and goes to the host file, so neither call replaces the
// other.
int brelLogCfgSetL10nResourceDir(LogCfg *record, const char *directory) {
    return boundary::guarded([&] { return setText(record, BRELLOG_SETTING_L10N_RESOURCE_DIR, directory); });
}
int brelLogCfgSetDebugLevel(LogCfg *record, int level) {
    return boundary::guarded([&] { return setSigned(record, BRELLOG_SETTING_DEBUG_LEVEL, level); });
}
int brelLogCfgSetDiagLevel(LogCfg *record, int level) {
    return boundary::guarded([&] { return setSigned(record, BRELLOG_SETTING_DIAGNOSTIC_LEVEL, level); });
}
// The Enable and Disable calls of a pair write the same setting, with true or false. Disabling
// therefore records an explicit off, which is not the same as having no setting;
// brelLogCfgRemoveSettings is the call for that.
int brelLogCfgEnableLogToStdout(LogCfg *record) {
    return boundary::guarded([&] { return setSwitch(record, BRELLOG_SETTING_LOG_TO_STDOUT, true); });
}
int brelLogCfgDisableLogToStdout(LogCfg *record) {
    return boundary::guarded([&] { return setSwitch(record, BRELLOG_SETTING_LOG_TO_STDOUT, false); });
}
// Stdout, stderr and the OS log have separate setting ids, so switching one on does not switch
// another off.
int brelLogCfgEnableLogToStderr(LogCfg *record) {
    return boundary::guarded([&] { return setSwitch(record, BRELLOG_SETTING_LOG_TO_STDERR, true); });
}
int brelLogCfgDisableLogToStderr(LogCfg *record) {
    return boundary::guarded([&] { return setSwitch(record, BRELLOG_SETTING_LOG_TO_STDERR, false); });
}
int brelLogCfgEnableLogToOslog(LogCfg *record) {
    return boundary::guarded([&] { return setSwitch(record, BRELLOG_SETTING_LOG_TO_OSLOG, true); });
}
int brelLogCfgDisableLogToOslog(LogCfg *record) {
    return boundary::guarded([&] { return setSwitch(record, BRELLOG_SETTING_LOG_TO_OSLOG, false); });
}
int brelLogCfgSetRolloverMode(LogCfg *record, int mode) {
    return boundary::guarded([&] { return setSigned(record, BRELLOG_SETTING_ROLLOVER_MODE, mode); });
}
// The size is passed on in KB without conversion, so 2048 means 2 MB. The parameter is unsigned: a
// caller's -1 arrives as 18446744073709551615, and only the range check in the table can refuse
// it.
int brelLogCfgSetMaxFileSize(LogCfg *record, uint64_t sizeKB) {
    return boundary::guarded([&] { return setNumber(record, BRELLOG_SETTING_MAX_LOG_FILE_SIZE_KB, sizeKB); });
}
// Signed, unlike the period below, so a negative time reaches the range check as a negative number
// instead of a huge positive one.
int brelLogCfgSetRolloverTime(LogCfg *record, int64_t seconds) {
    return boundary::guarded([&] { return setSigned(record, BRELLOG_SETTING_ROLLOVER_AT_LOCAL_TIME, seconds); });
}
// Whole seconds, passed on as given: a period of one day is 86400.
int brelLogCfgSetRolloverPeriod(LogCfg *record, uint64_t seconds) {
    return boundary::guarded([&] { return setNumber(record, BRELLOG_SETTING_ROLLOVER_PERIOD, seconds); });
}
int brelLogCfgSetNumberOfLogFiles(LogCfg *record, uint64_t number) {
    return boundary::guarded([&] { return setNumber(record, BRELLOG_SETTING_NUMBER_OF_LOG_FILES, number); });
}
int brelLogCfgSetSyslogIdent(LogCfg *record, const char *ident) {
    return boundary::guarded([&] { return setText(record, BRELLOG_SETTING_SYSLOG_IDENT, ident); });
}
// All options travel in one int under one setting id, so a caller combines them before the call;
// there is no call here for adding a single option.
int brelLogCfgSetSyslogOpt(LogCfg *record, int options) {
    return boundary::guarded([&] { return setSigned(record, BRELLOG_SETTING_SYSLOG_OPT, options); });
}
int brelLogCfgSetSyslogFacility(LogCfg *record, int facility) {
    return boundary::guarded([&] { return setSigned(record, BRELLOG_SETTING_SYSLOG_FACILITY, facility); });
}
// The mode is passed on as a plain number. In C the octal literal 0640 is 416, whereas 640 without
// the leading zero is octal 1200, so callers need the octal form to get the usual permission bits.
int brelLogCfgSetLogFilePermissions(LogCfg *record, int64_t mode) {
    return boundary::guarded([&] { return setSigned(record, BRELLOG_SETTING_LOG_FILE_PERMISSIONS, mode); });
}
int brelLogCfgEnableLogRecycling(LogCfg *record) {
    return boundary::guarded([&] { return setSwitch(record, BRELLOG_SETTING_LOG_RECYCLE, true); });
}
int brelLogCfgDisableLogRecycling(LogCfg *record) {
    return boundary::guarded([&] { return setSwitch(record, BRELLOG_SETTING_LOG_RECYCLE, false); });
}
int brelLogCfgSetDynaSetting(LogCfg *record, int seconds) {
    return boundary::guarded([&] { return setSigned(record, BRELLOG_SETTING_DYNA_RELOAD, seconds); });
}
// Despite the name, isLogSet is not looked at here or in the three OID calls below. Whether the
// record may hold the setting is decided in setText, whose status is returned.
int brelLogCfgSetLogsetFilename(LogCfg *record, const char *fileName) {
    return boundary::guarded([&] { return setText(record, BRELLOG_SETTING_FILE_NAME, fileName); });
}
// Takes a text and has its own setting id. It is separate from the on/off setting of
// brelLogCfgEnableAppMsgLogging, so setting one does not set the other.
int brelLogCfgSetLogsetOIDappMsgLogging(LogCfg *record, const char *value) {
    return boundary::guarded([&] { return setText(record, BRELLOG_SETTING_OID_APP_MSG_LOGGING, value); });
}
int brelLogCfgSetLogsetOIDDebugLogging(LogCfg *record, const char *value) {
    return boundary::guarded([&] { return setText(record, BRELLOG_SETTING_OID_DEBUG_LOGGING, value); });
}
int brelLogCfgSetLogsetOIDDiagLogging(LogCfg *record, const char *value) {
    return boundary::guarded([&] { return setText(record, BRELLOG_SETTING_OID_DIAG_LOGGING, value); });
}
int brelLogCfgEnableAppMsgLogging(LogCfg *record) {
    return boundary::guarded([&] { return setSwitch(record, BRELLOG_SETTING_APP_MSG_LOGGING, true); });
}
int brelLogCfgDisableAppMsgLogging(LogCfg *record) {
    return boundary::guarded([&] { return setSwitch(record, BRELLOG_SETTING_APP_MSG_LOGGING, false); });
}
// Takes one of the BRELLOG_SETTING_ ids used above, one for each call;
// BRELLOG_SETTING_LOG_TO_STDOUT, for example, covers what either the Enable or the Disable call
// recorded. Like the setters, it works on the record in memory, and the product's file changes
// only when the record is written with brelLogWriteCfg or brelLogWritelogSetCfg.
int brelLogCfgRemoveSettings(LogCfg *record, int settingId) {
    return boundary::guarded([&] { return removeSetting(record, settingId); });
}
}
