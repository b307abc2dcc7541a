/* The one rule of what reaches a terminal (shown.h): the table of the characters shown
 * escaped, the reading of a text's characters in the run's codepage, and the two writers
 * of the rule, for a terminal and for a JSON document.
 * SPDX-License-Identifier: MIT */
#include "shown.h"

#include <cstdio>

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include "argdata.h"

namespace {

struct Range {
    UChar32 first;
    UChar32 last;
};

/* Every character shown escaped, in ascending order. */
const Range ESCAPED[] = {
    {0x0000, 0x001F}, /* C0 controls */
    {0x007F, 0x009F}, /* DEL and the C1 controls */
    {0x061C, 0x061C}, /* Arabic letter mark */
    {0x200B, 0x200F}, /* zero-width space and joiners, left-to-right and right-to-left marks */
    {0x202A, 0x202E}, /* bidirectional embeddings, overrides and their pop */
    {0x2060, 0x2069}, /* word joiner, invisible operators, bidirectional isolates */
    {0xFEFF, 0xFEFF}, /* zero-width no-break space */
};

bool isEscaped(UChar32 c) {
    for (const Range &range : ESCAPED) {
        if (c < range.first) return false;
        if (c <= range.last) return true;
    }
    return false;
}

/* One character of a text: its length in bytes, and whether it is shown as it is. A byte
 * that begins no character of the codepage is a "character" of its own that is not. */
struct Character {
    size_t length;
    bool passes;
};

/* The UTF-8 character at `at` as ICU reads it: only the shortest form of a scalar value
 * is one, and a sequence that is none ends at its first byte that does not fit. */
Character utf8Character(const unsigned char *at, const unsigned char *end, UChar32 &c) {
    int32_t length = end - at < 4 ? static_cast<int32_t>(end - at) : 4;
    int32_t read = 0;
    U8_NEXT(at, read, length, c);
    return {static_cast<size_t>(read), c >= 0 && !isEscaped(c)};
}

/* How a text's characters are read: ASCII as it is, other bytes in the run's codepage,
 * which is looked up at the first of them. A codepage other than UTF-8 is read by its ICU
 * converter (whose tables are in the program, the static one included), which is told to
 * report bytes that are none of its characters rather than replace them. */
struct Reader {
    bool opened = false;
    bool utf8 = false;
    icu::LocalUConverterPointer converter;
};

/* Whether the run's codepage is UTF-8, asked of ICU once for each codepage the run names
 * (userCodepage is set once at the start; the tests change it). */
bool codepageIsUtf8(void) {
    static const char *askedFor = nullptr;
    static bool asked = false;
    static bool utf8 = false;
    if (!asked || askedFor != userCodepage) {
        utf8 = ucnv_compareNames(userCodepage != nullptr ? userCodepage : ucnv_getDefaultName(), "UTF-8") == 0;
        askedFor = userCodepage;
        asked = true;
    }
    return utf8;
}

void openCodepage(Reader &reader) {
    reader.opened = true;
    reader.utf8 = codepageIsUtf8();
    if (reader.utf8) return;
    const char *codepage = userCodepage != nullptr ? userCodepage : ucnv_getDefaultName();
    UErrorCode status = U_ZERO_ERROR;
    reader.converter.adoptInstead(ucnv_open(codepage, &status));
    if (reader.converter.isValid()) {
        ucnv_setToUCallBack(reader.converter.getAlias(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    /* without a converter every byte beyond ASCII is escaped */
    if (U_FAILURE(status)) reader.converter.adoptInstead(nullptr);
}

bool isPrivateUse(UChar32 c) { return c >= 0xE000 && c <= 0xF8FF; }

/* The character at `at` as the codepage's converter reads it. A pair of bytes in a row of
 * EUC-CN that holds no character, which ICU maps to private use (as GBK's user-defined
 * rows), counts as none, as the locale's charmap has it. */
Character codepageCharacter(UConverter *converter, const unsigned char *at, const unsigned char *end) {
    if (converter == nullptr) return {1, false};
    const char *from = reinterpret_cast<const char *>(at);
    const char *source = from;
    UErrorCode status = U_ZERO_ERROR;
    UChar32 c = ucnv_getNextUChar(converter, &source, reinterpret_cast<const char *>(end), &status);
    size_t length = source > from ? static_cast<size_t>(source - from) : 1;
    if (U_FAILURE(status)) {
        ucnv_reset(converter);
        return {length, false};
    }
    return {length, !isEscaped(c) && !isPrivateUse(c)};
}

Character readCharacter(Reader &reader, const unsigned char *at, const unsigned char *end) {
    if (*at < 0x80) return {1, !isEscaped(*at)};
    if (!reader.opened) openCodepage(reader);
    UChar32 c = 0;
    return reader.utf8 ? utf8Character(at, end, c) : codepageCharacter(reader.converter.getAlias(), at, end);
}

/* The text being shown. A backslash is written once what follows it is known. */
struct Shown {
    std::string text;
    bool backslash = false;
};

/* The backslash met last, now that what is shown after it begins with next ('\0' for nothing). */
void settleBackslash(Shown &shown, char next) {
    if (!shown.backslash) return;
    shown.text += next == 'x' || next == '\\' ? "\\\\" : "\\";
    shown.backslash = false;
}

void appendAsIs(Shown &shown, const unsigned char *from, const unsigned char *to) {
    if (from == to) return;
    settleBackslash(shown, static_cast<char>(*from));
    shown.text.append(reinterpret_cast<const char *>(from), static_cast<size_t>(to - from));
}

void appendEscaped(Shown &shown, const unsigned char *from, const unsigned char *to) {
    static const char digits[] = "0123456789ABCDEF";
    settleBackslash(shown, '\\');
    for (; from < to; ++from) {
        const char escape[4] = {'\\', 'x', digits[*from >> 4], digits[*from & 0xf]};
        shown.text.append(escape, sizeof escape);
    }
}

}  // namespace

/* The bytes shown as they are are copied in runs. */
std::string ShownText(std::string_view text) {
    Shown shown;
    shown.text.reserve(text.size());
    Reader reader;
    const unsigned char *at = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *end = at + text.size();
    const unsigned char *kept = at; /* the start of the run shown as it is */
    while (at < end) {
        if (*at >= 0x20 && *at < 0x7f && *at != '\\') { /* printable ASCII: most of most texts */
            ++at;
            continue;
        }
        if (*at == '\\') {
            appendAsIs(shown, kept, at);
            settleBackslash(shown, '\\');
            shown.backslash = true;
            kept = ++at;
            continue;
        }
        Character character = readCharacter(reader, at, end);
        if (!character.passes) {
            appendAsIs(shown, kept, at);
            appendEscaped(shown, at, at + character.length);
            kept = at + character.length;
        }
        at += character.length;
    }
    appendAsIs(shown, kept, end);
    settleBackslash(shown, '\0');
    return shown.text;
}

bool ShownAsIs(std::string_view text) {
    Reader reader;
    const unsigned char *at = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *end = at + text.size();
    while (at < end) {
        Character character = readCharacter(reader, at, end);
        if (!character.passes) return false;
        at += character.length;
    }
    return true;
}

/* The document's ASCII is passed over: it is its structure (whose blanks and newlines are
 * C0 bytes that must stay) and its strings, in which dump escaped the C0 controls. */
std::string ShownJson(std::string_view document) {
    std::string shown;
    shown.reserve(document.size());
    const unsigned char *begin = reinterpret_cast<const unsigned char *>(document.data());
    const unsigned char *end = begin + document.size();
    const unsigned char *kept = begin;
    for (const unsigned char *at = begin; at < end;) {
        if (*at < 0x7f) {
            ++at;
            continue;
        }
        UChar32 c = 0;
        Character character = utf8Character(at, end, c);
        if (c >= 0 && !character.passes) {
            char escape[16];
            snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            shown.append(reinterpret_cast<const char *>(kept), static_cast<size_t>(at - kept));
            shown += escape;
            kept = at + character.length;
        }
        at += character.length;
    }
    shown.append(reinterpret_cast<const char *>(kept), static_cast<size_t>(end - kept));
    return shown;
}
