/* The library's message catalogues: where they are looked for, the open handle (one
 * chain of ICU bundles per catalogue) and the formatter of one message pattern with
 * text and 64-bit number arguments.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_CATALOGUE_CATALOGUE_H
#define BRELLOG_CATALOGUE_CATALOGUE_H

#include <stdarg.h>

#include <string>
#include <vector>

#include <unicode/unistr.h>
#include <unicode/ures.h>

namespace brellog::catalogue {

// The folders that may hold the catalogues, best first: the host-wide
// "LoggingTools.L10nResourceDir" when it is set, then the folder beside the program.
std::vector<std::string> candidateDirs(const char *programPath);

// One catalogue opened in one locale: the bundle of the best locale ICU found first,
// then each of its parents up to root, so that a message missing from a partial
// translation still comes from the parent.
using Chain = std::vector<icu::LocalUResourceBundlePointer>;

// Opens the catalogue `name` under dir; false when dir does not hold it.
bool openChain(const std::string &dir, const char *name, const char *locale, Chain &chain);

// The text of message `key` of `table`, from the first bundle of the chain that has it.
bool lookUp(const Chain &chain, const char *table, const char *key, icu::UnicodeString &pattern);

// Formats an ICU MessageFormat pattern ({n} a UTF-16 text, {n,number} a uint64_t in plain
// decimal, both read from args in index order). Without arguments (hasArgs 0) the
// placeholders stay as written. False for a pattern that cannot be parsed or uses
// another kind of argument.
bool formatPattern(const icu::UnicodeString &pattern, bool hasArgs, va_list args,
                   icu::UnicodeString &text);

}  // namespace brellog::catalogue

// The handle behind BrelLogResHandle: the two catalogues, opened from one folder.
struct BrelLogResBundle {
    brellog::catalogue::Chain kylogcfg;
    brellog::catalogue::Chain brellog;
};

#endif
