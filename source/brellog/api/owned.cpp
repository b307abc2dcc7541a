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
};

Kept &kept() {
    static Kept instance;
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

void releaseAll() {
    Kept &k = kept();
    for (LogCfg *record : k.records) {
        records::freePointers(*record);
        free(record);
    }
    for (char *text : k.texts) free(text);
    k = Kept();
}

}  // namespace brellog::owned
