/* The temporary store of each catalogue test and the variadic formatter front end.
 * SPDX-License-Identifier: MIT */
#include "catalogue_fixture.h"

#include <stdarg.h>
#include <stdlib.h>

#include <filesystem>

namespace catalogue_test {

// Gives each test a configuration store in a new folder under /tmp and wraps the formatter calls
// for the tests. SetUp points BRELLOG_CONFIG_DIR into that folder, so a host-wide setting made by
// a test lands there, and TearDown undoes it. OpenCatalogueTest opens its bundle only after
// prepare(), since that hook may change where the catalogue is looked up.
void StoreTest::SetUp() {
    char pattern[] = "/tmp/catalogue-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("BRELLOG_CONFIG_DIR", (root_ + "/store").c_str(), 1);
}

void StoreTest::TearDown() {
    brelLog_cleanup(1);
    unsetenv("BRELLOG_CONFIG_DIR");
    std::filesystem::remove_all(root_);
}

void StoreTest::setHostWideDir(const std::string &dir) {
    ASSERT_EQ(brelLogCfgSetToolsResDir(dir.c_str()), BRELLOG_OK);
}

std::string StoreTest::scratch(const std::string &name) const {
    std::string dir = root_ + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
}

void OpenCatalogueTest::SetUp() {
    StoreTest::SetUp();
    prepare();
    ASSERT_EQ(brelLogResOpenULResourceBundle(nullptr, "kylogcfg", &bundle_), BRELLOG_OK);
}

void OpenCatalogueTest::TearDown() {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the bundle may never have
    // been opened.
    if (bundle_ != nullptr) brelLogResCloseResourceBundle(bundle_);
    StoreTest::TearDown();
}

Formatted format(BrelLogResHandle bundle, const char *bundleName, const char *tableName,
                 int64_t code, const char *kinds, ...) {
    va_list args;
    va_start(args, kinds);
    char *text = nullptr;
    int status = brelLogResFormatMessage3(bundle, bundleName, tableName, code, kinds, &text, args);
    va_end(args);
    // Copies the text before it is released below; "<null>" stands in because a std::string must
    // not be built from a null pointer.
    Formatted result{status, text != nullptr ? text : "<null>"};
    if (text != nullptr) brelLogResFreeErrorMessage(text);
    return result;
}

int rootHas(BrelLogResHandle bundle, const char *bundleName, const char *tableName, int64_t code, ...) {
    va_list none;
    va_start(none, code);
    int status = brelLogResFormatMessage3(bundle, bundleName, tableName, code, "", nullptr, none);
    va_end(none);
    return status;
}

void copyFolder(const std::string &from, const std::string &to) {
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

}  // namespace catalogue_test
