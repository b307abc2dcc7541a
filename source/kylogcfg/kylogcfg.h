/* The front end's shared state: the argument record, the catalogue and stream
 * handles, the setting records and the printing of catalogued messages. */
#ifndef KYLOGCFG_KYLOGCFG_H
#define KYLOGCFG_KYLOGCFG_H

#include <stdint.h>
#include <unicode/ustdio.h>

#include "brellog.h"

/* Operation codes: the parser records 5, 6, 7 and 14; the validation selects the rest. */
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

/* Setting ids, shared with the library. */
#define SETTING_LOG_DIRECTORY 0x1
#define SETTING_OID_NAMES 0x2
#define SETTING_L10N_LIB 0x4
#define SETTING_L10N_RESOURCE 0x8
#define SETTING_L10N_RESOURCE_DIR 0x10
#define SETTING_DEBUG_LEVEL 0x20
#define SETTING_DIAGNOSTIC_LEVEL 0x40
#define SETTING_LOG_TO_STDOUT 0x80
#define SETTING_LOG_TO_STDERR 0x100
#define SETTING_LOG_TO_OSLOG 0x200
#define SETTING_ROLLOVER_MODE 0x400
#define SETTING_MAX_LOG_FILE_SIZE_KB 0x800
#define SETTING_ROLLOVER_AT_LOCAL_TIME 0x1000
#define SETTING_ROLLOVER_PERIOD 0x2000
#define SETTING_NUMBER_OF_LOG_FILES 0x4000
#define SETTING_SYSLOG_IDENT 0x40000
#define SETTING_SYSLOG_OPT 0x80000
#define SETTING_SYSLOG_FACILITY 0x100000
#define SETTING_LOG_FILE_PERMISSIONS 0x200000
#define SETTING_UNKNOWN 0x400000
#define SETTING_JVM_PATH 0x800000
#define SETTING_LOG_RECYCLE 0x1000000
#define SETTING_TOOLS_RESOURCE_DIR 0x2000000
#define SETTING_DYNA_RELOAD 0x4000000
#define SETTING_FILE_NAME 0x8000000
#define SETTING_OID_APP_MSG_LOGGING 0x10000000
#define SETTING_OID_DEBUG_LOGGING 0x20000000
#define SETTING_OID_DIAG_LOGGING 0x40000000
#define SETTING_APP_MSG_LOGGING 0x7ffffffe

/* The tool's own statuses: numbers of the "kylogcfg" "errorcodes" table. */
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

/* Most UTF-16 code units of a user's text that a message shows. */
#define MESSAGE_TEXT_UNITS 100

typedef struct SettingData {
    int32_t settingId;
    char *value; /* null when no value follows the key */
    char *name;  /* key text, only for a key outside the table */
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

/* A user's text as a message argument: UTF-16, cut to its first MESSAGE_TEXT_UNITS code units. */
void CutToMessageText(const char *word, UChar (&text)[MESSAGE_TEXT_UNITS + 1]);

int PrintMessage(UFILE *stream, const char *bundleName, int code, const char *tableName,
                 unsigned char hasArgs, ...);
int LoadResourceBundle(const char *programPath);
void DisplayArgs(int level, unsigned char withBanner);
void DisplayVersion(void);
int ParseArgs(int argc, char **argv);
unsigned char IsNextArgValid(char ***cursor);
int ValidateOptions(void);
int parseSettingData(char *text, SettingData *record);
void FreeArgumentList(void);
/* The key text of a setting id of the key table; null for any other id. */
const char *SettingKeyText(int32_t settingId);

#endif
