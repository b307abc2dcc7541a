/* Shared by the catalogue unit tests: a temporary, empty configuration store for
 * each test (the host-wide resource directory lives there), and a variadic
 * front end to the formatter that returns its text as std::string.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_TESTS_CATALOGUE_FIXTURE_H
#define KYLOGCFG_TESTS_CATALOGUE_FIXTURE_H

#include <stdint.h>

#include <string>

#include <gtest/gtest.h>

#include "brellog.h"

namespace catalogue_test {

// Each test gets a store of its own under a scratch folder, released again after it.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Sets the host-wide "LoggingTools.L10nResourceDir" of the test's store.
    void setHostWideDir(const std::string &dir);
    // A fresh folder inside the test's scratch folder.
    std::string scratch(const std::string &name) const;

private:
    std::string root_;
};

// A store test with the catalogue open for the program "kylogcfg", found beside the
// running executable unless prepare() points the host-wide setting elsewhere.
class OpenCatalogueTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual void prepare() {}
    BrelLogResHandle bundle_ = nullptr;
};

struct Formatted {
    int status;
    std::string text;  // "<null>" when the formatter set no text
};

// brelLogResFormatMessage3 with the arguments after kinds ('t' a text, 'n' a number each).
Formatted format(BrelLogResHandle bundle, const char *bundleName, const char *tableName,
                 int64_t code, const char *kinds, ...);

// brelLogResFormatMessage3 asked with no place for a text: whether the root has the message.
int rootHas(BrelLogResHandle bundle, const char *bundleName, const char *tableName, int64_t code, ...);

// Copies every file of one folder into another (the bundles of a catalogue).
void copyFolder(const std::string &from, const std::string &to);

}  // namespace catalogue_test

#endif
