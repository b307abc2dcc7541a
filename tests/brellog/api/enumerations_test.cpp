/* Enumerations: what they deliver, and how each answers for the caller's capacity: all
 * it finds or none, and the number it would deliver for a caller that asks.
 * SPDX-License-Identifier: MIT */
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace {

class EnumerationTest : public StoreTest {};

TEST_F(EnumerationTest, ProductRecordsCarryTheirIdentity) {
    addProduct(7);
    addOriginator(7, 112);
    addOriginator(7, 5);
    Record logSet;
    brelLogReadlogsetCfg(7, "Default", &logSet.cfg);
    brelLogCfgSetLogsetFilename(&logSet.cfg, "d.log");
    ASSERT_EQ(brelLogWritelogSetCfg(7, "Default", &logSet.cfg), BRELLOG_LOGSET_STORED);

    LogCfg *records[200];
    uint64_t count = 0;
    ASSERT_EQ(brelLogReadProdIDCfg(nullptr, 7, 200, records, &count), BRELLOG_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(records[0]->originatorId, 112u);
    EXPECT_EQ(records[1]->originatorId, 5u);
    EXPECT_EQ(records[1]->debugLevel, 3);
    EXPECT_EQ(records[2]->originatorId, 0u);
    EXPECT_STREQ(records[2]->logSetName, "Default");
    EXPECT_STREQ(records[2]->fileName, "d.log");
    EXPECT_TRUE(IsDefaultOriginator(records[0]->originatorId));
    EXPECT_FALSE(IsDefaultOriginator(records[1]->originatorId));

    uint64_t ids[200];
    ASSERT_EQ(brelLogGetAllOriginators(7, ids, 200, &count), BRELLOG_OK);
    EXPECT_EQ(std::vector<uint64_t>(ids, ids + count), (std::vector<uint64_t>{112, 5}));
    EXPECT_EQ(brelLogGetAllOriginators(8, ids, 200, &count), BRELLOG_NO_PRODUCT);
    EXPECT_EQ(brelLogReadProdIDCfg(nullptr, 8, 200, records, &count), BRELLOG_NO_PRODUCT);
    char *names[200];
    EXPECT_EQ(brelLogGetAllLogSets(8, names, 200, &count), BRELLOG_NO_PRODUCT);
    EXPECT_EQ(count, 0u);
}

// The names alone, in the order of the file, each whole and apart from its neighbours
// (they share one block), whatever originators lie between them.
TEST_F(EnumerationTest, LogSetNamesInTheOrderOfTheFile) {
    addProduct(7);
    addLogSet(7, "nightly");
    addOriginator(7, 5);
    addLogSet(7, "a");
    addLogSet(7, "Default");
    addOriginator(7, 6);
    addLogSet(7, "audit.trail-2");
    char *names[8] = {nullptr};
    uint64_t count = 0;
    ASSERT_EQ(brelLogGetAllLogSets(7, names, 8, &count), BRELLOG_OK);
    EXPECT_EQ(std::vector<std::string>(names, names + count),
              (std::vector<std::string>{"nightly", "a", "Default", "audit.trail-2"}));

    addProduct(8);
    addOriginator(8, 1);
    count = 77;
    EXPECT_EQ(brelLogGetAllLogSets(8, names, 8, &count), BRELLOG_OK);
    EXPECT_EQ(count, 0u);
}

// The names of a walk in pieces of capacity, from 0 until a piece comes short; each piece's
// count is checked to be capacity, but for the last.
std::vector<std::string> walkInPieces(uint64_t productId, uint64_t capacity) {
    std::vector<std::string> walked;
    std::vector<char *> names(capacity);
    uint64_t count = capacity;
    for (uint64_t first = 0; count == capacity; first += count) {
        EXPECT_EQ(brelLogGetLogSetsFrom(productId, first, names.data(), capacity, &count), BRELLOG_OK);
        EXPECT_LE(count, capacity);
        walked.insert(walked.end(), names.begin(), names.begin() + static_cast<ptrdiff_t>(count));
    }
    return walked;
}

// Pieces of any capacity, walked to the end, give every name once and in the order of the
// file, escapes decoded; a piece past the end gives none, and a position other than where
// the walk stopped is still counted right.
TEST_F(EnumerationTest, PiecesOfLogSetNamesTogetherAreAllOfThemInOrder) {
    addProduct(7);
    const std::vector<std::string> all{"nightly", "a", "quote\"d", "Default", "audit.trail-2"};
    addOriginator(7, 5);
    for (const std::string &name : all) {
        addLogSet(7, name.c_str());
        addOriginator(7, 6 + name.size());
    }
    for (uint64_t capacity = 1; capacity <= all.size() + 1; ++capacity) {
        SCOPED_TRACE(capacity);
        EXPECT_EQ(walkInPieces(7, capacity), all);
    }
    char *names[2] = {nullptr};
    uint64_t count = 9;
    EXPECT_EQ(brelLogGetLogSetsFrom(7, 9, names, 2, &count), BRELLOG_OK);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(brelLogGetLogSetsFrom(7, 3, names, 2, &count), BRELLOG_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(names[0], "Default");
    ASSERT_EQ(brelLogGetLogSetsFrom(7, 1, names, 2, &count), BRELLOG_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "quote\"d");
}

// A walk keeps the version of the file it started on: a log set removed before where it has
// got to, and one added after, change none of its later pieces; a walk from 0 sees both.
TEST_F(EnumerationTest, AWalkInPiecesListsTheVersionItStartedOn) {
    addProduct(7);
    for (const char *name : {"a", "b", "c", "d"}) addLogSet(7, name);
    char *names[2] = {nullptr};
    uint64_t count = 0;
    ASSERT_EQ(brelLogGetLogSetsFrom(7, 0, names, 2, &count), BRELLOG_OK);
    ASSERT_EQ(brelLogRemoveLogSetCfg(7, "a"), BRELLOG_OK);
    addLogSet(7, "e");
    ASSERT_EQ(brelLogGetLogSetsFrom(7, 2, names, 2, &count), BRELLOG_OK);
    EXPECT_EQ(std::vector<std::string>(names, names + count), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(walkInPieces(7, 2), (std::vector<std::string>{"b", "c", "d", "e"}));
}

TEST_F(EnumerationTest, APieceNeedsAnArrayAndAProduct) {
    addProduct(7);
    addLogSet(7, "a");
    char *names[1] = {nullptr};
    uint64_t count = 9;
    EXPECT_EQ(brelLogGetLogSetsFrom(7, 0, nullptr, 0, &count), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(brelLogGetLogSetsFrom(7, 0, names, 0, &count), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(brelLogGetLogSetsFrom(7, 0, names, 1, nullptr), BRELLOG_INVALID_ARGUMENT);
    count = 9;
    EXPECT_EQ(brelLogGetLogSetsFrom(8, 0, names, 1, &count), BRELLOG_NO_PRODUCT);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(brelLogGetLogSetsFrom(7, 0, names, 1, &count), BRELLOG_OK);
    EXPECT_EQ(count, 1u);
}

// One enumeration, called with the capacity given, into an array of 8 slots or none; what
// it delivered, as the numbers or pointers of the slots it wrote.
struct Enumeration {
    const char *name;
    uint64_t found;  // what the store of CapacityTest holds for it
    std::function<int(uint64_t capacity, bool array, uint64_t &count, std::vector<uintptr_t> &written)> call;
};

std::ostream &operator<<(std::ostream &out, const Enumeration &enumeration) { return out << enumeration.name; }

// The slots of an array that no longer hold what they were filled with.
template <typename T>
std::vector<uintptr_t> writtenOf(const T (&slots)[8], T unwritten) {
    std::vector<uintptr_t> written;
    for (const T &slot : slots) {
        if (slot != unwritten) written.push_back((uintptr_t)slot);
    }
    return written;
}

const Enumeration kEnumerations[] = {
    {"products", 4,
     [](uint64_t capacity, bool array, uint64_t &count, std::vector<uintptr_t> &written) {
         uint64_t ids[8];
         std::fill(std::begin(ids), std::end(ids), 99);
         char *names[8] = {nullptr};
         int status = brelLogGetAllProductsEx(array ? ids : nullptr, capacity, &count, names);
         written = writtenOf(ids, uint64_t{99});
         return status;
     }},
    {"products with their paths", 4,
     [](uint64_t capacity, bool array, uint64_t &count, std::vector<uintptr_t> &written) {
         uint64_t ids[8];
         std::fill(std::begin(ids), std::end(ids), 99);
         char *names[8] = {nullptr}, *paths[8] = {nullptr};
         int status = brelLogGetAllProductPaths(array ? ids : nullptr, capacity, &count, names, paths);
         written = writtenOf(ids, uint64_t{99});
         // A path for each id delivered, and none without one.
         if (writtenOf(paths, static_cast<char *>(nullptr)).size() != written.size()) written.push_back(0);
         return status;
     }},
    {"originators of a product", 4,
     [](uint64_t capacity, bool array, uint64_t &count, std::vector<uintptr_t> &written) {
         uint64_t ids[8];
         std::fill(std::begin(ids), std::end(ids), 99);
         int status = brelLogGetAllOriginators(1, array ? ids : nullptr, capacity, &count);
         written = writtenOf(ids, uint64_t{99});
         return status;
     }},
    {"log set names of a product", 2,
     [](uint64_t capacity, bool array, uint64_t &count, std::vector<uintptr_t> &written) {
         char *names[8] = {nullptr};
         int status = brelLogGetAllLogSets(1, array ? names : nullptr, capacity, &count);
         written = writtenOf(names, static_cast<char *>(nullptr));
         return status;
     }},
    {"records of a product", 6,
     [](uint64_t capacity, bool array, uint64_t &count, std::vector<uintptr_t> &written) {
         LogCfg *records[8] = {nullptr};
         int status = brelLogReadProdIDCfg(nullptr, 1, capacity, array ? records : nullptr, &count);
         written = writtenOf(records, static_cast<LogCfg *>(nullptr));
         return status;
     }},
    {"originator records of all products", 5,
     [](uint64_t capacity, bool array, uint64_t &count, std::vector<uintptr_t> &written) {
         LogCfg *records[8] = {nullptr};
         int status = brelLogReadAllCfg(nullptr, capacity, array ? records : nullptr, &count);
         written = writtenOf(records, static_cast<LogCfg *>(nullptr));
         return status;
     }},
};

class CapacityTest : public StoreTest, public ::testing::WithParamInterface<Enumeration> {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        for (uint64_t product = 1; product <= 4; ++product) addProduct(product);
        for (uint64_t originator = 1; originator <= 4; ++originator) addOriginator(1, originator);
        addLogSet(1, "audit");
        addLogSet(1, "trace");
        addOriginator(2, 9);
    }
};

// Every enumeration answers for its capacity the same way: all that it finds, or, when
// they do not fit, BRELLOG_TOO_MANY_RECORDS, a count of 0 and nothing written; called
// without an array, it tells how many it would deliver.
TEST_P(CapacityTest, AllOrNoneAndACallWithoutAnArrayLearnsTheNumber) {
    const Enumeration &enumeration = GetParam();
    uint64_t count = 77;
    std::vector<uintptr_t> written;
    ASSERT_EQ(enumeration.call(enumeration.found, true, count, written), BRELLOG_OK);
    EXPECT_EQ(count, enumeration.found);
    EXPECT_EQ(written.size(), enumeration.found);

    count = 77;
    EXPECT_EQ(enumeration.call(enumeration.found - 1, true, count, written), BRELLOG_TOO_MANY_RECORDS);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(enumeration.call(0, true, count, written), BRELLOG_TOO_MANY_RECORDS);

    count = 77;
    ASSERT_EQ(enumeration.call(0, false, count, written), BRELLOG_OK);
    EXPECT_EQ(count, enumeration.found);
    EXPECT_EQ(enumeration.call(1, false, count, written), BRELLOG_INVALID_ARGUMENT);
}

INSTANTIATE_TEST_SUITE_P(Enumerations, CapacityTest, ::testing::ValuesIn(kEnumerations));

TEST_F(EnumerationTest, AnEmptyStoreHasNothingToEnumerate) {
    uint64_t ids[1], count = 77;
    EXPECT_EQ(brelLogGetAllProductsEx(ids, 0, &count, nullptr), BRELLOG_OK);
    EXPECT_EQ(count, 0u);
    LogCfg *records[1];
    EXPECT_EQ(brelLogReadAllCfg(nullptr, 0, records, &count), BRELLOG_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(EnumerationTest, AllRecordsOrNoneWhenTheyDoNotFit) {
    addProduct(1);
    addProduct(2);
    addOriginator(1, 5);
    addOriginator(2, 5);
    addOriginator(2, 6);
    addLogSet(2, "audit");  // never among them: an edit of every originator must not reach it
    LogCfg *records[4] = {nullptr};
    uint64_t count = 9;
    ASSERT_EQ(brelLogReadAllCfg(nullptr, 3, records, &count), BRELLOG_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(records[0]->productId, 1u);
    EXPECT_EQ(records[2]->productId, 2u);
    EXPECT_EQ(records[2]->originatorId, 6u);
    for (uint64_t i = 0; i < count; ++i) brelLogFreeCfg(records[i]);  // as the tool does

    addOriginator(1, 7);
    records[0] = nullptr;
    EXPECT_EQ(brelLogReadAllCfg(nullptr, 3, records, &count), BRELLOG_TOO_MANY_RECORDS);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(records[0], nullptr);
}

}  // namespace
