/* Helpers that the tests of every folder share: the text the test catalogue and the fake
 * formatter print for a message, optional texts, and captured Unicode streams.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_TESTS_SUPPORT_H
#define KYLOGCFG_TESTS_SUPPORT_H

#include <stdint.h>

#include <optional>
#include <string>

#include <unicode/ustdio.h>

// One message line as printed without arguments: "<bundle>/<table>/<number>\n".
std::string toolMessage(const char *table, int64_t code);
std::string toolError(int64_t code);  // of the tool's "errorcodes" table
std::string libraryMessage(int64_t code);
std::string heading(int64_t number);  // of the tool's "messages" table

// The text a pointer designates, or nullopt for a null pointer.
std::optional<std::string> textOf(const char *pointer);

// A Unicode stream over a temporary file, and everything written to it so far.
UFILE *openCapture();
std::string captured(UFILE *stream);
void closeCapture(UFILE *stream);

#endif
