/* The state document of --export and --apply: its structures, its reading from a file or
 * standard input within a size limit, its parse (duplicate members are faults, not lost)
 * and its check, which finds every fault with the JSON pointer of its place. The values
 * of settings are checked by the tool's one setting rule on records in memory; nothing
 * here touches the store.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_STATE_DOCUMENT_H
#define KYLOGCFG_STATE_DOCUMENT_H

#include <stdint.h>

#include <string>
#include <vector>

/* What the "format" member names, and the one version of it that this tool reads. */
#define STATE_FORMAT "kylogcfg-state"
#define STATE_VERSION 1
/* The most bytes a document may have: it is read so far and no further. */
#define STATE_DOCUMENT_LIMIT (16u * 1024 * 1024)
/* How deep arrays and objects may nest; the format needs four levels. */
#define STATE_DOCUMENT_DEPTH 32

/* Why a place of a document is refused: numbers of the "kylogcfg" "documentfaults" table.
 * Each text takes one text argument, the problem's detail. */
#define FAULT_NOT_JSON 1          /* detail: the byte where the parse stopped */
#define FAULT_TOO_LARGE 2         /* detail: the limit in bytes */
#define FAULT_UNREADABLE 3        /* detail: the system's reason */
#define FAULT_NOT_STATE 4         /* "format" is not STATE_FORMAT */
#define FAULT_VERSION 5           /* detail: the version given */
#define FAULT_UNKNOWN_MEMBER 6    /* detail: the member's name */
#define FAULT_NOT_OBJECT 7
#define FAULT_NOT_ARRAY 8
#define FAULT_NOT_TEXT 9
#define FAULT_NOT_ID 10           /* not an integer from 1 to 2^64 - 2 */
#define FAULT_NOT_BOOLEAN 11
#define FAULT_MISSING 12          /* detail: the member's name */
#define FAULT_DUPLICATE 13        /* detail: the pointer of the first */
#define FAULT_CONTROL_CHARACTER 14
#define FAULT_COMMA_IN_NAME 15
#define FAULT_EMPTY 16
#define FAULT_BAD_VALUE 17        /* detail: the setting's key */
#define FAULT_UNKNOWN_SETTING 18  /* detail: the setting's key */
#define FAULT_SETTING_NOT_HERE 19 /* detail: the setting's key */
#define FAULT_RELATIVE_PATH 20
#define FAULT_REFUSED 21          /* detail: the library status's text; status holds it */
#define FAULT_TOO_DEEP 22         /* detail: the most levels */
#define FAULT_NO_NAMES 23
#define FAULT_MEMBER_TWICE 24     /* detail: the member's name */

/* One fault: where (a JSON pointer, "" for the whole document), why, and its detail. */
typedef struct DocumentProblem {
    std::string pointer;
    int fault;
    std::string detail;
    int status; /* for FAULT_REFUSED, the library's status; else 0 */
} DocumentProblem;

/* A setting as the document gives it. */
typedef struct StateSetting {
    std::string key;
    std::string value;
    std::string pointer;
} StateSetting;

/* An originator (logSet false, by id) or a log set (by name) and its settings. */
typedef struct StateRecord {
    bool logSet;
    uint64_t originatorId;
    std::string logSetName;
    std::vector<StateSetting> settings;
    std::string pointer;
} StateRecord;

typedef struct StateProduct {
    uint64_t id;
    std::vector<std::string> names;
    std::string path;
    bool exclusive; /* the document's own when the product does not say */
    std::vector<StateRecord> records; /* originators first, then log sets, each in order */
    std::string pointer;
} StateProduct;

typedef struct StateDocument {
    bool exclusive;
    std::vector<StateSetting> hostWide;
    std::vector<StateProduct> products;
} StateDocument;

/* Reads the file (path "-": standard input) whole, up to STATE_DOCUMENT_LIMIT bytes; false
 * with the problem when it cannot be read or is larger. */
bool ReadDocumentText(const char *path, std::string &text, std::vector<DocumentProblem> &problems);
/* Parses and checks the text; every fault found is added to problems, and document is
 * what the text says when there is none. */
void CheckStateDocument(const std::string &text, StateDocument &document, std::vector<DocumentProblem> &problems);
/* A member's name as the last piece of a JSON pointer ("~" and "/" escaped). */
std::string PointerPiece(const std::string &name);
/* The names of the document faults in a JSON report, by their number. */
const char *DocumentFaultName(int fault);

#endif
