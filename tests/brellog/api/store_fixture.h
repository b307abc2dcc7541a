/* Test fixture of the configuration store: a temporary folder per test, with the
 * store (BRELLOG_CONFIG_DIR, not created) and room for product configuration files,
 * and small helpers to register products and read or write files.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_TESTS_STORE_FIXTURE_H
#define BRELLOG_TESTS_STORE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "brellog.h"

// A record read through the library, released again at the end of the scope.
struct Record {
    LogCfg cfg;
    Record() { memset(&cfg, 0xA5, sizeof cfg); }  // what uninitialised storage may hold
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
    ~Record() { brelLogFreeCfg(&cfg); }
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An absolute path for a product's configuration file beside the store.
    std::string productPath(uint64_t productId) const;
    // Registers the product at productPath(productId) with the names given, or with
    // "product<id>"; returns that path.
    std::string addProduct(uint64_t productId, const char *names = nullptr);
    // Writes an originator record with DebugLevel set.
    void addOriginator(uint64_t productId, uint64_t originatorId, int debugLevel = 3);
    // Writes a log set record with FileName set.
    void addLogSet(uint64_t productId, const char *logSetName);

    static std::string slurp(const std::string &path);
    static void spit(const std::string &path, const std::string &content);
    static bool exists(const std::string &path);

    std::string root_;   // the test's temporary folder
    std::string store_;  // the store inside it
};

#endif
