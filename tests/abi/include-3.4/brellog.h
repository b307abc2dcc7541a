/* The logging framework's C interface: the configuration store, the product
 * registry, the host-wide settings and the message catalogues. Every call
 * returns an int status (BRELLOG_OK is success) unless its comment says otherwise.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_BRELLOG_H
#define BRELLOG_BRELLOG_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "logcfg.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses. None of them falls in 0x80000..0x8ffff, which belongs to the tools. */
#define BRELLOG_OK 0
#define BRELLOG_NO_RECORD 6          /* no record stored yet: defaults delivered */
#define BRELLOG_NO_CATALOGUE 8       /* no message catalogue could be opened */
#define BRELLOG_INVALID_ARGUMENT 20  /* null pointer, empty name, bad id */
#define BRELLOG_NO_PRODUCT 21        /* the product is not registered */
#define BRELLOG_TOO_LONG 22          /* a text exceeds the capacity of its member */
#define BRELLOG_BAD_VALUE 23         /* a value the store cannot hold */
#define BRELLOG_STORE_LOCKED 24      /* another process holds the store */
#define BRELLOG_READ_FAILED 25       /* a store file could not be read */
#define BRELLOG_WRITE_FAILED 26      /* a store file could not be written */
#define BRELLOG_CORRUPT_FILE 27      /* a store file cannot be parsed */
#define BRELLOG_NOT_CONFIG_FILE 28   /* an existing file is not a configuration file */
#define BRELLOG_TOO_MANY_RECORDS 29  /* more records than the caller's capacity */
#define BRELLOG_NO_MEMORY 30
#define BRELLOG_UNKNOWN_SETTING 31   /* a setting id the record cannot hold */
#define BRELLOG_READ_ONLY 32         /* the store may only be read by this user */
#define BRELLOG_PATH_IN_USE 33       /* the path is registered for another product */
#define BRELLOG_NO_PATH 34           /* the product has no configuration path */
#define BRELLOG_UNSAFE_PATH 35       /* a user other than root and this one could change the file */
#define BRELLOG_BAD_NAME 36          /* a product name that is empty, a number or holds a control character */
#define BRELLOG_NAME_IN_USE 37       /* a product name that another product has */
#define BRELLOG_FILE_MISSING 38      /* a registered configuration file does not exist */
#define BRELLOG_NOT_REGULAR_FILE 39  /* a path names a folder, a device or another non-file */
#define BRELLOG_SHARED_NAME 40       /* an originator name that another product's originator has */
#define BRELLOG_FILE_CHANGED 41      /* a file changed while the library worked with it: nothing was written */
#define BRELLOG_NOT_DURABLE 42       /* a file was replaced, but whether the change survives a crash is not known */
#define BRELLOG_INTERNAL_ERROR 43    /* the library met a fault of its own; nothing is known to have changed */
#define BRELLOG_NOT_SET 55           /* the host-wide setting is not set */
#define BRELLOG_LOGSET_STORED 61     /* 0x3d: brelLogWritelogSetCfg stored the record */

/* Kinds of brelLogGetIdFromName. */
#define BRELLOG_KIND_PRODUCT 263
#define BRELLOG_KIND_ORIGINATOR 264
#define BRELLOG_ID_NOT_FOUND UINT64_MAX

#define BRELLOG_DEFAULT_ORIGINATOR 112

/* Capacity in bytes that RolloverModeEnumToSettingString may write. */
#define BRELLOG_ROLLOVER_TEXT_SIZE 256

/* ---- catalogue ---- */
typedef struct BrelLogResBundle *BrelLogResHandle;

/* locale: null for the environment's; programPath: the program's own path.
 * Opens the "kylogcfg" and "brellog" bundles from the first folder that holds both and
 * passes its checks: the host-wide "LoggingTools.L10nResourceDir" when it is set, then
 * <program dir>/../share/brellog/resources, then the installed data folder. A folder is
 * passed over when the trust rule fails for it or for a folder on the way to it, or when
 * any compiled file in it is malformed, so a bad setting never shuts the administrator out.
 * BRELLOG_NO_CATALOGUE when no folder qualifies; *bundle is written on success only.
 * Never takes the store's lock. */
int brelLogResOpenULResourceBundle(const char *locale, const char *programPath,
                                   BrelLogResHandle *bundle);
/* Sets *text to a brelLogResFreeErrorMessage text in ICU's default codepage. kinds names
 * the arguments that follow in args, one letter each, in order: 't' a const UChar * text
 * (UTF-16, zero-terminated) for a {n} placeholder, 'n' a uint64_t for {n,number}; null or
 * "" for none (the placeholders then stay as written). The arguments are read as the
 * caller names them, never as the text asks: a text that asks for others is not used.
 * The shipped English catalogue is the reference for every message: another catalogue's
 * text (a translation, a host-wide folder) is used only when each of its placeholders is
 * one of the reference's. BRELLOG_NO_CATALOGUE with a null bundle (the text is bundleName
 * itself), a message the catalogue lacks or one that cannot be formatted (the text names
 * bundle, table and number); BRELLOG_INVALID_ARGUMENT for a kind other than 't' and 'n'. */
int brelLogResFormatMessage3(BrelLogResHandle bundle, const char *bundleName, const char *tableName,
                             int64_t code, const char *kinds, char **text, va_list args);
/* The same for a caller that does not name its arguments (hasArgs 1): they are read as the
 * shipped English message takes them; with hasArgs 0, or with no shipped message, nothing
 * is read and the placeholders stay as written. */
int brelLogResFormatMessage2(BrelLogResHandle bundle, const char *bundleName,
                             const char *tableName, int64_t code, int hasArgs,
                             char **text, va_list args);
void brelLogResFreeErrorMessage(char *text);
int brelLogResCloseResourceBundle(BrelLogResHandle bundle);

/* ---- end of run: releases the lock and everything the library handed out ---- */
int brelLog_cleanup(int flags);

/* ---- previews: what the changes of a run do with the files ---- */
#define BRELLOG_CHANGES_WRITE 0   /* write them (the default) */
#define BRELLOG_CHANGES_RECORD 1  /* write them, and keep each file's text before and after */
#define BRELLOG_CHANGES_DRY_RUN 2 /* keep the texts and write, create and remove nothing; later
                                     calls read a changed file as it would have been written */
/* Holds until brelLog_cleanup; BRELLOG_INVALID_ARGUMENT for any other mode. */
int brelLogSetChangeMode(int mode);
/* One file that the run changed (or, in a dry run, would change). */
typedef struct BrelLogFileChange {
    const char *path;
    const char *before;  /* null when the file did not exist */
    size_t beforeLength;
    const char *after;   /* null when the file is removed */
    size_t afterLength;
} BrelLogFileChange;
/* The files changed since the mode was set to keep them, in the order first changed; a
 * file changed back to what it was is left out. The library owns the list until
 * brelLog_cleanup or the next call. */
int brelLogGetChanges(const BrelLogFileChange **changes, uint64_t *count);

/* ---- the whole store's check ---- */
typedef struct BrelLogProblem {
    int status;       /* what is wrong, as a status of the "brellog" catalogue */
    const char *path; /* the file or folder it concerns */
    uint64_t line;    /* its line in that file; 0 where none can be named */
} BrelLogProblem;
/* Reads the registry, the host-wide file and every registered product's file as they are
 * on disk, without the lock, and changes nothing: each bad line, a file that is missing,
 * unreadable, not a regular file or refused by the trust rule, a path registered twice,
 * and an originator name that two products use. *products is the number of registered
 * products. The library owns the list until the next check or brelLog_cleanup. */
int brelLogCheckStore(const BrelLogProblem **problems, uint64_t *count, uint64_t *products);

/* ---- names, memory ---- */
/* The id of a product (kind BRELLOG_KIND_PRODUCT) or originator (BRELLOG_KIND_ORIGINATOR)
 * named by a number or by a name; BRELLOG_ID_NOT_FOUND when nothing has the name. Never
 * takes the lock. */
uint64_t brelLogGetIdFromName(const char *name, int kind);
/* The same, with the status of the lookup: *id is BRELLOG_ID_NOT_FOUND when the name names
 * nothing (status 0), and a status such as BRELLOG_CORRUPT_FILE when the lookup met a
 * registry or a product file it cannot read. */
int brelLogLookUpId(const char *name, int kind, uint64_t *id);
void *brelLogMalloc(size_t size);
void brelLogFree(void *pointer);

/* ---- enumerations (the library owns the delivered records and names) ---- */
int brelLogGetAllOriginators(uint64_t productId, uint64_t *ids, uint64_t capacity,
                             uint64_t *count);
int brelLogGetAllProductsEx(uint64_t *ids, uint64_t capacity, uint64_t *count,
                            char **names);
int brelLogReadProdIDCfg(void *reserved, uint64_t productId, uint64_t capacity,
                         LogCfg **records, uint64_t *count);
/* The originator records of every product; BRELLOG_TOO_MANY_RECORDS and none when they exceed capacity. */
int brelLogReadAllCfg(void *reserved, uint64_t capacity, LogCfg **records,
                      uint64_t *count);
int IsDefaultOriginator(uint64_t originatorId);

/* ---- records ---- */
int brelLogReadCfg(uint64_t productId, uint64_t originatorId, LogCfg *record);
int brelLogReadlogsetCfg(uint64_t productId, const char *logSetName, LogCfg *record);
int brelLogWriteCfg(uint64_t productId, uint64_t originatorId, LogCfg *record);
/* Returns BRELLOG_LOGSET_STORED when the record is stored. */
int brelLogWritelogSetCfg(uint64_t productId, const char *logSetName, LogCfg *record);
void brelLogFreeCfg(LogCfg *record);

/* ---- per-setting operations ---- */
int brelLogCfgSetDirectory(LogCfg *record, const char *directory, const char *reserved);
int brelLogCfgSetOIDNames(LogCfg *record, const char *names);
int brelLogCfgSetL10nLib(LogCfg *record, const char *library);
int brelLogCfgSetL10nResource(LogCfg *record, const char *resource);
int brelLogCfgSetL10nResourceDir(LogCfg *record, const char *directory);
int brelLogCfgSetDebugLevel(LogCfg *record, int level);
int brelLogCfgSetDiagLevel(LogCfg *record, int level);
int brelLogCfgSetDynaSetting(LogCfg *record, int seconds);
int brelLogCfgEnableLogToStdout(LogCfg *record);
int brelLogCfgDisableLogToStdout(LogCfg *record);
int brelLogCfgEnableLogToStderr(LogCfg *record);
int brelLogCfgDisableLogToStderr(LogCfg *record);
int brelLogCfgEnableLogToOslog(LogCfg *record);
int brelLogCfgDisableLogToOslog(LogCfg *record);
int brelLogCfgSetRolloverMode(LogCfg *record, int mode);
int brelLogCfgSetMaxFileSize(LogCfg *record, uint64_t sizeKB);
int brelLogCfgSetRolloverTime(LogCfg *record, int64_t secondsAfterMidnight);
int brelLogCfgSetRolloverPeriod(LogCfg *record, uint64_t seconds);
int brelLogCfgSetNumberOfLogFiles(LogCfg *record, uint64_t number);
int brelLogCfgSetSyslogIdent(LogCfg *record, const char *ident);
int brelLogCfgSetSyslogOpt(LogCfg *record, int options);
int brelLogCfgSetSyslogFacility(LogCfg *record, int facility);
int brelLogCfgSetLogFilePermissions(LogCfg *record, int64_t mode);
int brelLogCfgEnableLogRecycling(LogCfg *record);
int brelLogCfgDisableLogRecycling(LogCfg *record);
int brelLogCfgEnableAppMsgLogging(LogCfg *record);
int brelLogCfgDisableAppMsgLogging(LogCfg *record);
int brelLogCfgSetLogsetOIDappMsgLogging(LogCfg *record, const char *value);
int brelLogCfgSetLogsetOIDDebugLogging(LogCfg *record, const char *value);
int brelLogCfgSetLogsetOIDDiagLogging(LogCfg *record, const char *value);
int brelLogCfgSetLogsetFilename(LogCfg *record, const char *fileName);
/* Returns the setting to its default; BRELLOG_UNKNOWN_SETTING for an id the record cannot hold. */
int brelLogCfgRemoveSettings(LogCfg *record, int settingId);
/* 1 when the record holds the setting explicitly (as read, or set since), 0 when it has
 * the setting's default. */
int brelLogCfgIsStored(const LogCfg *record, int32_t settingId);

/* ---- setting keys (never touch the store) ---- */
/* The key text of a setting id ("DebugLevel" for BRELLOG_SETTING_DEBUG_LEVEL), owned by
 * the library for the whole process; null for a number that is no setting's id. */
const char *brelLogSettingKey(int32_t settingId);
/* The id of a key, compared exactly; BRELLOG_SETTING_UNKNOWN for any other text. */
int32_t brelLogSettingId(const char *key);

/* ---- conversions ---- */
int SettingStringToRolloverModeEnum(const char *text); /* 0 for "None" and unknown texts */
int strToFacility(const char *name);
/* Writes at most BRELLOG_ROLLOVER_TEXT_SIZE bytes, terminator included. */
int RolloverModeEnumToSettingString(int mode, char *buffer);
const char *facilityToStr(int facility); /* text for every int */

/* ---- registry ---- */
int brelLogAddProductCfg(uint64_t productId, const char *names, const char *configPath);
int brelLogRemoveProductCfg(uint64_t productId);
int brelLogRemoveCfg(uint64_t productId, uint64_t originatorId);
int brelLogRemoveLogSetCfg(uint64_t productId, const char *logSetName);
/* The store's directory; owned by the library until brelLog_cleanup. */
char *GetBrelLogCfgLoc(void);
/* Sets *path to a brelLogMalloc copy of the product's configuration path. */
int GetProductCfgPath(const char *location, uint64_t productId, char **path);
int brelLogDeleteFile(const char *path);

/* ---- host-wide settings ---- */
int brelLogAddJVMPathSetting(const char *path);
int brelLogRemoveJVMPathSetting(void);
/* *buffer must be a malloc block; on success it is replaced by a malloc copy of the value. */
int brelLogGetJVMPathSetting(char **buffer);
int brelLogCfgSetToolsResDir(const char *directory);
int brelLogCfgRemoveToolsResDir(void);
int brelLogCfgGetToolsResDir(char **buffer);

#ifdef __cplusplus
}
#endif

#endif
