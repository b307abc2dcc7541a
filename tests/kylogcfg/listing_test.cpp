/* The listings against the scriptable fake: the failures the real store does not
 * produce, and the release of what the listings read.
 * SPDX-License-Identifier: MIT */
#include <cctype>

#include <nlohmann/json.hpp>

#include "operations.h"
#include "shown.h"
#include "tool_fixture.h"

namespace {

class ListingTest : public OperationsTest {
protected:
    void select(int operation)
    {
        gArgData.operation = operation;
        gArgData.productId = 5;
    }
    // Runs the dispatcher with standard output captured into lines.
    int run()
    {
        ::testing::internal::CaptureStdout();
        int status = ConfigureSettings();
        lines = ::testing::internal::GetCapturedStdout();
        return status;
    }
    std::string lines;
};

TEST_F(ListingTest, AFailedProductEnumerationPrintsOnlyItsStatus)
{
    select(OP_LIST_PRODUCTS);
    fake::status["brelLogGetAllProductsEx"] = BRELLOG_CORRUPT_FILE;
    EXPECT_EQ(run(), BRELLOG_CORRUPT_FILE);
    EXPECT_EQ(fake::calls, (std::vector<std::string>{"brelLogGetAllProductsEx", "message brellog/errorcodes/27"}));
    EXPECT_EQ(err(), libraryMessage(BRELLOG_CORRUPT_FILE));
    EXPECT_EQ(out() + lines, "");
}

TEST_F(ListingTest, ProductsWithoutANameAreLeftOutAndASettingNotSetIsNotListed)
{
    select(OP_LIST_PRODUCTS);
    fake::products = {{5, std::string("billing")}, {6, std::nullopt}, {7, std::string("audit")}};
    fake::toolsResDir = "/opt/res";
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(lines, "5\t\t billing\n7\t\t audit\nLoggingTools.L10nResourceDir = /opt/res\n");
    EXPECT_EQ(out(), heading(2) + heading(5));
    EXPECT_EQ(err(), "");
}

// A damaged host file must not pass for a host without host-wide settings.
TEST_F(ListingTest, AFailedHostWideReadEndsTheListingWithItsStatus)
{
    for (const char *failing : {"brelLogGetJVMPathSetting", "brelLogCfgGetToolsResDir"}) {
        SCOPED_TRACE(failing);
        fake::calls.clear();
        fake::status = {{failing, BRELLOG_CORRUPT_FILE}};
        select(OP_LIST_PRODUCTS);
        fake::products = {{5, std::string("billing")}};
        fake::jvmPath = "/opt/java";
        fake::toolsResDir = "/opt/res";
        lines.clear();
        EXPECT_EQ(run(), BRELLOG_CORRUPT_FILE);
        EXPECT_EQ(lines, "5\t\t billing\n");
        EXPECT_EQ(fake::callsStartingWith("message"),
                  (std::vector<std::string>{"message kylogcfg/messages/2", "message brellog/errorcodes/27"}));
    }
}

// Either enumeration failing lists nothing, not the originators found before it.
TEST_F(ListingTest, AFailedEnumerationOfAProductsTargetsIsReported)
{
    select(OP_LIST_ORIGINATORS);
    fake::originators = {7};
    fake::records.push_back(fake::logSetRecord(5, "audit"));
    for (const char *failing : {"brelLogGetAllOriginators", "brelLogGetLogSetsFrom"}) {
        SCOPED_TRACE(failing);
        fake::status = {{failing, BRELLOG_NO_PRODUCT}};
        EXPECT_EQ(run(), BRELLOG_NO_PRODUCT);
        EXPECT_EQ(out() + lines, "");
    }
    EXPECT_EQ(err(), libraryMessage(BRELLOG_NO_PRODUCT) + libraryMessage(BRELLOG_NO_PRODUCT));
}

// The ids and the names are all a listing needs: no record is read for them.
TEST_F(ListingTest, OriginatorsAndLogSetsAreListedFromTheirIdsAndNames)
{
    select(OP_LIST_ORIGINATORS);
    fake::originators = {112, 7};
    fake::records.push_back(fake::logSetRecord(5, "audit"));
    fake::records.push_back(fake::originatorRecord(5, 9));
    fake::records.push_back(fake::logSetRecord(5, "trace"));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(lines, "Default\n7\naudit\ntrace\n");
    EXPECT_EQ(out(), heading(3) + heading(8));
    EXPECT_EQ(fake::calls, (std::vector<std::string>{"brelLogGetAllOriginators 5", "brelLogGetLogSetsFrom 5 0", "message kylogcfg/messages/3",
                                                     "message kylogcfg/messages/8"}));
}

// Log sets are read a piece at a time, each piece from where the one before ended, until a
// piece comes short: every name once, in order, under one heading, whether the last piece is
// full (4096) or not.
class LogSetPieceTest : public ListingTest, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(LogSetPieceTest, LogSetsBeyondOnePieceAreListedEachOnceInOrder)
{
    const uint64_t piece = 4096;
    const uint64_t total = GetParam();
    select(OP_LIST_ORIGINATORS);
    std::string expected;
    for (uint64_t i = 0; i < total; i++) {
        std::string name = "s" + std::to_string(i);
        fake::records.push_back(fake::logSetRecord(5, name.c_str()));
        expected += name + "\n";
    }
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(out(), heading(3) + heading(8));
    std::vector<std::string> pieces;
    for (uint64_t first = 0; first <= total; first += piece) {
        pieces.push_back("brelLogGetLogSetsFrom 5 " + std::to_string(first));
    }
    EXPECT_EQ(fake::callsStartingWith("brelLogGetLogSetsFrom"), pieces);
}

INSTANTIATE_TEST_SUITE_P(Totals, LogSetPieceTest, ::testing::Values(4096, 2 * 4096 + 1));

// A piece after the first that fails is reported, and the run fails with it.
TEST_F(ListingTest, ALaterPieceOfLogSetsThatFailsFailsTheListing)
{
    select(OP_LIST_ORIGINATORS);
    for (int i = 0; i < 5000; i++) fake::records.push_back(fake::logSetRecord(5, ("s" + std::to_string(i)).c_str()));
    fake::callStatus["brelLogGetLogSetsFrom 5 4096"] = BRELLOG_NO_MEMORY;
    EXPECT_EQ(run(), BRELLOG_NO_MEMORY);
    EXPECT_EQ(err(), libraryMessage(BRELLOG_NO_MEMORY));
    EXPECT_EQ(lines.rfind("s4095\n"), lines.size() - 6);
}

TEST_F(ListingTest, AFailedOriginatorReadPrintsNoReport)
{
    select(OP_LIST_SETTINGS);
    gArgData.originatorId = 7;
    fake::status["brelLogReadCfg"] = BRELLOG_CORRUPT_FILE;
    EXPECT_EQ(run(), BRELLOG_CORRUPT_FILE);
    EXPECT_EQ(err(), libraryMessage(BRELLOG_CORRUPT_FILE));
    EXPECT_EQ(out() + lines, "");
    EXPECT_TRUE(fake::callsStartingWith("brelLogFreeCfg").empty());
}

TEST_F(ListingTest, ALogSetReadThatFailsWithALogSetRecordIsReportedInFull)
{
    select(OP_LIST_SETTINGS);
    char name[] = "audit";
    gArgData.logSetName = name;
    fake::status["brelLogReadlogsetCfg"] = BRELLOG_CORRUPT_FILE;
    EXPECT_EQ(run(), BRELLOG_CORRUPT_FILE);
    EXPECT_EQ(out(), heading(7));
    EXPECT_EQ(err(), "");
    std::vector<std::string> keys;
    for (size_t start = 0; start < lines.size();) {
        size_t end = lines.find('\n', start);
        keys.push_back(lines.substr(start, lines.find(" = ", start) - start));
        start = end + 1;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"LogDirectory", "DebugLevel", "DiagnosticLevel", "DynaReloadInSec",
                                              "LogToStdout", "LogToStderr", "LogToOslog", "RolloverMode", "LogRecycle",
                                              "MaxLogFileSizeKB", "RolloverPeriodInSeconds", "RolloverAtLocalTime",
                                              "NumberOfLogFiles", "AppMsgLogging", "SyslogIdent", "SyslogOpt",
                                              "SyslogFacility", "LogFilePermissions"}))
        << "the report of the log set's defaults, whole, texts without a value left out";
    EXPECT_EQ(fake::callsStartingWith("brelLogFreeCfg"), std::vector<std::string>{"brelLogFreeCfg 5 audit"});
}

// Many of each kind: every one is listed, in text and in JSON; an enumeration that does not
// fit its first call is counted once and delivered once.
TEST_F(ListingTest, EveryOriginatorAndProductOfALargeStoreIsListed)
{
    const uint64_t count = 1500;
    std::string expected;
    for (uint64_t id = 1; id <= count; ++id) {
        fake::originators.push_back(id);
        fake::products.push_back({id, "p" + std::to_string(id)});
        expected += (id == BRELLOG_DEFAULT_ORIGINATOR ? std::string("Default") : std::to_string(id)) + "\n";
    }
    select(OP_LIST_ORIGINATORS);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(lines, expected);
    gArgData.json = 1;
    EXPECT_EQ(run(), 0);
    EXPECT_NE(lines.find("1500\n  ],"), std::string::npos) << lines.substr(lines.size() - 100);
    gArgData.json = 0;
    fake::calls.clear();
    select(OP_LIST_PRODUCTS);
    EXPECT_EQ(run(), 0);
    EXPECT_NE(lines.find("\n1500\t\t p1500\n"), std::string::npos);
    EXPECT_EQ(fake::callsStartingWith("count brelLogGetAllProductsEx").size() +
                  fake::callsStartingWith("brelLogGetAllProductsEx").size(),
              3u);
    EXPECT_EQ(err(), "");
}

// The JSON listing of a product is printed as it is read, a piece of log sets at a time:
// what comes out is byte for byte the whole document as dump writes it (hostile names
// escaped as ShownJson escapes them), on both sides of a piece's end; a piece that cannot
// be read leaves the document unclosed, so that no script takes its start for the whole.
TEST_F(ListingTest, TheJsonListingOfAProductIsTheWholeDocumentPrintedAsItIsRead)
{
    using Json = nlohmann::ordered_json;
    const std::vector<std::string> hostile = {"a\x1b[2Jb", "tab\there", "\xe2\x80\xae" "evil", "bad\xff" "utf8",
                                              "quote\"and\\backslash", "\xc2\x9b" "c1", "caf\xc3\xa9"};
    struct Case {
        const char *what;
        std::vector<uint64_t> originators;
        size_t logSets;
    };
    const Case cases[] = {
        {"nothing at all", {}, 0},
        {"originators alone", {7, 112}, 0},
        {"log sets alone, fewer than a piece", {}, hostile.size()},
        {"exactly one piece", {3}, 4096},
        {"more than two pieces", {1, 2, 112}, 2 * 4096 + 5},
    };
    select(OP_LIST_ORIGINATORS);
    gArgData.json = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        fake::originators = c.originators;
        Json names = Json::array();
        for (size_t i = 0; i < c.logSets; ++i) {
            std::string name = i < hostile.size() ? hostile[i] : "set" + std::to_string(i);
            fake::records.push_back(fake::logSetRecord(5, name.c_str()));
            names.push_back(name);
        }
        Json whole = {{"version", 1}, {"product", 5}, {"originators", c.originators}, {"logSets", names}};
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(lines, ShownJson(whole.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n");
    }
    fake::callStatus["brelLogGetLogSetsFrom 5 4096"] = BRELLOG_CORRUPT_FILE;
    std::string errors = err();
    EXPECT_EQ(run(), BRELLOG_CORRUPT_FILE);
    EXPECT_EQ(err().substr(errors.size()), libraryMessage(BRELLOG_CORRUPT_FILE));
    EXPECT_FALSE(Json::accept(lines)) << "a cut document must not parse";
    EXPECT_NE(lines.find("\"set4095\""), std::string::npos) << "the first piece was printed";
}

struct GrowthCase {
    const char *what;
    int growths;  // how many counts the store grows after
    int status;
    size_t enumerations;  // calls of brelLogGetAllProductsEx, counting ones included
};

void PrintTo(const GrowthCase &c, std::ostream *os) { *os << c.what; }

class StoreGrowthTest : public ListingTest, public ::testing::WithParamInterface<GrowthCase> {};

// Another process may add between the count and the delivery of a store too large for the
// first call: the tool counts again, but not without end.
TEST_P(StoreGrowthTest, AStoreThatGrowsIsCountedAgainAFewTimesAtMost)
{
    const GrowthCase &c = GetParam();
    const int first = 201;
    for (int id = 1; id <= first; ++id) fake::products.push_back({id, "p" + std::to_string(id)});
    int grown = 0;
    fake::afterCount = [&] {
        if (grown == c.growths) return;
        ++grown;
        fake::products.push_back({first + grown, "p" + std::to_string(first + grown)});
    };
    select(OP_LIST_PRODUCTS);
    EXPECT_EQ(run(), c.status);
    std::vector<std::string> enumerations = fake::callsStartingWith("count brelLogGetAllProductsEx");
    for (const std::string &call : fake::callsStartingWith("brelLogGetAllProductsEx")) enumerations.push_back(call);
    EXPECT_EQ(enumerations.size(), c.enumerations);
    if (c.status == 0) {
        std::string last = "p" + std::to_string(first + c.growths);
        EXPECT_NE(lines.find("\t\t " + last + "\n"), std::string::npos) << lines;
    } else {
        EXPECT_EQ(lines, "");
        EXPECT_EQ(err(), libraryMessage(c.status));
    }
}

INSTANTIATE_TEST_SUITE_P(Growth, StoreGrowthTest,
                         ::testing::Values(GrowthCase{"steady", 0, 0, 3}, GrowthCase{"grows once", 1, 0, 5},
                                           GrowthCase{"grows three times", 3, 0, 9},
                                           GrowthCase{"never settles", 1000, BRELLOG_TOO_MANY_RECORDS, 9}),
                         [](const ::testing::TestParamInfo<GrowthCase> &info) {
                             std::string name = info.param.what;
                             for (char &ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// A library that never finds the room enough: the tool gives up, lists none and fails.
// The products' JSON document, printed a product at a time, is byte for byte the document
// that one tree of all of them dumps: names and paths with quotes, backslashes, controls,
// UTF-8, bytes that are not UTF-8 and characters that a terminal must not get raw; none,
// one and many names; no path; and no product at all.
TEST_F(ListingTest, TheProductsJsonDocumentIsTheOneTheWholeTreeDumps)
{
    using Json = nlohmann::ordered_json;
    const std::vector<std::pair<uint64_t, std::optional<std::string>>> products = {
        {5, std::string(" billing , bill")},
        {6, std::nullopt},
        {7, std::string("qu\"ote,back\\slash,tab\tnew\nline")},
        {8, std::string("caf\xc3\xa9,\xff\xfe,csi\xc2\x9b,rtl\xe2\x80\xae,esc\x1b[2J,del\x7f")},
        {18446744073709551615ull, std::string(",,")},
    };
    fake::productPaths = {{5, "/etc/billing.cfg"}, {7, "/tmp/a \"b\"\\c\x1b]0;T\x07.cfg"}, {8, "/srv/\xe2\x80\x8b\xc0\xaf.cfg"}};
    fake::jvmPath = "/opt/java\x1b";
    for (size_t count : {products.size(), size_t{0}}) {
        SCOPED_TRACE(count);
        fake::products.assign(products.begin(), products.begin() + static_cast<long>(count));
        Json whole = {{"version", 1}, {"products", Json::array()}};
        for (const auto &[id, names] : fake::products) {
            Json split = Json::array();
            for (const std::string &name : NamesOf(names ? names->c_str() : nullptr)) split.push_back(name);
            auto path = fake::productPaths.find(id);
            whole["products"].push_back({{"id", id}, {"names", split},
                                         {"path", path != fake::productPaths.end() ? Json(path->second) : Json(nullptr)}});
        }
        whole["hostWide"] = {{"JVMPath", {{"value", *fake::jvmPath}, {"stored", true}}},
                             {"LoggingTools.L10nResourceDir", {{"value", nullptr}, {"stored", false}}}};
        select(OP_LIST_PRODUCTS);
        gArgData.json = 1;
        ASSERT_EQ(run(), 0) << err();
        EXPECT_EQ(lines, ShownJson(whole.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n");
        EXPECT_EQ(fake::callsStartingWith("GetProductCfgPath"), std::vector<std::string>{}) << "one enumeration for all";
    }
    EXPECT_EQ(err(), "");
}

TEST_F(ListingTest, AnEnumerationThatNeverFitsFailsWithItsStatusAndListsNothing)
{
    for (int operation : {OP_LIST_ORIGINATORS, OP_LIST_PRODUCTS}) {
        SCOPED_TRACE(operation);
        fake::status = {{"brelLogGetAllOriginators", BRELLOG_TOO_MANY_RECORDS},
                        {"brelLogGetAllProductsEx", BRELLOG_TOO_MANY_RECORDS}};
        select(operation);
        EXPECT_EQ(run(), BRELLOG_TOO_MANY_RECORDS);
        EXPECT_EQ(lines, "");
    }
    EXPECT_EQ(err(), libraryMessage(BRELLOG_TOO_MANY_RECORDS) + libraryMessage(BRELLOG_TOO_MANY_RECORDS));
    EXPECT_EQ(out(), "");
}

TEST_F(ListingTest, AllOriginatorsCannotBeListed)
{
    select(OP_LIST_SETTINGS);
    gArgData.originatorId = BRELLOG_DEFAULT_ORIGINATOR;
    gArgData.allOriginators = 1;
    EXPECT_EQ(run(), KYLOG_STATUS_FAILED);
    EXPECT_EQ(err(), toolError(KYLOG_ERR_LIST_ALL));
    EXPECT_EQ(fake::calls, std::vector<std::string>{"message kylogcfg/errorcodes/524301"});
}

}  // namespace
