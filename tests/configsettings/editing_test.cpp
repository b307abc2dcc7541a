/* Adding, removing and deleting configuration and the host-wide settings, run through
 * the dispatcher against the scriptable fake: the order of the library calls, the
 * statuses, the messages and their streams, including paths the real store never takes. */
#include "fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Each test fills the global gArgData, scripts answers in fake::status by call name, runs
// ConfigureSettings() and then compares the status, the fake's call log and the two captured
// streams. The base fixture clears gArgData and the fake before and after each test, so nothing
// carries over between tests. Within one test both persist, and a second run sees the first run's
// calls unless the log is cleared.
class EditingTest : public OperationsTest {
protected:
    // Touches only these two fields, so a test may call it again to change the product and keep
    // whatever a derived SetUp() put in the rest of the record.
    void select(int operation, uint64_t productId = 5)
    {
        gArgData.operation = operation;
        gArgData.productId = productId;
    }
    // The calls that read, write, remove or release records, in order.
    static Calls recordCalls()
    {
        Calls found;
        for (const std::string &call : fake::calls) {
            // rfind with position 0 is a prefix test. "brelLogCfgSetDebugLevel 3" is dropped as a
            // per-setting call, while "brelLogReadCfg 5 7" stays because its text differs after
            // "brelLog".
            if (call.rfind("message", 0) != 0 && call.rfind("brelLogCfg", 0) != 0) found.push_back(call);
        }
        return found;
    }
};

/* ---- registering a product ---- */

TEST_F(EditingTest, RegisteringAProductPassesItsNamesAndPath)
{
    select(OP_ADD_PRODUCT);
    char names[] = "Billing Service";
    char path[] = "/etc/billing/log.cfg";
    gArgData.names = names;
    gArgData.configPath = path;
    EXPECT_EQ(ConfigureSettings(), 0);
    // Comparing the whole log, not a filtered part, also proves that the message is fetched after
    // the registration and that no other library call is made.
    EXPECT_EQ(fake::calls, (Calls{"brelLogAddProductCfg 5 Billing Service /etc/billing/log.cfg",
                                  "message kylogcfg/messages/1"}));
    EXPECT_EQ(out(), heading(1));
}

TEST_F(EditingTest, AConfigurationPathWithoutSlashIsRefusedSilently)
{
    select(OP_ADD_PRODUCT);
    char names[] = "billing";
    char path[] = "log.cfg";
    gArgData.names = names;
    gArgData.configPath = path;
    EXPECT_EQ(ConfigureSettings(), KYLOG_ERR_NO_CONFIG_PATH);
    // Message lookups are logged as calls too, so an empty log shows both that the library was not
    // asked to register anything and that no text was fetched. The status is the only sign of the
    // refusal.
    EXPECT_TRUE(fake::calls.empty());
}

TEST_F(EditingTest, AFailedRegistrationIsReportedOnStandardError)
{
    select(OP_ADD_PRODUCT);
    char names[] = "billing";
    char path[] = "/etc/billing.cfg";
    gArgData.names = names;
    gArgData.configPath = path;
    fake::status["brelLogAddProductCfg"] = BRELLOG_PATH_IN_USE;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_PATH_IN_USE);
    EXPECT_EQ(err(), libraryMessage(BRELLOG_PATH_IN_USE));
    EXPECT_EQ(out(), "");
}

/* ---- adding settings to one originator or log set ---- */

TEST_F(EditingTest, ARecordNotStoredYetIsEditedWrittenAndReleased)
{
    select(OP_ADD_SETTINGS);
    gArgData.originatorId = 7;
    useSettings({"DebugLevel=3"});
    // A missing record is no failure when adding: the run goes on to edit, write and release it,
    // and ends with 0 like an edit of a stored one.
    fake::status["brelLogReadCfg"] = BRELLOG_NO_RECORD;
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_EQ(recordCalls(), (Calls{"brelLogReadCfg 5 7", "brelLogWriteCfg 5 7", "brelLogFreeCfg 5 7"}));
    EXPECT_EQ(settingCalls(), Calls{"brelLogCfgSetDebugLevel 3"});
    EXPECT_EQ(out(), heading(1));
}

TEST_F(EditingTest, AFailedReadIsReportedOnStandardOutputAndNothingIsWritten)
{
    select(OP_ADD_SETTINGS);
    gArgData.originatorId = 7;
    useSettings({"DebugLevel=3"});
    fake::status["brelLogReadCfg"] = BRELLOG_CORRUPT_FILE;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_CORRUPT_FILE);
    // No brelLogFreeCfg follows a failed read; the release belongs only to a read that gave a
    // record. The message goes to standard output here, whereas a failed registration uses
    // standard error.
    EXPECT_EQ(recordCalls(), Calls{"brelLogReadCfg 5 7"});
    EXPECT_EQ(out(), libraryMessage(BRELLOG_CORRUPT_FILE));
    EXPECT_EQ(err(), "");
}

TEST_F(EditingTest, ARejectedValueStillWritesTheRecordButFailsTheRun)
{
    select(OP_ADD_SETTINGS);
    gArgData.originatorId = 7;
    // The level 9 is rejected and LogToStdout=true is accepted. The record is written all the
    // same, but the run ends with 1, not with the number of the printed error, and the success
    // heading is left out.
    useSettings({"DebugLevel=9", "LogToStdout=true"});
    EXPECT_EQ(ConfigureSettings(), 1);
    EXPECT_EQ(recordCalls(), (Calls{"brelLogReadCfg 5 7", "brelLogWriteCfg 5 7", "brelLogFreeCfg 5 7"}));
    EXPECT_EQ(out(), toolMessage(KYLOG_ERR_INVALID_VALUE));
}

TEST_F(EditingTest, AMissingValueLeavesTheRecordUnwritten)
{
    select(OP_ADD_SETTINGS);
    gArgData.originatorId = 7;
    // The second argument has no "=" at all. Unlike a rejected value, this prevents the write,
    // even though the setting before it was good; the record that was read must still be released.
    useSettings({"LogToStdout=true", "DebugLevel"});
    EXPECT_EQ(ConfigureSettings(), 1);
    EXPECT_EQ(recordCalls(), (Calls{"brelLogReadCfg 5 7", "brelLogFreeCfg 5 7"}));
    EXPECT_EQ(out(), "");
}

TEST_F(EditingTest, ALogSetIsWrittenUnderItsOwnName)
{
    select(OP_ADD_SETTINGS);
    char name[] = "audit";
    gArgData.logSetName = name;
    useSettings({"FileName=audit.log"});
    EXPECT_EQ(ConfigureSettings(), 0);
    // A log set name switches both the read and the write to the log set calls, while the release
    // is shared with originators. The two names differ in case (Readlogset, WritelogSet), and a
    // key in fake::status must match the exact spelling.
    EXPECT_EQ(recordCalls(),
              (Calls{"brelLogReadlogsetCfg 5 audit", "brelLogWritelogSetCfg 5 audit", "brelLogFreeCfg 5 audit"}));
}

TEST_F(EditingTest, ALogSetWriteAnsweringZeroHasFailed)
{
    select(OP_ADD_SETTINGS);
    char name[] = "audit";
    gArgData.logSetName = name;
    useSettings({"LogToStdout=true"});
    // The log set write has the opposite convention to the originator write: zero means failure.
    // Testing its answer like the other statuses would turn this failure into a success.
    fake::status["brelLogWritelogSetCfg"] = 0;
    EXPECT_EQ(ConfigureSettings(), 1);
    EXPECT_EQ(out(), "");
}

/* ---- adding settings to every originator ---- */

class AllOriginatorsTest : public EditingTest {
protected:
    void SetUp() override
    {
        // Must come first: the base SetUp() empties gArgData and resets the fake, which would wipe
        // out the operation and the records set below.
        EditingTest::SetUp();
        select(OP_ADD_SETTINGS);
        gArgData.originatorId = BRELLOG_DEFAULT_ORIGINATOR;
        gArgData.allOriginators = 1;
        // A record of another product, to show that the enumeration covers the whole store and
        // that the product filter is applied to its result.
        fake::records.push_back(fake::originatorRecord(4, 1));
        fake::records.push_back(fake::originatorRecord(5, 7));
        fake::records.push_back(fake::originatorRecord(5, 8));
    }
};

TEST_F(AllOriginatorsTest, EveryRecordOfTheProductIsWrittenAndEveryRecordReleased)
{
    useSettings({"DebugLevel=2"});
    EXPECT_EQ(ConfigureSettings(), 0);
    // Only the two records of product 5 are written, but all three are released, including 4 1,
    // which was merely enumerated. The releases come after the last write.
    EXPECT_EQ(recordCalls(), (Calls{"brelLogReadAllCfg 1024", "brelLogWriteCfg 5 7", "brelLogWriteCfg 5 8",
                                    "brelLogFreeCfg 4 1", "brelLogFreeCfg 5 7", "brelLogFreeCfg 5 8"}));
    EXPECT_EQ(out(), heading(1));
}

TEST_F(AllOriginatorsTest, ARejectedValueStopsAfterTheFirstRecordOfTheProduct)
{
    useSettings({"DebugLevel=2", "LogToStdout=yes"});
    EXPECT_EQ(ConfigureSettings(), KYLOG_ERR_SOME_SETTINGS);
    // Record 5 7 is still written with the setting that was accepted, then the loop ends, so 5 8
    // stays untouched and the message appears once. All three records are released despite the
    // early stop. The status is KYLOG_ERR_SOME_SETTINGS here, where a single originator gives 1.
    EXPECT_EQ(recordCalls(), (Calls{"brelLogReadAllCfg 1024", "brelLogWriteCfg 5 7", "brelLogFreeCfg 4 1",
                                    "brelLogFreeCfg 5 7", "brelLogFreeCfg 5 8"}));
    EXPECT_EQ(out(), toolMessage(KYLOG_ERR_INVALID_VALUE));
}

TEST_F(AllOriginatorsTest, AFailedWriteStopsWithStatusOne)
{
    useSettings({"DebugLevel=2"});
    fake::status["brelLogWriteCfg"] = BRELLOG_WRITE_FAILED;
    // The library's own status is replaced by 1. The write to 5 8 is not tried after the one to 5
    // 7 fails, yet all three records are released.
    EXPECT_EQ(ConfigureSettings(), 1);
    EXPECT_EQ(fake::callsStartingWith("brelLogWriteCfg"), Calls{"brelLogWriteCfg 5 7"});
    EXPECT_EQ(fake::callsStartingWith("brelLogFreeCfg").size(), 3u);
}

TEST_F(AllOriginatorsTest, AProductWithoutRecordsWritesNothingAndSucceeds)
{
    // Product 9 matches none of the three stored records; the originator fields from SetUp() stay
    // in force. Finding nothing to edit counts as success and prints the usual heading.
    select(OP_ADD_SETTINGS, 9);
    useSettings({"DebugLevel=2"});
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_TRUE(fake::callsStartingWith("brelLogWrite").empty());
    EXPECT_EQ(out(), heading(1));
}

TEST_F(AllOriginatorsTest, AFailedEnumerationIsReportedOnStandardError)
{
    useSettings({"DebugLevel=2"});
    fake::status["brelLogReadAllCfg"] = BRELLOG_STORE_LOCKED;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_STORE_LOCKED);
    // A failed enumeration leaves no records to release, so the log ends with the call itself.
    EXPECT_EQ(recordCalls(), Calls{"brelLogReadAllCfg 1024"});
    EXPECT_EQ(err(), libraryMessage(BRELLOG_STORE_LOCKED));
}

TEST_F(AllOriginatorsTest, WithALogSetNameEachRecordIsWrittenAsALogSet)
{
    char name[] = "audit";
    gArgData.logSetName = name;
    fake::records.push_back(fake::logSetRecord(5, "audit"));
    useSettings({"DebugLevel=2"});
    EXPECT_EQ(ConfigureSettings(), 0);
    // The name given does not filter the records; it only selects the log set write, which gets
    // each record's own name. The two originator records have none, which the fake logs as (null).
    EXPECT_EQ(fake::callsStartingWith("brelLogWrite"),
              (Calls{"brelLogWritelogSetCfg 5 (null)", "brelLogWritelogSetCfg 5 (null)",
                     "brelLogWritelogSetCfg 5 audit"}));
}

/* ---- removing ---- */

TEST_F(EditingTest, UnregisteringAProductReportsTheLibrarysRefusal)
{
    select(OP_REMOVE_PRODUCT);
    fake::status["brelLogRemoveProductCfg"] = BRELLOG_NO_PRODUCT;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_NO_PRODUCT);
    EXPECT_EQ(err(), libraryMessage(BRELLOG_NO_PRODUCT));
    EXPECT_EQ(out(), "");
}

TEST_F(EditingTest, ARefusedWholeRemovalIsStatusOne)
{
    select(OP_REMOVE_SETTINGS);
    gArgData.originatorId = 7;
    // With no settings given, the whole record is removed by one call, without reading it first.
    // The refusal reaches the caller as 1, and the library's status only shows in the message.
    fake::status["brelLogRemoveCfg"] = BRELLOG_READ_ONLY;
    EXPECT_EQ(ConfigureSettings(), 1);
    EXPECT_EQ(err(), libraryMessage(BRELLOG_READ_ONLY));

    fake::calls.clear();
    char name[] = "audit";
    // originatorId is still 7 and brelLogRemoveCfg is still scripted to fail, so the 0 below
    // proves that a log set name takes precedence over the originator.
    gArgData.logSetName = name;
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_EQ(fake::calls, (Calls{"brelLogRemoveLogSetCfg 5 audit", "message kylogcfg/messages/0"}));
}

TEST_F(EditingTest, AnUnknownKeyAmongRemovedSettingsFailsAfterTheWrite)
{
    select(OP_REMOVE_SETTINGS);
    gArgData.originatorId = 7;
    useSettings({"Colour", "DebugLevel"});
    EXPECT_EQ(ConfigureSettings(), 1);
    // The unknown key comes first and does not stop the removal of DebugLevel. The summary is
    // fetched before the write, and the record is written and released even though the run will
    // fail.
    EXPECT_EQ(fake::calls, (Calls{"brelLogReadCfg 5 7", "message kylogcfg/errorcodes/524300",
                                  "brelLogCfgRemoveSettings 32", "message brellog/errorcodes/524303",
                                  "brelLogWriteCfg 5 7", "brelLogFreeCfg 5 7"}));
    EXPECT_EQ(out(), toolMessage(KYLOG_ERR_UNKNOWN_SETTING));
    // The summary carries a number of the tool's but is looked up in the library's catalogue,
    // hence libraryMessage() with a KYLOG_ERR_ constant.
    EXPECT_EQ(err(), libraryMessage(KYLOG_ERR_SOME_SETTINGS));
}

TEST_F(EditingTest, RemovedSettingsAreWrittenByTheRecordsOwnKind)
{
    select(OP_REMOVE_SETTINGS);
    char name[] = "audit";
    gArgData.logSetName = name;
    useSettings({"FileName", "LogToStdout"});
    fake::status["brelLogCfgRemoveSettings"] = BRELLOG_UNKNOWN_SETTING;
    EXPECT_EQ(ConfigureSettings(), 1);
    EXPECT_EQ(recordCalls(),
              (Calls{"brelLogReadlogsetCfg 5 audit", "brelLogWritelogSetCfg 5 audit", "brelLogFreeCfg 5 audit"}));
    // Each key is removed by its own call, 134217728 for FileName and then 128 for LogToStdout,
    // rather than one call with both combined. The scripted refusal meets both calls, yet standard
    // error gets a single summary.
    EXPECT_EQ(settingCalls(), (Calls{"brelLogCfgRemoveSettings 134217728", "brelLogCfgRemoveSettings 128"}));
    EXPECT_EQ(out(), "");
    EXPECT_EQ(err(), libraryMessage(KYLOG_ERR_SOME_SETTINGS));
}

TEST_F(EditingTest, AFailedReadOfOneLogSetIsNotReported)
{
    select(OP_REMOVE_SETTINGS);
    char name[] = "audit";
    gArgData.logSetName = name;
    useSettings({"LogToStdout"});
    fake::status["brelLogReadlogsetCfg"] = BRELLOG_CORRUPT_FILE;
    EXPECT_EQ(configureWithFailedLogSetRead(), BRELLOG_CORRUPT_FILE);
    EXPECT_EQ(recordCalls(), Calls{"brelLogReadlogsetCfg 5 audit"});
    // The status is returned without a message on either stream. The walk over every log set
    // treats the same failure differently and does report it.
    EXPECT_EQ(out() + err(), "");
}

class RemoveFromEveryTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        select(OP_REMOVE_SETTINGS);
        // Originators and log sets are interleaved so that a walk must pick its own kind from the
        // mixture. Originator 0 is there to be passed over: the walks below touch only 7 and 112.
        fake::records.push_back(fake::originatorRecord(5, 7));
        fake::records.push_back(fake::logSetRecord(5, "audit"));
        fake::records.push_back(fake::originatorRecord(5, 0));
        fake::records.push_back(fake::originatorRecord(5, 112));
        fake::records.push_back(fake::logSetRecord(5, "trace"));
    }
};

TEST_F(RemoveFromEveryTest, EveryOriginatorOnlyAndALogSetNameDoesNotCount)
{
    gArgData.allOriginators = 1;
    gArgData.originatorId = BRELLOG_DEFAULT_ORIGINATOR;
    char name[] = "audit";
    gArgData.logSetName = name;
    EXPECT_EQ(ConfigureSettings(), 0);
    // Unlike the addition, the removal enumerates one product's records instead of the whole
    // store. Without settings each originator is removed whole, and the log set "audit" stays
    // although its name was given.
    EXPECT_EQ(recordCalls(), (Calls{"brelLogReadProdIDCfg 5 200", "brelLogRemoveCfg 5 7", "brelLogRemoveCfg 5 112"}));
}

TEST_F(RemoveFromEveryTest, EveryLogSetOnly)
{
    gArgData.allLogSets = 1;
    char name[] = "Default";
    gArgData.logSetName = name;
    useSettings({"LogToStdout"});
    EXPECT_EQ(ConfigureSettings(), 0);
    // The name "Default" is ignored; each log set found is read again under its own name, then
    // written and released before the next one is read.
    EXPECT_EQ(recordCalls(),
              (Calls{"brelLogReadProdIDCfg 5 200", "brelLogReadlogsetCfg 5 audit", "brelLogWritelogSetCfg 5 audit",
                     "brelLogFreeCfg 5 audit", "brelLogReadlogsetCfg 5 trace", "brelLogWritelogSetCfg 5 trace",
                     "brelLogFreeCfg 5 trace"}));
}

TEST_F(RemoveFromEveryTest, TheWalkGoesOnAfterAFailureAndKeepsTheLastStatus)
{
    gArgData.allOriginators = 1;
    useSettings({"Colour"});
    fake::status["brelLogReadCfg"] = BRELLOG_CORRUPT_FILE;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_CORRUPT_FILE);
    // The failed read of 5 7 does not end the walk: 5 112 is tried too, and each failure prints
    // its own message.
    EXPECT_EQ(recordCalls(), (Calls{"brelLogReadProdIDCfg 5 200", "brelLogReadCfg 5 7", "brelLogReadCfg 5 112"}));
    EXPECT_EQ(err(), libraryMessage(BRELLOG_CORRUPT_FILE) + libraryMessage(BRELLOG_CORRUPT_FILE));

    // With the reads working again, the unknown key becomes the failure. The walk returns
    // KYLOG_ERR_SOME_SETTINGS for it, where the removal from a single record gives 1.
    fake::status.erase("brelLogReadCfg");
    EXPECT_EQ(ConfigureSettings(), KYLOG_ERR_SOME_SETTINGS);
}

TEST_F(RemoveFromEveryTest, AFailedLogSetReadInTheWalkIsReported)
{
    gArgData.allLogSets = 1;
    useSettings({"LogToStdout"});
    fake::status["brelLogReadlogsetCfg"] = BRELLOG_CORRUPT_FILE;
    EXPECT_EQ(configureWithFailedLogSetRead(), BRELLOG_CORRUPT_FILE);
    // One message for each of the two log sets, "audit" and "trace".
    EXPECT_EQ(err(), libraryMessage(BRELLOG_CORRUPT_FILE) + libraryMessage(BRELLOG_CORRUPT_FILE));
}

TEST_F(RemoveFromEveryTest, AFailedEnumerationIsTheSilentStatus)
{
    gArgData.allOriginators = 1;
    fake::status["brelLogReadProdIDCfg"] = BRELLOG_NO_PRODUCT;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_NO_PRODUCT);
    // Only the status tells of this failure, whereas a failed enumeration during an addition
    // prints the library's message.
    EXPECT_EQ(out() + err(), "");
}

/* ---- deleting ---- */

TEST_F(EditingTest, DeletionIsRefusedWhileTheProductHasOriginators)
{
    select(OP_DELETE);
    fake::originators = {7, 8, 112};
    // The refusal ends with 0, so only message 6 tells it from a completed deletion. Neither the
    // file nor the registration is touched.
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_EQ(fake::calls, (Calls{"brelLogGetAllOriginators 5 200", "message kylogcfg/messages/6"}));
}

TEST_F(EditingTest, DeletionRemovesTheFileAndTheRegistration)
{
    select(OP_DELETE);
    fake::productPath = "/etc/billing.cfg";
    EXPECT_EQ(ConfigureSettings(), 0);
    // The order matters: the path is looked up by product number while the product is still
    // registered, and the file goes before the registration.
    EXPECT_EQ(fake::calls, (Calls{"brelLogGetAllOriginators 5 200", "GetBrelLogCfgLoc", "GetProductCfgPath /fake/store 5",
                                  "brelLogDeleteFile /etc/billing.cfg", "brelLogRemoveProductCfg 5",
                                  "message kylogcfg/messages/0"}));
}

TEST_F(EditingTest, AFailedDeletionIsReportedWithItsStatus)
{
    select(OP_DELETE);
    fake::status["GetProductCfgPath"] = BRELLOG_NO_PATH;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_NO_PATH);
    // When the path cannot be found, the deletion stops before the registration, so the product
    // stays registered.
    EXPECT_TRUE(fake::callsStartingWith("brelLogRemoveProductCfg").empty());
    EXPECT_EQ(err(), libraryMessage(BRELLOG_NO_PATH));
    EXPECT_EQ(out(), "");
}

TEST_F(EditingTest, WhenOriginatorsCannotBeListedOnlyTheRegistrationGoes)
{
    select(OP_DELETE);
    fake::status["brelLogGetAllOriginators"] = BRELLOG_CORRUPT_FILE;
    EXPECT_EQ(ConfigureSettings(), 0);
    // A failed listing is not taken as "has originators", nor is it reported. The path is never
    // looked up, so the product's file stays, and the run still counts as a success.
    EXPECT_EQ(fake::calls, (Calls{"brelLogGetAllOriginators 5 200", "brelLogRemoveProductCfg 5",
                                  "message kylogcfg/messages/0"}));

    fake::calls.clear();
    // The listing still fails in this second run, so it takes the same short path; now the refused
    // unregistering decides the status and the message.
    fake::status["brelLogRemoveProductCfg"] = BRELLOG_NO_PRODUCT;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_NO_PRODUCT);
    EXPECT_EQ(err(), libraryMessage(BRELLOG_NO_PRODUCT));
}

/* ---- host-wide settings ---- */

TEST_F(EditingTest, HostWideSettingsAreSetWithTheirValues)
{
    select(OP_ADD_GLOBAL_SETTINGS, 0);
    useSettings({"JVMPath=/opt/jvm", "LoggingTools.L10nResourceDir=/opt/res"});
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_EQ(fake::calls, (Calls{"brelLogAddJVMPathSetting /opt/jvm", "brelLogCfgSetToolsResDir /opt/res",
                                  "message kylogcfg/messages/1"}));
}

TEST_F(EditingTest, HostWideSettingsAreRemovedByKeyAlone)
{
    select(OP_REMOVE_GLOBAL_SETTINGS, 0);
    // Whatever follows "=" is dropped on removal: the logged calls carry no value, and the success
    // message is fetched once for both keys.
    useSettings({"JVMPath", "LoggingTools.L10nResourceDir=ignored"});
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_EQ(fake::calls, (Calls{"brelLogRemoveJVMPathSetting", "brelLogCfgRemoveToolsResDir",
                                  "message kylogcfg/messages/0"}));
}

TEST_F(EditingTest, AnyOtherKeyIsRefusedWithoutALibraryCall)
{
    select(OP_ADD_GLOBAL_SETTINGS, 0);
    // DebugLevel is a valid key for a record but not for the host. The specific error number is
    // the exit status here, not the 1 that edits of a single record give.
    useSettings({"DebugLevel=3"});
    EXPECT_EQ(ConfigureSettings(), KYLOG_ERR_UNKNOWN_SETTING);
    EXPECT_EQ(fake::calls, Calls{"message kylogcfg/errorcodes/524300"});
    EXPECT_EQ(out(), toolMessage(KYLOG_ERR_UNKNOWN_SETTING));
}

TEST_F(EditingTest, AHostWideAdditionWithoutValueIsRefusedBeforeTheLibrary)
{
    select(OP_ADD_GLOBAL_SETTINGS, 0);
    // An "=" with nothing after it counts as a missing value. It is refused with
    // KYLOG_ERR_INVALID_VALUE and a message, before brelLogAddJVMPathSetting could store an empty
    // path.
    useSettings({"JVMPath="});
    EXPECT_EQ(ConfigureSettings(), KYLOG_ERR_INVALID_VALUE);
    EXPECT_EQ(fake::calls, Calls{"message kylogcfg/errorcodes/524297"});
    EXPECT_EQ(out(), toolMessage(KYLOG_ERR_INVALID_VALUE));
}

TEST_F(EditingTest, NotSetGoesToStandardOutputAndOtherFailuresToStandardError)
{
    select(OP_REMOVE_GLOBAL_SETTINGS, 0);
    useSettings({"JVMPath", "LoggingTools.L10nResourceDir"});
    fake::status["brelLogRemoveJVMPathSetting"] = BRELLOG_NOT_SET;
    fake::status["brelLogCfgRemoveToolsResDir"] = BRELLOG_READ_ONLY;
    // Both removals are tried and both fail; the first failure, BRELLOG_NOT_SET, is the one
    // returned.
    EXPECT_EQ(ConfigureSettings(), BRELLOG_NOT_SET);
    EXPECT_EQ(out(), libraryMessage(BRELLOG_NOT_SET));
    EXPECT_EQ(err(), libraryMessage(BRELLOG_READ_ONLY));
}

TEST_F(EditingTest, AnEarlierFailureIsNotHiddenByALaterSuccess)
{
    select(OP_ADD_GLOBAL_SETTINGS, 0);
    useSettings({"Colour=red", "JVMPath=/opt/jvm"});
    EXPECT_EQ(ConfigureSettings(), KYLOG_ERR_UNKNOWN_SETTING);
    // JVMPath is still set after the unknown key, but the log ends there: with one failure in the
    // run, the success message is not fetched.
    EXPECT_EQ(fake::calls, (Calls{"message kylogcfg/errorcodes/524300", "brelLogAddJVMPathSetting /opt/jvm"}));
    EXPECT_EQ(out(), toolMessage(KYLOG_ERR_UNKNOWN_SETTING));
}

/* ---- the rest of the dispatch ---- */

TEST_F(EditingTest, AListingLeftStandingRunsNothing)
{
    // Listing is not carried out by ConfigureSettings(); the operation falls through with 0 and
    // not even a message lookup.
    select(OP_LIST, 0);
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_TRUE(fake::calls.empty());
}

TEST_F(EditingTest, QuietModeChangesNothingButTheMessages)
{
    select(OP_ADD_SETTINGS);
    gArgData.originatorId = 7;
    gArgData.quiet = 1;
    // The same settings as in the rejected value test above, so the calls and the status 1 can be
    // compared directly; only the text on the streams is gone.
    useSettings({"DebugLevel=9", "LogToStdout=true"});
    EXPECT_EQ(ConfigureSettings(), 1);
    EXPECT_EQ(recordCalls(), (Calls{"brelLogReadCfg 5 7", "brelLogWriteCfg 5 7", "brelLogFreeCfg 5 7"}));
    EXPECT_EQ(out() + err(), "");
}

}  // namespace
