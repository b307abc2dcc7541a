/* The store's text format: quoting of values and names, the one-pass parse and check
 * of a file into its buffer and section index, and the splices that rewrite one
 * section while every other byte of the file stays as it was.
 * SPDX-License-Identifier: MIT */
#include "text.h"

#include <cstdio>
#include <cstring>

namespace brellog::text {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the escape at raw[i] (just after the backslash); advances i past it.
bool unescape(std::string_view raw, size_t &i, std::string &value) {
    switch (raw[i++]) {
        case '\\': value += '\\'; return true;
        case '"': value += '"'; return true;
        case 'n': value += '\n'; return true;
        case 't': value += '\t'; return true;
        case 'r': value += '\r'; return true;
        case 'x': {
            if (i + 2 > raw.size()) return false;
            int high = hexDigit(raw[i]);
            int low = hexDigit(raw[i + 1]);
            if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
            value += static_cast<char>(high * 16 + low);
            i += 2;
            return true;
        }
        default: return false;
    }
}

bool unquote(std::string_view raw, std::string &value) {
    value.clear();
    size_t i = 1;
    while (i < raw.size()) {
        size_t plain = raw.find_first_of("\"\\", i);
        if (plain == std::string_view::npos) return false;
        value.append(raw.data() + i, plain - i);
        i = plain + 1;
        if (raw[plain] == '"') return i == raw.size();
        if (i == raw.size() || !unescape(raw, i, value)) return false;
    }
    return false;
}

struct Line {
    size_t start;
    size_t end;   // newline excluded
    size_t next;  // where the following line starts
};

Line lineAt(std::string_view text, size_t start) {
    const void *newline = memchr(text.data() + start, '\n', text.size() - start);
    if (!newline) return {start, text.size(), text.size()};
    size_t end = static_cast<size_t>(static_cast<const char *>(newline) - text.data());
    return {start, end, end + 1};
}

std::string_view lineText(std::string_view text, const Line &line) {
    return text.substr(line.start, line.end - line.start);
}

// The section id of a header's inner text ("originator 112"), by the file's rules.
bool parseHeader(std::string_view inner, const Rules &rules, SectionId &id) {
    size_t blank = inner.find_first_of(" \t");
    std::string_view kind = inner.substr(0, blank);
    std::string_view arg = blank == std::string_view::npos ? std::string_view() : trim(inner.substr(blank));
    for (const KindRule &rule : rules) {
        if (kind != rule.kind) continue;
        id.kind = kind;
        uint64_t number = 0;
        switch (rule.arg) {
            case ArgKind::None: id.arg.clear(); return arg.empty();
            case ArgKind::Number:
                if (!parseDecimal(arg, number)) return false;
                id.arg = std::to_string(number);
                return true;
            case ArgKind::Name: return decode(arg, id.arg) && !id.arg.empty();
        }
    }
    return false;
}

// A trimmed line that starts with "[" is a header, or a bad line.
bool readHeader(std::string_view line, const Rules &rules, SectionId &id) {
    return line.back() == ']' && parseHeader(trim(line.substr(1, line.size() - 2)), rules, id);
}

bool isHeader(std::string_view line) { return !line.empty() && line[0] == '['; }
bool isComment(std::string_view line) { return line.empty() || line[0] == '#' || line[0] == ';'; }

uint64_t hashOf(const SectionId &id) {
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::string_view text) {
        for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    };
    mix(id.kind);
    hash = (hash ^ 0xff) * 1099511628211ull;
    mix(id.arg);
    hash ^= hash >> 33;  // spread FNV's high bits over the low ones, which pick the slot
    hash *= 0xff51afd7ed558ccdull;
    return hash ^ (hash >> 33);
}

uint8_t tagOf(uint64_t hash) { return static_cast<uint8_t>(hash >> 56); }

// How many lines start with "[": what the index is sized for before the parse.
size_t headerCandidates(std::string_view text) {
    size_t count = !text.empty() && text[0] == '[';
    const char *at = text.data();
    const char *end = text.data() + text.size();
    while ((at = static_cast<const char *>(memmem(at, static_cast<size_t>(end - at), "\n[", 2)))) {
        ++count;
        at += 2;
    }
    return count;
}

std::string join(const std::vector<std::string> &lines, bool finalNewline) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || finalNewline) out += '\n';
    }
    return out;
}

// Where the bytes of a section's header and keys end: after its last key line, or after
// its header when it has no key. Lines after it (comments, blanks) are not the section's.
size_t lastKeyEnd(const Section &section) {
    return section.entries.empty() ? section.headerEnd : section.entries.back().end;
}

// The state of the parse inside a file.
enum class InSection { None, Good, Refused };

struct ParseState {
    const Rules &rules;
    Checker *checker;
    InSection in = InSection::None;
    SectionId id;
};

}  // namespace

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::string quote(std::string_view value) {
    std::string out = "\"";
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

bool decode(std::string_view raw, std::string &value) {
    if (!raw.empty() && raw[0] == '"') return unquote(raw, value);
    value.assign(raw.data(), raw.size());
    return true;
}

bool parseDecimal(std::string_view text, uint64_t &number) {
    if (text.empty() || text.size() > 20) return false;
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        if (number > (UINT64_MAX - digit) / 10) return false;
        number = number * 10 + digit;
    }
    return true;
}

std::string headerLine(const SectionId &id, ArgKind arg) {
    switch (arg) {
        case ArgKind::None: return "[" + id.kind + "]";
        case ArgKind::Number: return "[" + id.kind + " " + id.arg + "]";
        case ArgKind::Name: break;
    }
    return "[" + id.kind + " " + quote(id.arg) + "]";
}

std::string keyLine(std::string_view key, std::string_view raw) {
    std::string line(key);
    line += " = ";
    line += raw;
    return line;
}

/* ---- the document and its index ---- */

size_t Document::nextHeader(size_t from) const {
    std::string_view text = content_;
    for (size_t at = from; at < text.size();) {
        Line line = lineAt(text, at);
        if (isHeader(trim(lineText(text, line)))) return line.start;
        at = line.next;
    }
    return text.size();
}

size_t Document::headerAt(size_t offset, SectionId &id) const {
    Line line = lineAt(content_, offset);
    readHeader(trim(lineText(content_, line)), *rules_, id);  // checked when the file was parsed
    return line.next;
}

Section Document::sectionAt(size_t offset) const {
    std::string_view text = content_;
    Section section;
    section.start = offset;
    section.headerEnd = lineAt(text, offset).end;
    size_t at = headerAt(offset, section.id);
    while (at < text.size()) {
        Line line = lineAt(text, at);
        std::string_view body = trim(lineText(text, line));
        if (isHeader(body)) break;
        if (!isComment(body)) {
            size_t equals = body.find('=');
            section.entries.push_back({trim(body.substr(0, equals)), trim(body.substr(equals + 1)), line.start, line.end});
        }
        at = line.next;
    }
    section.end = at;
    return section;
}

size_t Document::slotOf(const SectionId &id) const {
    uint64_t hash = hashOf(id);
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        if (slots_[i] == 0) return i;
        if (tags_[i] != tagOf(hash)) continue;
        SectionId other;
        headerAt(slots_[i] - 1, other);
        if (other == id) return i;
    }
}

void Document::grow() {
    std::vector<uint32_t> old = std::move(slots_);
    slots_.assign(old.size() * 2, 0);
    tags_.assign(slots_.size(), 0);
    SectionId id;
    for (uint32_t slot : old) {
        if (slot == 0) continue;
        headerAt(slot - 1, id);
        size_t i = slotOf(id);
        slots_[i] = slot;
        tags_[i] = tagOf(hashOf(id));
    }
}

bool Document::insert(const SectionId &id, size_t offset) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    size_t i = slotOf(id);
    if (slots_[i] != 0) return false;
    slots_[i] = static_cast<uint32_t>(offset + 1);
    tags_[i] = tagOf(hashOf(id));
    ++count_;
    return true;
}

std::optional<Section> Document::find(const SectionId &id) const {
    if (slots_.empty()) return std::nullopt;
    uint32_t slot = slots_[slotOf(id)];
    if (slot == 0) return std::nullopt;
    return sectionAt(slot - 1);
}

namespace {

// Reads a header line; its section stays refused until every check has passed.
bool readSection(ParseState &state, std::string_view line) {
    state.in = InSection::Refused;
    return line.find('\0') == std::string_view::npos && readHeader(line, state.rules, state.id);
}

bool checkSection(ParseState &state) {
    if (state.checker && !state.checker->section(state.id)) return false;
    state.in = InSection::Good;
    return true;
}

bool goodEntry(const ParseState &state, std::string_view line) {
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || state.in == InSection::None) return false;
    std::string_view key = trim(line.substr(0, equals));
    if (key.empty() || line.find('\0') != std::string_view::npos) return false;
    // The lines of a refused section are not checked again: its header is the fault.
    return state.in == InSection::Refused || !state.checker || state.checker->entry(key, trim(line.substr(equals + 1)));
}

}  // namespace

size_t parse(std::string content, const Rules &rules, Checker *checker, Document &doc,
             std::vector<size_t> *badLines) {
    doc = Document();
    if (content.size() >= UINT32_MAX) return 1;
    size_t slots = 16;
    while (slots * 3 < (headerCandidates(content) + 1) * 4) slots *= 2;
    doc.content_ = std::move(content);
    doc.rules_ = &rules;
    doc.slots_.assign(slots, 0);
    doc.tags_.assign(slots, 0);
    std::string_view text = doc.content_;
    ParseState state{rules, checker, InSection::None, {}};
    size_t firstBad = 0;
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
        Line line = lineAt(text, at);
        at = line.next;
        ++number;
        std::string_view body = trim(lineText(text, line));
        if (isComment(body)) continue;
        // insert refuses a section that holds the same record as an earlier one
        bool good = isHeader(body) ? readSection(state, body) && doc.insert(state.id, line.start) && checkSection(state)
                                   : goodEntry(state, body);
        if (good) continue;
        if (!firstBad) firstBad = number;
        if (!badLines) return firstBad;
        badLines->push_back(number);
    }
    return firstBad;
}

/* ---- splices ---- */

std::string applied(std::string_view content, const Splice &splice) {
    std::string out(content.substr(0, splice.offset));
    out += splice.text;
    out += content.substr(splice.offset + splice.length);
    return out;
}

bool changesNothing(std::string_view content, const Splice &splice) {
    return content.substr(splice.offset, splice.length) == splice.text;
}

namespace {

Splice appendSection(std::string_view content, const std::string &header, const std::vector<KeyEdit> &edits,
                     const std::string &opening) {
    Splice splice;
    splice.offset = content.size();
    if (content.empty()) {
        splice.text = opening;
    } else {
        bool finalNewline = content.back() == '\n';
        std::string_view body = finalNewline ? content.substr(0, content.size() - 1) : content;
        size_t lastLine = body.rfind('\n');
        lastLine = lastLine == std::string_view::npos ? 0 : lastLine + 1;
        if (!finalNewline) splice.text += '\n';
        if (!trim(body.substr(lastLine)).empty()) splice.text += '\n';  // a blank line before the new section
    }
    splice.text += header + '\n';
    for (const KeyEdit &edit : edits) {
        if (edit.raw) splice.text += keyLine(edit.key, *edit.raw) + '\n';
    }
    return splice;
}

// The first edit of the entry's key; marks it as present in the section.
const KeyEdit *editFor(const Entry &entry, const std::vector<KeyEdit> &edits, std::vector<bool> &present) {
    for (size_t e = 0; e < edits.size(); ++e) {
        if (edits[e].key != entry.key) continue;
        present[e] = true;
        return &edits[e];
    }
    return nullptr;
}

// Rewrites the lines from the header to the last key, then adds the keys not yet there.
Splice editSection(std::string_view content, const Section &section, const std::vector<KeyEdit> &edits) {
    size_t last = lastKeyEnd(section);
    bool newlineAfter = last < content.size();
    std::vector<bool> present(edits.size(), false);
    std::vector<std::string> out;
    size_t entry = 0;
    for (size_t at = section.start;;) {
        Line line = lineAt(content, at);
        const KeyEdit *edit = nullptr;
        if (entry < section.entries.size() && section.entries[entry].start == line.start) {
            edit = editFor(section.entries[entry++], edits, present);
        }
        if (!edit || edit->keep) {
            out.emplace_back(lineText(content, line));
        } else if (edit->raw) {
            out.push_back(keyLine(edit->key, *edit->raw));
        }
        if (line.end == last) break;
        at = line.next;
    }
    for (size_t e = 0; e < edits.size(); ++e) {
        if (!present[e] && !edits[e].keep && edits[e].raw) out.push_back(keyLine(edits[e].key, *edits[e].raw));
    }
    return {section.start, last + newlineAfter - section.start, join(out, newlineAfter)};
}

}  // namespace

Splice withSection(const Document &doc, const SectionId &id, const std::string &header,
                   const std::vector<KeyEdit> &edits, const std::string &opening) {
    std::optional<Section> section = doc.find(id);
    if (!section) return appendSection(doc.content(), header, edits, opening);
    return editSection(doc.content(), *section, edits);
}

Splice withoutSection(const Document &doc, const Section &section) {
    size_t last = lastKeyEnd(section);
    bool newlineAfter = last < doc.content().size();
    Splice splice{section.start, last + newlineAfter - section.start, ""};
    // A file that ends without a newline keeps ending without one.
    if (!newlineAfter && splice.offset > 0) {
        --splice.offset;
        ++splice.length;
    }
    return splice;
}

}  // namespace brellog::text
