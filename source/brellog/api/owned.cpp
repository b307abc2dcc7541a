/* The allocations the library owns until brelLog_cleanup.
 * SPDX-License-Identifier: MIT */
#include "owned.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "record_section.h"

namespace brellog::owned {
namespace {

struct Kept {
    std::vector<LogCfg *> records;
    std::vector<char *> texts;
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
        location.clear();
    }
};

Kept &kept() {
    thread_local Kept instance;
    return instance;
}

}  // namespace

LogCfg *keepRecord() {
    auto *record = static_cast<LogCfg *>(calloc(1, sizeof(LogCfg)));
    if (record) kept().records.push_back(record);
    return record;
}

char *keepText(const std::string &text) {
    char *copy = strdup(text.c_str());
    if (copy) kept().texts.push_back(copy);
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
