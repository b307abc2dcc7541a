/* The structure check against damage inside each area of a compiled bundle, not only at
 * its end: a bundle is built here byte by byte, with every kind of table and string a
 * catalogue may hold (strings shared and starting inside another), ICU reads it as built,
 * and then one field at a time is broken where it lies.
 * SPDX-License-Identifier: MIT */
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ures.h>
#include <unicode/ustring.h>

#include "catalogue.h"

namespace {

namespace fs = std::filesystem;

// Bytes written in the machine's order, with the position of each thing put.
struct Area {
    std::vector<uint8_t> bytes;
    size_t put(const void *data, size_t size) {
        size_t at = bytes.size();
        bytes.insert(bytes.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
        return at;
    }
    size_t put16(uint16_t value) { return put(&value, 2); }
    size_t put32(uint32_t value) { return put(&value, 4); }
    void padTo4(uint8_t fill) {
        while (bytes.size() % 4 != 0) bytes.push_back(fill);
    }
};

constexpr size_t kHeaderSize = 32;
constexpr size_t kIndexes = 8;
constexpr size_t kKeysStart = (1 + kIndexes) * 4;

enum : uint32_t { String = 0, Table = 2, Table32 = 4, Table16 = 5, StringV2 = 6, Int = 7 };
uint32_t res(uint32_t type, size_t offset) { return type << 28 | static_cast<uint32_t>(offset); }

// Where each field that the damages break lies in the file, in bytes.
struct Places {
    size_t keysTop, units16Top, bundleTop, rootWord;
    size_t lastStringEnd;         // the terminator of the last string of the 16-bit area
    size_t explicitLength;        // the unit that holds an explicit length
    size_t explicitEnd;           // the terminator after that string
    size_t table16Count, table16FirstKey;
    size_t rootCount, rootItemOther, rootItemMore;
    size_t table32Count, tableMoreItem;
    size_t string32Length, string32End;
    size_t lastKeyEnd;            // the terminator of the last key
};

// A catalogue-shaped bundle (formatVersion 2):
//   root (a table) { messages (a 16-bit table) { 1 "one", 2 "two" (explicit length), 3 "last" },
//                    more (a table) { 4 "ne" (inside "one") }, other (a 32-bit table) { 5 "three" } }
std::string buildBundle(Places &at) {
    Area keys;  // positions are offsets from the bundle's start, which the keys area follows
    auto key = [&keys](const char *text) { return kKeysStart + keys.put(text, strlen(text) + 1); };
    size_t k1 = key("1"), k2 = key("2"), k3 = key("3"), k4 = key("4"), k5 = key("5"), kMessages = key("messages"),
           kMore = key("more"), kOther = key("other");
    at.lastKeyEnd = kKeysStart + keys.bytes.size() - 1;
    keys.padTo4(0xaa);
    size_t keysTop = kKeysStart + keys.bytes.size();

    Area units;  // offsets in 16-bit units from the 16-bit area's start
    units.put16(0);  // the empty string
    size_t one = units.put(u"one", 8) / 2;
    size_t two = units.bytes.size() / 2;
    at.explicitLength = keysTop + units.put16(0xdc00 | 3);
    units.put(u"two", 6);
    at.explicitEnd = keysTop + units.put16(0);
    size_t messages = units.bytes.size() / 2;
    at.table16Count = keysTop + units.put16(3);
    at.table16FirstKey = keysTop + units.put16(static_cast<uint16_t>(k1));
    units.put16(static_cast<uint16_t>(k2));
    units.put16(static_cast<uint16_t>(k3));
    size_t lastItem = units.bytes.size() + 4;
    units.put16(static_cast<uint16_t>(one));
    units.put16(static_cast<uint16_t>(two));
    units.put16(0);  // the last string's offset, set below
    size_t last = units.put(u"last", 10) / 2;
    memcpy(&units.bytes[lastItem], &last, 2);
    at.lastStringEnd = keysTop + units.bytes.size() - 2;
    units.padTo4(0xaa);
    size_t units16Top = keysTop + units.bytes.size();

    Area words;  // offsets from the bundle's start, in 32-bit words
    auto wordOffset = [&](size_t byte) { return (units16Top + byte) / 4; };
    size_t root = words.bytes.size();
    at.rootCount = units16Top + words.put16(3);
    words.put16(static_cast<uint16_t>(kMessages));
    words.put16(static_cast<uint16_t>(kMore));
    words.put16(static_cast<uint16_t>(kOther));
    words.put32(res(Table16, messages));
    at.rootItemMore = units16Top + words.put32(0);
    at.rootItemOther = units16Top + words.put32(0);
    size_t more = words.bytes.size();
    words.put16(1);
    words.put16(static_cast<uint16_t>(k4));
    at.tableMoreItem = units16Top + words.put32(res(StringV2, one + 1));
    size_t other = words.bytes.size();
    at.table32Count = units16Top + words.put32(1);
    words.put32(static_cast<uint32_t>(k5));
    words.put32(0);  // the string, set below
    size_t three = words.bytes.size();
    at.string32Length = units16Top + words.put32(5);
    words.put(u"three", 10);
    at.string32End = units16Top + words.put16(0);
    words.padTo4(0xaa);
    uint32_t moreItem = res(Table, wordOffset(more)), otherItem = res(Table32, wordOffset(other)),
             threeItem = res(String, wordOffset(three));
    memcpy(&words.bytes[at.rootItemMore - units16Top], &moreItem, 4);
    memcpy(&words.bytes[at.rootItemOther - units16Top], &otherItem, 4);
    memcpy(&words.bytes[other + 8], &threeItem, 4);
    size_t bundleTop = units16Top + words.bytes.size();

    Area body;
    body.put32(res(Table, wordOffset(root)));
    const uint32_t indexes[kIndexes] = {kIndexes, static_cast<uint32_t>(keysTop / 4), static_cast<uint32_t>(bundleTop / 4),
                                        static_cast<uint32_t>(bundleTop / 4), 3, 0, static_cast<uint32_t>(units16Top / 4),
                                        0};
    body.put(indexes, sizeof indexes);
    body.put(keys.bytes.data(), keys.bytes.size());
    body.put(units.bytes.data(), units.bytes.size());
    body.put(words.bytes.data(), words.bytes.size());

    Area file;
    file.put16(kHeaderSize);
    file.put("\xda\x27", 2);
    const uint8_t info[20] = {20, 0, 0, 0, U_IS_BIG_ENDIAN, U_CHARSET_FAMILY, 2, 0, 'R', 'e', 's', 'B', 2, 0, 0, 0, 1, 0, 0, 0};
    file.put(info, sizeof info);
    file.bytes.resize(kHeaderSize, 0);
    file.put(body.bytes.data(), body.bytes.size());
    // Every place so far counts from the bundle's start; the file has the header before it.
    for (size_t *place : {&at.lastStringEnd, &at.explicitLength, &at.explicitEnd, &at.table16Count,
                          &at.table16FirstKey, &at.rootCount, &at.rootItemOther, &at.rootItemMore, &at.table32Count,
                          &at.tableMoreItem, &at.string32Length, &at.string32End, &at.lastKeyEnd}) {
        *place += kHeaderSize;
    }
    at.rootWord = kHeaderSize;
    at.keysTop = kHeaderSize + 4 * 2;
    at.units16Top = kHeaderSize + 4 * 7;
    at.bundleTop = kHeaderSize + 4 * 4;
    return std::string(file.bytes.begin(), file.bytes.end());
}

void put16(std::string &bundle, size_t at, uint16_t value) { memcpy(&bundle[at], &value, 2); }
void put32(std::string &bundle, size_t at, uint32_t value) { memcpy(&bundle[at], &value, 4); }
uint32_t get32(const std::string &bundle, size_t at) {
    uint32_t value;
    memcpy(&value, &bundle[at], 4);
    return value;
}

// The string at path (table, key) of the bundle, as ICU reads it from a file.
std::string icuReads(const std::string &bundle, const char *table, const char *key) {
    fs::path dir = fs::temp_directory_path() / ("bundle-damage-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "built.res", std::ios::binary) << bundle;
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUResourceBundlePointer opened(ures_openDirect((dir.string() + "/").c_str(), "built", &status));
    icu::LocalUResourceBundlePointer inner(ures_getByKey(opened.getAlias(), table, nullptr, &status));
    int32_t length = 0;
    const UChar *text = ures_getStringByKey(inner.getAlias(), key, &length, &status);
    std::string result = U_SUCCESS(status) ? std::string(length, '?') : "<" + std::string(u_errorName(status)) + ">";
    if (U_SUCCESS(status)) u_austrncpy(&result[0], text, length);
    opened.adoptInstead(nullptr);
    fs::remove_all(dir);
    return result;
}

TEST(BundleDamage, TheBuiltBundleIsWellFormedAndReadsAsBuilt) {
    Places at;
    std::string bundle = buildBundle(at);
    EXPECT_TRUE(brellog::catalogue::wellFormedBundle(bundle));
    EXPECT_EQ(icuReads(bundle, "messages", "1"), "one");
    EXPECT_EQ(icuReads(bundle, "messages", "2"), "two");
    EXPECT_EQ(icuReads(bundle, "messages", "3"), "last");
    EXPECT_EQ(icuReads(bundle, "more", "4"), "ne");
    EXPECT_EQ(icuReads(bundle, "other", "5"), "three");
}

struct Damage {
    const char *what;
    std::function<void(std::string &, const Places &)> apply;
};

TEST(BundleDamage, DamageInsideEachAreaIsRefused) {
    const Damage damages[] = {
        // the indexes
        {"the keys end after the 16-bit area", [](std::string &b, const Places &p) { put32(b, p.keysTop, 0x7fff); }},
        {"the bundle ends past the file", [](std::string &b, const Places &p) { put32(b, p.bundleTop, 0x7fffffff); }},
        {"the 16-bit area ends before the keys",
         [](std::string &b, const Places &p) { put32(b, p.units16Top, get32(b, p.keysTop) - 1); }},
        {"the root is a string", [](std::string &b, const Places &p) { put32(b, p.rootWord, res(String, 0)); }},
        // the keys
        {"the last key has no terminator", [](std::string &b, const Places &p) { b[p.lastKeyEnd] = 'x'; }},
        {"a key offset past the keys", [](std::string &b, const Places &p) {
             put16(b, p.table16FirstKey, static_cast<uint16_t>(get32(b, p.keysTop) * 4));
         }},
        {"a key offset inside the indexes", [](std::string &b, const Places &p) { put16(b, p.table16FirstKey, 8); }},
        // the 16-bit area
        {"the last string has no terminator", [](std::string &b, const Places &p) { put16(b, p.lastStringEnd, 'x'); }},
        {"an explicit length past the area", [](std::string &b, const Places &p) { put16(b, p.explicitLength, 0xdfee); }},
        {"an explicit-length string without its terminator",
         [](std::string &b, const Places &p) { put16(b, p.explicitEnd, 'x'); }},
        {"a 16-bit table's count past the area", [](std::string &b, const Places &p) { put16(b, p.table16Count, 0xffff); }},
        {"a string offset past the 16-bit area",
         [](std::string &b, const Places &p) { put32(b, p.tableMoreItem, res(StringV2, 0x0fffffff)); }},
        // the 32-bit area
        {"a table's count past the area", [](std::string &b, const Places &p) { put16(b, p.rootCount, 0xffff); }},
        {"a 32-bit table's count past the area",
         [](std::string &b, const Places &p) { put32(b, p.table32Count, 0x7fffffff); }},
        {"a negative 32-bit table count", [](std::string &b, const Places &p) { put32(b, p.table32Count, 0x80000000); }},
        {"a 32-bit string's length past the area",
         [](std::string &b, const Places &p) { put32(b, p.string32Length, 0x7fffffff); }},
        {"a negative 32-bit string length", [](std::string &b, const Places &p) { put32(b, p.string32Length, 0xffffffff); }},
        {"a 32-bit string without its terminator", [](std::string &b, const Places &p) { put16(b, p.string32End, 'x'); }},
        {"a table offset past the bundle",
         [](std::string &b, const Places &p) { put32(b, p.rootItemMore, res(Table, 0x0fffffff)); }},
        {"a 32-bit table offset past the bundle",
         [](std::string &b, const Places &p) { put32(b, p.rootItemOther, res(Table32, 0x0fffffff)); }},
        {"an item of a kind a catalogue never holds",
         [](std::string &b, const Places &p) { put32(b, p.rootItemOther, res(Int, 5)); }},
    };
    Places at;
    const std::string bundle = buildBundle(at);
    ASSERT_TRUE(brellog::catalogue::wellFormedBundle(bundle));
    for (const Damage &damage : damages) {
        std::string damaged = bundle;
        damage.apply(damaged, at);
        ASSERT_NE(damaged, bundle) << damage.what;
        EXPECT_FALSE(brellog::catalogue::wellFormedBundle(damaged)) << damage.what;
    }
}

}  // namespace
