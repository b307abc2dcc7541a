/* The configuration record that the logging library and its callers exchange:
 * the settings of one originator or one log set within one product, plus the
 * bookkeeping the library keeps with it. A plain structure with no operations. */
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
