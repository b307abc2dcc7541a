/* The tool's shared state: the argument record that the parser fills and every operation
 * reads, the catalogue and stream handles, the operation codes and the tool's own statuses.
 * Nothing here prints or calls the library.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_ARGDATA_H
#define KYLOGCFG_ARGDATA_H

#include <stdint.h>
#include <unicode/ustdio.h>

#include "brellog.h"

/* Operation codes: the parser records 5, 6, 7, 14, 15, 16, 17 and 18; the validation selects the rest. */
#define OP_ADD_PRODUCT 1
#define OP_ADD_SETTINGS 2
#define OP_REMOVE_PRODUCT 3
#define OP_REMOVE_SETTINGS 4
#define OP_ADD 5
#define OP_REMOVE 6
#define OP_LIST 7
#define OP_LIST_PRODUCTS 8
#define OP_LIST_ORIGINATORS 9
#define OP_LIST_SETTINGS 10
#define OP_ADD_GLOBAL_SETTINGS 11
#define OP_REMOVE_GLOBAL_SETTINGS 12
#define OP_DELETE 14
#define OP_CHECK 15
#define OP_COMPLETE 16 /* the words that the shell's completion offers, read without the lock */
#define OP_EXPORT 17   /* the stored state as one document, read without the lock */
#define OP_APPLY 18    /* a state document made the store's, in one unit of work */

/* Statuses of the tool's functions besides 0, a library status and the errors below. */
#define KYLOG_STATUS_FAILED 1        /* refused or failed, and already reported */
#define KYLOG_STATUS_CHANGED 2       /* --apply changed the store (or in a dry run would): a success */
#define KYLOG_STATUS_MISSING_VALUE 3 /* a setting to add carries no value */

/* The tool's own errors: numbers of the "kylogcfg" "errorcodes" table. */
#define KYLOG_ERR_UNKNOWN_NAME 0x80000
#define KYLOG_ERR_NO_OPERATION 0x80001
#define KYLOG_ERR_NO_PRODUCT 0x80002
#define KYLOG_ERR_NO_CONFIG_PATH 0x80003
#define KYLOG_ERR_NO_NAMES 0x80004
#define KYLOG_ERR_UNKNOWN_OPTION 0x80005
#define KYLOG_ERR_MISSING_VALUE 0x80006
#define KYLOG_ERR_NO_SETTINGS 0x80007
#define KYLOG_ERR_INVALID_VALUE 0x80009
#define KYLOG_WARN_CONFIG_UNUSED 0x8000a
#define KYLOG_WARN_NAMES_UNUSED 0x8000b
#define KYLOG_ERR_UNKNOWN_SETTING 0x8000c
#define KYLOG_ERR_LIST_ALL 0x8000d
#define KYLOG_ERR_SOME_SETTINGS 0x8000f
#define KYLOG_ERR_UNKNOWN_ORIGINATOR 0x80010
#define KYLOG_ERR_PREVIEW_NEEDS_CHANGE 0x80011 /* --dry-run or --diff without a change */
#define KYLOG_ERR_JSON_NEEDS_LIST 0x80012      /* --json without --list */
#define KYLOG_ERR_GET_NEEDS_RECORD 0x80013     /* --get without a listing of one record or the host */
#define KYLOG_ERR_OUTPUT_FAILED 0x80014        /* standard output or standard error could not be written */

/* Most UTF-16 code units of a user's text that a message shows. */
#define MESSAGE_TEXT_UNITS 100

typedef struct SettingData {
    int32_t settingId;
    char *value; /* null when no value follows the key */
    char *name;  /* key text, only for a key outside the table */
    bool cut;    /* text after a second "=" was dropped from the value */
} SettingData;

typedef struct ArgData {
    int operation;
    uint64_t productId;
    char *names;
    char *configPath;
    uint64_t originatorId;
    SettingData *settings;
    int settingCount;
    unsigned char allOriginators;
    unsigned char quiet;
    char *logSetName;
    unsigned char allLogSets;
    unsigned char dryRun;   /* --dry-run: decide and report, change nothing */
    unsigned char showDiff; /* --diff: the unified diff of the files changed */
    unsigned char json;     /* --json: the listing as one JSON document */
    char **getKeys;         /* --get: the keys whose values alone are listed, in order */
    int getCount;
    const char *completing; /* --complete: "products", "originators" or "logsets" */
    uint64_t *productIds;   /* every --prodid, in order, for --export */
    int productIdCount;
    const char *documentPath; /* --apply: the state document, "-" for standard input */
} ArgData;

typedef struct ResourceHandles {
    BrelLogResHandle bundle;
    UFILE *out;
    UFILE *err;
} ResourceHandles;

extern ArgData gArgData;
extern ResourceHandles hresource;
extern char *exeName;
extern char *pName;
extern char *oName;
/* The codepage of the user's text and of both streams; null for ICU's default. Set only
 * where ICU's default converter cannot be changed to what the locale needs. */
extern const char *userCodepage;

/* The tool's version as the version banner shows it. */
#define KYLOG_VERSION "3.4.0.9"
extern const char kylogVersionNumber[sizeof KYLOG_VERSION];

/* Releases what the argument record owns. */
void FreeArgumentList(void);

#endif
