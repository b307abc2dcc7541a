/* The helpers that the tests of every folder share.
 * SPDX-License-Identifier: MIT */
#include "support.h"

#include <cstdio>

// Builds the message lines a test expects and captures what is written to a Unicode stream in a
// temporary file, which openCapture opens, captured reads back and closeCapture ends.
std::string toolMessage(const char *table, int64_t code) {
    return std::string("kylogcfg/") + table + "/" + std::to_string(code) + "\n";
}

std::string toolError(int64_t code) { return toolMessage("errorcodes", code); }

std::string libraryMessage(int64_t code) { return "brellog/errorcodes/" + std::to_string(code) + "\n"; }

std::string heading(int64_t number) { return toolMessage("messages", number); }

std::optional<std::string> textOf(const char *pointer) {
    return pointer ? std::optional<std::string>(pointer) : std::nullopt;
}

UFILE *openCapture() { return u_finit(tmpfile(), nullptr, "UTF-8"); }

std::string captured(UFILE *stream) {
    u_fflush(stream);
    FILE *file = u_fgetfile(stream);
    fflush(file);
    long end = ftell(file);
    std::string text(static_cast<size_t>(end), '\0');
    rewind(file);
    size_t got = fread(&text[0], 1, text.size(), file);
    text.resize(got);
    // Back to the end, so that later output is appended and the next ftell again gives the full
    // length.
    fseek(file, 0, SEEK_END);
    return text;
}

void closeCapture(UFILE *stream) {
    // The FILE is fetched first because u_fclose frees the stream but leaves a FILE passed to
    // u_finit open.
    FILE *file = u_fgetfile(stream);
    u_fclose(stream);
    fclose(file);
}
