/* The per-setting operations on a configuration record: each sets one member
 * through the settings table (which checks holder, range and length) and records
 * the setting in settingsMask, so that a write stores it. */
#include "brellog.h"
#include "record_codec.h"

using namespace brellog::records;

extern "C" {

// Gives C callers one flat function per setting, each a single call that pairs the caller's value
// with a fixed settings-table constant. The helper follows the kind of value: setText for strings,
// setSigned for values that may be negative, setNumber for unsigned ones and setSwitch for on/off
// pairs. No state is kept here, and the helper's status goes back unchanged, so a caller has to
// look at each result. The unnamed third argument of the directory setter is ignored.
int brelLogCfgSetDirectory(LogCfg *record, const char *directory, const char *) { return setText(record, kLogDirectory, directory); }
int brelLogCfgSetOIDNames(LogCfg *record, const char *names) { return setText(record, kOidNames, names); }
int brelLogCfgSetL10nLib(LogCfg *record, const char *library) { return setText(record, kL10nLib, library); }
int brelLogCfgSetL10nResource(LogCfg *record, const char *resource) { return setText(record, kL10nResource, resource); }
int brelLogCfgSetL10nResourceDir(LogCfg *record, const char *directory) { return setText(record, kL10nResourceDir, directory); }
int brelLogCfgSetDebugLevel(LogCfg *record, int level) { return setSigned(record, kDebugLevel, level); }
int brelLogCfgSetDiagLevel(LogCfg *record, int level) { return setSigned(record, kDiagnosticLevel, level); }
// The enable and disable calls of a pair name the same constant and differ only in the bool, so
// they act on one setting, not two.
int brelLogCfgEnableLogToStdout(LogCfg *record) { return setSwitch(record, kLogToStdout, true); }
int brelLogCfgDisableLogToStdout(LogCfg *record) { return setSwitch(record, kLogToStdout, false); }
int brelLogCfgEnableLogToStderr(LogCfg *record) { return setSwitch(record, kLogToStderr, true); }
int brelLogCfgDisableLogToStderr(LogCfg *record) { return setSwitch(record, kLogToStderr, false); }
int brelLogCfgEnableLogToOslog(LogCfg *record) { return setSwitch(record, kLogToOslog, true); }
int brelLogCfgDisableLogToOslog(LogCfg *record) { return setSwitch(record, kLogToOslog, false); }
// Passes on the mode alone; the size, time and period each need their own call.
int brelLogCfgSetRolloverMode(LogCfg *record, int mode) { return setSigned(record, kRolloverMode, mode); }
// The size is handed on in KB without conversion: 10 MB is passed as 10240.
int brelLogCfgSetMaxFileSize(LogCfg *record, uint64_t sizeKB) { return setNumber(record, kMaxLogFileSizeKB, sizeKB); }
int brelLogCfgSetRolloverTime(LogCfg *record, int64_t seconds) { return setSigned(record, kRolloverAtLocalTime, seconds); }
int brelLogCfgSetRolloverPeriod(LogCfg *record, uint64_t seconds) { return setNumber(record, kRolloverPeriod, seconds); }
// The parameter is unsigned, so a caller's -1 has already become 18446744073709551615 when
// setNumber gets it.
int brelLogCfgSetNumberOfLogFiles(LogCfg *record, uint64_t number) { return setNumber(record, kNumberOfLogFiles, number); }
int brelLogCfgSetSyslogIdent(LogCfg *record, const char *ident) { return setText(record, kSyslogIdent, ident); }
int brelLogCfgSetSyslogOpt(LogCfg *record, int options) { return setSigned(record, kSyslogOpt, options); }
int brelLogCfgSetSyslogFacility(LogCfg *record, int facility) { return setSigned(record, kSyslogFacility, facility); }
// The mode travels as a plain number, so octal 0644 arrives as 420; decimal 644 would be other
// bits.
int brelLogCfgSetLogFilePermissions(LogCfg *record, int64_t mode) { return setSigned(record, kLogFilePermissions, mode); }
int brelLogCfgEnableLogRecycling(LogCfg *record) { return setSwitch(record, kLogRecycle, true); }
int brelLogCfgDisableLogRecycling(LogCfg *record) { return setSwitch(record, kLogRecycle, false); }
int brelLogCfgSetDynaSetting(LogCfg *record, int seconds) { return setSigned(record, kDynaReload, seconds); }
int brelLogCfgSetLogsetFilename(LogCfg *record, const char *fileName) { return setText(record, kFileName, fileName); }
// Takes text, unlike the switch for application messages below, which is a separate setting.
int brelLogCfgSetLogsetOIDappMsgLogging(LogCfg *record, const char *value) { return setText(record, kOidAppMsgLogging, value); }
int brelLogCfgSetLogsetOIDDebugLogging(LogCfg *record, const char *value) { return setText(record, kOidDebugLogging, value); }
int brelLogCfgSetLogsetOIDDiagLogging(LogCfg *record, const char *value) { return setText(record, kOidDiagLogging, value); }
int brelLogCfgEnableAppMsgLogging(LogCfg *record) { return setSwitch(record, kAppMsgLogging, true); }
int brelLogCfgDisableAppMsgLogging(LogCfg *record) { return setSwitch(record, kAppMsgLogging, false); }
// The one call here whose setting the caller picks by number; the id is passed on unchecked,
// leaving removeSetting to judge it.
int brelLogCfgRemoveSettings(LogCfg *record, int settingId) { return removeSetting(record, settingId); }

}
