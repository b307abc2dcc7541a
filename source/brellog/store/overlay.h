/* One file's changes of a run, held in memory over the version that was read: for each
 * changed section the smallest splice of the text read, each text shared by every splice
 * that writes it, and the sections appended at the end. Reads of a changed section see the
 * changes, and the file's new text is handed out as pieces (views of the text read and of
 * the splices' texts) for one gathered write. Every change comes out byte for byte as the
 * same change made on the whole file would: a change that a section alone cannot show (at
 * the end of a file without a final newline, say) is left to the caller, who makes it on
 * the whole text. No I/O.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_OVERLAY_H
#define BRELLOG_STORE_OVERLAY_H

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text.h"

namespace brellog::overlay {

using DocumentPtr = std::shared_ptr<const text::Document>;

// What a change did: made it; found no such section (a removal); or could not make it on
// the section alone, so that the caller makes it on the whole text instead.
enum class Made { Done, Absent, Whole };

class Overlay {
public:
    // Changes over base, parsed by rules (which outlive the overlay).
    Overlay(DocumentPtr base, const text::Rules &rules);

    const DocumentPtr &base() const { return base_; }
    // True when some change is held (a change back to the text read included).
    bool changed() const { return !inOrder_.empty() || !scattered_.empty() || !tail_.empty(); }
    // True when the pieces spell the text read (after mark: the text they spelt then), as far
    // as the changes tell: a change back counts as one.
    bool same() const;
    // The text as the changes now leave it is the one on disk.
    void mark() { marked_ = true; dirty_ = false; }

    // The section as the changes leave it; holder keeps the document its views point into.
    std::optional<text::Section> find(const text::SectionId &id, DocumentPtr &holder) const;

    // The changes of text::withSection and text::withoutSection. inBase, when given, is the
    // section as the text read holds it, unchanged, which the caller found there already; the
    // header is then not used (it is only for a section that is not there).
    Made set(const text::SectionId &id, const std::string &header, const std::vector<text::KeyEdit> &edits,
             const std::string &opening, const text::Section *inBase = nullptr);
    Made remove(const text::SectionId &id);

    // Calls visit with each piece of the text as the changes leave it, in order.
    void forEachPiece(const std::function<void(std::string_view)> &visit) const;
    // The size of that text.
    size_t size() const;

private:
    // One changed section of the text read: where its header starts, and its splice there.
    struct Edit {
        uint32_t start;
        uint32_t offset;
        uint32_t length;
        uint32_t text;
    };

    // The same in 6 bytes, as most edits of a walk over every section fit: its section's
    // start as the gap from the edit packed before it (0 for the first of every kStride, whose
    // start strideStarts_ holds), a splice a few bytes into its section and short, one of the
    // first texts. kMoved: the edit is among the others.
    struct Packed {
        uint16_t gap;
        uint8_t delta;  // offset - start
        uint8_t length;
        uint16_t text;
    };
    static constexpr uint16_t kMoved = UINT16_MAX;
    static constexpr size_t kStride = 64;
    static constexpr size_t kNone = SIZE_MAX;
    static bool fitsInPlace(const Edit &edit);
    static Packed packed(const Edit &edit, uint16_t gap);
    static Edit unpacked(const Packed &packed, uint32_t start);
    // The place in inOrder_ of the packed edit of the section that starts at start; kNone.
    size_t packedIndex(size_t start) const;

    uint32_t intern(std::string_view text);
    std::string_view textOf(uint32_t text) const { return texts_[text]; }
    // The edit of the section that starts at start in the text read; none when it has none.
    std::optional<Edit> editAt(size_t start) const;
    // Keeps the change of the section that starts at start into its new text.
    void keep(uint32_t start, const text::Splice &splice);
    // Calls visit with each edit in the order of the text.
    template <typename Visit>
    void forEachEdit(Visit visit) const;
    std::string current(const text::Section &section, const Edit &edit) const;
    std::shared_ptr<text::Document> parsed(std::string text) const;
    Made setInPlace(const text::Section &section, const text::SectionId &id, const std::string &header,
                    const std::vector<text::KeyEdit> &edits, const std::string &opening, bool &found);
    Made append(const text::SectionId &id, const std::string &header, const std::vector<text::KeyEdit> &edits,
                const std::string &opening);
    Made changeAppended(size_t index, const text::SectionId &id, const std::string *header,
                        const std::vector<text::KeyEdit> *edits, const std::string *opening);
    bool lastOfBase(std::string &last) const;
    static std::string keyOf(const text::SectionId &id);

    DocumentPtr base_;
    const text::Rules &rules_;
    // The edits: those made in the order of the text that fit packed in a deque (6 bytes
    // each, whatever their number, as a walk over every section makes them), and the
    // others by their start.
    std::deque<Packed> inOrder_;
    std::vector<uint32_t> strideStarts_;
    uint32_t lastStart_ = 0;  // the start of the last packed edit
    std::map<uint32_t, Edit> scattered_;
    bool marked_ = false;
    bool dirty_ = false;            // changed since mark
    size_t firstLineEnd_;           // the first line's last byte in the text read
    bool headTouched_ = false;      // an edit reaches into the first line
    // The texts of the splices and appended sections, each kept once in blocks that never
    // move; short texts that recur are shared.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<char[]>> large_;
    size_t blockLeft_ = 0;
    std::vector<std::string_view> texts_;
    std::unordered_map<std::string_view, uint32_t> shared_;
    std::vector<uint32_t> tail_;                       // the appended sections' texts, in order
    std::unordered_map<std::string, uint32_t> tailIds_;  // an appended section's place in tail_
};

}  // namespace brellog::overlay

#endif
