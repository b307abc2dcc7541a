/* The diff of a run: every file that the run changed, or in a dry run would change, as a
 * unified diff with three lines of context (the form patch reads), printed after the
 * run's messages. The edit script comes from the dtl library. A file's path and lines
 * are shown as they are, so that patch applies the diff, unless one holds a character
 * that ShownText escapes: that path or line alone is shown as ShownText shows it.
 * SPDX-License-Identifier: MIT */
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <dtl/dtl.hpp>

#include "messages.h"
#include "operations.h"
#include "shown.h"

namespace {

using Lines = std::vector<std::string_view>;
using Diff = dtl::Diff<std::string_view, Lines>;

const size_t CONTEXT_LINES = 3;

/* A text's lines, each with its newline; only the last may lack one. */
Lines linesOf(std::string_view text) {
    Lines lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

void appendShown(std::string &diff, std::string_view text) {
    if (ShownAsIs(text)) {
        diff += text;
    } else {
        diff += ShownText(text);
    }
}

/* The end of a line as it is: its newline, with the CR before it in a file of CR LF
 * lines, or the CR of a last line without a newline. A newline always follows it in the
 * diff, so the CR moves no text that follows. */
std::string_view endOf(std::string_view line) {
    size_t length = !line.empty() && line.back() == '\n' ? 1 : 0;
    if (line.size() > length && line[line.size() - 1 - length] == '\r') ++length;
    return line.substr(line.size() - length);
}

void appendLine(std::string &diff, char mark, std::string_view line) {
    std::string_view end = endOf(line);
    diff += mark;
    appendShown(diff, line.substr(0, line.size() - end.size()));
    diff += end;
    if (line.empty() || line.back() != '\n') diff += "\n\\ No newline at end of file\n";
}

/* A hunk's range: its first line (the line before it for an empty range) and its length. */
std::string range(long long first, long long count) {
    return std::to_string(count == 0 && first > 0 ? first - 1 : first) + "," + std::to_string(count);
}

void appendHeader(std::string &diff, long long a, long long b, long long c, long long d) {
    diff += "@@ -" + range(a, b) + " +" + range(c, d) + " @@\n";
}

/* A file created or removed, or emptied or filled: one hunk of every line. */
void appendWhole(std::string &diff, const Lines &before, const Lines &after) {
    long long removed = static_cast<long long>(before.size());
    long long added = static_cast<long long>(after.size());
    appendHeader(diff, removed ? 1 : 0, removed, added ? 1 : 0, added);
    for (std::string_view line : before) appendLine(diff, '-', line);
    for (std::string_view line : after) appendLine(diff, '+', line);
}

size_t commonPrefix(const Lines &a, const Lines &b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

size_t commonSuffix(const Lines &a, const Lines &b, size_t prefix) {
    size_t n = 0;
    while (n < a.size() - prefix && n < b.size() - prefix && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return n;
}

char markOf(long long type) { return type == dtl::SES_ADD ? '+' : type == dtl::SES_DELETE ? '-' : ' '; }

/* The hunks of two texts. The lines both share at their start and end are set aside first,
 * all but the context, so that a small change of a large file costs little. */
void appendHunks(std::string &diff, const Lines &before, const Lines &after) {
    size_t prefix = commonPrefix(before, after);
    size_t suffix = commonSuffix(before, after, prefix);
    size_t first = prefix > CONTEXT_LINES ? prefix - CONTEXT_LINES : 0;
    size_t kept = suffix < CONTEXT_LINES ? suffix : CONTEXT_LINES;
    Lines a(before.begin() + first, before.end() - (suffix - kept));
    Lines b(after.begin() + first, after.end() - (suffix - kept));
    Diff edits(a, b);
    edits.compose();
    edits.composeUnifiedHunks();
    long long offset = static_cast<long long>(first);
    for (const auto &hunk : edits.getUniHunks()) {
        appendHeader(diff, hunk.a + offset, hunk.b, hunk.c + offset, hunk.d);
        for (const auto &line : hunk.common[0]) appendLine(diff, ' ', line.first);
        for (const auto &line : hunk.change) appendLine(diff, markOf(line.second.type), line.first);
        for (const auto &line : hunk.common[1]) appendLine(diff, ' ', line.first);
    }
}

}  // namespace

std::string UnifiedDiff(const char *path, const char *before, size_t beforeLength, const char *after,
                        size_t afterLength) {
    std::string_view old = before ? std::string_view(before, beforeLength) : std::string_view();
    std::string_view now = after ? std::string_view(after, afterLength) : std::string_view();
    if (before && after && old == now) return "";
    std::string diff = "--- ";
    appendShown(diff, before ? path : "/dev/null");
    diff += "\n+++ ";
    appendShown(diff, after ? path : "/dev/null");
    diff += "\n";
    Lines oldLines = linesOf(old);
    Lines newLines = linesOf(now);
    if (oldLines.empty() || newLines.empty()) {
        appendWhole(diff, oldLines, newLines);
    } else {
        appendHunks(diff, oldLines, newLines);
    }
    return diff;
}

void PrintChanges(void) {
    const BrelLogFileChange *changes = nullptr;
    uint64_t count = 0;
    if (brelLogGetChanges(&changes, &count) != 0) return;
    u_fflush(hresource.out);
    errno = 0;
    for (uint64_t i = 0; i < count; i++) {
        const BrelLogFileChange &change = changes[i];
        std::string diff =
            UnifiedDiff(change.path, change.before, change.beforeLength, change.after, change.afterLength);
        fwrite(diff.data(), 1, diff.size(), stdout);
    }
    fflush(stdout);
    NoteOutputFailure(stdout);
}
