/* The command-line parser: the words are read from left to right into the argument
 * record, the help and version requests answered, product and originator names looked
 * up, every --setting split, and the validation run at the end.
 * SPDX-License-Identifier: MIT */
#include <stdlib.h>
#include <string.h>

#include "frontend.h"
#include "messages.h"
#include "operations.h"

/* The log set name that the keywords of --logset stand for. */
static char defaultLogSet[] = "Default";

/* What an option handler tells the loop over the words. */
#define PARSE_GO_ON 0
#define PARSE_STOP 1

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

static unsigned char IsNextArgValid(char ***cursor) {
    ++*cursor;
    if (**cursor != NULL) return 1;
    UChar option[MESSAGE_TEXT_UNITS + 1];
    CutToMessageText((*cursor)[-1], option);
    PrintMessage(hresource.err, "kylogcfg", KYLOG_ERR_MISSING_VALUE, "errorcodes", TEXT_ARG, (const UChar *)option);
    return 0;
}

/* Each option handler returns PARSE_GO_ON or PARSE_STOP. */

static int ParseCopiedValue(char ***cursor, char **held) {
    if (!IsNextArgValid(cursor)) return PARSE_STOP;
    ReplaceCopy(held, **cursor);
    return PARSE_GO_ON;
}

/* The id of a product or originator name. A lookup that could not be made (a damaged
 * registry, say) is reported as what it is, not as a name that is not known. */
static int LookUp(const char *name, int kind, uint64_t *id) {
    int status = brelLogLookUpId(name, kind, id);
    if (status != 0) PrintLibraryStatus(hresource.err, status);
    return status;
}

static int ParseProduct(char ***cursor) {
    if (!IsNextArgValid(cursor)) return PARSE_STOP;
    const char *value = **cursor;
    ReplaceLibraryCopy(&pName, value);
    if (LookUp(value, BRELLOG_KIND_PRODUCT, &gArgData.productId) != 0) return PARSE_STOP;
    if (gArgData.productId != BRELLOG_ID_NOT_FOUND) {
        gArgData.productIds[gArgData.productIdCount++] = gArgData.productId;
        return PARSE_GO_ON;
    }
    PrintMessage(hresource.err, "kylogcfg", KYLOG_ERR_UNKNOWN_NAME, "errorcodes", NO_ARGS);
    return PARSE_STOP;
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
    return PARSE_GO_ON;
}

static int ParseOriginator(char ***cursor) {
    if (!IsNextArgValid(cursor)) return PARSE_STOP;
    const char *value = **cursor;
    if (IsDefaultKeyword(value) || IsAllKeyword(value)) {
        gArgData.originatorId = BRELLOG_DEFAULT_ORIGINATOR;
        if (IsAllKeyword(value)) gArgData.allOriginators = 1;
        return PARSE_GO_ON;
    }
    ReplaceLibraryCopy(&oName, value);
    if (LookUp(value, BRELLOG_KIND_ORIGINATOR, &gArgData.originatorId) != 0) return PARSE_STOP;
    if (gArgData.originatorId != BRELLOG_ID_NOT_FOUND) return PARSE_GO_ON;
    PrintUnknownOriginator();
    return PARSE_STOP;
}

static int ParseLogSet(char ***cursor) {
    if (!IsNextArgValid(cursor)) return PARSE_STOP;
    const char *value = **cursor;
    if (gArgData.logSetName != defaultLogSet) ReleaseLibraryCopy(&gArgData.logSetName);
    if (IsDefaultKeyword(value) || IsAllKeyword(value)) {
        gArgData.logSetName = defaultLogSet;
        if (IsAllKeyword(value)) gArgData.allLogSets = 1;
    } else {
        gArgData.logSetName = LibraryCopy(value);
    }
    return PARSE_GO_ON;
}

static int ParseSetting(char ***cursor) {
    if (!IsNextArgValid(cursor)) return PARSE_STOP;
    if (parseSettingData(**cursor, &gArgData.settings[gArgData.settingCount]) == 0) ++gArgData.settingCount;
    return PARSE_GO_ON;
}

static int ParseGet(char ***cursor) {
    if (!IsNextArgValid(cursor)) return PARSE_STOP;
    gArgData.getKeys[gArgData.getCount++] = **cursor;
    return PARSE_GO_ON;
}

/* The store was chosen before the first library call (ChooseStore); an empty folder name
 * would silently mean the default store, so it is refused as a missing one. */
static int ParseStore(char ***cursor) {
    if (!IsNextArgValid(cursor)) return PARSE_STOP;
    if (***cursor != '\0') return PARSE_GO_ON;
    PrintMessage(hresource.err, "kylogcfg", KYLOG_ERR_MISSING_VALUE, "errorcodes", TEXT_ARG, u"--store");
    return PARSE_STOP;
}

static int ParseApply(char ***cursor) {
    if (!IsNextArgValid(cursor)) return PARSE_STOP;
    gArgData.operation = OP_APPLY;
    gArgData.documentPath = **cursor;
    return PARSE_GO_ON;
}

/* The shell's completion asks for the words it offers (not shown in the help). */
static int ParseComplete(char ***cursor) {
    if (!IsNextArgValid(cursor)) return PARSE_STOP;
    gArgData.operation = OP_COMPLETE;
    gArgData.completing = **cursor;
    return PARSE_GO_ON;
}

static int ParseUnknownOption(const char *word) {
    UChar option[MESSAGE_TEXT_UNITS + 1];
    CutToMessageText(word, option);
    PrintMessage(hresource.out, "kylogcfg", KYLOG_ERR_UNKNOWN_OPTION, "errorcodes", TEXT_ARG, (const UChar *)option);
    /* Not a catalogued message, so it is printed in quiet mode too. */
    u_fprintf(hresource.out, "\n");
    u_fflush(hresource.out);
    DisplayArgs(2, 0);
    return PARSE_STOP;
}

static int ParseRequest(int operation) {
    gArgData.operation = operation;
    return PARSE_GO_ON;
}

static int ParseFlag(unsigned char *flag) {
    *flag = 1;
    return PARSE_GO_ON;
}

/* A JSON listing keeps standard output for the document alone: every message of the run,
 * those of the parse included, goes to standard error instead. */
static void KeepOutputForJson(char **argv) {
    for (char **word = argv + 1; *word != NULL; ++word) {
        bool json = strcmp(*word, "--json") == 0 || strcmp(*word, "--export") == 0;
        if (!json || hresource.out == hresource.err) continue;
        u_fclose(hresource.out); /* the stream only; standard output stays open */
        hresource.out = hresource.err;
    }
}

/* The options whose value is the next word, so that the look-ahead for --store passes
 * over a value that reads like an option. */
static bool TakesValue(const char *word) {
    static const char *const options[] = {"--config", "-c", "--names",   "-n", "--prodid", "-p",    "--orgid",
                                          "-o",       "--logset", "-g", "--setting", "-s", "--get", "--store",
                                          "--complete", "--apply"};
    for (const char *option : options) {
        if (strcmp(word, option) == 0) return true;
    }
    return false;
}

/* --store names the store for this run ahead of BRELLOG_CONFIG_DIR. The library fixes the
 * store's location at its first call, and the catalogue is opened (through the host-wide
 * folder of the store) before the parse, so the folder is looked for first; the library's
 * trust rule then applies to it as to any other. The last --store counts. */
static void ChooseStore(char **argv) {
    const char *store = NULL;
    for (char **word = argv + 1; *word != NULL; ++word) {
        if (!TakesValue(*word) || word[1] == NULL) continue;
        ++word;
        if (strcmp(word[-1], "--store") == 0) store = *word;
    }
    /* Nothing has used the store yet, so the library takes any folder that is not empty. */
    if (store != NULL && *store != '\0') brelLogSetStoreFolder(store);
}

/* What the words ask for, read ahead of the parse as it will take them: whether the last
 * request changes the store (--add, --remove, --delete; --help and --version answer instead),
 * and the previews asked. */
struct Foreseen {
    bool changes = false;
    bool dryRun = false;
    bool diff = false;
};

static Foreseen ForeseeRequest(char **argv) {
    Foreseen seen;
    for (char **word = argv + 1; *word != NULL; ++word) {
        if (IsWord(*word, "--help", "-h") || strcmp(*word, "?") == 0 || IsWord(*word, "--version", "-v")) return {};
        if (IsWord(*word, "--add", "-a") || IsWord(*word, "--remove", "-r") || IsWord(*word, "--delete", "-d")) {
            seen.changes = true;
        } else if (IsWord(*word, "--list", "-l") || strcmp(*word, "--check") == 0 || strcmp(*word, "--complete") == 0) {
            seen.changes = false;
        }
        seen.dryRun = seen.dryRun || IsWord(*word, "--dry-run", "-N");
        seen.diff = seen.diff || strcmp(*word, "--diff") == 0;
        if (TakesValue(*word) && word[1] != NULL) ++word;
    }
    return seen;
}

/* A command that changes the store does all its reading within the unit of changes that
 * writes it, begun before the catalogue is opened: each file is then looked at and read
 * once in the run. Read before the unit, a file would be looked at again at the unit's first
 * use of it, and one changed within the last clock tick read a second time to compare its
 * bytes. A unit that cannot begin is told when the operation would run, after the parse. */
static void BeginForeseenChanges(char **argv) {
    Foreseen seen = ForeseeRequest(argv);
    if (!seen.changes) return;
    if (seen.dryRun) {
        brelLogSetChangeMode(BRELLOG_CHANGES_DRY_RUN);
    } else if (seen.diff) {
        brelLogSetChangeMode(BRELLOG_CHANGES_RECORD);
    }
    BeginChangesEarly();
}

/* What the library does with the files that the run changes. A completion changes none
 * and must not wait for the lock while the user waits for it; an export reads without it. */
static void ChooseChangeMode(void) {
    if (gArgData.operation == OP_COMPLETE || gArgData.operation == OP_EXPORT) {
        brelLogSetChangeMode(BRELLOG_CHANGES_REFUSED);
    } else if (gArgData.dryRun) {
        brelLogSetChangeMode(BRELLOG_CHANGES_DRY_RUN);
    } else if (gArgData.showDiff) {
        brelLogSetChangeMode(BRELLOG_CHANGES_RECORD);
    }
}

/* Carries out the option under the cursor; the words are tested in a fixed order. */
static int ParseOption(char ***cursor) {
    const char *word = **cursor;
    if (IsWord(word, "--help", "-h") || strcmp(word, "?") == 0) {
        DisplayArgs(2, 1);
        return PARSE_STOP;
    }
    if (IsWord(word, "--delete", "-d")) return ParseDelete(cursor);
    if (IsWord(word, "--add", "-a")) return ParseRequest(OP_ADD);
    if (IsWord(word, "--remove", "-r")) return ParseRequest(OP_REMOVE);
    if (IsWord(word, "--list", "-l")) return ParseRequest(OP_LIST);
    if (strcmp(word, "--check") == 0) return ParseRequest(OP_CHECK);
    if (strcmp(word, "--export") == 0) return ParseRequest(OP_EXPORT);
    if (strcmp(word, "--apply") == 0) return ParseApply(cursor);
    if (IsWord(word, "--config", "-c")) return ParseCopiedValue(cursor, &gArgData.configPath);
    if (IsWord(word, "--names", "-n")) return ParseCopiedValue(cursor, &gArgData.names);
    if (IsWord(word, "--prodid", "-p")) return ParseProduct(cursor);
    if (IsWord(word, "--orgid", "-o")) return ParseOriginator(cursor);
    if (IsWord(word, "--logset", "-g")) return ParseLogSet(cursor);
    if (IsWord(word, "--setting", "-s")) return ParseSetting(cursor);
    if (IsWord(word, "--quiet", "-q")) return ParseFlag(&gArgData.quiet);
    if (IsWord(word, "--dry-run", "-N")) return ParseFlag(&gArgData.dryRun);
    if (strcmp(word, "--diff") == 0) return ParseFlag(&gArgData.showDiff);
    if (strcmp(word, "--json") == 0) return ParseFlag(&gArgData.json);
    if (strcmp(word, "--get") == 0) return ParseGet(cursor);
    if (strcmp(word, "--store") == 0) return ParseStore(cursor);
    if (strcmp(word, "--complete") == 0) return ParseComplete(cursor);
    if (IsWord(word, "--version", "-v")) {
        DisplayVersion();
        return PARSE_STOP;
    }
    return ParseUnknownOption(word);
}

int ParseArgs(int argc, char **argv) {
    exeName = argv[0];
    KeepOutputForJson(argv);
    ChooseStore(argv);
    BeginForeseenChanges(argv);
    if (LoadResourceBundle(exeName) != 0) return KYLOG_STATUS_FAILED;
    if (argc <= 1) {
        DisplayArgs(1, 1);
        return KYLOG_STATUS_FAILED;
    }
    /* Every setting, --get and --prodid takes two words, so one entry per word is always room enough. */
    gArgData.settings = (SettingData *)calloc((size_t)argc, sizeof(SettingData));
    gArgData.getKeys = (char **)calloc((size_t)argc, sizeof(char *));
    gArgData.productIds = (uint64_t *)calloc((size_t)argc, sizeof(uint64_t));
    if (gArgData.settings == NULL || gArgData.getKeys == NULL || gArgData.productIds == NULL) {
        PrintLibraryStatus(hresource.err, BRELLOG_NO_MEMORY);
        return KYLOG_STATUS_FAILED;
    }
    for (char **cursor = argv + 1; *cursor != NULL; ++cursor) {
        if (ParseOption(&cursor) == PARSE_STOP) return KYLOG_STATUS_FAILED;
    }
    int result = ValidateOptions();
    if (result == 0) ChooseChangeMode();
    ReleaseLibraryCopy(&pName);
    ReleaseLibraryCopy(&oName);
    return result;
}
