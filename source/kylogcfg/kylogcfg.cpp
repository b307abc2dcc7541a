/* The command front end: the argument record and its release, catalogued messages
 * and help, the command-line parser, the validation that selects one operation, and
 * the split of Name=Value setting arguments against the table of setting keys. */
#include "kylogcfg.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

ArgData gArgData;
ResourceHandles hresource;
char *exeName;
char *pName;
char *oName;
const char *userCodepage;

/* The log set name that the keywords of --logset stand for. */
static char defaultLogSet[] = "Default";

/* How many originator ids the validation asks the library for. */
#define ORIGINATOR_CAPACITY 200

typedef struct SettingKey {
    const char *key;
    int32_t id;
} SettingKey;

/* Compared in this order; the first equal key wins. */
static const SettingKey settingKeys[] = {
    {"LogDirectory", SETTING_LOG_DIRECTORY},
    {"OIDNames", SETTING_OID_NAMES},
    {"L10nLib", SETTING_L10N_LIB},
    {"L10nResource", SETTING_L10N_RESOURCE},
    {"L10nResourceDir", SETTING_L10N_RESOURCE_DIR},
    {"DebugLevel", SETTING_DEBUG_LEVEL},
    {"DiagnosticLevel", SETTING_DIAGNOSTIC_LEVEL},
    {"DynaReloadInSec", SETTING_DYNA_RELOAD},
    {"LogToStdout", SETTING_LOG_TO_STDOUT},
    {"LogToStderr", SETTING_LOG_TO_STDERR},
    {"LogToOslog", SETTING_LOG_TO_OSLOG},
    {"RolloverMode", SETTING_ROLLOVER_MODE},
    {"MaxLogFileSizeKB", SETTING_MAX_LOG_FILE_SIZE_KB},
    {"RolloverAtLocalTime", SETTING_ROLLOVER_AT_LOCAL_TIME},
    {"RolloverPeriodInSeconds", SETTING_ROLLOVER_PERIOD},
    {"NumberOfLogFiles", SETTING_NUMBER_OF_LOG_FILES},
    {"AppMsgLogging", SETTING_APP_MSG_LOGGING},
    {"OIDAppMsgLogging", SETTING_OID_APP_MSG_LOGGING},
    {"OIDDebugLogging", SETTING_OID_DEBUG_LOGGING},
    {"OIDDiagLogging", SETTING_OID_DIAG_LOGGING},
    {"FileName", SETTING_FILE_NAME},
    {"JVMPath", SETTING_JVM_PATH},
    {"LoggingTools.L10nResourceDir", SETTING_TOOLS_RESOURCE_DIR},
    {"SyslogIdent", SETTING_SYSLOG_IDENT},
    {"SyslogOpt", SETTING_SYSLOG_OPT},
    {"SyslogFacility", SETTING_SYSLOG_FACILITY},
    {"LogFilePermissions", SETTING_LOG_FILE_PERMISSIONS},
    {"LogRecycle", SETTING_LOG_RECYCLE},
};

#define SETTING_KEY_COUNT (sizeof settingKeys / sizeof settingKeys[0])

/* ---- argument record ---- */

void FreeArgumentList(void) {
    free(gArgData.configPath);
    free(gArgData.names);
    free(gArgData.settings);
}

/* ---- messages ---- */

int PrintMessage(UFILE *stream, const char *bundleName, int code, const char *tableName,
                 unsigned char hasArgs, ...) {
    if (gArgData.quiet) return code;
    va_list args;
    va_start(args, hasArgs);
    char *text = NULL;
    brelLogResFormatMessage2(hresource.bundle, bundleName, tableName, (int64_t)code, hasArgs, &text, args);
    va_end(args);
    u_fprintf(stream, "%s\n", text != NULL ? text : "");
    /* The UFILE buffers, while the listings write their lines with printf on stdout:
     * flushing after every message keeps the two in the order they were printed. */
    u_fflush(stream);
    if (text != NULL) brelLogResFreeErrorMessage(text);
    return code;
}

int LoadResourceBundle(const char *programPath) {
    if (hresource.bundle != NULL) return 0;
    int status = brelLogResOpenULResourceBundle(NULL, programPath, &hresource.bundle);
    if (status == BRELLOG_NO_CATALOGUE) {
        PrintMessage(hresource.err, "Unable to open resource bundle.", status, "errorcodes", 0);
    } else if (status != 0) {
        PrintMessage(hresource.err, "Resource path for Logging tools could not able to locate. Please verify path.",
                     status, "errorcodes", 0);
    }
    return status;
}

static void PrintToolMessage(const char *tableName) {
    PrintMessage(hresource.out, "kylogcfg", 0, tableName, 0);
}

void DisplayVersion(void) {
    UChar version[sizeof kylogVersionNumber];
    u_uastrcpy(version, kylogVersionNumber);
    PrintMessage(hresource.out, "kylogcfg", 0, "versioninfo", 1, (const UChar *)version);
    PrintMessage(hresource.out, "brellog", 0, "companyname", 0);
    PrintMessage(hresource.out, "brellog", 0, "copyright", 0);
}

void DisplayArgs(int level, unsigned char withBanner) {
    if (withBanner == 1) {
        DisplayVersion();
        PrintToolMessage("toolname");
    }
    PrintToolMessage("usage");
    if (level == 2) PrintToolMessage("help_options");
}

/* A user's word of any length as a message argument, converted from the user's codepage;
 * release it with free. No byte of any codepage makes more than two UTF-16 code units, so
 * twice the length holds it all. */
static UChar *WholeMessageText(const char *word) {
    int32_t capacity = 2 * (int32_t)strlen(word) + 1;
    UChar *text = (UChar *)malloc(sizeof(UChar) * capacity);
    if (text == NULL) return NULL;
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(userCodepage, &status);
    ucnv_toUChars(converter, text, capacity, word, -1, &status);
    ucnv_close(converter);
    if (U_FAILURE(status)) text[0] = 0;
    text[capacity - 1] = 0;
    return text;
}

/* The whole word is converted first and then cut, so the cut counts UTF-16 code units
 * rather than bytes and never splits a character (a split one would show as U+FFFD). */
void CutToMessageText(const char *word, UChar (&text)[MESSAGE_TEXT_UNITS + 1]) {
    text[0] = 0;
    UChar *whole = WholeMessageText(word);
    if (whole == NULL) return;
    int32_t units = u_strlen(whole);
    int32_t kept = units < MESSAGE_TEXT_UNITS ? units : MESSAGE_TEXT_UNITS;
    if (kept < units && U16_IS_LEAD(whole[kept - 1])) --kept;
    u_memcpy(text, whole, kept);
    text[kept] = 0;
    free(whole);
}

static void PrintUnknownOriginator(void) {
    UChar *name = WholeMessageText(oName);
    PrintMessage(hresource.err, "kylogcfg", KYLOG_ERR_UNKNOWN_ORIGINATOR, "errorcodes", 1, (const UChar *)name);
    free(name);
}

/* ---- setting arguments ---- */

const char *SettingKeyText(int32_t settingId) {
    for (size_t i = 0; i < SETTING_KEY_COUNT; ++i) {
        if (settingKeys[i].id == settingId) return settingKeys[i].key;
    }
    return NULL;
}

int parseSettingData(char *text, SettingData *record) {
    char *rest = NULL;
    char *key = strtok_r(text, "=", &rest);
    record->value = key != NULL ? strtok_r(NULL, "=", &rest) : NULL;
    /* Without any key the argument is kept as a key outside the table with an empty
     * text, so that the operation that uses it reports it as an unknown key. */
    if (key == NULL) key = text + strlen(text);
    for (size_t i = 0; i < SETTING_KEY_COUNT; ++i) {
        if (strcmp(key, settingKeys[i].key) == 0) {
            record->settingId = settingKeys[i].id;
            return 0;
        }
    }
    record->settingId = SETTING_UNKNOWN;
    record->name = key;
    return 0;
}

/* ---- validation ---- */

/* False only when the library lists the product's originators and the one given is not among them. */
static bool OriginatorBelongsToProduct(void) {
    uint64_t ids[ORIGINATOR_CAPACITY];
    uint64_t count = 0;
    if (brelLogGetAllOriginators(gArgData.productId, ids, ORIGINATOR_CAPACITY, &count) != 0) return true;
    if (count > ORIGINATOR_CAPACITY) count = ORIGINATOR_CAPACITY;
    for (uint64_t i = 0; i < count; ++i) {
        if (ids[i] == gArgData.originatorId) return true;
    }
    return false;
}

/* A message of the tool's own "errorcodes" table without arguments; returns its number. */
static int PrintToolCode(UFILE *stream, int code) {
    return PrintMessage(stream, "kylogcfg", code, "errorcodes", 0);
}

/* 0x80000 stands for an originator or a target the product does not have; its text takes no argument. */
static int RefuseTarget(void) {
    PrintMessage(hresource.err, "kylogcfg", KYLOG_ERR_UNKNOWN_NAME, "errorcodes", 1);
    return 1;
}

static int ValidateAddition(bool hasTarget) {
    bool hasSettings = gArgData.settingCount > 0;
    if (!hasTarget && !hasSettings) {
        gArgData.operation = OP_ADD_PRODUCT;
        if (gArgData.configPath == NULL || gArgData.configPath[0] == '\0') {
            return PrintToolCode(hresource.err, KYLOG_ERR_NO_CONFIG_PATH);
        }
        if (gArgData.names == NULL || gArgData.names[0] == '\0') return PrintToolCode(hresource.out, KYLOG_ERR_NO_NAMES);
        return 0;
    }
    gArgData.operation = OP_ADD_SETTINGS;
    if (gArgData.configPath != NULL) PrintToolCode(hresource.out, KYLOG_WARN_CONFIG_UNUSED);
    if (gArgData.names != NULL) PrintToolCode(hresource.out, KYLOG_WARN_NAMES_UNUSED);
    if (!hasSettings) return PrintToolCode(hresource.err, KYLOG_ERR_NO_SETTINGS);
    if (!hasTarget) return RefuseTarget();
    return 0;
}

static int ValidateRemoval(bool hasTarget) {
    if (!hasTarget && gArgData.settingCount == 0) {
        gArgData.operation = OP_REMOVE_PRODUCT;
        return 0;
    }
    gArgData.operation = OP_REMOVE_SETTINGS;
    return hasTarget ? 0 : RefuseTarget();
}

static int ValidateListing(bool hasTarget) {
    if (gArgData.productId != 0) {
        if (hasTarget) {
            gArgData.operation = OP_LIST_SETTINGS;
        } else {
            gArgData.operation = OP_LIST_ORIGINATORS;
            if (oName != NULL) PrintUnknownOriginator();
        }
        return 0;
    }
    if (gArgData.originatorId != 0) return PrintToolCode(hresource.err, KYLOG_ERR_NO_PRODUCT);
    if (pName == NULL) {
        gArgData.operation = OP_LIST_PRODUCTS;
    } else {
        PrintMessage(hresource.err, "brellog", BRELLOG_NO_RECORD, "errorcodes", 0);
    }
    return 0;
}

int ValidateOptions(void) {
    int request = gArgData.operation;
    bool hasOriginator = gArgData.originatorId != 0;
    bool hasTarget = hasOriginator || gArgData.logSetName != NULL;
    if (request == 0) return PrintToolCode(hresource.err, KYLOG_ERR_NO_OPERATION);
    if (gArgData.productId == 0) {
        if ((request == OP_ADD || request == OP_REMOVE) && gArgData.settingCount > 0 && !hasOriginator) {
            gArgData.operation = request == OP_ADD ? OP_ADD_GLOBAL_SETTINGS : OP_REMOVE_GLOBAL_SETTINGS;
            return 0;
        }
        if (request != OP_LIST) return PrintToolCode(hresource.err, KYLOG_ERR_NO_PRODUCT);
    }
    if (hasOriginator && request != OP_ADD && !OriginatorBelongsToProduct()) return RefuseTarget();
    switch (request) {
    case OP_ADD: return ValidateAddition(hasTarget);
    case OP_REMOVE: return ValidateRemoval(hasTarget);
    case OP_LIST: return ValidateListing(hasTarget);
    default: return 0; /* OP_DELETE stands as it is */
    }
}

/* ---- command line ---- */

static bool IsWord(const char *word, const char *longForm, const char *shortForm) {
    return strcmp(word, longForm) == 0 || strcmp(word, shortForm) == 0;
}

static bool IsDefaultKeyword(const char *value) {
    return strcmp(value, "Default") == 0 || strcmp(value, "default") == 0;
}

static bool IsAllKeyword(const char *value) {
    return strcmp(value, "ALL") == 0 || strcmp(value, "All") == 0 || strcmp(value, "all") == 0;
}

static char *LibraryCopy(const char *value) {
    size_t size = strlen(value) + 1;
    char *copy = (char *)brelLogMalloc(size);
    if (copy != NULL) memcpy(copy, value, size);
    return copy;
}

static void ReleaseLibraryCopy(char **held) {
    if (*held != NULL) brelLogFree(*held);
    *held = NULL;
}

/* An option given again replaces its value: the copy it held is released first. */
static void ReplaceLibraryCopy(char **held, const char *value) {
    ReleaseLibraryCopy(held);
    *held = LibraryCopy(value);
}

static void ReplaceCopy(char **held, const char *value) {
    free(*held);
    *held = strdup(value);
}

unsigned char IsNextArgValid(char ***cursor) {
    ++*cursor;
    if (**cursor != NULL) return 1;
    UChar option[MESSAGE_TEXT_UNITS + 1];
    CutToMessageText((*cursor)[-1], option);
    PrintMessage(hresource.err, "kylogcfg", KYLOG_ERR_MISSING_VALUE, "errorcodes", 1, (const UChar *)option);
    return 0;
}

/* Each option handler returns 0 to go on with the next word, 1 when the parse stops. */

static int ParseCopiedValue(char ***cursor, char **held) {
    if (!IsNextArgValid(cursor)) return 1;
    ReplaceCopy(held, **cursor);
    return 0;
}

static int ParseProduct(char ***cursor) {
    if (!IsNextArgValid(cursor)) return 1;
    const char *value = **cursor;
    ReplaceLibraryCopy(&pName, value);
    gArgData.productId = brelLogGetIdFromName(value, BRELLOG_KIND_PRODUCT);
    if (gArgData.productId != BRELLOG_ID_NOT_FOUND) return 0;
    PrintMessage(hresource.err, "kylogcfg", KYLOG_ERR_UNKNOWN_NAME, "errorcodes", 1);
    return 1;
}

/* --delete takes a directly following product option with it; without one it
 * forgets any product given before, so that the validation finds none. */
static int ParseDelete(char ***cursor) {
    gArgData.operation = OP_DELETE;
    const char *next = (*cursor)[1];
    if (next != NULL && IsWord(next, "--prodid", "-p")) {
        ++*cursor;
        return ParseProduct(cursor);
    }
    gArgData.productId = 0;
    return 0;
}

static int ParseOriginator(char ***cursor) {
    if (!IsNextArgValid(cursor)) return 1;
    const char *value = **cursor;
    if (IsDefaultKeyword(value) || IsAllKeyword(value)) {
        gArgData.originatorId = BRELLOG_DEFAULT_ORIGINATOR;
        if (IsAllKeyword(value)) gArgData.allOriginators = 1;
        return 0;
    }
    ReplaceLibraryCopy(&oName, value);
    gArgData.originatorId = brelLogGetIdFromName(value, BRELLOG_KIND_ORIGINATOR);
    if (gArgData.originatorId != BRELLOG_ID_NOT_FOUND) return 0;
    PrintUnknownOriginator();
    return 1;
}

static int ParseLogSet(char ***cursor) {
    if (!IsNextArgValid(cursor)) return 1;
    const char *value = **cursor;
    if (gArgData.logSetName != defaultLogSet) ReleaseLibraryCopy(&gArgData.logSetName);
    if (IsDefaultKeyword(value) || IsAllKeyword(value)) {
        gArgData.logSetName = defaultLogSet;
        if (IsAllKeyword(value)) gArgData.allLogSets = 1;
    } else {
        gArgData.logSetName = LibraryCopy(value);
    }
    return 0;
}

static int ParseSetting(char ***cursor) {
    if (!IsNextArgValid(cursor)) return 1;
    if (parseSettingData(**cursor, &gArgData.settings[gArgData.settingCount]) == 0) ++gArgData.settingCount;
    return 0;
}

static int ParseUnknownOption(const char *word) {
    UChar option[MESSAGE_TEXT_UNITS + 1];
    CutToMessageText(word, option);
    PrintMessage(hresource.out, "kylogcfg", KYLOG_ERR_UNKNOWN_OPTION, "errorcodes", 1, (const UChar *)option);
    /* Not a catalogued message, so it is printed in quiet mode too. */
    u_fprintf(hresource.out, "\n");
    u_fflush(hresource.out);
    DisplayArgs(2, 0);
    return 1;
}

static int ParseRequest(int operation) {
    gArgData.operation = operation;
    return 0;
}

/* Carries out the option under the cursor; the words are tested in a fixed order. */
static int ParseOption(char ***cursor) {
    const char *word = **cursor;
    if (IsWord(word, "--help", "-h") || strcmp(word, "?") == 0) {
        DisplayArgs(2, 1);
        return 1;
    }
    if (IsWord(word, "--delete", "-d")) return ParseDelete(cursor);
    if (IsWord(word, "--add", "-a")) return ParseRequest(OP_ADD);
    if (IsWord(word, "--remove", "-r")) return ParseRequest(OP_REMOVE);
    if (IsWord(word, "--list", "-l")) return ParseRequest(OP_LIST);
    if (IsWord(word, "--config", "-c")) return ParseCopiedValue(cursor, &gArgData.configPath);
    if (IsWord(word, "--names", "-n")) return ParseCopiedValue(cursor, &gArgData.names);
    if (IsWord(word, "--prodid", "-p")) return ParseProduct(cursor);
    if (IsWord(word, "--orgid", "-o")) return ParseOriginator(cursor);
    if (IsWord(word, "--logset", "-g")) return ParseLogSet(cursor);
    if (IsWord(word, "--setting", "-s")) return ParseSetting(cursor);
    if (IsWord(word, "--quiet", "-q")) {
        gArgData.quiet = 1;
        return 0;
    }
    if (IsWord(word, "--version", "-v")) {
        DisplayVersion();
        return 1;
    }
    return ParseUnknownOption(word);
}

int ParseArgs(int argc, char **argv) {
    exeName = argv[0];
    if (LoadResourceBundle(exeName) != 0) return 1;
    if (argc <= 1) {
        DisplayArgs(1, 1);
        return 1;
    }
    /* Every setting takes two words, so one record per word is always room enough. */
    gArgData.settings = (SettingData *)calloc((size_t)argc, sizeof(SettingData));
    for (char **cursor = argv + 1; *cursor != NULL; ++cursor) {
        if (ParseOption(&cursor) != 0) return 1;
    }
    int result = ValidateOptions();
    ReleaseLibraryCopy(&pName);
    ReleaseLibraryCopy(&oName);
    return result;
}
