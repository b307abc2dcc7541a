/* What every JSON document of the tool shares: its opening with the schema's version,
 * and the one writer that prints it on standard output, a member at a time, so that a
 * listing of a million names holds one name, not the document, in memory; and the list of
 * the files that a change wrote.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_JSON_DOCUMENT_H
#define KYLOGCFG_JSON_DOCUMENT_H

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

/* A document that holds only the version of its schema. */
Json JsonDocumentStart(void);

/* Every document comes out as nlohmann::json's dump with an indent of two spaces writes
 * it, and a newline: UTF-8 as it is but every character that ShownText escapes as \uXXXX
 * (shown.h: ShownJson), so that no raw control is in it; texts that are not UTF-8 keep
 * their place, with U+FFFD in place of the bytes that are not. */

/* A document being printed: whether a member has been printed, and how many elements the
 * open array member has (-1: none is open). */
typedef struct JsonOutput {
    bool members;
    long long elements;
} JsonOutput;

/* Prints "{" and the version's member. */
void JsonOpen(JsonOutput *out);
/* Prints one member whole. */
void JsonMember(JsonOutput *out, const char *key, const Json &value);
/* Opens a member that is an array, prints one element of it, and closes it. */
void JsonArrayOpen(JsonOutput *out, const char *key);
void JsonElement(JsonOutput *out, const Json &value);
void JsonArrayClose(JsonOutput *out);
/* Prints "}" and the newline, and notes a failed output. */
void JsonClose(JsonOutput *out);

/* Prints a document made whole: its members one after another, as above. */
void PrintJsonDocument(const Json &document);

/* change_report.cpp: every file that the run changed (in a dry run: would change), in the
 * order first changed, as {"path", "change" (with withChange: "created", "changed" or
 * "removed"), "backup" (the copy --backup made, or null), "diff" (with --diff)}. */
Json ChangedFilesJson(bool withChange);

#endif
