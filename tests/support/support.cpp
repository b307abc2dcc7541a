/* The helpers that the tests of every folder share.
 * SPDX-License-Identifier: MIT */
#include "support.h"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string toolMessage(const char *table, int64_t code) {
    return std::string("kylogcfg/") + table + "/" + std::to_string(code) + "\n";
}

std::string toolError(int64_t code) { return toolMessage("errorcodes", code); }

std::string libraryMessage(int64_t code) { return "brellog/errorcodes/" + std::to_string(code) + "\n"; }

std::string heading(int64_t number) { return toolMessage("messages", number); }

std::optional<std::string> textOf(const char *pointer) {
    return pointer ? std::optional<std::string>(pointer) : std::nullopt;
}

// u_finit only borrows the temporary file, so closing the stream leaves the file open;
// closeCapture has to close both.
UFILE *openCapture() { return u_finit(tmpfile(), nullptr, "UTF-8"); }

std::string captured(UFILE *stream) {
    // Text passes through two buffers, ICU's and then stdio's, so they are flushed in that order
    // before the position is taken as the length.
    u_fflush(stream);
    FILE *file = u_fgetfile(stream);
    fflush(file);
    long end = ftell(file);
    std::string text(static_cast<size_t>(end), '\0');
    rewind(file);
    size_t got = fread(&text[0], 1, text.size(), file);
    text.resize(got);
    // Back to the end, so that later writes append and a further call again returns everything
    // from the start.
    fseek(file, 0, SEEK_END);
    return text;
}

void closeCapture(UFILE *stream) {
    // The file must be fetched first, since u_fclose frees the stream that knows it.
    FILE *file = u_fgetfile(stream);
    u_fclose(stream);
    fclose(file);
}

namespace {

bool obeyable(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || (c >= 0x200b && c <= 0x200f) ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2060 && c <= 0x2069) || c == 0xfeff;
}

std::string hex(unsigned value) {
    char text[16];
    snprintf(text, sizeof text, "%04X", value);
    return text;
}

}  // namespace

/* The text is converted a character at a time, so that the offset of a byte that does not
 * convert is known. */
std::string rawControlIn(const std::string &text, const char *codepage, const std::u32string &allowed) {
    iconv_t converter = iconv_open("UTF-32LE", codepage);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::string("no converter from ") + codepage;
    std::string found;
    char *in = const_cast<char *>(text.data());
    size_t left = text.size();
    while (left > 0 && found.empty()) {
        size_t offset = text.size() - left;
        char32_t c = 0;
        char *out = reinterpret_cast<char *>(&c);
        size_t room = sizeof c;
        // There is room for just one character, so with more text left iconv converts one and then
        // returns -1 for want of space. That is why room is tested before done: for "a\x07" the
        // second pass finds "U+0007 at offset 1".
        size_t done = iconv(converter, &in, &left, &out, &room);
        if (room == 0) {
            if (obeyable(c) && allowed.find(c) == std::u32string::npos) {
                found = "U+" + hex(static_cast<unsigned>(c)) + " at offset " + std::to_string(offset);
            }
        } else if (done == static_cast<size_t>(-1)) {
            // hex pads to four digits, so 0xFF gives "00FF" and substr(2) keeps "FF". A sequence
            // cut short at the end of the text lands here too.
            found = "byte 0x" + hex(static_cast<unsigned char>(text[offset])).substr(2) + " at offset " +
                    std::to_string(offset) + " is no character of " + codepage;
        } else {
            // Input was consumed without yielding a character, so nothing is left to check.
            break;
        }
    }
    iconv_close(converter);
    return found;
}

bool haveStrace() { return system("strace -V >/dev/null 2>&1") == 0; }

bool straceRequired() {
    const char *required = getenv("KYLOG_REQUIRE_STRACE");
    // Only the exact value "1" counts; unset, empty or "true" lets the test be skipped.
    return required != nullptr && strcmp(required, "1") == 0;
}
