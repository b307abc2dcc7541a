/* The catalogue calls of the C interface: opening the "kylogcfg" and "brellog" ICU
 * bundles from the first folder that holds both, looking a message up by bundle,
 * table and number, and handing it out formatted in ICU's default codepage.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <new>

#include "brellog.h"

namespace {

using brellog::catalogue::Chain;

std::unique_ptr<BrelLogResBundle> openIn(const std::string &dir, const char *locale) {
    auto handle = std::make_unique<BrelLogResBundle>();
    bool opened = brellog::catalogue::openChain(dir, "kylogcfg", locale, handle->kylogcfg) &&
                  brellog::catalogue::openChain(dir, "brellog", locale, handle->brellog);
    return opened ? std::move(handle) : nullptr;
}

const Chain *chainNamed(const BrelLogResBundle &handle, const char *bundleName) {
    if (strcmp(bundleName, "kylogcfg") == 0) return &handle.kylogcfg;
    if (strcmp(bundleName, "brellog") == 0) return &handle.brellog;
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

int formatMessage(const BrelLogResBundle &handle, const char *bundleName, const char *tableName,
                  int64_t code, int hasArgs, char **text, va_list args) {
    const Chain *chain = chainNamed(handle, bundleName);
    icu::UnicodeString pattern, formatted;
    if (chain == nullptr || !brellog::catalogue::lookUp(*chain, tableName, std::to_string(code).c_str(), pattern)) {
        *text = placeholderText(bundleName, tableName, code, "message not in catalogue");
        return *text != nullptr ? BRELLOG_NO_CATALOGUE : BRELLOG_NO_MEMORY;
    }
    if (!brellog::catalogue::formatPattern(pattern, hasArgs != 0, args, formatted)) {
        *text = placeholderText(bundleName, tableName, code, "message cannot be formatted");
        return *text != nullptr ? BRELLOG_NO_CATALOGUE : BRELLOG_NO_MEMORY;
    }
    *text = toDefaultCodepage(formatted);
    return *text != nullptr ? BRELLOG_OK : BRELLOG_NO_MEMORY;
}

}  // namespace

extern "C" {

int brelLogResOpenULResourceBundle(const char *locale, const char *programPath,
                                   BrelLogResHandle *bundle) {
    if (bundle == nullptr) return BRELLOG_INVALID_ARGUMENT;
    try {
        for (const std::string &dir : brellog::catalogue::candidateDirs(programPath)) {
            std::unique_ptr<BrelLogResBundle> handle = openIn(dir, locale);
            if (handle == nullptr) continue;
            *bundle = handle.release();
            return BRELLOG_OK;
        }
        return BRELLOG_NO_CATALOGUE;
    } catch (const std::bad_alloc &) {
        return BRELLOG_NO_MEMORY;
    }
}

int brelLogResFormatMessage2(BrelLogResHandle bundle, const char *bundleName,
                             const char *tableName, int64_t code, int hasArgs,
                             char **text, va_list args) {
    if (text == nullptr || bundleName == nullptr || tableName == nullptr) return BRELLOG_INVALID_ARGUMENT;
    *text = nullptr;
    try {
        if (bundle == nullptr) {
            // No catalogue is open: the caller's own sentence stands in the bundle's place.
            *text = strdup(bundleName);
            return *text != nullptr ? BRELLOG_NO_CATALOGUE : BRELLOG_NO_MEMORY;
        }
        return formatMessage(*bundle, bundleName, tableName, code, hasArgs, text, args);
    } catch (const std::bad_alloc &) {
        return BRELLOG_NO_MEMORY;
    }
}

void brelLogResFreeErrorMessage(char *text) { free(text); }

int brelLogResCloseResourceBundle(BrelLogResHandle bundle) {
    if (bundle == nullptr) return BRELLOG_INVALID_ARGUMENT;
    delete bundle;
    return BRELLOG_OK;
}

}  // extern "C"
