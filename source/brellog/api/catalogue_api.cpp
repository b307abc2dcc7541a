/* The catalogue calls of the C interface: opening the "kylogcfg" and "brellog" ICU
 * bundles, each from the first folder where its root passes (the open needs the library's
 * own), their translations read at the first message, looking a message up by bundle,
 * table and number, and handing it out formatted in ICU's default codepage.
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
using brellog::catalogue::Root;
using brellog::catalogue::Served;
using brellog::catalogue::Shelf;

const std::vector<std::string> kRootOnly{"root"};

// One catalogue of a folder in these locales: its package, then the chain ICU reads from it.
bool readCatalogue(const Shelf &shelf, const std::vector<std::string> &locales, std::unique_ptr<Package> &package,
                   Chain &chain) {
    return brellog::catalogue::loadPackage(shelf, locales, package) &&
           brellog::catalogue::openChain(*package, locales, chain);
}

// The root of catalogue `name` in the held folder, read, checked and opened by ICU; null when
// it does not pass.
std::unique_ptr<Root> readRoot(const brellog::resolve::Folder &folder, const char *name) {
    auto root = std::make_unique<Root>();
    if (!brellog::catalogue::findShelf(folder, name, root->shelf) ||
        !readCatalogue(root->shelf, kRootOnly, root->package, root->chain)) {
        return nullptr;
    }
    return root;
}

// A folder by device and inode, however its path was written or linked.
using FolderId = std::pair<dev_t, ino_t>;

// What the walk still looks for in one catalogue: its root, then, when that came from a
// folder not shipped with the program, the shipped root that is its reference.
struct Wanted {
    const char *name;
    Served &served;
    std::optional<FolderId> chosenAt;
    bool done = false;

    // True when a candidate of this kind could still give this catalogue something.
    bool wants(const Candidate &candidate) const { return !done && (candidate.builtIn || !chosenAt); }
};

// Takes what the candidate's folder gives one catalogue. A folder reached before (through a
// link to the program, or a host-wide setting that names the shipped folder) is not read
// again: when it is the one the root came from, that root is shipped after all.
void take(const Candidate &candidate, const brellog::resolve::Folder &folder, const FolderId &id, bool repeated,
          Wanted &wanted) {
    if (wanted.done) return;
    if (wanted.chosenAt == id) {  // the chosen folder is a shipped one after all
        wanted.served.chosenShipped = true;
        wanted.done = true;
        return;
    }
    if (repeated || !wanted.wants(candidate)) return;
    std::unique_ptr<Root> root = readRoot(folder, wanted.name);
    if (!root) return;
    if (wanted.chosenAt) {
        wanted.served.shipped = std::move(root);
        wanted.done = true;
        return;
    }
    wanted.served.chosen = std::move(root);
    wanted.chosenAt = id;
    wanted.served.chosenShipped = wanted.done = candidate.builtIn;
}

// Looks at the candidates in order, each walked once and only while a catalogue still wants
// something of it: each catalogue takes its root from the first folder where that root
// passes, and its reference from the first shipped one. BRELLOG_NO_CATALOGUE when the
// library's own root passes nowhere; a missing "kylogcfg" is its caller's to judge.
int readChosen(const char *programPath, BrelLogResBundle &handle) {
    Wanted wanted[] = {{"kylogcfg", handle.kylogcfg, std::nullopt, false},
                       {"brellog", handle.brellog, std::nullopt, false}};
    std::vector<FolderId> seen;
    for (const Candidate &candidate : brellog::catalogue::candidates(programPath)) {
        if (std::none_of(std::begin(wanted), std::end(wanted),
                         [&candidate](const Wanted &w) { return w.wants(candidate); }))
            continue;
        brellog::resolve::Folder folder;
        if (brellog::catalogue::openCandidate(candidate, folder) != BRELLOG_OK) continue;
        FolderId id{folder.info.st_dev, folder.info.st_ino};
        bool repeated = std::find(seen.begin(), seen.end(), id) != seen.end();
        if (!repeated) seen.push_back(id);
        for (Wanted &w : wanted) take(candidate, folder, id, repeated, w);
    }
    return handle.brellog.chosen ? BRELLOG_OK : BRELLOG_NO_CATALOGUE;
}

// The locale's translations that the catalogue's chosen folder has, best first.
std::vector<std::string> translationsOf(const BrelLogResBundle &handle, Shelf &shelf) {
    std::vector<std::string> locales =
        brellog::catalogue::chainLocales(shelf, handle.defaultLocale ? nullptr : handle.locale.c_str());
    locales.pop_back();  // the root, read when the handle opened
    return locales;
}

// Reads the catalogue's translations at its first message. A catalogue whose translations
// do not all pass speaks from its root alone.
void load(const BrelLogResBundle &handle, Served &served) {
    std::call_once(served.loading, [&handle, &served] {
        std::vector<std::string> locales = translationsOf(handle, served.chosen->shelf);
        if (locales.empty() ||
            readCatalogue(served.chosen->shelf, locales, served.translationsPackage, served.translations))
            return;
        served.translations.clear();
        served.translationsPackage.reset();
    });
}

// The catalogue named bundleName when the handle has its root; null otherwise.
Served *servedNamed(BrelLogResBundle &handle, const char *bundleName) {
    Served *served = strcmp(bundleName, "kylogcfg") == 0  ? &handle.kylogcfg
                     : strcmp(bundleName, "brellog") == 0 ? &handle.brellog
                                                          : nullptr;
    return served != nullptr && served->chosen ? served : nullptr;
}

bool lookUpIn(const std::vector<const Chain *> &chains, const char *tableName, const std::string &key,
              icu::UnicodeString &pattern) {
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

// Looks in the translations and the chosen root, best first. The reference is the shipped
// root, or the chosen one when that is shipped; with no shipped root there is none, since a
// host-wide catalogue never says how many arguments, or of which kinds, are read from the
// caller.
bool find(const Served &served, const char *tableName, int64_t code, Found &found) {
    std::string key = std::to_string(code);
    if (!lookUpIn({&served.translations, &served.chosen->chain}, tableName, key, found.chosen)) return false;
    const Root *reference = served.shipped         ? served.shipped.get()
                            : served.chosenShipped ? served.chosen.get()
                                                   : nullptr;
    icu::UnicodeString text;
    if (reference != nullptr && lookUpIn({&reference->chain}, tableName, key, text)) found.reference = text;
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

// Whether the chosen root of the named catalogue has the message: it is already read, so
// the answer costs no system call and reads no translation.
int rootHas(BrelLogResHandle bundle, const char *bundleName, const char *tableName, int64_t code) {
    const Served *served = bundle != nullptr ? servedNamed(*bundle, bundleName) : nullptr;
    icu::UnicodeString pattern;
    return served != nullptr && lookUpIn({&served->chosen->chain}, tableName, std::to_string(code), pattern)
               ? BRELLOG_OK
               : BRELLOG_NO_CATALOGUE;
}

int format(BrelLogResHandle bundle, const char *bundleName, const char *tableName, int64_t code,
           const Kinds *caller, int hasArgs, char **text, va_list args) {
    if (bundleName == nullptr || tableName == nullptr) return BRELLOG_INVALID_ARGUMENT;
    if (text == nullptr) return rootHas(bundle, bundleName, tableName, code);
    *text = nullptr;
    if (bundle == nullptr) {
        // No catalogue is open: the caller's own sentence stands in the bundle's place.
        *text = strdup(bundleName);
        return *text != nullptr ? BRELLOG_NO_CATALOGUE : BRELLOG_NO_MEMORY;
    }
    Served *served = servedNamed(*bundle, bundleName);
    if (served == nullptr) return substituted(bundleName, tableName, code, "message not in catalogue", text);
    load(*bundle, *served);
    Found found;
    if (!find(*served, tableName, code, found))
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
        brellog::resolve::ClosingBatch closing;
        delete bundle;
        return BRELLOG_OK;
    });
}

}  // extern "C"
