/* What every JSON document of the tool shares: its opening with the schema's version,
 * its printing on standard output, whole, and the list of the files that a change wrote.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_JSON_DOCUMENT_H
#define KYLOGCFG_JSON_DOCUMENT_H

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

/* A document that holds only the version of its schema. */
Json JsonDocumentStart(void);
/* Prints the document and a newline on standard output, UTF-8 as it is but every
 * character that ShownText escapes as \uXXXX (shown.h: ShownJson), so that no raw control
 * is in it; texts that are not UTF-8 keep their place, with U+FFFD in place of the
 * bytes that are not. */
void PrintJsonDocument(const Json &document);

/* change_report.cpp: every file that the run changed (in a dry run: would change), in the
 * order first changed, as {"path", "change" (with withChange: "created", "changed" or
 * "removed"), "backup" (the copy --backup made, or null), "diff" (with --diff)}. */
Json ChangedFilesJson(bool withChange);

#endif
