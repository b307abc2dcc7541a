/* The catalogue calls of the C interface: opening the "kylogcfg" and "brellog" ICU
 * bundles from the first folder whose roots of both pass, their translations read at the
 * first message, looking a message up by bundle, table and number, and handing it out
 * formatted in ICU's default codepage.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "boundary.h"
#include "brellog.h"

namespace {

using brellog::catalogue::ArgKind;
using brellog::catalogue::Candidate;
using brellog::catalogue::Chain;
using brellog::catalogue::Kinds;
using brellog::catalogue::Package;
using brellog::catalogue::Roots;
using brellog::catalogue::Shelf;

const std::vector<std::string> kRootOnly{"root"};

// One catalogue of a folder in these locales: its package, then the chain ICU reads from it.
bool readCatalogue(const Shelf &shelf, const std::vector<std::string> &locales, std::unique_ptr<Package> &package,
                   Chain &chain) {
    return brellog::catalogue::loadPackage(shelf, locales, package) &&
           brellog::catalogue::openChain(*package, locales, chain);
}

// The two catalogues of the held folder, with both roots read, checked and opened by ICU.
bool readRoots(const brellog::resolve::Folder &folder, Roots &roots) {
    return brellog::catalogue::findSource(folder, roots.source) &&
           readCatalogue(roots.source.kylogcfg, kRootOnly, roots.kylogcfgPackage, roots.kylogcfg) &&
           readCatalogue(roots.source.brellog, kRootOnly, roots.brellogPackage, roots.brellog);
}

// A folder by device and inode, however its path was written or linked.
using FolderId = std::pair<dev_t, ino_t>;

// Looks at the candidates in order, each walked only when the ones before it did not serve:
// the first whose roots pass is chosen; when it is not a shipped one, the first shipped one
// whose roots pass is read as well. A folder reached twice (through a link to the program,
// or a host-wide setting that names the shipped folder) is read once.
// BRELLOG_NO_CATALOGUE when no roots pass.
int readChosen(const char *programPath, BrelLogResBundle &handle) {
    std::vector<FolderId> seen;
    std::optional<FolderId> chosen;
    for (const Candidate &candidate : brellog::catalogue::candidates(programPath)) {
        if (chosen && !candidate.builtIn) continue;
        brellog::resolve::Folder folder;
        if (brellog::catalogue::openCandidate(candidate, folder) != BRELLOG_OK) continue;
        FolderId id{folder.info.st_dev, folder.info.st_ino};
        if (chosen == id) {  // the chosen folder is a shipped one after all
            handle.chosenShipped = true;
            return BRELLOG_OK;
        }
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        auto roots = std::make_unique<Roots>();
        if (!readRoots(folder, *roots)) continue;
        if (chosen) {
            handle.shipped = std::move(roots);
            return BRELLOG_OK;
        }
        handle.chosen = std::move(*roots);
        handle.chosenShipped = candidate.builtIn;
        if (candidate.builtIn) return BRELLOG_OK;
        chosen = id;
    }
    return chosen ? BRELLOG_OK : BRELLOG_NO_CATALOGUE;
}

// The locale's translations that a catalogue of the chosen folder has, best first.
std::vector<std::string> translationsOf(const BrelLogResBundle &handle, const Shelf &shelf) {
    std::vector<std::string> locales =
        brellog::catalogue::chainLocales(shelf, handle.defaultLocale ? nullptr : handle.locale.c_str());
    locales.pop_back();  // the root, read when the handle opened
    return locales;
}

// Reads the translations at the first message. A catalogue whose translations do not all
// pass speaks from its root alone.
void load(BrelLogResBundle &handle) {
    std::call_once(handle.loading, [&handle] {
        auto translate = [&handle](const Shelf &shelf, std::unique_ptr<Package> &package, Chain &chain) {
            std::vector<std::string> locales = translationsOf(handle, shelf);
            if (locales.empty() || readCatalogue(shelf, locales, package, chain)) return;
            chain.clear();
            package.reset();
        };
        translate(handle.chosen.source.kylogcfg, handle.kylogcfgTranslations, handle.kylogcfg);
        translate(handle.chosen.source.brellog, handle.brellogTranslations, handle.brellog);
    });
}

// The chains a message of bundleName is looked up in, best first: the translations and the
// chosen root; or, for the reference, the shipped root. False for an unknown bundle, and for
// the reference when no shipped folder passed: a host-wide catalogue never says how many
// arguments, or of which kinds, are read from the caller.
bool chainsNamed(const BrelLogResBundle &handle, const char *bundleName, bool reference,
                 std::vector<const Chain *> &chains) {
    if (reference && !handle.shipped && !handle.chosenShipped) return false;
    const Roots &roots = reference && handle.shipped ? *handle.shipped : handle.chosen;
    if (strcmp(bundleName, "kylogcfg") == 0) {
        if (!reference) chains.push_back(&handle.kylogcfg);
        chains.push_back(&roots.kylogcfg);
    } else if (strcmp(bundleName, "brellog") == 0) {
        if (!reference) chains.push_back(&handle.brellog);
        chains.push_back(&roots.brellog);
    }
    return !chains.empty();
}

bool lookUpIn(const BrelLogResBundle &handle, const char *bundleName, bool reference, const char *tableName,
              const std::string &key, icu::UnicodeString &pattern) {
    std::vector<const Chain *> chains;
    if (!chainsNamed(handle, bundleName, reference, chains)) return false;
    for (const Chain *chain : chains) {
        if (brellog::catalogue::lookUp(*chain, tableName, key.c_str(), pattern)) return true;
    }
    return false;
}

// A malloc'd copy of text in ICU's default codepage, or null when memory runs out.
char *toDefaultCodepage(const icu::UnicodeString &text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = text.extract(nullptr, 0, nullptr, status);
    char *bytes = static_cast<char *>(malloc(length + 1));
    if (bytes == nullptr) return nullptr;
    status = U_ZERO_ERROR;
    text.extract(bytes, length + 1, nullptr, status);
    return bytes;
}

// What stands in for a message that the catalogue cannot give, naming it so that
// the administrator still learns which message was meant.
char *placeholderText(const char *bundleName, const char *tableName, int64_t code, const char *why) {
    std::string text = std::string(bundleName) + ":" + tableName + ":" + std::to_string(code) + " (" + why + ")";
    return strdup(text.c_str());
}

int substituted(const char *bundleName, const char *tableName, int64_t code, const char *why, char **text) {
    *text = placeholderText(bundleName, tableName, code, why);
    return *text != nullptr ? BRELLOG_NO_CATALOGUE : BRELLOG_NO_MEMORY;
}

// One message as found: the best translation's text, and the reference's, when it has one.
struct Found {
    icu::UnicodeString chosen;
    std::optional<icu::UnicodeString> reference;
};

bool find(const BrelLogResBundle &handle, const char *bundleName, const char *tableName, int64_t code, Found &found) {
    std::string key = std::to_string(code);
    if (!lookUpIn(handle, bundleName, false, tableName, key, found.chosen)) return false;
    icu::UnicodeString reference;
    if (lookUpIn(handle, bundleName, true, tableName, key, reference)) found.reference = reference;
    return true;
}

// A text other than the reference's is used only when every placeholder in it is one of the
// reference's: a translation or a host-wide catalogue may move or leave out arguments,
// never ask for others.
const icu::UnicodeString &patternFor(const Found &found) {
    if (!found.reference) return found.chosen;
    Kinds chosen, reference;
    bool agrees = brellog::catalogue::kindsOf(found.chosen, chosen) &&
                  brellog::catalogue::kindsOf(*found.reference, reference) &&
                  brellog::catalogue::within(chosen, reference);
    return agrees ? found.chosen : *found.reference;
}

int formatFound(const Found &found, const Kinds &caller, const char *bundleName, const char *tableName,
                int64_t code, char **text, va_list args) {
    icu::UnicodeString formatted;
    const icu::UnicodeString &pattern = patternFor(found);
    bool done = brellog::catalogue::formatPattern(pattern, caller, args, formatted) ||
                (found.reference && &pattern != &*found.reference &&
                 brellog::catalogue::formatPattern(*found.reference, caller, args, formatted));
    if (!done) return substituted(bundleName, tableName, code, "message cannot be formatted", text);
    *text = toDefaultCodepage(formatted);
    return *text != nullptr ? BRELLOG_OK : BRELLOG_NO_MEMORY;
}

// The kinds of a caller's arguments, one letter each: 't' a text, 'n' a number.
bool kindsFromLetters(const char *letters, Kinds &kinds) {
    for (const char *letter = letters; letter && *letter; ++letter) {
        if (*letter != 't' && *letter != 'n') return false;
        kinds.push_back(*letter == 't' ? ArgKind::Text : ArgKind::Number);
    }
    return true;
}

// What the older call's arguments are: what the shipped English message takes, since that
// call does not say; with no shipped message to say it, nothing is read.
Kinds referenceKinds(const Found &found, int hasArgs) {
    Kinds kinds;
    if (hasArgs && found.reference && !brellog::catalogue::kindsOf(*found.reference, kinds)) kinds.clear();
    for (ArgKind &kind : kinds) {
        if (kind == ArgKind::Unused) kind = ArgKind::Number;  // a slot it steps over
    }
    return kinds;
}

int format(BrelLogResHandle bundle, const char *bundleName, const char *tableName, int64_t code,
           const Kinds *caller, int hasArgs, char **text, va_list args) {
    if (text == nullptr || bundleName == nullptr || tableName == nullptr) return BRELLOG_INVALID_ARGUMENT;
    *text = nullptr;
    if (bundle == nullptr) {
        // No catalogue is open: the caller's own sentence stands in the bundle's place.
        *text = strdup(bundleName);
        return *text != nullptr ? BRELLOG_NO_CATALOGUE : BRELLOG_NO_MEMORY;
    }
    load(*bundle);
    Found found;
    if (!find(*bundle, bundleName, tableName, code, found))
        return substituted(bundleName, tableName, code, "message not in catalogue", text);
    return formatFound(found, caller ? *caller : referenceKinds(found, hasArgs), bundleName, tableName, code, text,
                       args);
}

int openCatalogue(const char *locale, const char *programPath, BrelLogResHandle *bundle) {
    if (bundle == nullptr) return BRELLOG_INVALID_ARGUMENT;
    auto handle = std::make_unique<BrelLogResBundle>();
    handle->defaultLocale = locale == nullptr;
    if (locale != nullptr) handle->locale = locale;
    int status = readChosen(programPath, *handle);
    if (status == BRELLOG_OK) *bundle = handle.release();
    return status;
}

}  // namespace

using brellog::boundary::guarded;

extern "C" {

int brelLogResOpenULResourceBundle(const char *locale, const char *programPath,
                                   BrelLogResHandle *bundle) {
    return guarded([&] { return openCatalogue(locale, programPath, bundle); });
}

int brelLogResFormatMessage2(BrelLogResHandle bundle, const char *bundleName, const char *tableName, int64_t code,
                             int hasArgs, char **text, va_list args) {
    return guarded([&] { return format(bundle, bundleName, tableName, code, nullptr, hasArgs, text, args); });
}

int brelLogResFormatMessage3(BrelLogResHandle bundle, const char *bundleName, const char *tableName, int64_t code,
                             const char *kinds, char **text, va_list args) {
    return guarded([&] {
        Kinds caller;
        if (text) *text = nullptr;
        if (!kindsFromLetters(kinds, caller)) return BRELLOG_INVALID_ARGUMENT;
        return format(bundle, bundleName, tableName, code, &caller, 0, text, args);
    });
}

void brelLogResFreeErrorMessage(char *text) {
    brellog::boundary::guardedVoid([&] { free(text); });
}

int brelLogResCloseResourceBundle(BrelLogResHandle bundle) {
    return guarded([&] {
        if (bundle == nullptr) return BRELLOG_INVALID_ARGUMENT;
        delete bundle;
        return BRELLOG_OK;
    });
}

}  // extern "C"
