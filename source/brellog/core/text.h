/* The store's text format, with no I/O: quoting of values and names, the parse of a
 * whole file held in one buffer (checked line by line, its sections indexed by offset),
 * and edits expressed as one splice of that buffer, so every other byte survives.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_CORE_TEXT_H
#define BRELLOG_CORE_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brellog::text {

bool isBlank(char c);

// The text without blanks (space, tab, carriage return) at either end.
std::string_view trim(std::string_view text);

// Quoted form of any text: "..." with \\ \" \n \t \r and \xHH for other control bytes.
std::string quote(std::string_view value);

// The text a raw value stands for: a quoted value is unescaped (and must end at the
// closing quote), a bare one is taken as it is. False for a malformed quoted value.
bool decode(std::string_view raw, std::string &value);

// Strict decimal of an unsigned 64-bit number: digits only, no overflow.
bool parseDecimal(std::string_view text, uint64_t &number);

// Which record a section holds: its kind ("originator", "logset", "product", "host")
// and its argument in canonical form (the id in plain decimal, the name decoded, or empty).
struct SectionId {
    std::string kind;
    std::string arg;
    bool operator==(const SectionId &other) const { return kind == other.kind && arg == other.arg; }
};

// The section kinds a file may hold and whether each takes a number or a name.
enum class ArgKind { None, Number, Name };
struct KindRule {
    const char *kind;
    ArgKind arg;
};
using Rules = std::vector<KindRule>;

// The header line of a section: [kind], [kind 42] or [kind "name"].
std::string headerLine(const SectionId &id, ArgKind arg);
// The line of one key.
std::string keyLine(std::string_view key, std::string_view raw);

// Sees every section and key line of a file while it is parsed, in file order, so that
// what a file may hold is checked in the same pass. Each call returns false to refuse.
class Checker {
public:
    virtual ~Checker() = default;
    virtual bool section(const SectionId &id) = 0;
    virtual bool entry(std::string_view key, std::string_view raw) = 0;
};

struct Entry {
    std::string_view key;
    std::string_view raw;  // the value as written, blanks around it trimmed
    size_t start;          // the line's first byte
    size_t end;            // one past its last byte, newline excluded
};

struct Section {
    SectionId id;
    size_t start = 0;      // the header line's first byte
    size_t headerEnd = 0;  // one past the header line's last byte, newline excluded
    size_t end = 0;        // where the next section's header starts, or the text's end
    std::vector<Entry> entries;
};

class Document;

// Parses content that may hold only the sections of the rules; the checker (when given)
// sees every section and key line. Returns 0 when every line is good, else the 1-based
// number of the first bad line. A line is bad when it is neither blank, comment, a header
// of an allowed kind nor "key = value" inside a section; when it holds a NUL byte; when
// its section holds the same record as an earlier one; or when the checker refuses it.
// With badLines given, the parse goes on and every bad line is listed.
size_t parse(std::string content, const Rules &rules, Checker *checker, Document &doc,
             std::vector<size_t> *badLines = nullptr);

// A parsed file: the text in one buffer and an index from each section's id to the
// offset of its header. Files of 4 GiB or more are not indexed (parse refuses them).
class Document {
public:
    std::string_view content() const { return content_; }
    size_t sectionCount() const { return count_; }

    std::optional<Section> find(const SectionId &id) const;

    // Calls visit(id, headerOffset) for each section in file order, until it returns false.
    // Costs one pass over the text; the sections are not kept apart from the index.
    template <typename Visit>
    void forEachSection(Visit visit) const {
        SectionId id;
        for (size_t at = nextHeader(0); at < content_.size();) {
            size_t after = headerAt(at, id);
            if (!visit(id, at)) return;
            at = nextHeader(after);
        }
    }

    // The whole section whose header starts at offset (as forEachSection reports it).
    Section sectionAt(size_t offset) const;

private:
    friend size_t parse(std::string, const Rules &, Checker *, Document &, std::vector<size_t> *);
    bool insert(const SectionId &id, size_t offset);
    size_t slotOf(const SectionId &id) const;
    void grow();
    // The first header line starting at or after the line start `from`; the size when none.
    size_t nextHeader(size_t from) const;
    // Reads the header starting at offset into id; returns where the next line starts.
    size_t headerAt(size_t offset, SectionId &id) const;

    std::string content_;
    const Rules *rules_ = nullptr;
    std::vector<uint32_t> slots_;  // header offset + 1; 0 is an empty slot
    std::vector<uint8_t> tags_;    // a byte of each slot's hash, so most probes need no re-parse
    size_t count_ = 0;
};

// One change of a text: length bytes at offset replaced by text.
struct Splice {
    size_t offset = 0;
    size_t length = 0;
    std::string text;
};

// The text with the splice applied.
std::string applied(std::string_view content, const Splice &splice);
// True when the splice leaves the text as it is.
bool changesNothing(std::string_view content, const Splice &splice);

// What an edit does with one key of a section.
struct KeyEdit {
    std::string key;
    std::optional<std::string> raw;  // the new raw value; nullopt deletes the key
    bool keep = false;               // leave the existing line as it is
};

// The splice that makes the section `id` hold the given keys: existing lines are replaced
// in place or deleted, new keys follow the section's last key, and a missing section is
// appended at the end under `header` (after `opening` when the file is empty). Lines of
// other keys and sections stay byte for byte.
Splice withSection(const Document &doc, const SectionId &id, const std::string &header,
                   const std::vector<KeyEdit> &edits, const std::string &opening);

// The splice that removes the section (its header up to its last key).
Splice withoutSection(const Document &doc, const Section &section);

}  // namespace brellog::text

#endif
