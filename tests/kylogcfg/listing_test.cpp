/* The listings against the scriptable fake: the failures the real store does not
 * produce, and the release of what the listings read.
 * SPDX-License-Identifier: MIT */
#include "operations.h"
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
    EXPECT_EQ(fake::calls, (std::vector<std::string>{"count brelLogGetAllProductsEx", "message brellog/errorcodes/27"}));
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

TEST_F(ListingTest, AFailedRecordEnumerationOfAProductIsReported)
{
    select(OP_LIST_ORIGINATORS);
    fake::status["brelLogReadProdIDCfg"] = BRELLOG_NO_PRODUCT;
    EXPECT_EQ(run(), BRELLOG_NO_PRODUCT);
    EXPECT_EQ(err(), libraryMessage(BRELLOG_NO_PRODUCT));
    EXPECT_EQ(out() + lines, "");
}

TEST_F(ListingTest, RecordsThatAreNeitherOriginatorNorLogSetAreSkipped)
{
    select(OP_LIST_ORIGINATORS);
    fake::records.push_back(fake::originatorRecord(5, 0));
    fake::records.push_back(fake::logSetRecord(5, "audit"));
    fake::records.push_back(fake::originatorRecord(5, 112));
    fake::records.push_back(fake::originatorRecord(5, 7));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(lines, "Default\n7\naudit\n");
    EXPECT_EQ(out(), heading(3) + heading(8));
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

// More than the first capacity of each kind: every one is listed, in text and in JSON.
TEST_F(ListingTest, EveryRecordAndProductBeyondTheFirstCapacityIsListed)
{
    const uint64_t count = 1500;
    std::string expected;
    for (uint64_t id = 1; id <= count; ++id) {
        fake::records.push_back(fake::originatorRecord(5, id));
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
    select(OP_LIST_PRODUCTS);
    EXPECT_EQ(run(), 0);
    EXPECT_NE(lines.find("\n1500\t\t p1500\n"), std::string::npos);
    EXPECT_EQ(err(), "");
}

// A library that never finds the room enough: the tool gives up, lists none and fails.
TEST_F(ListingTest, AnEnumerationThatNeverFitsFailsWithItsStatusAndListsNothing)
{
    for (int operation : {OP_LIST_ORIGINATORS, OP_LIST_PRODUCTS}) {
        SCOPED_TRACE(operation);
        fake::status = {{"brelLogReadProdIDCfg", BRELLOG_TOO_MANY_RECORDS},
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
