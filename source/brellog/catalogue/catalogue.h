/* The library's message catalogues: where they are looked for, the open handle (one
 * chain of ICU bundles per catalogue) and the formatter of one message pattern with
 * text and 64-bit number arguments.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_CATALOGUE_CATALOGUE_H
#define BRELLOG_CATALOGUE_CATALOGUE_H

#include <stdarg.h>

#include <string>
#include <string_view>
#include <vector>

#include <unicode/unistr.h>
#include <unicode/ures.h>

namespace brellog::catalogue {

// The folders that may hold the catalogues, best first: the host-wide
// "LoggingTools.L10nResourceDir" when it is set, then the built-in ones.
std::vector<std::string> candidateDirs(const char *programPath);
// The folders shipped with the program: beside it (<program dir>/../share/brellog/resources,
// for the program as found and as called) and the installed data folder.
std::vector<std::string> builtInDirs(const char *programPath);

// True when dir holds both catalogues and every compiled file of them can be trusted: the
// trust rule holds for the folders and the files, and each file passes the check of its
// structure that ICU's own swapper makes, before ICU ever opens it.
bool usableFolder(const std::string &dir);
// True when data is a compiled catalogue whose every offset and length holds: tables of
// strings, nothing else, so that ICU never reads outside it.
bool wellFormedBundle(std::string_view data);

// One catalogue opened in one locale: the bundle of the best locale ICU found first,
// then each of its parents up to root, so that a message missing from a partial
// translation still comes from the parent.
using Chain = std::vector<icu::LocalUResourceBundlePointer>;

// Opens the catalogue `name` under dir; false when dir does not hold it.
bool openChain(const std::string &dir, const char *name, const char *locale, Chain &chain);
// Opens the English root of the catalogue `name` under dir alone.
bool openRoot(const std::string &dir, const char *name, Chain &chain);

// The text of message `key` of `table`, from the first bundle of the chain that has it.
bool lookUp(const Chain &chain, const char *table, const char *key, icu::UnicodeString &pattern);

// What a message's arguments are: by index, the kind that each one is (Unused for an
// index that the message never names).
enum class ArgKind { Unused, Text, Number };
using Kinds = std::vector<ArgKind>;

// The kinds a pattern's placeholders take: {n} a text, {n,number} a number. False for a
// pattern that cannot be parsed, names an argument, or uses one index as both kinds.
bool kindsOf(const icu::UnicodeString &pattern, Kinds &kinds);
// True when every placeholder of `pattern` is one of `given` with the same kind.
bool within(const Kinds &pattern, const Kinds &given);

// Formats an ICU MessageFormat pattern with the caller's arguments, read from args in the
// order and of the kinds the caller gives ({n,number} a uint64_t printed in plain decimal,
// {n} a UTF-16 text). With no kinds, no argument is read and the placeholders stay as
// written. False when the pattern asks for an argument the caller did not pass.
bool formatPattern(const icu::UnicodeString &pattern, const Kinds &caller, va_list args,
                   icu::UnicodeString &text);

}  // namespace brellog::catalogue

// The handle behind BrelLogResHandle: the two catalogues, opened from one folder, and the
// English roots of the built-in catalogues, which say what every message takes.
struct BrelLogResBundle {
    brellog::catalogue::Chain kylogcfg;
    brellog::catalogue::Chain brellog;
    brellog::catalogue::Chain referenceKylogcfg;
    brellog::catalogue::Chain referenceBrellog;
};

#endif
