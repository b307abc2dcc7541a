/* The structure of a compiled catalogue (an ICU resource bundle, formatVersion 2 or 3),
 * checked in full before ICU may read it: the header, the areas the indexes name, and
 * every resource reachable from the root, each offset and length inside its area. A
 * catalogue holds tables of strings only, so anything else is refused. ICU's own swapper
 * is no guard here: it trusts offsets that a crafted file chooses. The check takes time in
 * proportion to the bundle's size, whatever its references: each table is walked once, and
 * each unit of a string or key is scanned at most once, since where a scan found a
 * terminator is remembered for every later string that starts inside it.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <unicode/platform.h>

namespace brellog::catalogue {
namespace {

// Resource types (the top four bits of a resource word) that a catalogue may hold.
enum Type : uint32_t { String = 0, Table = 2, Table32 = 4, Table16 = 5, StringV2 = 6 };

// Indexes after the root resource, and attribute bits.
constexpr int kIndexLength = 0, kKeysTop = 1, kResourcesTop = 2, kBundleTop = 3, kAttributes = 5, k16BitTop = 6;
constexpr int kFewestIndexes = 7;
constexpr uint32_t kNoFallback = 1;  // the only attribute a bundle without a pool may have
constexpr int kDeepest = 8;          // a catalogue is a root table of tables of strings

class Walker {
public:
    Walker(const uint8_t *bundle, size_t size) : bundle_(bundle), size_(size) {}

    bool wellFormed() {
        if (size_ < (1 + kFewestIndexes) * 4u) return false;
        int32_t indexLength = index(kIndexLength) & 0xff;
        if (indexLength < kFewestIndexes || (1 + static_cast<size_t>(indexLength)) * 4 > size_) return false;
        keysStart_ = (1 + static_cast<size_t>(indexLength)) * 4;
        keysEnd_ = area(kKeysTop);
        units16End_ = area(k16BitTop);
        resourcesEnd_ = area(kResourcesTop);
        size_t bundleEnd = area(kBundleTop);
        if (!(keysStart_ <= keysEnd_ && keysEnd_ <= units16End_ && units16End_ <= resourcesEnd_ &&
              resourcesEnd_ <= bundleEnd && bundleEnd <= size_)) {
            return false;
        }
        if ((index(kAttributes) & ~kNoFallback) != 0) return false;  // pool bundles are not catalogues
        keyEnds_.assign(keysEnd_ - keysStart_, false);
        unitEnds_.assign((units16End_ - keysEnd_) / 2, false);
        tables16_.assign(unitEnds_.size(), false);
        tables_.assign(resourcesEnd_ / 4, false);
        tables32_.assign(resourcesEnd_ / 4, false);
        uint32_t root = word(0);
        Type type = static_cast<Type>(root >> 28);
        return (type == Table || type == Table16 || type == Table32) && resource(root, 0);
    }

private:
    uint32_t word(size_t at) const {
        uint32_t value;
        memcpy(&value, bundle_ + at * 4, 4);
        return value;
    }
    int32_t index(int which) const { return static_cast<int32_t>(word(1 + static_cast<size_t>(which))); }
    // Where an area that an index names ends, in bytes; beyond the bundle for a negative one.
    size_t area(int which) const {
        int32_t top = index(which);
        return top < 0 ? SIZE_MAX : static_cast<size_t>(top) * 4;
    }
    uint16_t unit(size_t byte) const {
        uint16_t value;
        memcpy(&value, bundle_ + byte, 2);
        return value;
    }
    // The bytes [from, from + length) lie inside [start, end).
    static bool inside(size_t from, size_t length, size_t start, size_t end) {
        return from >= start && from <= end && length <= end - from;
    }

    // True when the element at byte `at` of the area [start, end), or one after it in steps
    // of `step` bytes, is zero. Every element up to that terminator is remembered in `known`
    // (by its index in the area), and a scan that meets a remembered one stops there.
    bool terminated(size_t at, size_t start, size_t end, size_t step, std::vector<bool> &known) const {
        size_t p = at;
        while (p + step <= end && !known[(p - start) / step] &&
               (step == 1 ? bundle_[p] != 0 : unit(p) != 0)) {
            p += step;
        }
        if (p + step > end) return false;
        for (size_t q = at; q <= p; q += step) known[(q - start) / step] = true;
        return true;
    }

    // A key: a byte offset into the key area, of a text that ends there.
    bool key(uint32_t offset) {
        if (offset < keysStart_ || offset >= keysEnd_) return false;
        return terminated(offset, keysStart_, keysEnd_, 1, keyEnds_);
    }

    // A string of 16-bit units: its length is told by its first units or by its end.
    bool string16(uint32_t offset) {
        size_t at = keysEnd_ + static_cast<size_t>(offset) * 2;
        if (!inside(at, 2, keysEnd_, units16End_)) return false;
        uint16_t first = unit(at);
        size_t length = 0;
        if (first < 0xdc00 || first > 0xdfff) return terminated(at, keysEnd_, units16End_, 2, unitEnds_);
        if (first < 0xdfef) {
            length = first & 0x3ff;
            at += 2;
        } else if (first < 0xdfff) {
            if (!inside(at, 4, keysEnd_, units16End_)) return false;
            length = (static_cast<size_t>(first - 0xdfef) << 16) | unit(at + 2);
            at += 4;
        } else {
            if (!inside(at, 6, keysEnd_, units16End_)) return false;
            length = (static_cast<size_t>(unit(at + 2)) << 16) | unit(at + 4);
            at += 6;
        }
        return inside(at, (length + 1) * 2, keysEnd_, units16End_) && unit(at + length * 2) == 0;
    }

    // A string in the 32-bit area: its length, then its units and their terminator.
    bool string32(uint32_t offset) const {
        if (offset == 0) return true;  // the empty string
        size_t at = static_cast<size_t>(offset) * 4;
        if (!inside(at, 4, units16End_, resourcesEnd_)) return false;
        int32_t length = static_cast<int32_t>(word(offset));
        return length >= 0 && inside(at + 4, (static_cast<size_t>(length) + 1) * 2, units16End_, resourcesEnd_) &&
               unit(at + 4 + static_cast<size_t>(length) * 2) == 0;
    }

    // A table whose count, keys and items of 16-bit units lie in the 16-bit area.
    bool table16(uint32_t offset, int depth) {
        size_t at = keysEnd_ + static_cast<size_t>(offset) * 2;
        if (!inside(at, 2, keysEnd_, units16End_)) return false;
        if (!firstVisit(tables16_, offset)) return true;
        size_t count = unit(at);
        if (!inside(at + 2, count * 4, keysEnd_, units16End_)) return false;
        for (size_t i = 0; i < count; ++i) {
            if (!key(unit(at + 2 + i * 2)) || !resource((StringV2 << 28) | unit(at + 2 + (count + i) * 2), depth)) {
                return false;
            }
        }
        return true;
    }

    // A table with 16-bit keys and 32-bit items in the 32-bit area.
    bool table(uint32_t offset, int depth) {
        if (offset == 0) return true;  // the empty table
        size_t at = static_cast<size_t>(offset) * 4;
        if (!inside(at, 2, units16End_, resourcesEnd_)) return false;
        if (!firstVisit(tables_, offset)) return true;
        size_t count = unit(at);
        size_t items = at + ((1 + count + 1) & ~static_cast<size_t>(1)) * 2;
        if (!inside(at, (items - at) + count * 4, units16End_, resourcesEnd_)) return false;
        for (size_t i = 0; i < count; ++i) {
            if (!key(unit(at + 2 + i * 2)) || !resource(word(items / 4 + i), depth)) return false;
        }
        return true;
    }

    // A table with 32-bit counts, keys and items.
    bool table32(uint32_t offset, int depth) {
        size_t at = static_cast<size_t>(offset) * 4;
        if (!inside(at, 4, units16End_, resourcesEnd_)) return false;
        if (!firstVisit(tables32_, offset)) return true;
        int32_t count = static_cast<int32_t>(word(offset));
        if (count < 0 || !inside(at + 4, static_cast<size_t>(count) * 8, units16End_, resourcesEnd_)) return false;
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            int32_t keyOffset = static_cast<int32_t>(word(offset + 1 + i));
            if (keyOffset < 0 || !key(static_cast<uint32_t>(keyOffset)) ||
                !resource(word(offset + 1 + static_cast<size_t>(count) + i), depth)) {
                return false;
            }
        }
        return true;
    }

    // True the first time a table at this offset is met; a table that is shared, or that
    // holds itself, is walked once.
    static bool firstVisit(std::vector<bool> &seen, size_t offset) {
        if (seen[offset]) return false;
        seen[offset] = true;
        return true;
    }

    // One resource.
    bool resource(uint32_t value, int depth) {
        uint32_t offset = value & 0x0fffffff;
        Type type = static_cast<Type>(value >> 28);
        if (type == String) return string32(offset);
        if (type == StringV2) return string16(offset);
        if (type != Table && type != Table16 && type != Table32) return false;
        if (depth >= kDeepest) return false;
        if (type == Table16) return table16(offset, depth + 1);
        return type == Table ? table(offset, depth + 1) : table32(offset, depth + 1);
    }

    const uint8_t *bundle_;
    size_t size_;
    size_t keysStart_ = 0;
    size_t keysEnd_ = 0;
    size_t units16End_ = 0;
    size_t resourcesEnd_ = 0;
    // What has been checked, by position in its area (see terminated and firstVisit).
    std::vector<bool> keyEnds_, unitEnds_, tables16_, tables_, tables32_;
};

// The data header: its size, ICU's magic bytes, and a bundle for this machine's byte order
// and charset family with 16-bit UChars, in a format whose layout is known here.
bool headerFits(const uint8_t *data, size_t size, size_t &headerSize) {
    constexpr size_t kInfoStart = 4, kInfoSize = 20;
    if (size < kInfoStart + kInfoSize || data[2] != 0xda || data[3] != 0x27) return false;
    headerSize = static_cast<size_t>(data[0] | data[1] << 8);
    size_t infoSize = static_cast<size_t>(data[4] | data[5] << 8);
    const uint8_t *info = data + kInfoStart;
    return headerSize >= kInfoStart + kInfoSize && headerSize % 4 == 0 && headerSize < size && infoSize >= kInfoSize &&
           info[4] == U_IS_BIG_ENDIAN && info[5] == U_CHARSET_FAMILY && info[6] == 2 &&
           memcmp(info + 8, "ResB", 4) == 0 && (info[12] == 2 || info[12] == 3);
}

}  // namespace

bool wellFormedBundle(std::string_view data) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.data());
    size_t headerSize = 0;
    if (!headerFits(bytes, data.size(), headerSize)) return false;
    return Walker(bytes + headerSize, data.size() - headerSize).wellFormed();
}

}  // namespace brellog::catalogue
