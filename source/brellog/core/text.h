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

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The text without blanks (space, tab, carriage return) at either end.
inline std::string_view trim(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Quoted form of any text: "..." with \\ \" \n \t \r and \xHH for other control bytes.
std::string quote(std::string_view value);

// The text a raw value stands for: a quoted value is unescaped (and must end at the
// closing quote), a bare one is taken as it is. False for a malformed quoted value.
bool decode(std::string_view raw, std::string &value);
// The same as a view: of raw itself when the value holds no escape, else of scratch.
bool decodeView(std::string_view raw, std::string &scratch, std::string_view &value);

// Strict decimal of an unsigned 64-bit number: digits only, no overflow.
bool parseDecimal(std::string_view text, uint64_t &number);

// The hash of the bytes under the key that the section index draws once per process, so
// that no file's content can choose texts that collide in a table of them.
uint64_t keyedHash(std::string_view bytes);

// Which record a section holds: its kind ("originator", "logset", "product", "host")
// and its argument in canonical form (the id in plain decimal, the name decoded, or empty).
struct SectionId {
    std::string kind;
    std::string arg;
    bool operator==(const SectionId &other) const { return kind == other.kind && arg == other.arg; }
};

// The same as views, as the parse reads a header: the argument in canonical form.
struct SectionKey {
    std::string_view kind;
    std::string_view arg;
    bool operator==(const SectionKey &other) const { return kind == other.kind && arg == other.arg; }
};

// The section kinds a file may hold and whether each takes a number or a name.
enum class ArgKind { None, Number, Name };
struct KindRule {
    std::string_view kind;
    ArgKind arg;
};
using Rules = std::vector<KindRule>;

// The header line of a section: [kind], [kind 42] or [kind "name"].
std::string headerLine(const SectionId &id, ArgKind arg);
// The line of one key.
std::string keyLine(std::string_view key, std::string_view raw);

// Why a line of a file is bad. UnknownKey alone leaves the file readable: a key that the
// library does not know may be someone else's, and only a check reports it.
enum class Fault {
    None,
    OutsideSection,  // a key line before any header
    NotAKeyLine,     // neither blank, comment, header nor "key = value"
    BadHeader,       // a header of no allowed kind, or with an argument it cannot take
    SectionTwice,    // a header of the same record as an earlier one
    UnknownKey,      // a key that no section of its kind holds
    KeyTwice,        // a key given a second time in one section
    BadValue,        // a value that its key cannot take
    BadQuoting,      // a quoted value that does not decode, or text after its closing quote
    NulByte,         // a line that holds a NUL byte
};

// One line that a parse found fault with; key names the key of a key line's fault.
struct LineProblem {
    size_t line;  // 1-based
    Fault fault;
    std::string key;
    bool operator==(const LineProblem &other) const {
        return line == other.line && fault == other.fault && key == other.key;
    }
};

// The bad lines that a parse lists: the first `room` of them, and how many came after those,
// with the fault of the first that was left out; a file that another user writes may hold
// millions, and a list of them all would cost more than the file.
struct LineProblems {
    size_t room = SIZE_MAX;
    std::vector<LineProblem> kept;
    uint64_t leftOut = 0;
    Fault firstLeftOut = Fault::None;
};

// Sees every section and key line of a file while it is parsed, in file order, so that
// what a file may hold is checked in the same pass. Each call says what is wrong with the
// line, Fault::None when nothing is.
class Checker {
public:
    virtual ~Checker() = default;
    virtual Fault section(const SectionKey &key) = 0;
    virtual Fault entry(std::string_view key, std::string_view raw) = 0;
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
// its section holds the same record as an earlier one; or when the checker finds a fault
// other than an unknown key in it. The lines of a section whose header is bad are not
// read further: the header is their fault. With problems given, the parse goes on and
// every line with a fault is listed, unknown keys included, as far as the list has room.
size_t parse(std::string content, const Rules &rules, Checker *checker, Document &doc,
             LineProblems *problems = nullptr);

// A parsed file: the text in one buffer and an index from each section's id to the
// offset of its header. The index hashes ids under a key drawn at random once per process,
// so that no file's content can choose ids that collide and slow it down. Files of 4 GiB
// or more are not indexed (parse refuses them).
class Document {
public:
    std::string_view content() const { return content_; }
    size_t sectionCount() const { return count_; }
    // The number of sections of one kind that the rules name, and (when asked) the bytes
    // their arguments take, each with a terminating zero: counted as the parse indexed them,
    // so that asking costs no pass over the text.
    size_t sectionsOf(std::string_view kind, size_t *argBytes = nullptr) const;

    std::optional<Section> find(const SectionId &id) const;
    // The same, and the slot of the index that holds the section (below slotCount()), which
    // names the section as long as the document lives: a table beside the document may be
    // indexed by it.
    std::optional<Section> find(const SectionId &id, size_t &slot) const;
    size_t slotCount() const { return slots_.size() / kSlotSize; }

    // Calls visit(key, headerOffset) for each section in file order, until it returns false;
    // the key's views hold until visit returns. Reads the header lines alone (the lines
    // between them are passed over by looking for "[") and copies nothing.
    template <typename Visit>
    void forEachSection(Visit visit) const {
        forEachSectionOf({}, visit);
    }

    // The same for the sections of one kind alone (all of them for an empty kind): a header
    // whose first word does not start with the kind is passed over without being read. The
    // walk starts at the line start `from`; it returns where a walk that goes on after the
    // section that stopped it starts (the size when it ran to the end).
    template <typename Visit>
    size_t forEachSectionOf(std::string_view kind, Visit visit, size_t from = 0) const {
        std::string scratch;
        SectionKey key;
        for (size_t at = nextHeader(from); at < content_.size();) {
            if (!mayBeOfKind(at, kind)) {
                at = nextHeader(lineAfter(at));
                continue;
            }
            size_t after = keyAt(at, scratch, key);
            if ((kind.empty() || key.kind == kind) && !visit(static_cast<const SectionKey &>(key), at)) return after;
            at = nextHeader(after);
        }
        return content_.size();
    }

    // The whole section whose header starts at offset (as forEachSection reports it).
    Section sectionAt(size_t offset) const;

private:
    friend size_t parse(std::string, const Rules &, Checker *, Document &, LineProblems *);
    // A header read ahead of the parse, so that the slot of the index it will probe first is
    // being fetched while the lines before it are checked: where its line starts (none: the
    // size_t maximum), its trimmed text, where the line ends and the next one starts, its key
    // as views into the text, and the key's hash.
    struct Ahead {
        size_t offset = SIZE_MAX;
        std::string_view line;
        size_t end = 0;
        size_t next = 0;
        SectionKey key;
        uint64_t hash = 0;
    };
    // Reads the first header line at or after the line start `from` into ahead, when it is a
    // header of the rules whose key lies in the text (a name with escapes is read when the
    // parse gets there), and asks for its first slot.
    void readAhead(size_t from, Ahead &ahead) const;
    // The same as sectionAt(offset), for a section whose id (in canonical form) is known.
    Section sectionAt(size_t offset, const SectionId *id) const;
    bool insert(const SectionKey &key, size_t offset, uint64_t hash);
    size_t slotOf(const SectionKey &key, uint64_t hash) const;
    void grow();
    // A slot is a header offset + 1 (0 for an empty slot) and a byte of the hash of its
    // section's id, so that most probes need no re-parse; both share one cache line.
    uint32_t offsetAt(size_t slot) const;
    uint8_t tagAt(size_t slot) const { return slots_[slot * kSlotSize + 4]; }
    void fill(size_t slot, uint32_t offset, uint8_t tag);
    // The first header line starting at or after the line start `from`; the size when none.
    size_t nextHeader(size_t from) const;
    // Where the line after the one starting at offset starts.
    size_t lineAfter(size_t offset) const;
    // False when the header line at offset surely holds a section of another kind: its first
    // word after "[" and blanks does not start with kind. True for an empty kind.
    bool mayBeOfKind(size_t offset, std::string_view kind) const;
    // The same as views, into the text or (for a name with escapes) into scratch.
    size_t keyAt(size_t offset, std::string &scratch, SectionKey &key) const;

    std::string content_;
    const Rules *rules_ = nullptr;
    static constexpr size_t kSlotSize = 5;
    std::vector<uint8_t> slots_;
    size_t count_ = 0;
    struct Tally {
        size_t sections = 0;
        size_t argBytes = 0;
    };
    std::vector<Tally> tallies_;  // by the place of the kind's rule in the rules
    // Where the section after the one found last starts, + 1 (0: none), so that a walk in file
    // order finds each section by reading one header instead of hashing and probing. Only a
    // text parsed without a fault has it: there every header is indexed and holds an id of
    // its own, so the header read is the one the index would give. Changed by finds, which
    // the library's calls make under its one mutex.
    bool clean_ = false;
    mutable uint32_t following_ = 0;
    // The section at following_, when it is the id's.
    std::optional<Section> followingIs(const SectionKey &key, const SectionId &id) const;
    std::optional<Section> foundAt(size_t offset, const SectionId &id) const;
};

// A skim of a text: its header lines and the lines of one key, read in file order without
// reading any other line past its first character. A skim finds; it checks nothing.
struct SkimmedLine {
    bool header;
    size_t start;           // where the line starts
    std::string_view text;  // a header's line, trimmed; a key line's raw value
};
// Finds the first header or line of the key at or after `at` (a line start) and moves `at`
// past it; false when the text holds no more. An empty key finds headers alone.
bool skimNext(std::string_view content, size_t &at, std::string_view key, SkimmedLine &found);
// Where the line holding offset starts.
size_t lineStartOf(std::string_view content, size_t offset);
// The 1-based numbers of lines for offsets asked in rising order, each counted on from the
// one asked before, so that numbering every line of interest costs one pass over the text.
class LineCounter {
public:
    explicit LineCounter(std::string_view content) : content_(content) {}
    size_t lineAt(size_t offset);

private:
    std::string_view content_;
    size_t offset_ = 0;
    size_t line_ = 1;
};
// Where the last header line that starts before offset starts; nullopt when there is none.
std::optional<size_t> headerBefore(std::string_view content, size_t offset);

// The section key of a header line (trimmed); false when it is none of the rules.
bool readKey(std::string_view header, const Rules &rules, std::string &scratch, SectionKey &key);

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

// The same for a section of the text that was found already.
Splice withSectionAt(std::string_view content, const Section &section, const std::vector<KeyEdit> &edits);

// The splice that removes the section (its header up to its last key).
Splice withoutSection(const Document &doc, const Section &section);

// The text that withSection appends for a section that a text does not hold, when the text
// is known by its ends alone: head holds its first line (with that line's end, when it has
// one), last its last line (the text's end included). Both empty: the text is empty.
std::string appendedSection(std::string_view head, std::string_view last, const std::string &header,
                            const std::vector<KeyEdit> &edits, const std::string &opening);

}  // namespace brellog::text

#endif
