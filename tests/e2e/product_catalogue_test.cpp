/* A host with the library and its own catalogue but without the tool, end to end: a product
 * (the example product, built against the library) tells a failure with the library's text
 * of its status (brelLogStatusText), from the catalogue in the product's language, and in
 * English from the library itself where there is no catalogue; while the tool in the same
 * tree, lacking its own catalogue, prints the fallback sentence and ends with status 1
 * before reading any option. Each program runs as a copy inside a tree of its own, whose
 * catalogue folder the test fills.
 * SPDX-License-Identifier: MIT */
#include <filesystem>
#include <fstream>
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

    // The catalogue folder beside the programs, holding the bundles named of a catalogue.
    void shelve(const std::vector<std::string> &bundles, const std::string &from = e2e::testCatalogue) {
        fs::remove_all(resources_);
        fs::create_directories(resources_);
        for (const std::string &bundle : bundles) fs::copy(from + "/" + bundle, resources_ + "/" + bundle);
    }

    // The product registers itself with a configuration file in a folder that does not
    // exist, which the library refuses: the product tells that refusal, as status and text.
    std::pair<int, std::string> refusedRegistration(const std::vector<std::string> &env = {}) const {
        e2e::Result refused = store_.runProgram(product_, {store_.path("no-such-folder/logging.cfg")}, env);
        EXPECT_EQ(refused.status, 1);
        std::smatch told;
        if (!std::regex_search(refused.err, told, std::regex("failed with status ([0-9]+): (.*)\n"))) {
            ADD_FAILURE() << "no status told: " << refused.err;
            return {-1, ""};
        }
        return {std::stoi(told[1].str()), told[2].str()};
    }

    e2e::Store store_{false};
    std::string tree_ = store_.root() + "/tree";
    std::string product_ = tree_ + "/bin/example";
    std::string tool_ = tree_ + "/bin/kylogcfg";
    std::string resources_ = tree_ + "/" RESOURCE_SUBDIR;
};

// The text of a status in a source of the library's catalogue (resources/brellog/<language>.txt).
std::string shippedText(const std::string &language, int status) {
    std::ifstream source(std::string(LIBRARY_CATALOGUE_SOURCES) + "/" + language + ".txt");
    std::regex line("^ +" + std::to_string(status) + " \\{ \"(.*)\" \\}.*");
    std::smatch found;
    for (std::string text; std::getline(source, text);) {
        if (std::regex_match(text, found, line)) return found[1].str();
    }
    ADD_FAILURE() << "no text of status " << status << " in " << language << ".txt";
    return "";
}

TEST_F(ProductCatalogue, TheLibrarysCatalogueAloneServesAProduct) {
    shelve({"brellog"});
    auto [status, text] = refusedRegistration();
    EXPECT_GT(status, 0);
    EXPECT_EQ(text, "brellog/errorcodes/" + std::to_string(status)) << "the text is not the catalogue's";
}

// A product's user reads the status in the language of the environment; without any
// catalogue, the library tells it in its own English, the same words as its English root.
TEST_F(ProductCatalogue, AStatusIsToldInTheProductsLanguageAndInEnglishWithoutACatalogue) {
    const std::vector<std::string> german = {"LOCPATH=" TEST_LOCALES_DIR, "LANG=de_DE.UTF-8"};
    shelve({"brellog"}, e2e::realCatalogue);
    auto [status, text] = refusedRegistration(german);
    ASSERT_GT(status, 0);
    EXPECT_EQ(text, shippedText("de", status));
    EXPECT_NE(text, shippedText("root", status)) << "the German text is the English one";
    shelve({});
    EXPECT_EQ(refusedRegistration(german), std::make_pair(status, shippedText("root", status)));
    EXPECT_EQ(refusedRegistration(), std::make_pair(status, shippedText("root", status)));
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
