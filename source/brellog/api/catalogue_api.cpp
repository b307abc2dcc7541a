/* The catalogue calls of the C interface: opening the "kylogcfg" and "brellog" ICU
 * bundles from the first folder that holds both (or, for a product without the tool,
 * the library's alone), looking a message up by bundle,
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
using brellog::catalogue::Chain;
using brellog::catalogue::Kinds;

using brellog::catalogue::Package;
using brellog::catalogue::Shelf;
using brellog::catalogue::Source;

// The same catalogue folder, however its path was written or linked.
bool sameFolder(const Shelf &first, const Shelf &second) {
    return first.folder.info.st_dev == second.folder.info.st_dev && first.folder.info.st_ino == second.folder.info.st_ino;
}

// The folders that hold the catalogues, best first, each once: those that hold both before
// those with the library's alone (so the tool has its texts wherever they are), each kind
// in the order host-wide, then built-in.
std::vector<Source> findSources(const char *programPath) {
    std::vector<Source> sources;
    auto add = [&sources](const std::string &dir, bool builtIn) {
        Source source;
        if (!brellog::catalogue::findSource(dir, source)) return;
        auto known = std::find_if(sources.begin(), sources.end(),
                                  [&source](const Source &other) { return sameFolder(other.brellog, source.brellog); });
        if (known != sources.end()) {
            known->builtIn = known->builtIn || builtIn;
            return;
        }
        source.builtIn = builtIn;
        sources.push_back(std::move(source));
    };
    std::string hostWide = brellog::catalogue::hostWideDir();
    if (!hostWide.empty()) add(hostWide, false);
    for (const std::string &dir : brellog::catalogue::builtInDirs(programPath)) add(dir, true);
    std::stable_partition(sources.begin(), sources.end(), [](const Source &source) { return source.hasKylogcfg; });
    return sources;
}

// One catalogue of a folder in these locales: its package, then the chain ICU reads from it.
bool readCatalogue(const Shelf &shelf, const std::vector<std::string> &locales, std::unique_ptr<Package> &package,
                   Chain &chain) {
    return brellog::catalogue::loadPackage(shelf, locales, package) &&
           brellog::catalogue::openChain(*package, locales, chain);
}

// The tool's catalogue of a folder in these locales, when the folder holds it: true as well
// when it does not, with nothing read.
bool readToolCatalogue(const Source &source, const std::vector<std::string> &locales,
                       std::unique_ptr<Package> &package, Chain &chain) {
    return !source.hasKylogcfg || readCatalogue(source.kylogcfg, locales, package, chain);
}

// Keeps the packages that were read for as long as the handle's chains point into them.
void keep(BrelLogResBundle &handle, std::unique_ptr<Package> kylogcfg, std::unique_ptr<Package> brellog) {
    if (kylogcfg) handle.packages.push_back(std::move(kylogcfg));
    handle.packages.push_back(std::move(brellog));
}

// The handle's catalogues from this folder, in the handle's locale; the English roots too
// when the folder is a built-in one.
bool openIn(BrelLogResBundle &handle, const Source &source) {
    const char *locale = handle.defaultLocale ? nullptr : handle.locale.c_str();
    std::unique_ptr<Package> kylogcfgPackage, brellogPackage;
    Chain kylogcfg, brellog, referenceKylogcfg, referenceBrellog;
    const std::vector<std::string> root{"root"};
    if (!readToolCatalogue(source, brellog::catalogue::chainLocales(source.kylogcfg, locale), kylogcfgPackage,
                           kylogcfg) ||
        !readCatalogue(source.brellog, brellog::catalogue::chainLocales(source.brellog, locale), brellogPackage,
                       brellog) ||
        (source.builtIn &&
         !((!kylogcfgPackage || brellog::catalogue::openChain(*kylogcfgPackage, root, referenceKylogcfg)) &&
           brellog::catalogue::openChain(*brellogPackage, root, referenceBrellog)))) {
        return false;
    }
    keep(handle, std::move(kylogcfgPackage), std::move(brellogPackage));
    handle.kylogcfg = std::move(kylogcfg);
    handle.brellog = std::move(brellog);
    handle.referenceKylogcfg = std::move(referenceKylogcfg);
    handle.referenceBrellog = std::move(referenceBrellog);
    return true;
}

// The English roots of a built-in folder: what each message takes.
bool openReference(BrelLogResBundle &handle, const Source &source) {
    const std::vector<std::string> root{"root"};
    std::unique_ptr<Package> kylogcfgPackage, brellogPackage;
    Chain kylogcfg, brellog;
    if (!readToolCatalogue(source, root, kylogcfgPackage, kylogcfg) ||
        !readCatalogue(source.brellog, root, brellogPackage, brellog)) {
        return false;
    }
    keep(handle, std::move(kylogcfgPackage), std::move(brellogPackage));
    handle.referenceKylogcfg = std::move(kylogcfg);
    handle.referenceBrellog = std::move(brellog);
    return true;
}

// Reads the bundles at the first message: those of the first folder whose bundles all pass,
// and the English roots of the first built-in folder whose roots pass.
void load(BrelLogResBundle &handle) {
    std::call_once(handle.loading, [&handle] {
        for (const Source &source : handle.sources) {
            if (openIn(handle, source)) break;
        }
        if (!handle.referenceBrellog.empty()) return;
        for (const Source &source : handle.sources) {
            if (source.builtIn && openReference(handle, source)) return;
        }
    });
}

const Chain *chainNamed(const BrelLogResBundle &handle, const char *bundleName, bool reference) {
    if (strcmp(bundleName, "kylogcfg") == 0) return reference ? &handle.referenceKylogcfg : &handle.kylogcfg;
    if (strcmp(bundleName, "brellog") == 0) return reference ? &handle.referenceBrellog : &handle.brellog;
    return nullptr;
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
    const Chain *chain = chainNamed(handle, bundleName, false);
    std::string key = std::to_string(code);
    if (chain == nullptr || !brellog::catalogue::lookUp(*chain, tableName, key.c_str(), found.chosen)) return false;
    icu::UnicodeString reference;
    if (brellog::catalogue::lookUp(*chainNamed(handle, bundleName, true), tableName, key.c_str(), reference))
        found.reference = reference;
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
    return brellog::boundary::guarded([&] {
        if (bundle == nullptr) {
            // No catalogue is open: the caller's own sentence stands in the bundle's place.
            *text = strdup(bundleName);
            return *text != nullptr ? BRELLOG_NO_CATALOGUE : BRELLOG_NO_MEMORY;
        }
        load(*bundle);
        if (bundle->brellog.empty())
            return substituted(bundleName, tableName, code, "no catalogue could be read", text);
        Found found;
        if (!find(*bundle, bundleName, tableName, code, found))
            return substituted(bundleName, tableName, code, "message not in catalogue", text);
        return formatFound(found, caller ? *caller : referenceKinds(found, hasArgs), bundleName, tableName, code, text,
                           args);
    });
}

}  // namespace

extern "C" {

int brelLogResOpenULResourceBundle(const char *locale, const char *programPath,
                                   BrelLogResHandle *bundle) {
    if (bundle == nullptr) return BRELLOG_INVALID_ARGUMENT;
    return brellog::boundary::guarded([&] {
        auto handle = std::make_unique<BrelLogResBundle>();
        handle->defaultLocale = locale == nullptr;
        if (locale != nullptr) handle->locale = locale;
        handle->sources = findSources(programPath);
        if (handle->sources.empty()) return BRELLOG_NO_CATALOGUE;
        *bundle = handle.release();
        return BRELLOG_OK;
    });
}

int brelLogResFormatMessage2(BrelLogResHandle bundle, const char *bundleName, const char *tableName, int64_t code,
                             int hasArgs, char **text, va_list args) {
    return format(bundle, bundleName, tableName, code, nullptr, hasArgs, text, args);
}

int brelLogResFormatMessage3(BrelLogResHandle bundle, const char *bundleName, const char *tableName, int64_t code,
                             const char *kinds, char **text, va_list args) {
    Kinds caller;
    if (!kindsFromLetters(kinds, caller)) return BRELLOG_INVALID_ARGUMENT;
    return format(bundle, bundleName, tableName, code, &caller, 0, text, args);
}

void brelLogResFreeErrorMessage(char *text) { free(text); }

int brelLogResCloseResourceBundle(BrelLogResHandle bundle) {
    if (bundle == nullptr) return BRELLOG_INVALID_ARGUMENT;
    delete bundle;
    return BRELLOG_OK;
}

}  // extern "C"
