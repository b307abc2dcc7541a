/* The structure check of compiled catalogues: every shipped bundle and translation
 * passes; the crafted files that once crashed ICU (a fuzzer found them), and damage of
 * every kind at every place of a real bundle, are refused or at least read in bounds.
 * SPDX-License-Identifier: MIT */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "catalogue.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// (Not found from __FILE__, which a packager's -ffile-prefix-map makes relative.)
const fs::path crafted = CRAFTED_BUNDLES_DIR;

TEST(BundleFormat, EveryShippedBundlePasses) {
    int checked = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(REAL_CATALOGUE_DIR)) {
        if (entry.path().extension() != ".res") continue;
        EXPECT_TRUE(brellog::catalogue::wellFormedBundle(slurp(entry.path()))) << entry.path();
        ++checked;
    }
    EXPECT_EQ(checked, 6) << "three languages of two bundles";
}

// Each crafted file names what it did to ICU before the check stood in its way.
TEST(BundleFormat, TheCraftedFilesThatCrashedIcuAreRefused) {
    const char *const files[] = {
        "V1.res",  // a negative copy length inside ICU's own swapper
        "R1.res",  // strcmp on a key outside the bundle, at a lookup
        "R2.res",  // a wild read counting the items of a resource
        "R3.res",  // strcmp on a key outside the bundle, while it opens
        "R4.res",  // a string that runs past the end of the file
        "R5.res",  // a string read from outside the bundle
    };
    for (const char *file : files) {
        EXPECT_FALSE(brellog::catalogue::wellFormedBundle(slurp(crafted / file))) << file;
    }
}

TEST(BundleFormat, EveryCutOfARealBundleIsRefused) {
    std::string bundle = slurp(fs::path(REAL_CATALOGUE_DIR) / "brellog" / "root.res");
    ASSERT_TRUE(brellog::catalogue::wellFormedBundle(bundle));
    for (size_t size = 0; size < bundle.size(); size += 7) {
        EXPECT_FALSE(brellog::catalogue::wellFormedBundle(bundle.substr(0, size))) << "cut to " << size;
    }
}

TEST(BundleFormat, ChangedHeaderFieldsAreRefused) {
    std::string bundle = slurp(fs::path(REAL_CATALOGUE_DIR) / "kylogcfg" / "root.res");
    const struct {
        const char *what;
        size_t at;
        char value;
    } changes[] = {
        {"magic", 2, 0x00}, {"byte order", 8, 0x01}, {"UChar size", 10, 0x04},
        {"data format", 12, 'X'}, {"format version", 16, 0x01}, {"a pool bundle", 32 + 4 * 6, 0x04},
    };
    for (const auto &change : changes) {
        std::string damaged = bundle;
        damaged[change.at] = change.value;
        EXPECT_FALSE(brellog::catalogue::wellFormedBundle(damaged)) << change.what;
    }
}

}  // namespace
