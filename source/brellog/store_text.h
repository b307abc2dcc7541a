/* Private to the configuration store: the line-oriented text format of its files.
 * A file is parsed into raw lines plus an index of its sections and keys, and an
 * edit rewrites only the lines of one section, so every other byte survives. */
#ifndef BRELLOG_SOURCE_STORE_TEXT_H
#define BRELLOG_SOURCE_STORE_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace brellog::text {

// The text without blanks (space, tab, carriage return) at either end.
std::string trim(const std::string &text);

// Quoted form of any text: "..." with \\ \" \n \t \r and \xHH for other control bytes.
std::string quote(const std::string &value);

// The text a raw value stands for: a quoted value is unescaped (and must end at the
// closing quote), a bare one is taken as it is. False for a malformed quoted value.
bool decode(const std::string &raw, std::string &value);

// Strict decimal of an unsigned 64-bit number: digits only, no overflow.
bool parseDecimal(const std::string &text, uint64_t &number);

// Which record a section holds: its kind ("originator", "logset", "product", "host")
// and its argument (the id in plain decimal, the log set's name, or empty).
struct SectionId {
    std::string kind;
    std::string arg;
};

// The section kinds a file may hold and whether each takes a number or a name.
enum class ArgKind { None, Number, Name };
struct KindRule {
    const char *kind;
    ArgKind arg;
};

struct Entry {
    std::string key;
    std::string raw;  // the value as written, blanks around it trimmed
    size_t line;
};

struct Section {
    SectionId id;
    size_t header;  // line index of the header
    size_t end;     // one past the last line that belongs to the section
    std::vector<Entry> entries;
};

struct Document {
    std::vector<std::string> lines;  // without their newline
    bool finalNewline = true;
    std::vector<Section> sections;
    std::unordered_map<std::string, size_t> index;  // section key -> position in sections

    const Section *find(const SectionId &id) const;
};

// Parses text that may hold only the given section kinds. False when a line is
// neither blank, comment, a header of an allowed kind nor "key = value" inside a
// section, or when two sections hold the same record.
bool parse(const std::string &content, const std::vector<KindRule> &rules, Document &doc);

// What an edit does with one key of a section.
struct KeyEdit {
    std::string key;
    std::optional<std::string> raw;  // the new raw value; nullopt deletes the key
    bool keep = false;               // leave the existing line as it is
};

// The file's text with the section `id` holding the given keys: existing lines are
// replaced in place or deleted, new keys follow the section's last key, and a missing
// section is appended at the end under `header`. Lines of other keys and sections
// stay byte for byte.
std::string withSection(const Document &doc, const SectionId &id, const std::string &header,
                        const std::vector<KeyEdit> &edits);

// The file's text without the section `id` (its header up to its last key).
std::string withoutSection(const Document &doc, const SectionId &id);

// The header line of a section: [kind], [kind 42] or [kind "name"].
std::string headerLine(const SectionId &id, ArgKind arg);

// The line of one key.
std::string keyLine(const std::string &key, const std::string &raw);

}  // namespace brellog::text

#endif
