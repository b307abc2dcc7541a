/* Catalogued messages: printing one (or nothing, in quiet mode), opening the catalogue,
 * the usage, help and version texts, and a user's words made into message arguments.
 * SPDX-License-Identifier: MIT */
#include "messages.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "shown.h"
#include "operations.h"

static const char *const TOOL_BUNDLE = "kylogcfg";
static const char *const LIBRARY_BUNDLE = "brellog";
static const char *const ERRORS = "errorcodes";
static const char *const ADVICE = "statusadvice";
static const char *const FAILURES = "failures";

int PrintMessage(UFILE *stream, const char *bundleName, int code, const char *tableName, const char *kinds, ...) {
    if (gArgData.quiet) return code;
    va_list args;
    va_start(args, kinds);
    char *text = NULL;
    brelLogResFormatMessage3(hresource.bundle, bundleName, tableName, (int64_t)code, kinds, &text, args);
    va_end(args);
    errno = 0; /* so that a failure below is told with its own reason */
    u_fprintf(stream, "%s\n", text != NULL ? text : "");
    /* The UFILE buffers, while the listings write their lines with printf on stdout:
     * flushing after every message keeps the two in the order they were printed. */
    u_fflush(stream);
    NoteOutputFailure(u_fgetfile(stream));
    if (text != NULL) brelLogResFreeErrorMessage(text);
    return code;
}

/* Whether the open catalogue's root of bundleName has the message; asked with no place for a
 * text, so only the mapped root is looked at and no translation is read. The call takes
 * the (here empty) arguments as a va_list. */
static int RootHasMessage(const char *bundleName, const char *tableName, int code, ...) {
    va_list none;
    va_start(none, code);
    int status = brelLogResFormatMessage3(hresource.bundle, bundleName, tableName, (int64_t)code, NO_ARGS, NULL, none);
    va_end(none);
    return status;
}

int LoadResourceBundle(const char *programPath) {
    if (hresource.bundle != NULL) return 0;
    int status = brelLogResOpenULResourceBundle(NULL, programPath, &hresource.bundle);
    /* The library opens with its own catalogue alone; without the tool's none of its
     * messages could be told, so that counts as no catalogue at all. */
    if (status == 0 && RootHasMessage(TOOL_BUNDLE, "usage", 0) != 0) {
        brelLogResCloseResourceBundle(hresource.bundle);
        hresource.bundle = NULL;
        status = BRELLOG_NO_CATALOGUE;
    }
    if (status == BRELLOG_NO_CATALOGUE) {
        PrintMessage(hresource.err, "Unable to open resource bundle.", status, ERRORS, NO_ARGS);
    } else if (status != 0) {
        PrintMessage(hresource.err, "Resource path for Logging tools could not able to locate. Please verify path.",
                     status, ERRORS, NO_ARGS);
    }
    return status;
}

static void PrintToolMessage(const char *tableName) { PrintMessage(hresource.out, TOOL_BUNDLE, 0, tableName, NO_ARGS); }

void DisplayVersion(void) {
    UChar version[sizeof kylogVersionNumber];
    u_uastrcpy(version, kylogVersionNumber);
    PrintMessage(hresource.out, TOOL_BUNDLE, 0, "versioninfo", TEXT_ARG, (const UChar *)version);
    PrintMessage(hresource.out, LIBRARY_BUNDLE, 0, "companyname", NO_ARGS);
    PrintMessage(hresource.out, LIBRARY_BUNDLE, 0, "copyright", NO_ARGS);
}

void DisplayArgs(int level, unsigned char withBanner) {
    if (withBanner == 1) {
        DisplayVersion();
        PrintToolMessage("toolname");
    }
    PrintToolMessage("usage");
    if (level == 2) PrintToolMessage("help_options");
}

/* Converted from the codepage (null for ICU's default). No byte of any codepage makes more
 * than two UTF-16 code units, so twice the length holds it all. */
static UChar *ConvertedText(const char *text, const char *codepage) {
    int32_t capacity = 2 * (int32_t)strlen(text) + 1;
    UChar *converted = (UChar *)malloc(sizeof(UChar) * capacity);
    if (converted == NULL) return NULL;
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(codepage, &status);
    ucnv_toUChars(converter, converted, capacity, text, -1, &status);
    ucnv_close(converter);
    if (U_FAILURE(status)) converted[0] = 0;
    converted[capacity - 1] = 0;
    return converted;
}

UChar *WholeMessageText(const char *word) { return ConvertedText(ShownText(word).c_str(), userCodepage); }

/* How many of the first units of a shown text a cut to at most limit keeps: it ends
 * neither inside an escape (\\ or \xHH, so that no escape is cut into something else)
 * nor between the two halves of a surrogate pair. */
static int32_t UnitsKept(const UChar *text, int32_t limit) {
    int32_t kept = 0;
    for (int32_t at = 0; text[at] != 0;) {
        bool escape = text[at] == u'\\' && (text[at + 1] == u'x' || text[at + 1] == u'\\');
        bool pair = U16_IS_LEAD(text[at]) && U16_IS_TRAIL(text[at + 1]);
        int32_t length = escape ? (text[at + 1] == u'x' ? 4 : 2) : pair ? 2 : 1;
        if (at + length > limit) break;
        at += length;
        kept = at;
    }
    return kept;
}

/* The whole word is shown and converted first and then cut, so the cut counts UTF-16
 * code units rather than bytes and never splits a character (a split one would show as
 * U+FFFD) or an escape. */
void CutToMessageText(const char *word, UChar (&text)[MESSAGE_TEXT_UNITS + 1]) {
    text[0] = 0;
    UChar *whole = WholeMessageText(word);
    if (whole == NULL) return;
    int32_t kept = UnitsKept(whole, MESSAGE_TEXT_UNITS);
    u_memcpy(text, whole, kept);
    text[kept] = 0;
    free(whole);
}

/* A message as text; the call takes the arguments as a va_list. */
static char *FormatText(const char *bundleName, int code, const char *tableName, const char *kinds, ...) {
    va_list args;
    va_start(args, kinds);
    char *text = NULL;
    brelLogResFormatMessage3(hresource.bundle, bundleName, tableName, (int64_t)code, kinds, &text, args);
    va_end(args);
    return text;
}

/* A formatted text as a message argument, released. The library formats into ICU's
 * default codepage, which is not the user's where the locale names another. */
static UChar *AsArgument(char *text) {
    UChar *whole = ConvertedText(text != NULL ? text : "", NULL);
    if (text != NULL) brelLogResFreeErrorMessage(text);
    return whole;
}

UChar *LibraryStatusText(int status) { return AsArgument(FormatText(LIBRARY_BUNDLE, status, ERRORS, NO_ARGS)); }

UChar *LineFaultText(int fault, const char *key) {
    UChar *keyText = WholeMessageText(key != NULL ? key : "");
    if (keyText == NULL) return NULL;
    UChar *text = AsArgument(FormatText(TOOL_BUNDLE, fault, "linefaults", TEXT_ARG, keyText));
    free(keyText);
    return text;
}

UChar *DocumentFaultText(int fault, const char *detail) {
    UChar *detailText = WholeMessageText(detail != NULL ? detail : "");
    if (detailText == NULL) return NULL;
    UChar *text = AsArgument(FormatText(TOOL_BUNDLE, fault, "documentfaults", TEXT_ARG, detailText));
    free(detailText);
    return text;
}

LibraryFailure LastLibraryFailure(void) {
    const char *path = NULL;
    LibraryFailure failure = {"", BRELLOG_REASON_NONE, 0};
    if (brelLogLastFailure(&path, &failure.reason, &failure.detail) == 0 && path != NULL) failure.path = path;
    return failure;
}

#ifdef KYLOG_LOCAL_ACCOUNTS
/* A fully static program cannot load the system's NSS modules (they need the shared glibc,
 * and one loaded into it may crash it): it reads the local account files alone, without
 * NSS, and tells every other account by its number. */
static const char *AccountNameOf(uint64_t id, bool group, std::string &found) {
    FILE *accounts = fopen(group ? "/etc/group" : "/etc/passwd", "re");
    if (accounts == NULL) return NULL;
    const char *name = NULL;
    if (group) {
        for (const struct group *entry; name == NULL && (entry = fgetgrent(accounts)) != NULL;) {
            if (entry->gr_gid == id) name = (found = entry->gr_name).c_str();
        }
    } else {
        for (const struct passwd *entry; name == NULL && (entry = fgetpwent(accounts)) != NULL;) {
            if (entry->pw_uid == id) name = (found = entry->pw_name).c_str();
        }
    }
    fclose(accounts);
    return name;
}
#else
static const char *AccountNameOf(uint64_t id, bool group, std::string &) {
    if (group) {
        const struct group *entry = getgrgid((gid_t)id);
        return entry != NULL ? entry->gr_name : NULL;
    }
    const struct passwd *entry = getpwuid((uid_t)id);
    return entry != NULL ? entry->pw_name : NULL;
}
#endif

/* The name of the user or group, or its number where the system knows no name for it. */
static std::string AccountName(uint64_t id, bool group) {
    std::string found;
    const char *name = AccountNameOf(id, group, found);
    return name != NULL ? std::string(name) : std::to_string(id);
}

void PrintFailure(UFILE *stream, const LibraryFailure &failure) {
    if (failure.path.empty()) return;
    UChar *path = WholeMessageText(failure.path.c_str());
    UChar *other = NULL; /* the second text of the reasons that have one */
    if (failure.reason == BRELLOG_REASON_OWNER || failure.reason == BRELLOG_REASON_LINK_BACK) {
        other = WholeMessageText(AccountName(failure.detail, false).c_str());
    } else if (failure.reason == BRELLOG_REASON_GROUP_WRITABLE) {
        other = WholeMessageText(AccountName(failure.detail, true).c_str());
    } else if (failure.reason == BRELLOG_REASON_SYSTEM) {
        other = WholeMessageText(strerror((int)failure.detail));
    }
    const UChar *shown = path != NULL ? path : u"";
    switch (failure.reason) {
    case BRELLOG_REASON_OWNER:
    case BRELLOG_REASON_LINK_BACK:
    case BRELLOG_REASON_GROUP_WRITABLE:
        PrintMessage(stream, TOOL_BUNDLE, failure.reason, FAILURES, TWO_TEXTS, shown, other != NULL ? other : u"");
        break;
    case BRELLOG_REASON_SYSTEM:
        PrintMessage(stream, TOOL_BUNDLE, failure.reason, FAILURES, TWO_TEXTS_AND_ID, shown, other != NULL ? other : u"",
                     failure.detail);
        break;
    case BRELLOG_REASON_HARD_LINKS:
    case BRELLOG_REASON_TOO_MANY_LINKS:
    case BRELLOG_REASON_TOO_LARGE:
    case BRELLOG_REASON_DAMAGED:
        PrintMessage(stream, TOOL_BUNDLE, failure.reason, FAILURES, TEXT_AND_ID, shown, failure.detail);
        break;
    default: /* a reason without a detail to show: the path alone */
        PrintMessage(stream, TOOL_BUNDLE, failure.reason, FAILURES, TEXT_ARG, shown);
        break;
    }
    free(path);
    free(other);
}

/* What happened (the library's own text of the status), which file or folder and why, then
 * what the tool's user can do about it where the tool's catalogue says it (the library
 * speaks to every program, not of this tool's options). */
int PrintLibraryStatus(UFILE *stream, int status) {
    /* asked first: the message below is a call of the library too */
    return PrintLibraryStatusOf(stream, status, LastLibraryFailure());
}

int PrintLibraryStatusOf(UFILE *stream, int status, const LibraryFailure &failure) {
    PrintMessage(stream, LIBRARY_BUNDLE, status, ERRORS, NO_ARGS);
    PrintFailure(stream, failure);
    if (!gArgData.quiet && RootHasMessage(TOOL_BUNDLE, ADVICE, status) == 0)
        PrintMessage(stream, TOOL_BUNDLE, status, ADVICE, NO_ARGS);
    return status;
}

int PrintToolCode(UFILE *stream, int code) { return PrintMessage(stream, TOOL_BUNDLE, code, ERRORS, NO_ARGS); }

void PrintKeyMessage(int code, const char *key) {
    UChar text[MESSAGE_TEXT_UNITS + 1];
    CutToMessageText(key, text);
    PrintMessage(hresource.out, TOOL_BUNDLE, code, ERRORS, TEXT_ARG, text);
}

void PrintHeading(int number) { PrintMessage(hresource.out, TOOL_BUNDLE, number, "messages", NO_ARGS); }

void PrintUnknownOriginator(void) {
    UChar *name = WholeMessageText(oName);
    PrintMessage(hresource.err, TOOL_BUNDLE, KYLOG_ERR_UNKNOWN_ORIGINATOR, ERRORS, TEXT_ARG, (const UChar *)name);
    free(name);
}

/* The reason of the first failed write of each standard stream, as errno told it then. */
static int outputFailure = 0;
static int errorOutputFailure = 0;

void NoteOutputFailure(FILE *stream) {
    int *reason = stream == stderr ? &errorOutputFailure : stream == stdout ? &outputFailure : NULL;
    if (reason != NULL && *reason == 0 && ferror(stream)) *reason = errno != 0 ? errno : EIO;
}

/* The reason a standard stream could not be written, 0 when it could: the first failure
 * noted, or the failure of its last flush or of its close. */
static int CloseStream(FILE *stream) {
    errno = 0;
    bool failed = fflush(stream) != 0 || ferror(stream);
    NoteOutputFailure(stream);
    int reason = stream == stderr ? errorOutputFailure : outputFailure;
    if (fclose(stream) != 0 && !failed) {
        failed = true;
        reason = errno;
    }
    return failed ? reason : 0;
}

/* The Unicode streams write into the C streams and flush them when closed, so each goes
 * before its C stream; the message about standard output needs standard error still open. */
int FinishOutput(int status) {
    errno = 0;
    if (hresource.out != hresource.err) u_fclose(hresource.out);
    NoteOutputFailure(stdout);
    hresource.out = hresource.err;
    int outFailed = CloseStream(stdout);
    if (outFailed != 0) {
        UChar *reason = ConvertedText(strerror(outFailed), userCodepage);
        PrintMessage(hresource.err, TOOL_BUNDLE, KYLOG_ERR_OUTPUT_FAILED, ERRORS, TEXT_ARG,
                     (const UChar *)(reason != NULL ? reason : u""));
        free(reason);
    }
    errno = 0;
    u_fclose(hresource.err);
    NoteOutputFailure(stderr);
    hresource.out = hresource.err = NULL;
    int errFailed = CloseStream(stderr);
    bool succeeded = status == 0 || status == KYLOG_STATUS_CHANGED;
    return (outFailed != 0 || errFailed != 0) && succeeded ? KYLOG_ERR_OUTPUT_FAILED : status;
}
