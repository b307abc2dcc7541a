/* Opening one catalogue (an ICU bundle in one folder) in one locale as a chain of
 * bundles down to root, or its English root alone, and looking a message up along a chain.
 * Only folders that usableFolder accepted are opened.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <unicode/uloc.h>

namespace brellog::catalogue {

bool openChain(const std::string &dir, const char *name, const char *locale, Chain &chain) {
    const std::string path = dir + "/" + name + "/";
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUResourceBundlePointer best(ures_open(path.c_str(), locale, &status));
    if (U_FAILURE(status)) return false;
    std::string current = ures_getLocaleByType(best.getAlias(), ULOC_ACTUAL_LOCALE, &status);
    chain.push_back(std::move(best));
    while (U_SUCCESS(status) && !current.empty() && current != "root") {
        char parent[ULOC_FULLNAME_CAPACITY];
        uloc_getParent(current.c_str(), parent, sizeof parent, &status);
        current = parent[0] != '\0' ? parent : "root";
        UErrorCode opened = U_ZERO_ERROR;
        icu::LocalUResourceBundlePointer bundle(ures_openDirect(path.c_str(), current.c_str(), &opened));
        if (U_SUCCESS(opened)) chain.push_back(std::move(bundle));
    }
    return true;
}

bool openRoot(const std::string &dir, const char *name, Chain &chain) {
    const std::string path = dir + "/" + name + "/";
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUResourceBundlePointer root(ures_openDirect(path.c_str(), "root", &status));
    if (U_FAILURE(status)) return false;
    chain.push_back(std::move(root));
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
