/* The configuration record that the logging library and its callers exchange:
 * the settings of one originator or one log set within one product, plus the
 * bookkeeping the library keeps with it, and the ids by which every setting is known.
 * A plain structure with no operations.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_LOGCFG_H
#define BRELLOG_LOGCFG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Capacities of the text members held inside the record (terminating NUL included). */
#define LOGCFG_DIRECTORY_SIZE 1025
#define LOGCFG_OIDNAMES_SIZE 1025
#define LOGCFG_SYSLOGIDENT_SIZE 80

/* The setting ids: the library, its callers and the stored settingsMask know every
 * setting by them, so they never change. brelLogSettingKey and brelLogSettingId (brellog.h)
 * give the key text of each. Every id is a single bit except that of "AppMsgLogging";
 * bits 15 to 17 and 31 belong to no setting. */
enum BrelLogSettingId {
    BRELLOG_SETTING_LOG_DIRECTORY = 0x1,
    BRELLOG_SETTING_OID_NAMES = 0x2,
    BRELLOG_SETTING_L10N_LIB = 0x4,
    BRELLOG_SETTING_L10N_RESOURCE = 0x8,
    BRELLOG_SETTING_L10N_RESOURCE_DIR = 0x10,
    BRELLOG_SETTING_DEBUG_LEVEL = 0x20,
    BRELLOG_SETTING_DIAGNOSTIC_LEVEL = 0x40,
    BRELLOG_SETTING_LOG_TO_STDOUT = 0x80,
    BRELLOG_SETTING_LOG_TO_STDERR = 0x100,
    BRELLOG_SETTING_LOG_TO_OSLOG = 0x200,
    BRELLOG_SETTING_ROLLOVER_MODE = 0x400,
    BRELLOG_SETTING_MAX_LOG_FILE_SIZE_KB = 0x800,
    BRELLOG_SETTING_ROLLOVER_AT_LOCAL_TIME = 0x1000,
    BRELLOG_SETTING_ROLLOVER_PERIOD = 0x2000,
    BRELLOG_SETTING_NUMBER_OF_LOG_FILES = 0x4000,
    BRELLOG_SETTING_SYSLOG_IDENT = 0x40000,
    BRELLOG_SETTING_SYSLOG_OPT = 0x80000,
    BRELLOG_SETTING_SYSLOG_FACILITY = 0x100000,
    BRELLOG_SETTING_LOG_FILE_PERMISSIONS = 0x200000,
    BRELLOG_SETTING_UNKNOWN = 0x400000, /* the id of every key that names no setting */
    BRELLOG_SETTING_JVM_PATH = 0x800000,           /* host-wide */
    BRELLOG_SETTING_LOG_RECYCLE = 0x1000000,
    BRELLOG_SETTING_TOOLS_RESOURCE_DIR = 0x2000000, /* host-wide "LoggingTools.L10nResourceDir" */
    BRELLOG_SETTING_DYNA_RELOAD = 0x4000000,
    BRELLOG_SETTING_FILE_NAME = 0x8000000,
    BRELLOG_SETTING_OID_APP_MSG_LOGGING = 0x10000000,
    BRELLOG_SETTING_OID_DEBUG_LOGGING = 0x20000000,
    BRELLOG_SETTING_OID_DIAG_LOGGING = 0x40000000,
    BRELLOG_SETTING_APP_MSG_LOGGING = 0x7ffffffe
};

/* The id of "AppMsgLogging" is not a single bit, so settingsMask records that
 * setting with bit 31, which belongs to no setting id. */
#define LOGCFG_MASK_APP_MSG_LOGGING ((int32_t)0x80000000u)

/* Bits of outputFlags. */
#define LOGCFG_OUT_STDOUT 0x1
#define LOGCFG_OUT_STDERR 0x2
#define LOGCFG_OUT_OSLOG 0x4

typedef struct LogCfg {
    uint64_t productId;
    uint64_t originatorId;          /* 0 in a log set's record */
    int debugLevel;                 /* "DebugLevel" */
    int diagnosticLevel;            /* "DiagnosticLevel" */
    int outputFlags;                /* "LogToStdout", "LogToStderr", "LogToOslog" */
    char logDirectory[LOGCFG_DIRECTORY_SIZE]; /* "LogDirectory" */
    int logFilePermissions;         /* "LogFilePermissions" */
    uint64_t maxLogFileSizeKB;      /* "MaxLogFileSizeKB" */
    int rolloverMode;               /* "RolloverMode" */
    uint64_t rolloverPeriodInSeconds; /* "RolloverPeriodInSeconds" */
    int64_t rolloverAtLocalTime;    /* "RolloverAtLocalTime", seconds after local midnight */
    uint64_t numberOfLogFiles;      /* "NumberOfLogFiles" */
    int logRecycle;                 /* "LogRecycle" */
    char syslogIdent[LOGCFG_SYSLOGIDENT_SIZE]; /* "SyslogIdent" */
    int syslogOpt;                  /* "SyslogOpt" */
    int syslogFacility;             /* "SyslogFacility" */
    char oidNames[LOGCFG_OIDNAMES_SIZE]; /* "OIDNames" */
    char *l10nLib;                  /* "L10nLib", null when not set */
    char *l10nResource;             /* "L10nResource", null when not set */
    char *l10nResourceDir;          /* "L10nResourceDir", null when not set */
    int32_t settingsMask;           /* setting ids set explicitly */
    int dynaReloadInSec;            /* "DynaReloadInSec" */
    char *logSetName;               /* null in an originator's record */
    int isLogSet;                   /* 1 for a log set, 0 for an originator */
    char *fileName;                 /* "FileName", log sets only, null when not set */
    int appMsgLogging;              /* "AppMsgLogging" */
    char *oidAppMsgLogging;         /* "OIDAppMsgLogging", null when not set */
    char *oidDebugLogging;          /* "OIDDebugLogging", null when not set */
    char *oidDiagLogging;           /* "OIDDiagLogging", null when not set */
} LogCfg;

#ifdef __cplusplus
}
#endif

#endif
