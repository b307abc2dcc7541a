/* The catalogues that the project ships: the English "brellog" bundle has a text for
 * every status of the library, and the test catalogue has every message of the tool
 * with the arguments it takes, each naming its bundle, table and number.
 * SPDX-License-Identifier: MIT */
#include <stdint.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ures.h>

#include "catalogue_fixture.h"

namespace {

using catalogue_test::format;

// The statuses that the library defines in its header (the #defines of its "Statuses"
// block) that are failures, and 0x8000f, which the tool prints from the library's bundle.
std::vector<int64_t> libraryStatuses() {
    std::ifstream header(BRELLOG_HEADER);
    std::vector<int64_t> statuses{0x8000f};
    const std::regex status(R"(#define BRELLOG_\w+\s+(\d+)\b.*)");
    bool inBlock = false;
    for (std::string line; std::getline(header, line);) {
        if (line.find("/* Statuses") == 0) inBlock = true;
        else if (line.empty()) inBlock = false;
        std::smatch match;
        if (!inBlock || !std::regex_match(line, match, status)) continue;
        int64_t value = std::stoll(match[1]);
        if (value != BRELLOG_OK && value != BRELLOG_LOGSET_STORED) statuses.push_back(value);
    }
    return statuses;
}

TEST(ShippedBundles, EnglishLibraryBundleExplainsEveryStatus) {
    std::vector<int64_t> statuses = libraryStatuses();
    ASSERT_GT(statuses.size(), 10u) << "the header's status block was not found";
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUResourceBundlePointer bundle(ures_open(REAL_CATALOGUE_DIR "/brellog/", "root", &status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    icu::LocalUResourceBundlePointer codes(ures_getByKey(bundle.getAlias(), "errorcodes", nullptr, &status));
    for (int64_t code : statuses) {
        UErrorCode found = U_ZERO_ERROR;
        int32_t length = 0;
        ures_getStringByKey(codes.getAlias(), std::to_string(code).c_str(), &length, &found);
        EXPECT_TRUE(U_SUCCESS(found) && length > 20) << "no text for status " << code;
    }
    for (const char *table : {"companyname", "copyright"}) {
        UErrorCode found = U_ZERO_ERROR;
        icu::LocalUResourceBundlePointer one(ures_getByKey(bundle.getAlias(), table, nullptr, &found));
        int32_t length = 0;
        ures_getStringByKey(one.getAlias(), "0", &length, &found);
        EXPECT_TRUE(U_SUCCESS(found) && length > 0) << table;
    }
}

class TestCatalogue : public catalogue_test::OpenCatalogueTest {
protected:
    void prepare() override { setHostWideDir(TEST_CATALOGUE_DIR); }
};

TEST_F(TestCatalogue, HasEveryStatusOfTheLibrary) {
    for (int64_t code : libraryStatuses()) {
        std::string expected = "brellog/errorcodes/" + std::to_string(code);
        EXPECT_EQ(format(bundle_, "brellog", "errorcodes", code, "").text, expected);
    }
    EXPECT_EQ(format(bundle_, "brellog", "companyname", 0, "").text, "brellog/companyname/0");
    EXPECT_EQ(format(bundle_, "brellog", "copyright", 0, "").text, "brellog/copyright/0");
}

// The arguments each message of the tool takes, in the order its text uses them.
enum class Args { None, Text, Number, TwoNumbers, TextThenNumber };

struct ToolMessage {
    const char *table;
    int64_t code;
    Args args;
};

const ToolMessage toolMessages[] = {
    {"errorcodes", 0x80000, Args::None},   {"errorcodes", 0x80001, Args::None},
    {"errorcodes", 0x80002, Args::None},   {"errorcodes", 0x80003, Args::None},
    {"errorcodes", 0x80004, Args::None},   {"errorcodes", 0x80005, Args::Text},
    {"errorcodes", 0x80006, Args::Text},   {"errorcodes", 0x80007, Args::None},
    {"errorcodes", 0x80009, Args::Text},   {"errorcodes", 0x8000a, Args::None},
    {"errorcodes", 0x8000b, Args::None},   {"errorcodes", 0x8000c, Args::Text},
    {"errorcodes", 0x8000d, Args::None},   {"errorcodes", 0x80010, Args::Text},
    {"messages", 0, Args::None},           {"messages", 1, Args::None},
    {"messages", 2, Args::None},           {"messages", 3, Args::Number},
    {"messages", 4, Args::TwoNumbers},     {"messages", 5, Args::None},
    {"messages", 6, Args::None},           {"messages", 7, Args::TextThenNumber},
    {"messages", 8, Args::Number},         {"toolname", 0, Args::None},
    {"usage", 0, Args::None},              {"help_options", 0, Args::None},
    {"versioninfo", 0, Args::Text},
};

// Formats the message with the text "t" and the numbers 17 and UINT64_MAX, as its
// arguments require, and the shown arguments as the test catalogue spells them.
std::pair<std::string, std::string> formatWithArguments(BrelLogResHandle bundle, const ToolMessage &m) {
    const char16_t *text = u"t";
    switch (m.args) {
    case Args::None: return {format(bundle, "kylogcfg", m.table, m.code, "").text, ""};
    case Args::Text: return {format(bundle, "kylogcfg", m.table, m.code, "t", text).text, "(t)"};
    case Args::Number: return {format(bundle, "kylogcfg", m.table, m.code, "n", uint64_t{17}).text, "(17)"};
    case Args::TwoNumbers:
        return {format(bundle, "kylogcfg", m.table, m.code, "nn", uint64_t{17}, UINT64_MAX).text,
                "(17,18446744073709551615)"};
    case Args::TextThenNumber:
        return {format(bundle, "kylogcfg", m.table, m.code, "tn", text, UINT64_MAX).text,
                "(t,18446744073709551615)"};
    }
    return {};
}

TEST_F(TestCatalogue, HasEveryMessageOfTheToolWithItsArguments) {
    for (const ToolMessage &m : toolMessages) {
        auto [text, shownArgs] = formatWithArguments(bundle_, m);
        EXPECT_EQ(text, "kylogcfg/" + std::string(m.table) + "/" + std::to_string(m.code) + shownArgs);
    }
    EXPECT_NE(format(bundle_, "kylogcfg", "errorcodes", 0x8000f, "").status, BRELLOG_OK)
        << "0x8000f is printed from the library's bundle only";
}

}  // namespace
