/* ValidateOptions: which operation each combination of options selects, which ones
 * it refuses with which message on which stream, and when it asks the library for
 * the product's originators.
 * SPDX-License-Identifier: MIT */
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakebrellog.h"
#include "tool_fixture.h"
#include "frontend.h"

namespace {

// Fills the global argument record and the fake library's originator list, calls ValidateOptions,
// and compares its result, the operation left in the record, both captured streams and the logged
// queries. The table of cases covers combinations of options with short originator lists. Two
// further tests generate longer lists to follow how the validation fetches them. The fixture's
// setUp must run on a state that SetUp has just cleared, because results are read back from the
// same globals.
const std::string unknownName = toolMessage("errorcodes", 0x80000);
const std::string noOperation = toolMessage("errorcodes", 0x80001);
const std::string noProduct = toolMessage("errorcodes", 0x80002);
const std::string noConfigPath = toolMessage("errorcodes", 0x80003);
const std::string noNames = toolMessage("errorcodes", 0x80004);
const std::string noSettings = toolMessage("errorcodes", 0x80007);
// This notice and the next go to stdout and do not refuse anything by themselves: settings for an
// originator with a needless path still give result 0.
const std::string configUnused = toolMessage("errorcodes", 0x8000a);
const std::string namesUnused = toolMessage("errorcodes", 0x8000b);
// Expected on stderr together with result 0, when a listing names an originator whose id is 0: the
// listing falls back to the product's originators.
const std::string unknownOriginator = toolMessage("errorcodes", 0x80010);

// The argument record as the parser leaves it, and what the library answers.
struct Given {
    // Goes into gArgData.operation, which ValidateOptions then overwrites with the more specific
    // operation, for example OP_ADD with OP_ADD_PRODUCT.
    int request = 0;
    uint64_t productId = 0;
    uint64_t originatorId = 0;
    int settingCount = 0;
    const char *logSetName = nullptr;
    const char *configPath = nullptr;
    const char *names = nullptr;
    // A name given along with an id of 0 is a case of its own: listing with the product name
    // "zero" and productId 0 prints a library message, whereas without the name the same request
    // lists the products.
    const char *productName = nullptr;     // pName
    const char *originatorName = nullptr;  // oName
    bool quiet = false;
    // Rows that use originator 7 or 112 therefore find it by default, and 9 serves as the foreign
    // one.
    std::vector<uint64_t> originators = {7, 112};
    // A value other than 0 is scripted as the enumeration's status; 0 scripts nothing and the fake
    // answers with success.
    int originatorsStatus = 0;
};

struct Expected {
    int result;
    // Shows how far the choice got before a refusal. A registration without a path already reads
    // OP_ADD_PRODUCT, while an addition refused for its missing product still reads OP_ADD.
    int operation;
    std::string out;
    std::string err;
    // An addition expects no query, even for originator 9, which the product lacks. Without a
    // product the requests differ: a listing with originator 7 still asks once, for product 0, but
    // a deletion with the same originator is refused before asking.
    int originatorQueries = 0;
};

struct Case {
    const char *what;
    Given given;
    Expected expected;
};

// Members a row leaves out keep the defaults of Given, and designated initialisers must follow the
// order in which the members are declared. An empty path or empty names count as missing for a
// registration, yet as given when settings are added: the row with originator 7, an empty path,
// names and no setting expects both notices on stdout before the refusal on stderr.
const Case cases[] = {
    {"nothing requested", {}, {KYLOG_ERR_NO_OPERATION, 0, "", noOperation}},
    {"nothing requested, quietly", {.quiet = true}, {KYLOG_ERR_NO_OPERATION, 0, "", ""}},

    // Registering a product.
    {"product alone: no path, names not looked at", {.request = OP_ADD, .productId = 5},
     {KYLOG_ERR_NO_CONFIG_PATH, OP_ADD_PRODUCT, "", noConfigPath}},
    {"empty path", {.request = OP_ADD, .productId = 5, .configPath = "", .names = "n"},
     {KYLOG_ERR_NO_CONFIG_PATH, OP_ADD_PRODUCT, "", noConfigPath}},
    {"no names, told on stdout", {.request = OP_ADD, .productId = 5, .configPath = "/c"},
     {KYLOG_ERR_NO_NAMES, OP_ADD_PRODUCT, noNames, ""}},
    {"empty names", {.request = OP_ADD, .productId = 5, .configPath = "/c", .names = ""},
     {KYLOG_ERR_NO_NAMES, OP_ADD_PRODUCT, noNames, ""}},
    {"registration", {.request = OP_ADD, .productId = 5, .configPath = "/c", .names = "n"},
     {0, OP_ADD_PRODUCT, "", ""}},

    // Adding settings.
    {"settings to an originator, with a path",
     {.request = OP_ADD, .productId = 5, .originatorId = 7, .settingCount = 1, .configPath = "/c"},
     {0, OP_ADD_SETTINGS, configUnused, ""}},
    {"settings to a log set, with empty names",
     {.request = OP_ADD, .productId = 5, .settingCount = 2, .logSetName = "s", .names = ""},
     {0, OP_ADD_SETTINGS, namesUnused, ""}},
    {"an originator with path and names but no setting",
     {.request = OP_ADD, .productId = 5, .originatorId = 7, .configPath = "", .names = "n"},
     {KYLOG_ERR_NO_SETTINGS, OP_ADD_SETTINGS, configUnused + namesUnused, noSettings}},
    {"a log set but no setting", {.request = OP_ADD, .productId = 5, .logSetName = "s"},
     {KYLOG_ERR_NO_SETTINGS, OP_ADD_SETTINGS, "", noSettings}},
    {"settings to neither originator nor log set", {.request = OP_ADD, .productId = 5, .settingCount = 1},
     {1, OP_ADD_SETTINGS, "", unknownName}},
    {"an originator the product does not list yet",
     {.request = OP_ADD, .productId = 5, .originatorId = 9, .settingCount = 1},
     {0, OP_ADD_SETTINGS, "", ""}},

    // The host-wide settings: no product and no originator.
    {"host-wide addition, a log set ignored",
     {.request = OP_ADD, .settingCount = 1, .logSetName = "s", .configPath = "", .names = ""},
     {0, OP_ADD_GLOBAL_SETTINGS, "", ""}},
    {"host-wide removal", {.request = OP_REMOVE, .settingCount = 1}, {0, OP_REMOVE_GLOBAL_SETTINGS, "", ""}},
    {"addition to an originator without product", {.request = OP_ADD, .originatorId = 7, .settingCount = 1},
     {KYLOG_ERR_NO_PRODUCT, OP_ADD, "", noProduct}},
    {"removal from an originator without product", {.request = OP_REMOVE, .originatorId = 7, .settingCount = 1},
     {KYLOG_ERR_NO_PRODUCT, OP_REMOVE, "", noProduct}},
    {"addition without product or settings", {.request = OP_ADD, .configPath = "/c", .names = "n"},
     {KYLOG_ERR_NO_PRODUCT, OP_ADD, "", noProduct}},

    // Removing.
    {"product alone, path and names not examined", {.request = OP_REMOVE, .productId = 5, .configPath = ""},
     {0, OP_REMOVE_PRODUCT, "", ""}},
    {"an originator's whole configuration", {.request = OP_REMOVE, .productId = 5, .originatorId = 7},
     {0, OP_REMOVE_SETTINGS, "", "", 1}},
    {"settings of a log set", {.request = OP_REMOVE, .productId = 5, .settingCount = 1, .logSetName = "s"},
     {0, OP_REMOVE_SETTINGS, "", ""}},
    {"settings of neither", {.request = OP_REMOVE, .productId = 5, .settingCount = 1},
     {1, OP_REMOVE_SETTINGS, "", unknownName}},

    // Deleting.
    {"deletion without product", {.request = OP_DELETE, .originatorId = 7, .settingCount = 1, .logSetName = "s"},
     {KYLOG_ERR_NO_PRODUCT, OP_DELETE, "", noProduct}},
    {"deletion", {.request = OP_DELETE, .productId = 5, .settingCount = 1}, {0, OP_DELETE, "", ""}},

    // Listing.
    {"listing alone", {.request = OP_LIST}, {0, OP_LIST_PRODUCTS, "", ""}},
    {"listing with settings only", {.request = OP_LIST, .settingCount = 1, .logSetName = "s"},
     {0, OP_LIST_PRODUCTS, "", ""}},
    {"a product's log set", {.request = OP_LIST, .productId = 5, .logSetName = "s"},
     {0, OP_LIST_SETTINGS, "", ""}},
    {"a product's originator", {.request = OP_LIST, .productId = 5, .originatorId = 112},
     {0, OP_LIST_SETTINGS, "", "", 1}},
    {"a product alone", {.request = OP_LIST, .productId = 5}, {0, OP_LIST_ORIGINATORS, "", ""}},
    {"an originator name whose id is 0",
     {.request = OP_LIST, .productId = 5, .productName = "5", .originatorName = "zero"},
     {0, OP_LIST_ORIGINATORS, "", unknownOriginator}},
    {"a product name whose id is 0", {.request = OP_LIST, .productName = "zero"},
     {0, OP_LIST, "", libraryMessage(6)}},
    {"an originator the product lists, but no product", {.request = OP_LIST, .originatorId = 7},
     {KYLOG_ERR_NO_PRODUCT, OP_LIST, "", noProduct, 1}},
    {"an originator without product that product 0 lacks",
     {.request = OP_LIST, .originatorId = 9}, {1, OP_LIST, "", unknownName, 1}},

    // The originator must be one of the product's, except for an addition.
    {"deletion, foreign originator", {.request = OP_DELETE, .productId = 5, .originatorId = 9},
     {1, OP_DELETE, "", unknownName, 1}},
    {"removal, foreign originator", {.request = OP_REMOVE, .productId = 5, .originatorId = 9, .settingCount = 1},
     {1, OP_REMOVE, "", unknownName, 1}},
    {"listing, foreign originator", {.request = OP_LIST, .productId = 5, .originatorId = 9},
     {1, OP_LIST, "", unknownName, 1}},
    {"Default is tested like any id",
     {.request = OP_LIST, .productId = 5, .originatorId = 112, .originators = {7}},
     {1, OP_LIST, "", unknownName, 1}},
    {"a product without originators", {.request = OP_DELETE, .productId = 5, .originatorId = 7, .originators = {}},
     {1, OP_DELETE, "", unknownName, 1}},
    {"the library cannot list them: accepted",
     {.request = OP_DELETE, .productId = 5, .originatorId = 9, .originators = {}, .originatorsStatus = 21},
     {0, OP_DELETE, "", "", 1}},
    {"refused quietly", {.request = OP_REMOVE, .productId = 5, .originatorId = 9, .quiet = true},
     {1, OP_REMOVE, "", "", 1}},
};

// Lets the table-driven test and the two tests with long lists share one way of loading a Given.
// Its setUp is an ordinary method that each test calls itself, after the framework has run the
// inherited SetUp.
class ValidateOptionsTest : public FrontEndTest {
protected:
    void setUp(const Given &g) {
        gArgData.operation = g.request;
        gArgData.productId = g.productId;
        gArgData.originatorId = g.originatorId;
        gArgData.settingCount = g.settingCount;
        // Stored without a copy, unlike the texts below, so the record points at the row's
        // literal; TearDown has to take it out again.
        gArgData.logSetName = const_cast<char *>(g.logSetName);
        gArgData.configPath = g.configPath ? strdup(g.configPath) : nullptr;
        gArgData.names = g.names ? strdup(g.names) : nullptr;
        gArgData.quiet = g.quiet;
        // Both names must be heap copies: FrontEndTest::TearDown hands them to brelLogFree, which
        // the fake implements with free, the counterpart of strdup.
        pName = g.productName ? strdup(g.productName) : nullptr;
        oName = g.originatorName ? strdup(g.originatorName) : nullptr;
        fake::originators = g.originators;
        if (g.originatorsStatus != 0) fake::status["brelLogGetAllOriginators"] = g.originatorsStatus;
    }

    void TearDown() override {
        // Has to come before the inherited TearDown, which passes any log set name other than
        // "Default" to brelLogFree; a literal such as "s" must not get there.
        gArgData.logSetName = nullptr;  // the cases' texts are not the parser's copies
        FrontEndTest::TearDown();
    }
};

// GoogleTest finds this by argument-dependent lookup and shows the row's description in a failure;
// without it the parameter would appear as raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

class ValidateCombination : public ValidateOptionsTest, public testing::WithParamInterface<Case> {};

TEST_P(ValidateCombination, SelectsOneOperationOrRefusesWithItsMessage) {
    const Case &c = GetParam();
    setUp(c.given);
    // Has to run before the other checks, since they read what it left in gArgData, the captured
    // streams and the call log.
    EXPECT_EQ(ValidateOptions(), c.expected.result);
    EXPECT_EQ(gArgData.operation, c.expected.operation);
    EXPECT_EQ(out(), c.expected.out);
    EXPECT_EQ(err(), c.expected.err);
    // a product's few originators come in one call, which has room for them
    std::vector<std::string> queries = fake::callsStartingWith("brelLogGetAllOriginators");
    EXPECT_EQ(queries.size(), static_cast<size_t>(c.expected.originatorQueries));
    for (const std::string &query : queries) {
        // The product id is part of the logged text, so a listing without a product must have
        // asked for product 0.
        EXPECT_EQ(query, "brelLogGetAllOriginators " + std::to_string(c.given.productId));
    }
    // A counting call is logged with "count " in front, which the prefix search above cannot
    // match, so it needs a check of its own.
    EXPECT_EQ(fake::callsStartingWith("count brelLogGetAllOriginators").size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Combinations, ValidateCombination, testing::ValuesIn(cases));

// The validation asks once with room for 200 originators; only a product with more is
// counted, and then read whole: its last originator is found as well.
TEST_F(ValidateOptionsTest, AsksOnceForUpTo200OriginatorsAndCountsOnlyMore) {
    for (uint64_t last : {uint64_t(200), uint64_t(201)}) {
        SCOPED_TRACE(last);
        // The empty list replaces the default 7 and 112. Left in, they would turn the 200
        // generated ids into 202 and push the first round over the limit it is meant to just
        // reach.
        Given many{.request = OP_LIST, .productId = 5, .originatorId = last, .originators = {}};
        for (uint64_t id = 1; id <= last; ++id) many.originators.push_back(id);
        setUp(many);
        EXPECT_EQ(ValidateOptions(), 0);
        EXPECT_EQ(err(), "");
        std::vector<std::string> expected = {"brelLogGetAllOriginators 5"};
        // With 201 ids the fake rejects the first read because 201 exceeds the room for 200; the
        // count follows, then a second read with enough room.
        if (last > 200) expected = {"brelLogGetAllOriginators 5", "count brelLogGetAllOriginators 5", "brelLogGetAllOriginators 5"};
        // Compares the whole log, so any other library call made during validation fails the test
        // too.
        EXPECT_EQ(fake::calls, expected);
        // The second round needs an empty call log and released names, so the fixture is taken
        // down and set up by hand. Ending on SetUp leaves a valid state for the framework's own
        // TearDown.
        TearDown();
        SetUp();
    }
}

// A product with more originators than the first capacity: the last one is still found,
// and one that the product does not have is still refused.
TEST_F(ValidateOptionsTest, FindsAnOriginatorBeyondTheFirstCapacity) {
    // The ids run from 1 to 450, so 450 is the last entry and 451 lies just past the end; a search
    // that stopped early would refuse both.
    for (uint64_t wanted : {uint64_t(450), uint64_t(451)}) {
        SCOPED_TRACE(wanted);
        Given many{.request = OP_LIST, .productId = 5, .originatorId = wanted, .originators = {}};
        for (uint64_t id = 1; id <= 450; ++id) many.originators.push_back(id);
        setUp(many);
        EXPECT_EQ(ValidateOptions(), wanted == 450 ? 0 : 1);
        EXPECT_EQ(err(), wanted == 450 ? "" : unknownName);
        TearDown();
        SetUp();
    }
}

}  // namespace
