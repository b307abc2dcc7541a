/* The status texts of the C interface: brelLogStatusText gives the text of a status in
 * the process's language, from the library's own catalogue ("brellog", table "errorcodes"),
 * which the first call opens as brelLogResOpenULResourceBundle does (the same folders,
 * under the same trust rule, in the locale of the environment then). A status that no
 * catalogue gives a text has the English text built into the library, made from the
 * catalogue's English root. Every status's text is made at that first call and kept for
 * the process's life, and so is the text of a number that is no status, once asked.
 * SPDX-License-Identifier: MIT */
#include <stdarg.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <unicode/unistr.h>

#include "boundary.h"
#include "brellog.h"
#include "catalogue.h"
#include "lasting.h"

namespace {

using brellog::catalogue::ArgKind;
using brellog::catalogue::Kinds;

struct BuiltIn {
    int status;
    const char *pattern;
};
// The English texts of the catalogue's root, one per status.
const BuiltIn kBuiltIn[] = {
#include "status_texts.inc"
};
// The English text of a number that is no status, which takes the number as {0}.
const char kBuiltInUnknown[] =
#include "unknown_status.inc"
    ;

// What stands for the number while the text of an unknown status is made: the text is
// cut where it stands, and each number's text joins the pieces with its digits.
const UChar kMark[] = {0x1, 0};
const char kMarkByte = '\x1';

// Numbers of the tools (0x80000 to 0x8ffff), which the catalogue may hold for a tool to
// print but which no call of the library returns.
bool ofTheTools(int status) { return status >= 0x80000 && status <= 0x8ffff; }

// The texts made at the first call, never released.
struct Texts {
    std::once_flag made;
    std::unordered_map<int, std::string> known;
    std::vector<std::string> unknownPieces;
};

Texts &texts() {
    static Texts *const instance = new Texts;
    return *instance;
}

std::string inDefaultCodepage(const icu::UnicodeString &text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = text.extract(nullptr, 0, nullptr, status);
    std::string bytes(static_cast<size_t>(length) + 1, '\0');
    status = U_ZERO_ERROR;
    text.extract(bytes.data(), length + 1, nullptr, status);
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}

// A built-in English pattern formatted with the arguments of the kinds given; the pattern
// itself should it not format.
std::string builtIn(const char *pattern, const Kinds *kinds, ...) {
    va_list args;
    va_start(args, kinds);
    icu::UnicodeString text;
    bool formatted =
        brellog::catalogue::formatPattern(icu::UnicodeString::fromUTF8(pattern), *kinds, args, text);
    va_end(args);
    return formatted ? inDefaultCodepage(text) : pattern;
}

// The catalogue's text of message `code` of `table`, with the arguments of kinds; false
// when the catalogue cannot give it.
bool fromCatalogue(std::string &text, BrelLogResHandle catalogue, const char *table, int code, const char *kinds,
                   ...) {
    va_list args;
    va_start(args, kinds);
    char *formatted = nullptr;
    int status = brelLogResFormatMessage3(catalogue, "brellog", table, code, kinds, &formatted, args);
    va_end(args);
    if (status == BRELLOG_OK) text = formatted;
    brelLogResFreeErrorMessage(formatted);
    return status == BRELLOG_OK;
}

std::vector<std::string> cutAtMarks(const std::string &text) {
    std::vector<std::string> pieces(1);
    for (char byte : text) {
        if (byte == kMarkByte) pieces.emplace_back();
        else pieces.back() += byte;
    }
    return pieces;
}

void make(Texts &made) {
    BrelLogResHandle catalogue = nullptr;
    if (brelLogResOpenULResourceBundle(nullptr, nullptr, &catalogue) != BRELLOG_OK) catalogue = nullptr;
    const Kinds none, oneText{ArgKind::Text};
    for (const BuiltIn &status : kBuiltIn) {
        std::string text;
        if (!catalogue || !fromCatalogue(text, catalogue, "errorcodes", status.status, ""))
            text = builtIn(status.pattern, &none);
        made.known.emplace(status.status, std::move(text));
    }
    std::string unknown;
    if (!catalogue || !fromCatalogue(unknown, catalogue, "unknownstatus", 0, "t", kMark))
        unknown = builtIn(kBuiltInUnknown, &oneText, kMark);
    made.unknownPieces = cutAtMarks(unknown);
    if (catalogue) brelLogResCloseResourceBundle(catalogue);
}

struct UnknownStatuses;

const char *statusText(int status) {
    Texts &made = texts();
    std::call_once(made.made, [&made] { make(made); });
    auto known = ofTheTools(status) ? made.known.end() : made.known.find(status);
    if (known != made.known.end()) return known->second.c_str();
    return brellog::lasting::table<UnknownStatuses>().text(status, [&made](int number) {
        std::string text = made.unknownPieces.front();
        for (size_t piece = 1; piece < made.unknownPieces.size(); ++piece)
            text += std::to_string(number) + made.unknownPieces[piece];
        return text;
    });
}

// Should even that fail (out of memory), the English pattern as the library holds it.
const char *heldPattern(int status) {
    for (const BuiltIn &held : kBuiltIn) {
        if (held.status == status && !ofTheTools(status)) return held.pattern;
    }
    return kBuiltInUnknown;
}

}  // namespace

extern "C" const char *brelLogStatusText(int status) {
    return brellog::boundary::guardedValue(heldPattern(status), [status] { return statusText(status); });
}
