/* The store's text format: quoting of values and names, the one-pass parse and check
 * of a file into its buffer and section index, and the splices that rewrite one
 * section while every other byte of the file stays as it was.
 * SPDX-License-Identifier: MIT */
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "numbers.h"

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

// Unescapes the quoted raw (its quotes included) into value.
bool unquote(std::string_view raw, std::string &value) {
    value.clear();
    size_t i = 1;
    while (i < raw.size()) {
        size_t plain = i;
        while (plain < raw.size() && raw[plain] != '"' && raw[plain] != '\\') ++plain;
        if (plain == raw.size()) return false;
        value.append(raw.data() + i, plain - i);
        i = plain + 1;
        if (raw[plain] == '"') return i == raw.size();
        if (i == raw.size() || !unescape(raw, i, value)) return false;
    }
    return false;
}

// The inner text of a quoted raw value that holds no escape and ends at its closing quote.
bool plainQuoted(std::string_view raw, std::string_view &value) {
    size_t close = raw.find('"', 1);
    if (close != raw.size() - 1 || raw.find('\\', 1) < close) return false;
    value = raw.substr(1, close - 1);
    return true;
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

// Where the first byte at or after `at` that is no blank is; the size when there is none.
size_t firstNonBlank(std::string_view text, size_t at) {
    while (at < text.size() && isBlank(text[at])) ++at;
    return at;
}

// What one line of a file is, read in one pass over its bytes.
enum class LineKind { Blank, Header, Entry, NoEquals };

struct ScannedLine {
    LineKind kind;
    std::string_view body;   // a header's trimmed line, or an entry's key
    std::string_view value;  // an entry's value, blanks trimmed
    size_t end;              // one past the line's last byte, newline excluded
    size_t next;             // where the following line starts
};

std::string_view trimRight(std::string_view text) {
    size_t last = text.size();
    while (last > 0 && isBlank(text[last - 1])) --last;
    return text.substr(0, last);
}

// The one reader of a line of the format, for the parse and for every later look at the
// text: the same as trimming the whole line and reading it, without going over it twice.
// A comment reads as a blank line.
ScannedLine scanLine(std::string_view text, size_t at) {
    size_t size = text.size();
    size_t p = firstNonBlank(text, at);
    if (p == size) return {LineKind::Blank, {}, {}, size, size};
    char first = text[p];
    if (first == '\n') return {LineKind::Blank, {}, {}, p, p + 1};
    Line line = lineAt(text, p);
    if (first == '[' || first == '#' || first == ';') {
        LineKind kind = first == '[' ? LineKind::Header : LineKind::Blank;
        return {kind, trimRight(text.substr(p, line.end - p)), {}, line.end, line.next};
    }
    const void *equals = memchr(text.data() + p, '=', line.end - p);
    if (!equals) return {LineKind::NoEquals, {}, {}, line.end, line.next};
    size_t sign = static_cast<size_t>(static_cast<const char *>(equals) - text.data());
    std::string_view key = trimRight(text.substr(p, sign - p));
    return {LineKind::Entry, key, trim(text.substr(sign + 1, line.end - sign - 1)), line.end, line.next};
}


// A number's canonical text: its digits without leading zeros (one zero for zero).
std::string_view canonicalNumber(std::string_view digits) {
    size_t first = 0;
    while (first + 1 < digits.size() && digits[first] == '0') ++first;
    return digits.substr(first);
}

// The section key of a header's inner text ("originator 112"), by the file's rules.
bool parseHeader(std::string_view inner, const Rules &rules, std::string &scratch, SectionKey &key) {
    const char *start = inner.data();
    const char *blank = start;
    const char *end = start + inner.size();
    while (blank < end && *blank != ' ' && *blank != '\t') ++blank;
    std::string_view kind(start, static_cast<size_t>(blank - start));
    std::string_view arg = trim(inner.substr(kind.size()));
    for (const KindRule &rule : rules) {
        if (kind != rule.kind) continue;
        key.kind = kind;
        uint64_t number = 0;
        switch (rule.arg) {
            case ArgKind::None: key.arg = {}; return arg.empty();
            case ArgKind::Number:
                key.arg = canonicalNumber(arg);
                return parseDecimal(arg, number);  // refuses what no 64-bit id can be
            case ArgKind::Name: return decodeView(arg, scratch, key.arg) && !key.arg.empty();
        }
    }
    return false;
}

// "[kind N]" and "[kind "NAME"]" as the library writes them: one blank, N in canonical form
// that surely fits 64 bits, NAME quoted without an escape. Most headers are of this form, and
// read here at a fraction of the cost; any other form is left to parseHeader.
bool writtenHeader(std::string_view line, const Rules &rules, SectionKey &key) {
    for (const KindRule &rule : rules) {
        if (rule.arg == ArgKind::None || line.size() < rule.kind.size() + 4) continue;
        if (line.compare(1, rule.kind.size(), rule.kind) != 0 || line[rule.kind.size() + 1] != ' ') continue;
        std::string_view arg = line.substr(rule.kind.size() + 2, line.size() - rule.kind.size() - 3);
        if (rule.arg == ArgKind::Name) {
            std::string_view name;
            if (arg.size() < 3 || arg[0] != '"' || !plainQuoted(arg, name)) return false;
            key = {rule.kind, name};
            return true;
        }
        if (arg.size() > 19 || (arg[0] == '0' && arg.size() > 1)) return false;
        for (char c : arg) {
            if (c < '0' || c > '9') return false;
        }
        key = {rule.kind, arg};
        return true;
    }
    return false;
}

// A trimmed line that starts with "[" is a header, or a bad line.
bool readHeader(std::string_view line, const Rules &rules, std::string &scratch, SectionKey &key) {
    if (line.back() != ']') return false;
    return writtenHeader(line, rules, key) || parseHeader(trim(line.substr(1, line.size() - 2)), rules, scratch, key);
}

bool isHeader(std::string_view line) { return !line.empty() && line[0] == '['; }

// SipHash-2-4 of a section's key under a key drawn at random once per process: no file's
// content can choose ids that pile up in one run of slots, as it could under a fixed hash.
class SipHash {
public:
    explicit SipHash(const uint64_t (&key)[2])
        : v0_(key[0] ^ 0x736f6d6570736575ull), v1_(key[1] ^ 0x646f72616e646f6dull),
          v2_(key[0] ^ 0x6c7967656e657261ull), v3_(key[1] ^ 0x7465646279746573ull) {}

    void add(std::string_view bytes) {
        for (unsigned char c : bytes) add(c);
    }
    void add(unsigned char c) {
        pending_ |= static_cast<uint64_t>(c) << (8 * (length_++ % 8));
        if (length_ % 8 != 0) return;
        compress(pending_);
        pending_ = 0;
    }
    uint64_t finish() {
        compress(pending_ | (static_cast<uint64_t>(length_ & 0xff) << 56));
        v2_ ^= 0xff;
        for (int i = 0; i < 4; ++i) round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    static uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
    void round() {
        v0_ += v1_; v1_ = rotl(v1_, 13); v1_ ^= v0_; v0_ = rotl(v0_, 32);
        v2_ += v3_; v3_ = rotl(v3_, 16); v3_ ^= v2_;
        v0_ += v3_; v3_ = rotl(v3_, 21); v3_ ^= v0_;
        v2_ += v1_; v1_ = rotl(v1_, 17); v1_ ^= v2_; v2_ = rotl(v2_, 32);
    }
    void compress(uint64_t m) {
        v3_ ^= m;
        round();
        round();
        v0_ ^= m;
    }
    uint64_t v0_, v1_, v2_, v3_;
    uint64_t pending_ = 0;
    size_t length_ = 0;
};

struct HashKey {
    uint64_t half[2];
};

const HashKey &processKey() {
    static const HashKey key = [] {
        std::random_device source;
        HashKey drawn;
        for (uint64_t &half : drawn.half) half = (static_cast<uint64_t>(source()) << 32) | source();
        return drawn;
    }();
    return key;
}

uint64_t hashOf(const SectionKey &key) {
    SipHash hash(processKey().half);
    hash.add(key.kind);
    hash.add(static_cast<unsigned char>(0xff));  // no kind holds it: "ab"+"c" is not "a"+"bc"
    hash.add(key.arg);
    return hash.finish();
}

}  // namespace

uint64_t keyedHash(std::string_view bytes) {
    SipHash hash(processKey().half);
    hash.add(bytes);
    return hash.finish();
}

namespace {

// The slot a hash starts its probe at: the hash's high 32 bits scaled to the number of
// slots, so that a table may have any size and need not round up to a power of two. A file
// under 4 GiB has fewer than 2^32 slots, so the product fits 64 bits on every platform.
size_t firstSlot(uint64_t hash, size_t slots) {
    return static_cast<size_t>(((hash >> 32) * static_cast<uint64_t>(slots)) >> 32);
}

// The byte of a hash kept in its slot: its low bits, which the slot's place does not tell.
uint8_t tagOf(uint64_t hash) { return static_cast<uint8_t>(hash); }


// The start of the first header line at or after the line start `from` (a line whose first
// character after blanks is "["), the size when there is none: found by looking for "["
// alone, so that the lines between headers are never read one by one.
size_t headerLineFrom(std::string_view content, size_t from) {
    const char *start = content.data();
    const char *end = start + content.size();
    for (const char *at = start + from; (at = static_cast<const char *>(memchr(at, '[', static_cast<size_t>(end - at))));
         ++at) {
        const char *line = at;
        while (line > start && isBlank(line[-1])) --line;
        if (line == start || line[-1] == '\n') return static_cast<size_t>(line - start);
    }
    return content.size();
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
    SectionKey key;
    std::string scratch;  // a name with escapes, decoded
};

}  // namespace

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

bool decodeView(std::string_view raw, std::string &scratch, std::string_view &value) {
    value = raw;
    if (raw.empty() || raw[0] != '"' || plainQuoted(raw, value)) return true;
    if (!unquote(raw, scratch)) return false;
    value = scratch;
    return true;
}

bool parseDecimal(std::string_view text, uint64_t &number) {
    return numbers::readUnsigned(text, 10, number) == numbers::Read::Number;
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

size_t Document::nextHeader(size_t from) const { return headerLineFrom(content_, from); }

size_t Document::lineAfter(size_t offset) const { return lineAt(content_, offset).next; }

bool Document::mayBeOfKind(size_t offset, std::string_view kind) const {
    if (kind.empty()) return true;
    std::string_view text = content_;
    size_t at = firstNonBlank(text, offset) + 1;  // past the "["
    at = firstNonBlank(text, at);
    return text.compare(at, kind.size(), kind) == 0;
}

size_t Document::keyAt(size_t offset, std::string &scratch, SectionKey &key) const {
    ScannedLine line = scanLine(content_, offset);
    readHeader(line.body, *rules_, scratch, key);  // checked when the file was parsed
    return line.next;
}

Section Document::sectionAt(size_t offset) const { return sectionAt(offset, nullptr); }

Section Document::sectionAt(size_t offset, const SectionId *id) const {
    std::string_view text = content_;
    Section section;
    section.start = offset;
    ScannedLine header = scanLine(text, offset);
    section.headerEnd = header.end;
    if (id) {
        section.id = *id;
    } else {
        std::string scratch;
        SectionKey key;
        readHeader(header.body, *rules_, scratch, key);  // checked when the file was parsed
        section.id.kind.assign(key.kind.data(), key.kind.size());
        section.id.arg.assign(key.arg.data(), key.arg.size());
    }
    size_t at = header.next;
    while (at < text.size()) {
        ScannedLine line = scanLine(text, at);
        if (line.kind == LineKind::Header) break;
        if (line.kind == LineKind::Entry) section.entries.push_back({line.body, line.value, at, line.end});
        at = line.next;
    }
    section.end = at;
    return section;
}

uint32_t Document::offsetAt(size_t slot) const {
    uint32_t offset;
    memcpy(&offset, &slots_[slot * kSlotSize], sizeof offset);
    return offset;
}

void Document::fill(size_t slot, uint32_t offset, uint8_t tag) {
    memcpy(&slots_[slot * kSlotSize], &offset, sizeof offset);
    slots_[slot * kSlotSize + 4] = tag;
}

size_t Document::slotOf(const SectionKey &key, uint64_t hash) const {
    size_t slots = slotCount();
    std::string scratch;
    SectionKey other;
    for (size_t i = firstSlot(hash, slots);; i = i + 1 == slots ? 0 : i + 1) {
        uint32_t offset = offsetAt(i);
        if (offset == 0) return i;
        if (tagAt(i) != tagOf(hash)) continue;
        keyAt(offset - 1, scratch, other);
        if (other == key) return i;
    }
}

void Document::grow() {
    std::vector<uint8_t> old = std::move(slots_);
    slots_.assign(old.size() * 2, 0);
    std::string scratch;
    SectionKey key;
    for (size_t at = 0; at < old.size(); at += kSlotSize) {
        uint32_t offset;
        memcpy(&offset, &old[at], sizeof offset);
        if (offset == 0) continue;
        keyAt(offset - 1, scratch, key);
        uint64_t hash = hashOf(key);
        fill(slotOf(key, hash), offset, tagOf(hash));
    }
}

bool Document::insert(const SectionKey &key, size_t offset, uint64_t hash) {
    if ((count_ + 1) * 4 > slotCount() * 3) grow();
    size_t i = slotOf(key, hash);
    if (offsetAt(i) != 0) return false;
    fill(i, static_cast<uint32_t>(offset + 1), tagOf(hash));
    ++count_;
    for (size_t rule = 0; rule < rules_->size(); ++rule) {
        if ((*rules_)[rule].kind != key.kind) continue;
        ++tallies_[rule].sections;
        tallies_[rule].argBytes += key.arg.size() + 1;
    }
    return true;
}

void Document::readAhead(size_t from, Ahead &ahead) const {
    ahead.offset = SIZE_MAX;
    size_t next = nextHeader(from);
    if (next >= content_.size()) return;
    std::string scratch;
    SectionKey key;
    std::string_view text = content_;
    ScannedLine line = scanLine(text, next);
    if (!readHeader(line.body, *rules_, scratch, key)) return;
    bool inText = key.arg.empty() || (key.arg.data() >= text.data() && key.arg.data() < text.data() + text.size());
    if (!inText) return;
    ahead = {next, line.body, line.end, line.next, key, hashOf(key)};
    __builtin_prefetch(&slots_[firstSlot(ahead.hash, slotCount()) * kSlotSize]);
}

size_t Document::sectionsOf(std::string_view kind, size_t *argBytes) const {
    for (size_t rule = 0; rules_ && rule < rules_->size(); ++rule) {
        if ((*rules_)[rule].kind != kind) continue;
        if (argBytes) *argBytes = tallies_[rule].argBytes;
        return tallies_[rule].sections;
    }
    if (argBytes) *argBytes = 0;
    return 0;
}

std::optional<Section> Document::find(const SectionId &id) const {
    if (std::optional<Section> next = followingIs(SectionKey{id.kind, id.arg}, id)) return next;
    size_t slot = 0;
    return find(id, slot);
}

std::optional<Section> Document::find(const SectionId &id, size_t &slot) const {
    if (slots_.empty()) return std::nullopt;
    SectionKey key{id.kind, id.arg};
    slot = slotOf(key, hashOf(key));
    uint32_t offset = offsetAt(slot);
    if (offset == 0) return std::nullopt;
    return foundAt(offset - 1, id);  // the slot's header was read and is the id's
}

std::optional<Section> Document::followingIs(const SectionKey &key, const SectionId &id) const {
    if (following_ == 0) return std::nullopt;
    size_t offset = following_ - 1;
    std::string scratch;
    SectionKey there;
    if (!readHeader(scanLine(content_, offset).body, *rules_, scratch, there) || !(there == key)) return std::nullopt;
    return foundAt(offset, id);
}

std::optional<Section> Document::foundAt(size_t offset, const SectionId &id) const {
    Section section = sectionAt(offset, &id);
    following_ = clean_ && section.end < content_.size() ? static_cast<uint32_t>(section.end + 1) : 0;
    return section;
}

namespace {

// The line at offset holds a NUL byte; only asked of a text that holds one at all.
bool holdsNul(std::string_view text, size_t at) {
    return lineText(text, lineAt(text, at)).find('\0') != std::string_view::npos;
}

// What is wrong with a header line as it reads; its section stays refused until every
// check has passed.
Fault headerFault(ParseState &state, std::string_view line, bool nul, const SectionKey *readAhead) {
    state.in = InSection::Refused;
    if (readAhead) state.key = *readAhead;
    bool read = readAhead || readHeader(line, state.rules, state.scratch, state.key);
    if (nul) return Fault::NulByte;
    return read ? Fault::None : Fault::BadHeader;
}

// What the checker finds wrong with a section that reads and is new in its file.
Fault sectionFault(ParseState &state) {
    Fault fault = state.checker ? state.checker->section(state.key) : Fault::None;
    if (fault == Fault::None) state.in = InSection::Good;
    return fault;
}

Fault entryFault(const ParseState &state, const ScannedLine &line, bool nul) {
    if (nul) return Fault::NulByte;
    if (line.kind == LineKind::NoEquals || line.body.empty()) return Fault::NotAKeyLine;
    if (state.in == InSection::None) return Fault::OutsideSection;
    // The lines of a refused section are not checked again: its header is the fault.
    if (state.in == InSection::Refused || !state.checker) return Fault::None;
    return state.checker->entry(line.body, line.value);
}

// The key a fault of a key line names.
std::string_view faultKey(Fault fault, const ScannedLine &line) {
    switch (fault) {
        case Fault::UnknownKey:
        case Fault::KeyTwice:
        case Fault::BadValue:
        case Fault::BadQuoting: return line.kind == LineKind::Entry ? line.body : std::string_view();
        default: return {};
    }
}

}  // namespace

namespace {

void note(LineProblems &problems, size_t line, Fault fault, std::string_view key) {
    if (problems.kept.size() < problems.room) {
        problems.kept.push_back({line, fault, std::string(key)});
        return;
    }
    if (problems.leftOut++ == 0) problems.firstLeftOut = fault;
}

}  // namespace

size_t parse(std::string content, const Rules &rules, Checker *checker, Document &doc,
             LineProblems *problems) {
    doc = Document();
    if (content.size() >= UINT32_MAX) return 1;
    size_t candidates = 0;
    for (size_t at = headerLineFrom(content, 0); at < content.size(); at = headerLineFrom(content, lineAt(content, at).next))
        ++candidates;
    // At most three quarters full, whatever the count: a file of a million sections needs
    // an index of 6.7 MB, not of the 10.5 MB that the next power of two would take.
    size_t slots = std::max<size_t>(16, (candidates + 1) * 4 / 3 + 1);
    doc.content_ = std::move(content);
    doc.rules_ = &rules;
    doc.tallies_.assign(rules.size(), {});
    doc.slots_.assign(slots * Document::kSlotSize, 0);
    std::string_view text = doc.content_;
    bool anyNul = memchr(text.data(), '\0', text.size()) != nullptr;
    ParseState state{rules, checker, InSection::None, {}, {}};
    size_t firstBad = 0;
    size_t number = 0;
    Document::Ahead ahead;
    for (size_t at = 0; at < text.size();) {
        bool known = ahead.offset == at;
        ScannedLine line = known ? ScannedLine{LineKind::Header, ahead.line, {}, ahead.end, ahead.next} : scanLine(text, at);
        size_t start = at;
        at = line.next;
        ++number;
        if (line.kind == LineKind::Blank) continue;
        bool nul = anyNul && holdsNul(text, start);
        Fault fault = Fault::None;
        if (line.kind == LineKind::Header) {
            fault = headerFault(state, line.body, nul, known ? &ahead.key : nullptr);
            if (fault == Fault::None && !doc.insert(state.key, start, known ? ahead.hash : hashOf(state.key)))
                fault = Fault::SectionTwice;
            if (fault == Fault::None) fault = sectionFault(state);
            doc.readAhead(at, ahead);
        } else {
            fault = entryFault(state, line, nul);
        }
        if (fault == Fault::None) continue;
        if (fault != Fault::UnknownKey && !firstBad) {
            firstBad = number;
            if (!problems) return firstBad;
        }
        if (problems) note(*problems, number, fault, faultKey(fault, line));
    }
    doc.clean_ = firstBad == 0;
    return firstBad;
}

bool skimNext(std::string_view content, size_t &at, std::string_view key, SkimmedLine &found) {
    while (at < content.size()) {
        size_t first = firstNonBlank(content, at);
        char c = first < content.size() ? content[first] : '\n';
        if (c != '[' && (key.empty() || c != key[0])) {  // neither a header nor the key's line: not read
            at = lineAt(content, first).next;
            continue;
        }
        size_t start = at;
        ScannedLine line = scanLine(content, at);
        at = line.next;
        if (line.kind == LineKind::Header) {
            found = {true, start, line.body};
            return true;
        }
        if (line.kind == LineKind::Entry && line.body == key) {
            found = {false, start, line.value};
            return true;
        }
    }
    return false;
}

size_t lineStartOf(std::string_view content, size_t offset) {
    const void *newline = memrchr(content.data(), '\n', offset);
    return newline ? static_cast<size_t>(static_cast<const char *>(newline) - content.data()) + 1 : 0;
}

size_t LineCounter::lineAt(size_t offset) {
    offset = std::min(offset, content_.size());
    if (offset < offset_) {  // asked out of order: count again from the start
        offset_ = 0;
        line_ = 1;
    }
    line_ += static_cast<size_t>(std::count(content_.begin() + offset_, content_.begin() + offset, '\n'));
    offset_ = offset;
    return line_;
}

std::optional<size_t> headerBefore(std::string_view content, size_t offset) {
    size_t start = lineStartOf(content, offset);
    while (start > 0) {
        start = lineStartOf(content, start - 1);
        if (scanLine(content, start).kind == LineKind::Header) return start;
    }
    return std::nullopt;
}

bool readKey(std::string_view header, const Rules &rules, std::string &scratch, SectionKey &key) {
    return isHeader(header) && readHeader(header, rules, scratch, key);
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

// How the line that starts at `from` ends, which new lines written near it copy: CR LF or
// LF (also for a line that ends the text without either).
std::string_view lineEndAt(std::string_view content, size_t from) {
    size_t newline = content.find('\n', from);
    bool crlf = newline != std::string_view::npos && newline > from && content[newline - 1] == '\r';
    return crlf ? "\r\n" : "\n";
}

// The text appended for a new section: after a newline when the text does not end with
// one, and a blank line when its last line is not blank; the opening alone starts an empty
// text. Lines end as the text's first line does.
std::string appendText(std::string_view head, std::string_view last, const std::string &header,
                       const std::vector<KeyEdit> &edits, const std::string &opening) {
    std::string text;
    std::string newline(lineEndAt(head, 0));  // new sections end their lines as the file's first line
    if (head.empty() && last.empty()) {
        text = opening;
    } else {
        bool finalNewline = !last.empty() && last.back() == '\n';
        std::string_view body = finalNewline ? last.substr(0, last.size() - 1) : last;
        size_t lastLine = body.rfind('\n');
        lastLine = lastLine == std::string_view::npos ? 0 : lastLine + 1;
        if (!finalNewline) text += newline;
        if (!trim(body.substr(lastLine)).empty()) text += newline;  // a blank line before the new section
    }
    text += header + newline;
    for (const KeyEdit &edit : edits) {
        if (edit.raw) text += keyLine(edit.key, *edit.raw) + newline;
    }
    return text;
}

Splice appendSection(std::string_view content, const std::string &header, const std::vector<KeyEdit> &edits,
                     const std::string &opening) {
    return {content.size(), 0, appendText(content, content, header, edits, opening)};
}

// The first edit of the entry's key.
const KeyEdit *editFor(const Entry &entry, const std::vector<KeyEdit> &edits) {
    for (const KeyEdit &edit : edits) {
        if (edit.key == entry.key) return &edit;
    }
    return nullptr;
}

bool holdsKey(const Section &section, std::string_view key) {
    for (const Entry &entry : section.entries) {
        if (entry.key == key) return true;
    }
    return false;
}

// Rewrites the lines from the header to the last key, then adds the keys not yet there.
// A line that is kept keeps its bytes, its line end included; a line written anew ends as
// the section's header does. A file that ended without a newline still does.
Splice editSection(std::string_view content, const Section &section, const std::vector<KeyEdit> &edits) {
    size_t last = lastKeyEnd(section);
    bool newlineAfter = last < content.size();
    std::string_view newline = lineEndAt(content, section.start);  // as the section's header ends
    std::string out;
    size_t entry = 0;
    for (size_t at = section.start;;) {
        Line line = lineAt(content, at);
        const KeyEdit *edit = nullptr;
        if (entry < section.entries.size() && section.entries[entry].start == line.start) {
            edit = editFor(section.entries[entry++], edits);
        }
        if (!edit || edit->keep) {
            out += content.substr(line.start, line.next - line.start);
        } else if (edit->raw) {
            out += keyLine(edit->key, *edit->raw);
            if (line.next > line.end) out += newline;
        }
        if (line.end == last) break;
        at = line.next;
    }
    for (const KeyEdit &edit : edits) {
        if (edit.keep || !edit.raw || holdsKey(section, edit.key)) continue;
        if (!out.empty() && out.back() != '\n') out += newline;  // the old last line is the last no more
        out += keyLine(edit.key, *edit.raw);
        out += newline;
    }
    if (!newlineAfter && !out.empty() && out.back() == '\n') {
        out.pop_back();
        if (!out.empty() && out.back() == '\r') out.pop_back();
    }
    return {section.start, last + newlineAfter - section.start, std::move(out)};
}

}  // namespace

Splice withSection(const Document &doc, const SectionId &id, const std::string &header,
                   const std::vector<KeyEdit> &edits, const std::string &opening) {
    std::optional<Section> section = doc.find(id);
    if (!section) return appendSection(doc.content(), header, edits, opening);
    return editSection(doc.content(), *section, edits);
}

Splice withSectionAt(std::string_view content, const Section &section, const std::vector<KeyEdit> &edits) {
    return editSection(content, section, edits);
}

std::string appendedSection(std::string_view head, std::string_view last, const std::string &header,
                            const std::vector<KeyEdit> &edits, const std::string &opening) {
    return appendText(head, last, header, edits, opening);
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
