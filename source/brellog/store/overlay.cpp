/* A file's changes held as the smallest splices of the text read, their texts shared, the
 * appended sections after them; reads and changes of one section through a small document
 * of that section alone, and the new text as pieces.
 *
 * Why a section alone gives the whole file's answer: the text read ends every section but
 * the last with a newline, and so does every change made here; the appended sections follow
 * a text that ends with one. So whether anything follows a section's last key, how its
 * header's line ends, and where its lines start are the same in the section as in the
 * file. What only the whole file shows is left to the caller (Made::Whole): a removal that
 * takes the newline before a last section without a final one, and an append to a file
 * whose first or last line a change has touched.
 * SPDX-License-Identifier: MIT */
#include "overlay.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace brellog::overlay {
namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kOwnBlock = 16 * 1024;  // longer texts get a block of their own
constexpr size_t kShortText = 128;       // shorter texts are looked for before they are kept

// The splice without the bytes at either end that it leaves as they are.
text::Splice trimmed(std::string_view content, const text::Splice &splice) {
    std::string_view old = content.substr(splice.offset, splice.length);
    size_t prefix = 0;
    size_t most = std::min(old.size(), splice.text.size());
    while (prefix < most && old[prefix] == splice.text[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < most - prefix && old[old.size() - 1 - suffix] == splice.text[splice.text.size() - 1 - suffix])
        ++suffix;
    return {splice.offset + prefix, splice.length - prefix - suffix,
            splice.text.substr(prefix, splice.text.size() - prefix - suffix)};
}

}  // namespace

Overlay::Overlay(DocumentPtr base, const text::Rules &rules) : base_(std::move(base)), rules_(rules) {
    std::string_view content = base_->content();
    size_t newline = content.find('\n');
    firstLineEnd_ = newline == std::string_view::npos ? content.size() : newline;
    texts_.emplace_back();  // text 0: the empty one
}

uint32_t Overlay::intern(std::string_view text) {
    if (text.empty()) return 0;
    bool isShort = text.size() <= kShortText;
    if (isShort) {
        auto found = shared_.find(text);
        if (found != shared_.end()) return found->second;
    }
    char *at = nullptr;
    if (text.size() > kOwnBlock) {
        large_.push_back(std::make_unique<char[]>(text.size()));
        at = large_.back().get();
    } else {
        if (blockLeft_ < text.size()) {
            blocks_.push_back(std::make_unique<char[]>(kBlockSize));
            blockLeft_ = kBlockSize;
        }
        at = blocks_.back().get() + (kBlockSize - blockLeft_);
        blockLeft_ -= text.size();
    }
    memcpy(at, text.data(), text.size());
    std::string_view kept(at, text.size());
    auto index = static_cast<uint32_t>(texts_.size());
    texts_.push_back(kept);
    if (isShort) shared_.emplace(kept, index);
    return index;
}

bool Overlay::fitsInPlace(const Edit &edit) {
    return edit.offset - edit.start <= UINT8_MAX && edit.length <= UINT8_MAX && edit.text < kMoved;
}

Overlay::Packed Overlay::packed(const Edit &edit, uint16_t gap) {
    return {gap, static_cast<uint8_t>(edit.offset - edit.start), static_cast<uint8_t>(edit.length),
            static_cast<uint16_t>(edit.text)};
}

Overlay::Edit Overlay::unpacked(const Packed &packed, uint32_t start) {
    return {start, start + packed.delta, packed.length, packed.text};
}

size_t Overlay::packedIndex(size_t start) const {
    // A walk in the order of the text asks mostly past the last edit, or for it.
    if (inOrder_.empty() || lastStart_ < start) return kNone;
    if (lastStart_ == start) return inOrder_.size() - 1;
    auto stride = std::upper_bound(strideStarts_.begin(), strideStarts_.end(), start);
    if (stride == strideStarts_.begin()) return kNone;
    size_t first = static_cast<size_t>(stride - strideStarts_.begin() - 1) * kStride;
    size_t at = *(stride - 1);
    for (size_t i = first; i < std::min(first + kStride, inOrder_.size()); ++i) {
        at += inOrder_[i].gap;
        if (at == start) return i;
        if (at > start) break;
    }
    return kNone;
}

std::optional<Overlay::Edit> Overlay::editAt(size_t start) const {
    size_t in = packedIndex(start);
    if (in != kNone && inOrder_[in].text != kMoved) return unpacked(inOrder_[in], static_cast<uint32_t>(start));
    auto out = scattered_.find(static_cast<uint32_t>(start));
    if (out == scattered_.end()) return std::nullopt;
    return out->second;
}

void Overlay::keep(uint32_t start, const text::Splice &splice) {
    text::Splice small = trimmed(base_->content(), splice);
    Edit edit{start, static_cast<uint32_t>(small.offset), static_cast<uint32_t>(small.length), intern(small.text)};
    if (edit.offset <= firstLineEnd_ && (edit.length > 0 || edit.text != 0)) headTouched_ = true;
    std::optional<Edit> old = editAt(start);
    if (old ? old->offset != edit.offset || old->length != edit.length || old->text != edit.text
            : edit.length > 0 || edit.text != 0)
        dirty_ = true;
    if (size_t in = packedIndex(start); in != kNone) {
        // A section changed again keeps its place: packed while it fits, else moved.
        Packed &packedEdit = inOrder_[in];
        if (fitsInPlace(edit)) {
            packedEdit = packed(edit, packedEdit.gap);
            scattered_.erase(start);
        } else {
            packedEdit.text = kMoved;
            scattered_[start] = edit;
        }
        return;
    }
    bool strideStart = inOrder_.size() % kStride == 0;
    bool next = inOrder_.empty() || lastStart_ < start;
    if (old || !next || !fitsInPlace(edit) || (!strideStart && start - lastStart_ > UINT16_MAX)) {
        scattered_[start] = edit;
        return;
    }
    if (strideStart) strideStarts_.push_back(start);
    inOrder_.push_back(packed(edit, strideStart ? 0 : static_cast<uint16_t>(start - lastStart_)));
    lastStart_ = start;
}

template <typename Visit>
void Overlay::forEachEdit(Visit visit) const {
    size_t in = 0;
    uint32_t at = inOrder_.empty() ? 0 : strideStarts_.front();  // the start of inOrder_[in]
    auto out = scattered_.begin();
    while (in < inOrder_.size() || out != scattered_.end()) {
        if (in < inOrder_.size() && (out == scattered_.end() || at < out->first)) {
            if (inOrder_[in].text != kMoved) visit(unpacked(inOrder_[in], at));
            if (++in < inOrder_.size()) at = in % kStride == 0 ? strideStarts_[in / kStride] : at + inOrder_[in].gap;
        } else {
            visit((out++)->second);
        }
    }
}

// The section's bytes of the text read, from its header to the next one, with its edit.
std::string Overlay::current(const text::Section &section, const Edit &edit) const {
    std::string_view content = base_->content();
    std::string text(content.substr(section.start, edit.offset - section.start));
    text += textOf(edit.text);
    size_t after = edit.offset + edit.length;
    text += content.substr(after, section.end - after);
    return text;
}

std::shared_ptr<text::Document> Overlay::parsed(std::string text) const {
    auto doc = std::make_shared<text::Document>();
    // The text read was checked whole, and every change is the library's own.
    if (text::parse(std::move(text), rules_, nullptr, *doc) != 0) return nullptr;
    return doc;
}

bool Overlay::same() const {
    if (marked_) return !dirty_;
    bool none = tail_.empty();
    forEachEdit([&none](const Edit &edit) { none = none && edit.length == 0 && edit.text == 0; });
    return none;
}

std::string Overlay::keyOf(const text::SectionId &id) { return id.kind + '\0' + id.arg; }

std::optional<text::Section> Overlay::find(const text::SectionId &id, DocumentPtr &holder) const {
    std::optional<text::Section> section = base_->find(id);
    if (section) {
        std::optional<Edit> edit = editAt(section->start);
        if (!edit) {
            holder = base_;
            return section;
        }
        std::shared_ptr<text::Document> window = parsed(current(*section, *edit));
        std::optional<text::Section> now = window ? window->find(id) : std::nullopt;
        if (now) {
            holder = window;
            return now;
        }
    }
    auto appended = tailIds_.find(keyOf(id));
    if (appended == tailIds_.end()) return std::nullopt;
    std::shared_ptr<text::Document> window = parsed(std::string(textOf(tail_[appended->second])));
    std::optional<text::Section> now = window ? window->find(id) : std::nullopt;
    if (now) holder = window;
    return now;
}

// A section of the text read, changed through a document of its current bytes alone;
// found false when a change of this run has removed it.
Made Overlay::setInPlace(const text::Section &section, const text::SectionId &id, const std::string &header,
                         const std::vector<text::KeyEdit> &edits, const std::string &opening, bool &found) {
    found = true;
    std::optional<Edit> edit = editAt(section.start);
    if (!edit) {
        keep(static_cast<uint32_t>(section.start), text::withSectionAt(base_->content(), section, edits));
        return Made::Done;
    }
    std::string now = current(section, *edit);
    std::shared_ptr<text::Document> window = parsed(now);
    if (!window) return Made::Whole;
    if (!window->find(id)) {
        found = false;
        return Made::Done;
    }
    std::string changed = text::applied(now, text::withSection(*window, id, header, edits, opening));
    keep(static_cast<uint32_t>(section.start), {section.start, section.end - section.start, changed});
    return Made::Done;
}

Made Overlay::set(const text::SectionId &id, const std::string &header, const std::vector<text::KeyEdit> &edits,
                  const std::string &opening, const text::Section *inBase) {
    std::optional<text::Section> found;
    if (!inBase) found = base_->find(id);
    const text::Section *section = inBase ? inBase : found ? &*found : nullptr;
    if (section) {
        bool found = false;
        Made made = setInPlace(*section, id, header, edits, opening, found);
        if (found) return made;
    }
    auto appended = tailIds_.find(keyOf(id));
    if (appended != tailIds_.end()) return changeAppended(appended->second, id, &header, &edits, &opening);
    return append(id, header, edits, opening);
}

// The appended section at index of tail_, changed (or, without header, removed) through a
// document of its text alone, which ends with a newline as every appended text does.
Made Overlay::changeAppended(size_t index, const text::SectionId &id, const std::string *header,
                             const std::vector<text::KeyEdit> *edits, const std::string *opening) {
    std::string now(textOf(tail_[index]));
    std::shared_ptr<text::Document> window = parsed(now);
    std::optional<text::Section> section = window ? window->find(id) : std::nullopt;
    if (!section) return Made::Whole;
    text::Splice splice = header ? text::withSection(*window, id, *header, *edits, *opening)
                                 : text::withoutSection(*window, *section);
    tail_[index] = intern(text::applied(now, splice));
    dirty_ = true;
    if (!header) tailIds_.erase(keyOf(id));
    return Made::Done;
}

// The bytes of the text read from its last section's header on, as the changes leave them
// (all of it when it holds no section); false when nothing is left of them.
bool Overlay::lastOfBase(std::string &last) const {
    std::string_view content = base_->content();
    std::optional<size_t> header = text::headerBefore(content, content.size());
    if (!header) {
        last = std::string(content);
        return true;
    }
    text::Section section = base_->sectionAt(*header);
    std::optional<Edit> edit = editAt(section.start);
    last = edit ? current(section, *edit) : std::string(content.substr(*header));
    return !last.empty();
}

Made Overlay::append(const text::SectionId &id, const std::string &header, const std::vector<text::KeyEdit> &edits,
                     const std::string &opening) {
    std::string_view content = base_->content();
    std::string head, last;
    if (!content.empty()) {
        // The first line and the final newline of the text read must still be as they were.
        if (headTouched_ || content.back() != '\n') return Made::Whole;
        head = std::string(content.substr(0, firstLineEnd_ + 1));
    } else if (!tail_.empty()) {
        head = std::string(textOf(tail_.front()));
        if (head.empty()) return Made::Whole;
    }
    if (!tail_.empty()) {
        last = std::string(textOf(tail_.back()));
        if (last.empty()) return Made::Whole;
    } else if (!content.empty() && !lastOfBase(last)) {
        return Made::Whole;
    }
    tail_.push_back(intern(text::appendedSection(head, last, header, edits, opening)));
    dirty_ = true;
    tailIds_[keyOf(id)] = static_cast<uint32_t>(tail_.size() - 1);
    return Made::Done;
}

Made Overlay::remove(const text::SectionId &id) {
    std::optional<text::Section> section = base_->find(id);
    if (section) {
        std::optional<Edit> edit = editAt(section->start);
        if (!edit) {
            text::Splice splice = text::withoutSection(*base_, *section);
            if (splice.offset < section->start) return Made::Whole;  // takes the newline before it
            keep(static_cast<uint32_t>(section->start), splice);
            return Made::Done;
        }
        std::string now = current(*section, *edit);
        std::shared_ptr<text::Document> window = parsed(now);
        if (!window) return Made::Whole;
        if (std::optional<text::Section> inWindow = window->find(id)) {
            if (section->start > 0 && now.back() != '\n') return Made::Whole;
            std::string changed = text::applied(now, text::withoutSection(*window, *inWindow));
            keep(static_cast<uint32_t>(section->start), {section->start, section->end - section->start, changed});
            return Made::Done;
        }
    }
    auto appended = tailIds_.find(keyOf(id));
    if (appended == tailIds_.end()) return Made::Absent;
    return changeAppended(appended->second, id, nullptr, nullptr, nullptr);
}

void Overlay::forEachPiece(const std::function<void(std::string_view)> &visit) const {
    std::string_view content = base_->content();
    size_t at = 0;
    forEachEdit([&](const Edit &edit) {
        if (edit.offset > at) visit(content.substr(at, edit.offset - at));
        if (edit.text != 0) visit(textOf(edit.text));
        at = std::max<size_t>(at, edit.offset + edit.length);
    });
    if (at < content.size()) visit(content.substr(at));
    for (uint32_t text : tail_) {
        if (text != 0) visit(textOf(text));
    }
}

size_t Overlay::size() const {
    size_t size = base_->content().size();
    forEachEdit([&](const Edit &edit) { size = size - edit.length + textOf(edit.text).size(); });
    for (uint32_t text : tail_) size += textOf(text).size();
    return size;
}

}  // namespace brellog::overlay
