/* Enumerations: what they deliver, that they never pass the caller's capacity, and
 * that the enumeration of all records refuses a store holding more than it can take.
 * SPDX-License-Identifier: MIT */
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
}

TEST_F(EnumerationTest, EnumerationsStopAtTheirCapacity) {
    for (uint64_t product = 1; product <= 4; ++product) addProduct(product);
    for (uint64_t originator = 1; originator <= 4; ++originator) addOriginator(1, originator);
    uint64_t ids[8] = {0}, count = 0;
    char *names[8] = {nullptr};
    ASSERT_EQ(brelLogGetAllProductsEx(ids, 3, &count, names), BRELLOG_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(names[3], nullptr);
    ASSERT_EQ(brelLogGetAllOriginators(1, ids, 2, &count), BRELLOG_OK);
    EXPECT_EQ(count, 2u);
    LogCfg *records[8] = {nullptr};
    ASSERT_EQ(brelLogReadProdIDCfg(nullptr, 1, 3, records, &count), BRELLOG_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(records[3], nullptr);
    ASSERT_EQ(brelLogGetAllOriginators(1, nullptr, 0, &count), BRELLOG_OK);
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
