/* A host with the library and its own catalogue but without the tool, end to end: a product
 * (the example product, built against the library) tells a failure with the library's text
 * of its status, while the tool in the same tree, lacking its own catalogue, prints the
 * fallback sentence and ends with status 1 before reading any option. Each program runs as
 * a copy inside a tree of its own, whose catalogue folder the test fills.
 * SPDX-License-Identifier: MIT */
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

class ProductCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        if (fs::exists(INSTALLED_CATALOGUE_DIR))
            GTEST_SKIP() << "the installed catalogue " INSTALLED_CATALOGUE_DIR " would give the missing one";
        fs::create_directories(tree_ + "/bin");
        fs::copy_file(EXAMPLE_PRODUCT, product_);
        ASSERT_EQ(e2e::copyProgram(tree_ + "/bin"), tool_);
    }

    // The catalogue folder beside the programs, holding the test catalogue's bundles named.
    void shelve(const std::vector<std::string> &bundles) {
        fs::remove_all(resources_);
        fs::create_directories(resources_);
        for (const std::string &bundle : bundles)
            fs::copy(std::string(e2e::testCatalogue) + "/" + bundle, resources_ + "/" + bundle);
    }

    // The product registers itself with a configuration file in a folder that does not
    // exist, which the library refuses: the product tells that refusal.
    e2e::Result refusedRegistration() const {
        return store_.runProgram(product_, {store_.path("no-such-folder/logging.cfg")});
    }

    e2e::Store store_{false};
    std::string tree_ = store_.root() + "/tree";
    std::string product_ = tree_ + "/bin/example";
    std::string tool_ = tree_ + "/bin/kylogcfg";
    std::string resources_ = tree_ + "/" RESOURCE_SUBDIR;
};

TEST_F(ProductCatalogue, TheLibrarysCatalogueAloneServesAProduct) {
    shelve({"brellog"});
    e2e::Result refused = refusedRegistration();
    EXPECT_EQ(refused.status, 1);
    std::smatch told;
    ASSERT_TRUE(std::regex_search(refused.err, told, std::regex("failed with status ([0-9]+): (.*)\n")))
        << refused.err;
    EXPECT_NE(told[1], "0");
    EXPECT_EQ(told[2], "brellog/errorcodes/" + told[1].str()) << "the text is not the catalogue's: " << refused.err;
    // With no catalogue at all the same refusal has no text, so the one above came from it.
    shelve({});
    e2e::Result untold = refusedRegistration();
    EXPECT_EQ(untold.status, 1);
    EXPECT_NE(untold.err.find("failed with status " + told[1].str() + ": (no catalogue)"), std::string::npos)
        << untold.err;
}

TEST_F(ProductCatalogue, TheToolWithoutItsOwnCatalogueStopsBeforeAnyOption) {
    const std::vector<std::string> registration = {"-q", "--add", "-p", "5", "-n", "billing",
                                                   "-c", store_.path("billing.cfg")};
    shelve({"brellog"});
    e2e::Result stopped = store_.runProgram(tool_, registration);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.out, "");
    EXPECT_EQ(stopped.err, "Unable to open resource bundle.\n");
    EXPECT_FALSE(fs::exists(store_.dir())) << "the store was written";
    // Once the tool's own catalogue is beside it, the same words register the product.
    shelve({"brellog", "kylogcfg"});
    e2e::Result served = store_.runProgram(tool_, registration);
    EXPECT_EQ(served.status, 0) << served.err;
    EXPECT_NE(store_.runProgram(tool_, {"-l"}).out.find("billing"), std::string::npos);
}

}  // namespace
