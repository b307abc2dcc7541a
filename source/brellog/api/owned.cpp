/* The allocations the library owns until brelLog_cleanup.
 * SPDX-License-Identifier: MIT */
#include "owned.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "record_section.h"

namespace brellog::owned {
namespace {

// Short texts are kept one after another in blocks of this size, without an allocation and
// its overhead each: a walk that reads every log set of a million keeps a million names.
constexpr size_t kTextBlock = 64 * 1024;
constexpr size_t kOwnText = 1024;  // longer texts get an allocation of their own

struct Kept {
    std::vector<LogCfg *> records;
    std::vector<char *> texts;  // texts of their own and the blocks of short ones
    char *block = nullptr;      // the block being filled, and the room left in it
    size_t blockLeft = 0;
    std::string_view last;      // the text kept last: the same text asked again is not kept twice
    std::string location;
    ~Kept() { release(); }
    void release() {
        for (LogCfg *record : records) {
            records::freePointers(*record);
            free(record);
        }
        for (char *text : texts) free(text);
        records.clear();
        texts.clear();
        block = nullptr;
        blockLeft = 0;
        last = {};
        location.clear();
    }
};

Kept &kept() {
    thread_local Kept instance;
    return instance;
}

}  // namespace

LogCfg *keepRecord() {
    // Zeroed memory leaves the pointer members null, so releaseAll can handle a record that was
    // never filled.
    auto *record = static_cast<LogCfg *>(calloc(1, sizeof(LogCfg)));
    if (record) kept().records.push_back(record);
    return record;
}

char *keepText(const std::string &text) {
    Kept &k = kept();
    if (!k.last.empty() && k.last == text) return const_cast<char *>(k.last.data());
    size_t size = text.size() + 1;
    char *copy = nullptr;
    if (size > kOwnText) {
        copy = static_cast<char *>(malloc(size));
        if (!copy) return nullptr;
        k.texts.push_back(copy);
    } else {
        if (k.blockLeft < size) {
            char *block = static_cast<char *>(malloc(kTextBlock));
            if (!block) return nullptr;
            k.texts.push_back(block);
            k.block = block;
            k.blockLeft = kTextBlock;
        }
        copy = k.block + (kTextBlock - k.blockLeft);
        k.blockLeft -= size;
    }
    memcpy(copy, text.c_str(), size);
    k.last = std::string_view(copy, text.size());
    return copy;
}

char *keepBlock(size_t size) {
    auto *block = static_cast<char *>(malloc(size));
    if (block) kept().texts.push_back(block);
    return block;
}

const char *keepLocation(const std::string &location) {
    Kept &k = kept();
    if (k.location != location) k.location = location;
    return k.location.c_str();
}

void releaseAll() {
    Kept &k = kept();
    k.release();
    k.records.shrink_to_fit();
    k.texts.shrink_to_fit();
}

}  // namespace brellog::owned
