/* The library's message catalogues: where they are looked for, the folders that hold them
 * (walked once under the ownership rule and listed once), the compiled bundles that ICU
 * reads from memory after their check, the open handle (the roots checked when it opens,
 * the translations at the first message) and the formatter of one message pattern with
 * text and 64-bit number arguments.
 *
 * What ICU reads is exactly what was checked: each bundle is read from the descriptor that
 * its trust was checked on into memory of its own, its whole structure is checked there, and
 * ICU is handed those bytes as a data package of its own (udata_setAppData), under a name
 * that no file and no other package has. Nothing is opened by path again, so a rename or a
 * change of the file after the check changes nothing that ICU sees.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_CATALOGUE_CATALOGUE_H
#define BRELLOG_CATALOGUE_CATALOGUE_H

#include <stdarg.h>
#include <stdint.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/unistr.h>
#include <unicode/ures.h>

#include "resolve.h"

namespace brellog::catalogue {

// One place where the catalogues are looked for: a folder, or (besideProgram) the program
// file whose folder's ../share/brellog3/resources is meant; builtIn for the places shipped
// with the program, whose English roots say what every message takes.
struct Candidate {
    std::string path;
    bool besideProgram = false;
    bool builtIn = false;
};

// The places to look, best first: the host-wide "LoggingTools.L10nResourceDir" when it is
// set, then beside the program (as found and as called; the running executable when the
// program's path names no folder), then the installed data folder. Nothing is walked yet.
std::vector<Candidate> candidates(const char *programPath);

// Walks to the candidate's folder under the ownership rule; BRELLOG_OK and the folder held.
int openCandidate(const Candidate &candidate, resolve::Folder &folder);

// One catalogue ("kylogcfg" or "brellog") in one folder: that folder, held open after the
// walk that trusted it, and, once a translation is first looked for, the locales whose
// compiled files (<locale>.res) one listing of it found, sorted.
struct Shelf {
    resolve::Folder folder;
    bool listed = false;
    std::vector<std::string> locales;
};

// Opens the catalogue folder `name` ("kylogcfg" or "brellog") below the held folder under
// the ownership rule (of root or the running user, writable by no one else). False when it
// is refused or missing. It is not listed yet: a run that prints nothing in a translation
// never lists it.
bool findShelf(const resolve::Folder &folder, const char *name, Shelf &shelf);

// Lists the shelf's folder the first time it is asked, on the descriptor held; a listing that
// fails leaves the shelf with no locales, so that the catalogue speaks from its root.
void listShelf(Shelf &shelf);

// True when data is a compiled catalogue whose every offset and length holds: tables of
// strings, nothing else, so that ICU never reads outside it. Each string, key and table is
// checked once, however often it is referred to.
bool wellFormedBundle(std::string_view data);

// The bundles of one catalogue that ICU reads from memory: the bytes read and checked, the
// table of contents that points ICU at them, and the fresh package name ICU knows them by.
// The bytes live as long as the package; ICU is never asked for that name again after it.
struct Package {
    // One compiled file as read, in memory of its own (aligned for ICU's 32-bit tables), so
    // that nothing done to the file afterwards, not even cutting it short, reaches ICU.
    struct Bytes {
        std::unique_ptr<uint64_t[]> words;
        size_t size = 0;
        const char *data() const { return reinterpret_cast<const char *>(words.get()); }
    };
    std::string name;
    std::vector<std::string> entryNames;  // "<name>/<locale>.res", as ICU looks them up
    std::vector<Bytes> bundles;
    std::unique_ptr<uint64_t[]> contents;  // ICU's data header, then the entries
};

// Reads the compiled files of `locales` from the shelf's folder, each one a regular file
// that the ownership rule allows, of a bounded size and well formed, and registers them
// with ICU as one package. False when any of them is refused.
bool loadPackage(const Shelf &shelf, const std::vector<std::string> &locales, std::unique_ptr<Package> &package);

// The shelf's locales that a catalogue in `locale` (ICU's default locale when null) reads,
// best first: the locale and each of its parents that the shelf has (listed now if it was
// not yet), then root. As ICU's own fallback has it, a locale of which the shelf has nothing
// falls back to the default locale before root.
std::vector<std::string> chainLocales(Shelf &shelf, const char *locale);

// One catalogue opened in one locale: the bundle of the best locale, then each of its
// parents up to root, so that a message missing from a partial translation still comes
// from the parent.
using Chain = std::vector<icu::LocalUResourceBundlePointer>;

// Opens the package's bundles of `locales`, in that order; false when ICU refuses one.
bool openChain(const Package &package, const std::vector<std::string> &locales, Chain &chain);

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

// One catalogue's root as read from one folder: the shelf it was found on, its checked
// package and a chain of the root alone (released before the package).
struct Root {
    Shelf shelf;
    std::unique_ptr<Package> package;
    Chain chain;
};

// One catalogue as an open handle serves it: the root of the first folder where that root
// passes (none when no folder has it), the first shipped root that passes when the chosen
// one is not shipped (it says what every message takes), and the translations of the
// locale, read at the first message from the chosen root's folder.
struct Served {
    std::unique_ptr<Root> chosen, shipped;
    bool chosenShipped = false;  // the chosen root is a shipped folder's, so it says what messages take
    std::once_flag loading;
    std::unique_ptr<Package> translationsPackage;
    Chain translations;  // best first; the root not included
};

}  // namespace brellog::catalogue

// The handle behind BrelLogResHandle. Opening it reads and checks, for each catalogue on
// its own, the root of the first folder where that root passes (and, when that folder is
// not one shipped with the program, the English root of the first shipped one where it
// passes); it opens when the library's own catalogue ("brellog") was found. The
// translations of the locale are read at the first message of each catalogue.
struct BrelLogResBundle {
    std::string locale;  // as the caller asked; empty for ICU's default
    bool defaultLocale = true;
    brellog::catalogue::Served kylogcfg, brellog;
};

#endif
