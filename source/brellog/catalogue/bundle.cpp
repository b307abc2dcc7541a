/* One catalogue in one locale as a chain of bundles down to root, read from its package:
 * which of the locales a folder has the chain takes, as ICU's fallback would choose them,
 * the opening of each, and a message looked up along the chain.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <algorithm>
#include <cstring>

#include <unicode/uloc.h>

namespace brellog::catalogue {
namespace {

constexpr const char *kRoot = "root";

bool has(const Shelf &shelf, const std::string &locale) {
    return std::binary_search(shelf.locales.begin(), shelf.locales.end(), locale);
}

// The shelf's locales among locale and its parents (de_AT, de), best first.
std::vector<std::string> presentAncestors(const Shelf &shelf, const char *locale) {
    std::vector<std::string> found;
    char current[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_getBaseName(locale, current, sizeof current, &status);
    while (U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING && current[0] != '\0' &&
           strcmp(current, kRoot) != 0) {
        if (has(shelf, current)) found.emplace_back(current);
        char parent[ULOC_FULLNAME_CAPACITY];
        uloc_getParent(current, parent, sizeof parent, &status);
        memcpy(current, parent, sizeof current);
    }
    return found;
}

}  // namespace

std::vector<std::string> chainLocales(Shelf &shelf, const char *locale) {
    listShelf(shelf);
    const char *asked = locale != nullptr ? locale : uloc_getDefault();
    std::vector<std::string> chain = presentAncestors(shelf, asked);
    bool askedRoot = asked[0] == '\0' || strcmp(asked, kRoot) == 0;
    if (chain.empty() && !askedRoot && locale != nullptr) chain = presentAncestors(shelf, uloc_getDefault());
    chain.emplace_back(kRoot);
    return chain;
}

bool openChain(const Package &package, const std::vector<std::string> &locales, Chain &chain) {
    for (const std::string &locale : locales) {
        UErrorCode status = U_ZERO_ERROR;
        icu::LocalUResourceBundlePointer bundle(ures_openDirect(package.name.c_str(), locale.c_str(), &status));
        if (U_FAILURE(status)) return false;
        chain.push_back(std::move(bundle));
    }
    return true;
}

bool lookUp(const Chain &chain, const char *table, const char *key, icu::UnicodeString &pattern) {
    for (const icu::LocalUResourceBundlePointer &bundle : chain) {
        UErrorCode status = U_ZERO_ERROR;
        icu::LocalUResourceBundlePointer messages(ures_getByKey(bundle.getAlias(), table, nullptr, &status));
        int32_t length = 0;
        const UChar *text = ures_getStringByKey(messages.getAlias(), key, &length, &status);
        if (U_SUCCESS(status)) {
            pattern.setTo(text, length);
            return true;
        }
    }
    return false;
}

}  // namespace brellog::catalogue
