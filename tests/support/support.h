/* Helpers that the tests of every folder share: the text the test catalogue and the fake
 * formatter print for a message, optional texts, captured Unicode streams, the search
 * for a raw control in what reaches a terminal, and the gate of the tests that need strace.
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

// What a terminal could obey in text that it is shown, read in the codepage as iconv reads
// it: a byte that is no character of the codepage, or a C0 or C1 control, DEL, or a
// bidirectional or invisible formatting character (U+061C, U+200B to U+200F, U+202A to
// U+202E, U+2060 to U+2069, U+FEFF) other than those in allowed. Says what and where the
// first one is, or "" when there is none.
std::string rawControlIn(const std::string &text, const char *codepage = "UTF-8", const std::u32string &allowed = U"\n");

// True when strace can be run, which the traced tests need.
bool haveStrace();
// True when KYLOG_REQUIRE_STRACE is set to 1 (CI sets it): a traced test may not be skipped.
bool straceRequired();

// The first line of a test that watches system calls: without strace the test is skipped
// with the reason, or fails where strace is required, so that it never passes unrun.
#define KYLOG_NEED_STRACE()                                                                    \
    do {                                                                                       \
        if (haveStrace()) break;                                                               \
        if (straceRequired()) FAIL() << "strace is not installed and KYLOG_REQUIRE_STRACE=1"; \
        GTEST_SKIP() << "strace is not installed";                                             \
    } while (0)

#endif
