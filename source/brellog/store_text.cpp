/* The store's text format: quoting of values and names, parsing of a file into
 * lines, sections and keys, and the rewriting of one section that leaves every
 * other line of the file as it was. */
#include "store_text.h"

#include <cstdio>
#include <map>

namespace brellog::text {
namespace {

// Carriage return counts as a blank, so files with CRLF line ends parse like others.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the escape at raw[i] (just after the backslash); advances i past it.
bool unescape(const std::string &raw, size_t &i, std::string &value) {
    switch (raw[i++]) {
        case '\\': value += '\\'; return true;
        case '"': value += '"'; return true;
        case 'n': value += '\n'; return true;
        case 't': value += '\t'; return true;
        case 'r': value += '\r'; return true;
        case 'x': {
            // i stands on the first hex digit and two must remain; in "\x4" the second would be
            // the closing quote, which hexDigit refuses.
            if (i + 2 > raw.size()) return false;
            int high = hexDigit(raw[i]);
            int low = hexDigit(raw[i + 1]);
            // \x00 is refused, so no escape can put a NUL into a value that may later be used as a
            // C string.
            if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
            value += static_cast<char>(high * 16 + low);
            i += 2;
            return true;
        }
        default: return false;
    }
}

// The caller has checked that raw starts with a quote, so reading begins at 1. On failure value
// holds whatever was decoded so far.
bool unquote(const std::string &raw, std::string &value) {
    value.clear();
    size_t i = 1;
    while (i < raw.size()) {
        char c = raw[i++];
        // The closing quote must be the last character: "a" followed by anything else is
        // malformed.
        if (c == '"') return i == raw.size();
        if (c != '\\') {
            value += c;
        } else if (i == raw.size() || !unescape(raw, i, value)) {
            return false;
        }
    }
    return false;
}

// A newline ends a line rather than starting another: "a\n" gives one line and "a\n\n" gives two,
// the second empty. finalNewline records what the lines cannot show, so that join can restore the
// text exactly.
std::vector<std::string> splitLines(const std::string &content, bool &finalNewline) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    finalNewline = content.empty() || content.back() == '\n';
    return lines;
}

std::string join(const std::vector<std::string> &lines, bool finalNewline) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || finalNewline) out += '\n';
    }
    return out;
}

// The section id of a header's inner text ("originator 112"), by the file's rules.
bool parseHeader(const std::string &inner, const std::vector<KindRule> &rules, SectionId &id) {
    size_t blank = inner.find_first_of(" \t");
    id.kind = inner.substr(0, blank);
    std::string arg = blank == std::string::npos ? "" : trim(inner.substr(blank));
    for (const KindRule &rule : rules) {
        if (id.kind != rule.kind) continue;
        uint64_t number = 0;
        switch (rule.arg) {
            case ArgKind::None: id.arg.clear(); return arg.empty();
            case ArgKind::Number:
                if (!parseDecimal(arg, number)) return false;
                // Written back from the number, so [originator 0112] and [originator 112] get the
                // same id and count as duplicates.
                id.arg = std::to_string(number);
                return true;
            // The name may be quoted or bare, but an empty one is refused.
            case ArgKind::Name: return decode(arg, id.arg) && !id.arg.empty();
        }
    }
    return false;
}

// The line after which new keys of the section go: its last key, or its header.
size_t lastKeyLine(const Section &section) {
    return section.entries.empty() ? section.header : section.entries.back().line;
}

}  // namespace

std::string trim(const std::string &text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Newlines are escaped, so a quoted value stays on one line of the file. Bytes from 0x80 up pass
// unchanged, which keeps UTF-8 text readable.
std::string quote(const std::string &value) {
    std::string out = "\"";
    // Unsigned, because with a signed char bytes from 0x80 up would be negative and fall under the
    // c < 0x20 test.
    for (unsigned char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char escaped[5];
                    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

bool decode(const std::string &raw, std::string &value) {
    if (!raw.empty() && raw[0] == '"') return unquote(raw, value);
    value = raw;
    return true;
}

// The largest value, 18446744073709551615, has 20 digits, so longer text is refused, even if it
// only has leading zeros. On failure number may hold a partial result.
bool parseDecimal(const std::string &text, uint64_t &number) {
    if (text.empty() || text.size() > 20) return false;
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, since unsigned overflow wraps silently. After
        // 1844674407370955161 a digit 5 passes, the limit being the same number, but 6 lowers the
        // limit to 1844674407370955160 and is refused.
        if (number > (UINT64_MAX - digit) / 10) return false;
        number = number * 10 + digit;
    }
    return true;
}

namespace {

// A kind read from a header cannot contain a newline, so the first one separates kind from
// argument even when a decoded name has newlines of its own.
std::string indexKey(const SectionId &id) { return id.kind + '\n' + id.arg; }

}  // namespace

// The pointer leads into sections and is valid only while the document lives and is not changed.
const Section *Document::find(const SectionId &id) const {
    auto found = index.find(indexKey(id));
    return found == index.end() ? nullptr : &sections[found->second];
}

// Stops at the first bad line, leaving doc partly filled, so its content counts only when the
// result is true.
bool parse(const std::string &content, const std::vector<KindRule> &rules, Document &doc) {
    doc = Document();
    doc.lines = splitLines(content, doc.finalNewline);
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        std::string line = trim(doc.lines[i]);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            Section section;
            if (line.back() != ']' || !parseHeader(trim(line.substr(1, line.size() - 2)), rules, section.id))
                return false;
            // The index receives the position the section is about to take, so this must run
            // before the push_back; emplace fails when the same record was already seen.
            if (!doc.index.emplace(indexKey(section.id), doc.sections.size()).second) return false;
            // A section runs up to the next header, so comments and blank lines before that header
            // belong to the section above.
            if (!doc.sections.empty()) doc.sections.back().end = i;
            section.header = i;
            doc.sections.push_back(std::move(section));
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos || doc.sections.empty()) return false;
        std::string key = trim(line.substr(0, equals));
        if (key.empty()) return false;
        // Only the first equals sign divides the line: "a = b=c" has the raw value "b=c". A
        // repeated key is kept as a further entry, and an empty value is allowed.
        doc.sections.back().entries.push_back({key, trim(line.substr(equals + 1)), i});
    }
    if (!doc.sections.empty()) doc.sections.back().end = doc.lines.size();
    return true;
}

std::string headerLine(const SectionId &id, ArgKind arg) {
    switch (arg) {
        case ArgKind::None: return "[" + id.kind + "]";
        case ArgKind::Number: return "[" + id.kind + " " + id.arg + "]";
        case ArgKind::Name: break;
    }
    // Names are always quoted, so one with blanks, brackets or newlines still reads back as a
    // single argument.
    return "[" + id.kind + " " + quote(id.arg) + "]";
}

// raw is written as it stands, so the caller must already have quoted text that needs it; a
// newline in it would split the line.
std::string keyLine(const std::string &key, const std::string &raw) { return key + " = " + raw; }

std::string withSection(const Document &doc, const SectionId &id, const std::string &header,
                        const std::vector<KeyEdit> &edits) {
    const Section *section = doc.find(id);
    std::vector<std::string> out;
    if (!section) {
        out = doc.lines;
        // Sets the new section off with an empty line, unless the file is empty or already ends
        // with a blank one.
        if (!out.empty() && !trim(out.back()).empty()) out.emplace_back();
        out.push_back(header);
        for (const KeyEdit &edit : edits) {
            if (edit.raw) out.push_back(keyLine(edit.key, *edit.raw));
        }
        return join(out, true);
    }
    std::map<size_t, const Entry *> entryAt;
    for (const Entry &entry : section->entries) entryAt[entry.line] = &entry;
    std::vector<bool> present(edits.size(), false);
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        auto found = entryAt.find(i);
        const KeyEdit *edit = nullptr;
        if (found != entryAt.end() && i > section->header && i < section->end) {
            for (size_t e = 0; e < edits.size() && !edit; ++e) {
                // The first edit with this key wins. A key that stands twice in the section
                // matches the same edit both times, so both lines are replaced or deleted.
                if (edits[e].key != found->second->key) continue;
                edit = &edits[e];
                present[e] = true;
            }
        }
        if (!edit || edit->keep) {
            out.push_back(doc.lines[i]);
        } else if (edit->raw) {
            out.push_back(keyLine(edit->key, *edit->raw));
        }
        // Judged by the old line's index, so new keys find their place even when the last key's
        // line was just deleted. Every entry has been passed by then, so present is complete.
        if (i != lastKeyLine(*section)) continue;
        for (size_t e = 0; e < edits.size(); ++e) {
            if (!present[e] && !edits[e].keep && edits[e].raw) out.push_back(keyLine(edits[e].key, *edits[e].raw));
        }
    }
    return join(out, doc.finalNewline);
}

// Comments between the header and the last key go too; those above the header or after the last
// key stay. Without such a section the text comes back unchanged.
std::string withoutSection(const Document &doc, const SectionId &id) {
    const Section *section = doc.find(id);
    std::vector<std::string> out;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        if (!section || i < section->header || i > lastKeyLine(*section)) out.push_back(doc.lines[i]);
    }
    return join(out, doc.finalNewline);
}

}  // namespace brellog::text
