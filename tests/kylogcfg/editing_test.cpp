/* Adding, removing and deleting configuration and the host-wide settings, run through
 * the dispatcher against the scriptable fake: the order of the library calls, the
 * statuses, the messages and their streams, including paths the real store never takes.
 * SPDX-License-Identifier: MIT */
#include <algorithm>
#include <optional>
#include <string>

#include "operations.h"
#include "tool_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Each test fills the global gArgData as a parsed command line would, scripts the fake library's
// answers, runs ConfigureSettings, and compares the returned status, the recorded calls and the
// text on both streams. The fake's recorded calls and the captured text accumulate across several
// runs within one test, so later checks either clear the calls or look past the text already
// there. Failures are scripted by function name in fake::status, or by a whole call with its
// arguments in fake::callStatus when one record must fail and its neighbour must not. The helpers
// here own the strings that gArgData points to, and the derived fixtures add a product with
// several originators or log sets.
class EditingTest : public OperationsTest {
protected:
    // Sets the operation and the product and leaves the other fields of gArgData alone, so a
    // second call can switch the operation under names and paths already given. Leaving out
    // productId puts it back to 5, the product number the expected calls carry.
    void select(int operation, uint64_t productId = 5)
    {
        gArgData.operation = operation;
        gArgData.productId = productId;
    }
    void registering(const std::string &names, const std::string &path)
    {
        select(OP_ADD_PRODUCT);
        names_ = names;
        path_ = path;
        // gArgData holds plain char pointers, so they point into the fixture's own copies. A
        // pointer into a temporary argument would dangle by the time ConfigureSettings reads it,
        // and assigning names_ or path_ again requires setting these pointers again.
        gArgData.names = &names_[0];
        gArgData.configPath = &path_[0];
    }
    void useLogSet(const std::string &name)
    {
        // The name is copied first and the pointer taken afterwards, because the assignment may
        // move the string's buffer.
        logSet_ = name;
        gArgData.logSetName = &logSet_[0];
    }
    // The calls that read, write, remove or release records, in order.
    static Calls recordCalls()
    {
        Calls found;
        for (const std::string &call : fake::calls) {
            // rfind with position 0 tests for a prefix. It drops message lookups and the calls
            // that change a record in memory, such as brelLogCfgSetDebugLevel 3, but keeps
            // brelLogReadCfg 5 7, where Cfg comes later in the name. Host-wide calls such as
            // brelLogCfgSetToolsResDir are dropped too, so tests of those compare fake::calls
            // itself.
            if (call.rfind("message", 0) != 0 && call.rfind("brelLogCfg", 0) != 0) found.push_back(call);
        }
        return found;
    }

private:
    std::string names_, path_, logSet_;
};

/* ---- registering a product ---- */

TEST_F(EditingTest, RegisteringAProductPassesItsNamesAndPath)
{
    registering("Billing Service", "/etc/billing/log.cfg");
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_EQ(fake::calls, (Calls{"brelLogAddProductCfg 5 Billing Service /etc/billing/log.cfg",
                                  "message kylogcfg/messages/1"}));
    EXPECT_EQ(out(), heading(1));
}

TEST_F(EditingTest, AConfigurationPathWithoutSlashIsRefusedBeforeTheLibrary)
{
    registering("billing", "log.cfg");
    EXPECT_EQ(ConfigureSettings(), KYLOG_ERR_NO_CONFIG_PATH);
    // The message lookup being the sole recorded call shows that brelLogAddProductCfg was not
    // reached. 524291 is the number of KYLOG_ERR_NO_CONFIG_PATH, looked up in the tool's own
    // catalogue and not in the library's.
    EXPECT_EQ(fake::calls, Calls{"message kylogcfg/errorcodes/524291"});
    EXPECT_EQ(err(), toolError(KYLOG_ERR_NO_CONFIG_PATH));
}

// Registering, unregistering and deleting report the library's refusal on standard
// error and end with its status.
struct ProductRefusal {
    int operation;
    // Doubles as the key under which the failure is scripted and as the printed name of the case,
    // so it has to be spelled exactly as the fake spells the function.
    const char *call;
    int status;
};

// GoogleTest finds this overload by the argument's type and uses it to describe the parameter,
// which would otherwise be printed as raw bytes.
void PrintTo(const ProductRefusal &c, std::ostream *os) { *os << c.call; }

class ProductRefusalTest : public EditingTest, public ::testing::WithParamInterface<ProductRefusal> {};

TEST_P(ProductRefusalTest, IsReportedOnStandardError)
{
    registering("billing", "/etc/billing.cfg");
    // Replaces the OP_ADD_PRODUCT chosen by registering, while the names and the path stay set for
    // all three operations.
    select(GetParam().operation);
    fake::status[GetParam().call] = GetParam().status;
    EXPECT_EQ(ConfigureSettings(), GetParam().status);
    EXPECT_EQ(err(), libraryMessage(GetParam().status));
    EXPECT_EQ(out(), "");
    // Without a path a deletion leaves the registration in place.
    size_t removals = GetParam().operation == OP_REMOVE_PRODUCT ? 1 : 0;
    EXPECT_EQ(fake::callsStartingWith("brelLogRemoveProductCfg").size(), removals);
}

INSTANTIATE_TEST_SUITE_P(Operations, ProductRefusalTest,
                         ::testing::Values(ProductRefusal{OP_ADD_PRODUCT, "brelLogAddProductCfg", BRELLOG_PATH_IN_USE},
                                           ProductRefusal{OP_REMOVE_PRODUCT, "brelLogRemoveProductCfg", BRELLOG_NO_PRODUCT},
                                           ProductRefusal{OP_DELETE, "GetProductCfgPath", BRELLOG_NO_PATH}));

/* ---- adding settings to one originator or log set ---- */

// One originator or log set: read, changed, written only when something was accepted
// into a record worth writing, and released after its last use; the run's status and
// its messages follow what was refused.
struct OneRecordCase {
    const char *name;
    const char *logSet;  // null: originator 7
    std::vector<std::string> settings;
    // What the read answers; 0 leaves the fake's own answer in place.
    int readStatus;
    int status;
    // Compared with the output of recordCalls, so message lookups and the calls that set single
    // values do not belong in this list.
    Calls calls;
    std::string out;
};

void PrintTo(const OneRecordCase &c, std::ostream *os) { *os << c.name; }

class OneRecordTest : public EditingTest, public ::testing::WithParamInterface<OneRecordCase> {};

TEST_P(OneRecordTest, IsReadChangedWrittenAndReleasedInThatOrder)
{
    const OneRecordCase &c = GetParam();
    select(OP_ADD_SETTINGS);
    if (c.logSet) {
        useLogSet(c.logSet);
    } else {
        gArgData.originatorId = 7;
    }
    useSettings(c.settings);
    // Originators and log sets are read through different library functions, so the failure has to
    // be scripted under the one this case will call.
    if (c.readStatus != 0) fake::status[c.logSet ? "brelLogReadlogsetCfg" : "brelLogReadCfg"] = c.readStatus;
    EXPECT_EQ(ConfigureSettings(), c.status);
    EXPECT_EQ(recordCalls(), c.calls);
    EXPECT_EQ(out(), c.out);
    // Holds for the whole table: even the failed read is told on standard output, so a case that
    // writes to standard error does not fit here.
    EXPECT_EQ(err(), "");
}

// BRELLOG_NO_RECORD counts as an empty record to fill, while BRELLOG_CORRUPT_FILE ends the run
// with nothing to release. The two kinds of bad setting differ: DebugLevel=9 beside
// LogToStdout=true still leads to a write, but a bare DebugLevel after LogToStdout=true leads to
// none. Both end with status 1, and in both the record is released.
INSTANTIATE_TEST_SUITE_P(
    Additions, OneRecordTest,
    ::testing::Values(
        OneRecordCase{"a record not stored yet", nullptr, {"DebugLevel=3"}, BRELLOG_NO_RECORD, 0,
                      {"brelLogReadCfg 5 7", "brelLogWriteCfg 5 7", "brelLogFreeCfg 5 7"}, heading(1)},
        OneRecordCase{"a failed read, told on standard output", nullptr, {"DebugLevel=3"}, BRELLOG_CORRUPT_FILE,
                      BRELLOG_CORRUPT_FILE, {"brelLogReadCfg 5 7"}, libraryMessage(BRELLOG_CORRUPT_FILE)},
        OneRecordCase{"a rejected value beside an accepted one", nullptr, {"DebugLevel=9", "LogToStdout=true"}, 0, 1,
                      {"brelLogReadCfg 5 7", "brelLogWriteCfg 5 7", "brelLogFreeCfg 5 7"},
                      toolError(KYLOG_ERR_INVALID_VALUE)},
        OneRecordCase{"a missing value", nullptr, {"LogToStdout=true", "DebugLevel"}, 0, 1,
                      {"brelLogReadCfg 5 7", "brelLogFreeCfg 5 7"}, toolError(KYLOG_ERR_INVALID_VALUE)},
        OneRecordCase{"a refused addition to a record not stored yet", nullptr, {"DebugLevel=9"}, BRELLOG_NO_RECORD, 1,
                      {"brelLogReadCfg 5 7", "brelLogFreeCfg 5 7"}, toolError(KYLOG_ERR_INVALID_VALUE)},
        OneRecordCase{"a log set, under its own name", "audit", {"FileName=audit.log"}, 0, 0,
                      {"brelLogReadlogsetCfg 5 audit", "brelLogWritelogSetCfg 5 audit", "brelLogFreeCfg 5 audit"},
                      heading(1)}));

// A library status is followed, on its stream, by the line that names the file or folder
// the library says the call failed on, and why; a status the library says nothing more of
// stands alone.
TEST_F(EditingTest, AFailedCallIsFollowedByTheLineThatNamesWhatFailedAndWhy)
{
    struct Case {
        const char *what;
        const char *failing;
        int status;
        // Empty where the library names no file or folder; the expected text then has no second
        // line, whatever the reason says.
        std::optional<std::string> path;
        // Also the number of the tool's message in its failures catalogue, from which the expected
        // second line is built.
        int reason;
        bool onOut;  // a failed read before an addition is told on standard output
    };
    const Case cases[] = {
        {"a read refused by the owner of a folder", "brelLogReadCfg", BRELLOG_UNSAFE_PATH, "/srv/a", BRELLOG_REASON_OWNER, true},
        {"a read of a leased file", "brelLogReadCfg", BRELLOG_READ_FAILED, "/srv/a/p.cfg", BRELLOG_REASON_LEASED, true},
        {"a read of a damaged file", "brelLogReadCfg", BRELLOG_CORRUPT_FILE, "/srv/a/p.cfg", BRELLOG_REASON_DAMAGED, true},
        {"a write that failed", "brelLogWriteCfg", BRELLOG_WRITE_FAILED, "/srv/a/p.cfg", BRELLOG_REASON_SYSTEM, false},
        {"a read of which nothing more is said", "brelLogReadCfg", BRELLOG_STORE_LOCKED, std::nullopt, 0, true},
    };
    select(OP_ADD_SETTINGS);
    gArgData.originatorId = 7;
    useSettings({"DebugLevel=3"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the failing read of an earlier case would stay scripted, and the case of
        // the failed write would end at the read.
        fake::status.clear();
        fake::status[c.failing] = c.status;
        fake::lastFailure = {c.path, c.reason, 13};
        // Both streams keep the text of the earlier cases, so their content is noted before the
        // run and just what follows it is compared. The locals hide the member functions of the
        // same name, which is why the calls go through this.
        std::string out = this->out(), err = this->err();
        ConfigureSettings();
        std::string told = libraryMessage(c.status);
        if (c.path) told += toolMessage("failures", c.reason);
        EXPECT_EQ((c.onOut ? this->out() : this->err()).substr((c.onOut ? out : err).size()), told);
    }
}

TEST_F(EditingTest, ARecordNotStoredYetGetsTheSettingsGiven)
{
    select(OP_ADD_SETTINGS);
    gArgData.originatorId = 7;
    useSettings({"DebugLevel=3"});
    fake::status["brelLogReadCfg"] = BRELLOG_NO_RECORD;
    EXPECT_EQ(ConfigureSettings(), 0);
    // The setter is called although the read found nothing, so the tool works on a record it can
    // fill and does not take the missing one for a failure.
    EXPECT_EQ(settingCalls(), Calls{"brelLogCfgSetDebugLevel 3"});
}

TEST_F(EditingTest, ALogSetWriteAnsweringZeroHasFailed)
{
    select(OP_ADD_SETTINGS);
    useLogSet("audit");
    useSettings({"LogToStdout=true"});
    // For brelLogWritelogSetCfg zero means failure, whereas zero from most calls here means
    // success. The dispatcher therefore has to turn it into status 1; handing it on unchanged
    // would report a success, and the heading would be printed.
    fake::status["brelLogWritelogSetCfg"] = 0;
    EXPECT_EQ(ConfigureSettings(), 1);
    EXPECT_EQ(out(), "");
}

/* ---- adding settings to every originator ---- */

// Every originator of the product by its id, each record read, changed, written and
// released before the next one is read: no other product's record is ever asked for.
class AllOriginatorsTest : public EditingTest {
protected:
    // The calls of one originator's turn, in order.
    static Calls turn(uint64_t originator, const char *write = "brelLogWriteCfg 5 ")
    {
        std::string id = std::to_string(originator);
        // The trailing space in the default of write matters, since the id is appended directly:
        // "brelLogWriteCfg 5 " and 7 give "brelLogWriteCfg 5 7".
        return {"brelLogReadCfg 5 " + id, write + id, "brelLogFreeCfg 5 " + id};
    }
    void SetUp() override
    {
        // The base fixture is set up first, so that the values below are laid over its state and
        // not the other way round.
        EditingTest::SetUp();
        select(OP_ADD_SETTINGS);
        gArgData.originatorId = BRELLOG_DEFAULT_ORIGINATOR;
        gArgData.allOriginators = 1;
        // The ids brelLogGetAllOriginators will answer with; the tests below replace or empty this
        // list to change the walk.
        fake::originators = {7, 8};
    }
};

TEST_F(AllOriginatorsTest, EachOriginatorOfTheProductIsReadChangedWrittenAndReleasedInTurn)
{
    useSettings({"DebugLevel=2"});
    EXPECT_EQ(ConfigureSettings(), 0);
    Calls expected = {"brelLogGetAllOriginators 5"};
    for (uint64_t originator : {7, 8}) {
        for (const std::string &call : turn(originator)) expected.push_back(call);
    }
    EXPECT_EQ(recordCalls(), expected);
    EXPECT_TRUE(fake::callsStartingWith("brelLogReadAllCfg").empty()) << "the records of every product were read";
    EXPECT_EQ(out(), heading(1));
}

TEST_F(AllOriginatorsTest, ARejectedValueStopsAfterTheFirstRecord)
{
    useSettings({"DebugLevel=2", "LogToStdout=yes"});
    EXPECT_EQ(ConfigureSettings(), KYLOG_ERR_SOME_SETTINGS);
    // Originator 7 is still written, because DebugLevel=2 was accepted before LogToStdout=yes was
    // refused, and originator 8 is not even read. The status is KYLOG_ERR_SOME_SETTINGS here,
    // whereas the same mix for a single originator ends with 1.
    Calls expected = {"brelLogGetAllOriginators 5"};
    for (const std::string &call : turn(7)) expected.push_back(call);
    EXPECT_EQ(recordCalls(), expected);
    EXPECT_EQ(out(), toolError(KYLOG_ERR_INVALID_VALUE));
}

// A failed read or write ends the walk with status 1, the record that was read released.
TEST_F(AllOriginatorsTest, AFailedReadOrWriteStopsWithStatusOne)
{
    struct Case {
        const char *what;
        std::string failing;
        int status;
        Calls calls;  // after the enumeration
    };
    const Case cases[] = {
        {"a failed write", "brelLogWriteCfg 5 7", BRELLOG_WRITE_FAILED, turn(7)},
        {"a failed read of the second", "brelLogReadCfg 5 8", BRELLOG_CORRUPT_FILE,
         {"brelLogReadCfg 5 7", "brelLogWriteCfg 5 7", "brelLogFreeCfg 5 7", "brelLogReadCfg 5 8"}},
    };
    useSettings({"DebugLevel=2"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::calls.clear();
        // A failure left over from the first case would stop the second at originator 7, before
        // the read of originator 8 it is about.
        fake::callStatus.clear();
        fake::callStatus[c.failing] = c.status;
        std::string before = err();
        EXPECT_EQ(ConfigureSettings(), 1);
        Calls expected = {"brelLogGetAllOriginators 5"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(recordCalls(), expected);
        EXPECT_EQ(err().substr(before.size()), libraryMessage(c.status));
    }
}

// More originators than the first capacity: the walk is asked again with more room and
// reaches every one, never the part that fitted.
TEST_F(AllOriginatorsTest, ReachesEveryOriginatorBeyondTheFirstCapacity)
{
    const uint64_t count = 3000;
    fake::originators.clear();
    for (uint64_t id = 1; id <= count; ++id) fake::originators.push_back(id);
    useSettings({"DebugLevel=2"});
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_EQ(fake::callsStartingWith("brelLogWriteCfg").size(), count);
    // The ids run from 1 to 3000 in order, so the last write must name 3000. Together with the
    // count this shows a walk that stopped at its first capacity, or one that began again and
    // wrote some records twice.
    EXPECT_EQ(fake::callsStartingWith("brelLogWriteCfg").back(), "brelLogWriteCfg 5 3000");
    EXPECT_EQ(fake::callsStartingWith("brelLogFreeCfg").size(), count);
}

TEST_F(AllOriginatorsTest, AProductWithoutOriginatorsWritesNothingAndSucceeds)
{
    fake::originators.clear();
    useSettings({"DebugLevel=2"});
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_TRUE(fake::callsStartingWith("brelLogWrite").empty());
    // The heading is printed even though no record was touched; an empty walk looks like any other
    // success.
    EXPECT_EQ(out(), heading(1));
}

// Otherwise the walk would find no record of the product and call that success.
TEST_F(AllOriginatorsTest, AProductThatIsNotRegisteredOrCannotBeReadIsSaidToBe)
{
    useSettings({"DebugLevel=2"});
    for (int status : {BRELLOG_NO_PRODUCT, BRELLOG_CORRUPT_FILE}) {
        fake::calls.clear();
        fake::status["brelLogGetAllOriginators"] = status;
        EXPECT_EQ(ConfigureSettings(), status);
        // The comparison covers every recorded call, so it also proves that no record was read
        // once the enumeration had failed.
        EXPECT_EQ(fake::calls, (Calls{"brelLogGetAllOriginators 5", "message brellog/errorcodes/" + std::to_string(status)}));
    }
    EXPECT_EQ(out(), "");
    EXPECT_EQ(err(), libraryMessage(BRELLOG_NO_PRODUCT) + libraryMessage(BRELLOG_CORRUPT_FILE));
}

// The record's own log set name is the one written, as for one originator.
TEST_F(AllOriginatorsTest, WithALogSetNameEachRecordIsWrittenAsALogSet)
{
    useLogSet("audit");
    useSettings({"DebugLevel=2"});
    EXPECT_EQ(ConfigureSettings(), 0);
    // The name audit from the command line does not appear in the calls: the records read for
    // originators 7 and 8 carry no log set name, which shows up as (null). The name given only
    // selects which write function is used.
    EXPECT_EQ(fake::callsStartingWith("brelLogWrite"),
              (Calls{"brelLogWritelogSetCfg 5 (null)", "brelLogWritelogSetCfg 5 (null)"}));
}
/* ---- removing ---- */

// The library's text of a status comes first; the tool's advice on it follows where its
// catalogue has some.
TEST_F(EditingTest, ALibraryStatusIsFollowedByTheToolsAdviceWhereItHasSome)
{
    select(OP_REMOVE_SETTINGS);
    gArgData.originatorId = 7;
    fake::status["brelLogRemoveCfg"] = BRELLOG_READ_ONLY;
    // Lists the statuses for which the fake catalogue has advice. BRELLOG_READ_ONLY is 32, as the
    // message names below show, but the run itself ends with 1 and not with the library's status.
    fake::advised = {BRELLOG_READ_ONLY};
    EXPECT_EQ(ConfigureSettings(), 1);
    EXPECT_EQ(err(), libraryMessage(BRELLOG_READ_ONLY) + "kylogcfg/statusadvice/32\n");
    EXPECT_EQ(fake::callsStartingWith("message"),
              (Calls{"message brellog/errorcodes/32", "message kylogcfg/statusadvice/32"}));
}

TEST_F(EditingTest, ARefusedWholeRemovalIsStatusOne)
{
    select(OP_REMOVE_SETTINGS);
    gArgData.originatorId = 7;
    fake::status["brelLogRemoveCfg"] = BRELLOG_READ_ONLY;
    EXPECT_EQ(ConfigureSettings(), 1);
    EXPECT_EQ(err(), libraryMessage(BRELLOG_READ_ONLY));

    // The originator and its scripted refusal are still set. The second run succeeds because a log
    // set name takes precedence over the originator, and its removal goes through
    // brelLogRemoveLogSetCfg, for which no failure is scripted.
    fake::calls.clear();
    useLogSet("audit");
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_EQ(fake::calls, (Calls{"brelLogRemoveLogSetCfg 5 audit", "message kylogcfg/messages/0"}));
}

TEST_F(EditingTest, AnUnknownKeyAmongRemovedSettingsFailsAfterTheWrite)
{
    select(OP_REMOVE_SETTINGS);
    gArgData.originatorId = 7;
    useSettings({"Colour", "DebugLevel"});
    EXPECT_EQ(ConfigureSettings(), 1);
    // The 32 passed to brelLogCfgRemoveSettings is the bit that stands for DebugLevel, unrelated
    // to status 32. Colour has no bit and gets a message of its own. The closing message 524303 is
    // looked up in the library's catalogue before the write, and the write still happens because
    // DebugLevel was removed.
    EXPECT_EQ(fake::calls, (Calls{"brelLogReadCfg 5 7", "message kylogcfg/errorcodes/524300",
                                  "brelLogCfgRemoveSettings 32", "message brellog/errorcodes/524303",
                                  "brelLogWriteCfg 5 7", "brelLogFreeCfg 5 7"}));
    EXPECT_EQ(out(), toolError(KYLOG_ERR_UNKNOWN_SETTING));
    EXPECT_EQ(err(), libraryMessage(KYLOG_ERR_SOME_SETTINGS));
}

TEST_F(EditingTest, RemovedSettingsAreWrittenByTheRecordsOwnKind)
{
    select(OP_REMOVE_SETTINGS);
    useLogSet("audit");
    useSettings({"FileName", "LogToStdout"});
    // Both removals are refused, yet the record is written and released all the same; the refusals
    // show up only in the status and in the closing message.
    fake::status["brelLogCfgRemoveSettings"] = BRELLOG_UNKNOWN_SETTING;
    EXPECT_EQ(ConfigureSettings(), 1);
    EXPECT_EQ(recordCalls(),
              (Calls{"brelLogReadlogsetCfg 5 audit", "brelLogWritelogSetCfg 5 audit", "brelLogFreeCfg 5 audit"}));
    // One call per key in the order given, each with a single bit: 134217728 is 2 to the 27th for
    // FileName, and 128 is 2 to the 7th for LogToStdout.
    EXPECT_EQ(settingCalls(), (Calls{"brelLogCfgRemoveSettings 134217728", "brelLogCfgRemoveSettings 128"}));
    EXPECT_EQ(out(), "");
    EXPECT_EQ(err(), libraryMessage(KYLOG_ERR_SOME_SETTINGS));
}

TEST_F(EditingTest, AFailedReadOfOneLogSetIsReportedAndChangesNothing)
{
    select(OP_REMOVE_SETTINGS);
    useLogSet("audit");
    useSettings({"LogToStdout"});
    fake::status["brelLogReadlogsetCfg"] = BRELLOG_CORRUPT_FILE;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_CORRUPT_FILE);
    // Neither a write nor a release follows the failed read. The library's own status is returned
    // here, unlike a refused removal of a whole record, which gives 1.
    EXPECT_EQ(recordCalls(), Calls{"brelLogReadlogsetCfg 5 audit"});
    EXPECT_EQ(out(), "");
    EXPECT_EQ(err(), libraryMessage(BRELLOG_CORRUPT_FILE));
}

class RemoveFromEveryTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        select(OP_REMOVE_SETTINGS);
        // The originators come from this list and the log set names from fake::records, so a test
        // that needs more of either has to extend the right one. The records mix both kinds, so a
        // walk that took one for the other would show in the calls.
        fake::originators = {7, 112};
        fake::records.push_back(fake::originatorRecord(5, 7));
        fake::records.push_back(fake::logSetRecord(5, "audit"));
        fake::records.push_back(fake::originatorRecord(5, 112));
        fake::records.push_back(fake::logSetRecord(5, "trace"));
    }
};

TEST_F(RemoveFromEveryTest, EveryOriginatorOnlyAndALogSetNameDoesNotCount)
{
    gArgData.allOriginators = 1;
    gArgData.originatorId = BRELLOG_DEFAULT_ORIGINATOR;
    useLogSet("audit");
    EXPECT_EQ(ConfigureSettings(), 0);
    // No settings are given, so each record is removed whole and none is read first.
    EXPECT_EQ(recordCalls(), (Calls{"brelLogGetAllOriginators 5", "brelLogRemoveCfg 5 7", "brelLogRemoveCfg 5 112"}));
}

TEST_F(RemoveFromEveryTest, EveryLogSetOnly)
{
    gArgData.allLogSets = 1;
    useLogSet("Default");
    useSettings({"LogToStdout"});
    EXPECT_EQ(ConfigureSettings(), 0);
    // With settings given, each log set is read, written and released before the next, and the
    // name Default does not narrow the walk. Two names fit into the first piece, so a single
    // enumeration from 0 is enough.
    EXPECT_EQ(recordCalls(),
              (Calls{"brelLogGetLogSetsFrom 5 0", "brelLogReadlogsetCfg 5 audit", "brelLogWritelogSetCfg 5 audit",
                     "brelLogFreeCfg 5 audit", "brelLogReadlogsetCfg 5 trace", "brelLogWritelogSetCfg 5 trace",
                     "brelLogFreeCfg 5 trace"}));
}

// The walk over every log set reads their names a piece at a time and visits each name of
// every piece once, in order; a piece that cannot be read ends the walk with its status.
TEST_F(RemoveFromEveryTest, EveryLogSetOfEveryPieceIsVisitedOnce)
{
    const size_t more = 4096 + 2;  // the two of the fixture, and a second piece of four
    for (size_t i = 0; i < more; ++i) fake::records.push_back(fake::logSetRecord(5, ("s" + std::to_string(i)).c_str()));
    gArgData.allLogSets = 1;
    useLogSet("Default");
    EXPECT_EQ(ConfigureSettings(), 0);
    Calls removals = fake::callsStartingWith("brelLogRemoveLogSetCfg");
    ASSERT_EQ(removals.size(), more + 2);
    EXPECT_EQ(removals.front(), "brelLogRemoveLogSetCfg 5 audit");
    // The fixture's audit and trace come first, so entry n is s followed by n - 2. Entry 4096 is
    // s4094, the first name of the second piece; a walk that repeated or skipped a name at the
    // boundary would show another one here.
    EXPECT_EQ(removals[4096], "brelLogRemoveLogSetCfg 5 s4094");
    EXPECT_EQ(removals.back(), "brelLogRemoveLogSetCfg 5 s" + std::to_string(more - 1));
    // The last number is the position to go on from: the first piece holds 4096 names, and the
    // second the remaining four of 4100.
    EXPECT_EQ(fake::callsStartingWith("brelLogGetLogSetsFrom"), (Calls{"brelLogGetLogSetsFrom 5 0", "brelLogGetLogSetsFrom 5 4096"}));

    fake::calls.clear();
    // Just the second piece fails. The fake still lists the log sets removed by the first run, so
    // 4096 removals are expected again before the status ends the walk.
    fake::callStatus["brelLogGetLogSetsFrom 5 4096"] = BRELLOG_CORRUPT_FILE;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_CORRUPT_FILE);
    EXPECT_EQ(fake::callsStartingWith("brelLogRemoveLogSetCfg").size(), 4096u);
    EXPECT_EQ(err(), libraryMessage(BRELLOG_CORRUPT_FILE));
}

TEST_F(RemoveFromEveryTest, TheWalkGoesOnAfterAFailureAndKeepsTheLastStatus)
{
    gArgData.allOriginators = 1;
    useSettings({"Colour"});
    fake::callStatus["brelLogReadCfg 5 7"] = BRELLOG_CORRUPT_FILE;
    fake::callStatus["brelLogReadCfg 5 112"] = BRELLOG_READ_FAILED;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_READ_FAILED);
    // Neither record could be read, so nothing is written or released. Unlike an addition to every
    // originator, a removal goes on after a failure, and the status of originator 112 replaces
    // that of originator 7.
    EXPECT_EQ(recordCalls(), (Calls{"brelLogGetAllOriginators 5", "brelLogReadCfg 5 7", "brelLogReadCfg 5 112"}));
    EXPECT_EQ(err(), libraryMessage(BRELLOG_CORRUPT_FILE) + libraryMessage(BRELLOG_READ_FAILED));

    fake::callStatus.erase("brelLogReadCfg 5 112");
    // Originator 7 still fails with BRELLOG_CORRUPT_FILE, but 112 is now read and the unknown key
    // Colour gives the later status, which is the one returned.
    EXPECT_EQ(ConfigureSettings(), KYLOG_ERR_SOME_SETTINGS);
}

TEST_F(RemoveFromEveryTest, AFailedLogSetReadInTheWalkIsReported)
{
    gArgData.allLogSets = 1;
    useSettings({"LogToStdout"});
    fake::status["brelLogReadlogsetCfg"] = BRELLOG_CORRUPT_FILE;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_CORRUPT_FILE);
    // The message appears twice, once for audit and once for trace, because the failure is
    // scripted for the function and so meets every log set.
    EXPECT_EQ(err(), libraryMessage(BRELLOG_CORRUPT_FILE) + libraryMessage(BRELLOG_CORRUPT_FILE));
}

TEST_F(RemoveFromEveryTest, AFailedEnumerationIsReportedWithItsStatus)
{
    useSettings({"LogToStdout"});
    for (bool logSets : {false, true}) {
        SCOPED_TRACE(logSets);
        gArgData.allOriginators = !logSets;
        gArgData.allLogSets = logSets;
        // Assigning the whole map drops the failure of the previous round, so only the enumeration
        // now under test fails.
        fake::status = {{logSets ? "brelLogGetLogSetsFrom" : "brelLogGetAllOriginators", BRELLOG_NO_PRODUCT}};
        EXPECT_EQ(ConfigureSettings(), BRELLOG_NO_PRODUCT);
    }
    EXPECT_TRUE(fake::callsStartingWith("brelLogRead").empty());
    EXPECT_EQ(out(), "");
    EXPECT_EQ(err(), libraryMessage(BRELLOG_NO_PRODUCT) + libraryMessage(BRELLOG_NO_PRODUCT));
}

/* ---- deleting ---- */

TEST_F(EditingTest, DeletionIsRefusedWhileTheProductHasOriginators)
{
    select(OP_DELETE);
    fake::originators = {7, 8, 112};
    EXPECT_EQ(ConfigureSettings(), 1);
    // The calls stop after the enumeration, so neither the file nor the registration is touched,
    // and the reason is given by the tool's own message 6.
    EXPECT_EQ(fake::calls, (Calls{"brelLogGetAllOriginators 5",
                                  "message kylogcfg/messages/6"}));
}

TEST_F(EditingTest, DeletionRemovesTheFileAndTheRegistration)
{
    select(OP_DELETE);
    fake::productPath = "/etc/billing.cfg";
    EXPECT_EQ(ConfigureSettings(), 0);
    // The order matters: the originators are checked before anything is removed, the store's
    // location is needed to look up the product's path, and the file goes before the registration.
    // Were the registration removed first, a failed file deletion would leave a file that no
    // product points to.
    EXPECT_EQ(fake::calls, (Calls{"brelLogGetAllOriginators 5", "GetBrelLogCfgLoc", "GetProductCfgPath /fake/store 5",
                                  "brelLogDeleteFile /etc/billing.cfg", "brelLogRemoveProductCfg 5",
                                  "message kylogcfg/messages/0"}));
}

// Without a file to check only the registration goes; a file that cannot be read keeps
// the product whole, and a file that cannot be deleted keeps it registered.
TEST_F(EditingTest, ADeletionThatCannotCheckOrDeleteTheFileChangesNothing)
{
    select(OP_DELETE);
    fake::status["brelLogGetAllOriginators"] = BRELLOG_NO_PATH;
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_EQ(fake::calls, (Calls{"brelLogGetAllOriginators 5", "brelLogRemoveProductCfg 5",
                                  "message kylogcfg/messages/0"}));

    for (int status : {BRELLOG_CORRUPT_FILE, BRELLOG_NOT_CONFIG_FILE, BRELLOG_READ_FAILED}) {
        fake::calls.clear();
        // Overwrites the BRELLOG_NO_PATH of the first run, the one failed enumeration that lets
        // the deletion go on.
        fake::status["brelLogGetAllOriginators"] = status;
        EXPECT_EQ(ConfigureSettings(), status);
        EXPECT_EQ(fake::calls, (Calls{"brelLogGetAllOriginators 5", "message brellog/errorcodes/" + std::to_string(status)}));
    }

    fake::calls.clear();
    // The enumeration has to succeed again, or the run would end there and not reach
    // brelLogDeleteFile. The calls are cleared as well, because the first run did remove the
    // registration and the check below expects no such call.
    fake::status.erase("brelLogGetAllOriginators");
    fake::productPath = "/etc/billing.cfg";
    fake::status["brelLogDeleteFile"] = BRELLOG_WRITE_FAILED;
    EXPECT_EQ(ConfigureSettings(), BRELLOG_WRITE_FAILED);
    EXPECT_TRUE(fake::callsStartingWith("brelLogRemoveProductCfg").empty());
    EXPECT_EQ(out(), heading(0)) << "only the deletion without a file succeeded";
    EXPECT_EQ(err(), libraryMessage(BRELLOG_CORRUPT_FILE) + libraryMessage(BRELLOG_NOT_CONFIG_FILE) +
                         libraryMessage(BRELLOG_READ_FAILED) + libraryMessage(BRELLOG_WRITE_FAILED));
}

/* ---- host-wide settings ---- */

// Every setting of a host-wide request is tried and reported where it fails; the request
// fails with its first failure and succeeds only when every setting did.
struct HostWideCase {
    const char *name;
    int operation;
    std::vector<std::string> settings;
    // Replaces the whole of fake::status, keyed by function name; an empty map leaves every call
    // with the fake's own answer.
    std::map<std::string, int> statuses;
    int status;
    // Every recorded call, message lookups included, so the table also fixes when each message is
    // asked for.
    Calls calls;
    std::string out;
    std::string err;
};

void PrintTo(const HostWideCase &c, std::ostream *os) { *os << c.name; }

class HostWideTest : public EditingTest, public ::testing::WithParamInterface<HostWideCase> {};

TEST_P(HostWideTest, TriesEverySettingAndKeepsTheFirstFailure)
{
    const HostWideCase &c = GetParam();
    // The usual product 5 gives way to 0, and none of the expected calls carries a product number.
    select(c.operation, 0);
    useSettings(c.settings);
    fake::status = c.statuses;
    EXPECT_EQ(ConfigureSettings(), c.status);
    EXPECT_EQ(fake::calls, c.calls);
    EXPECT_EQ(out(), c.out);
    EXPECT_EQ(err(), c.err);
}

// BRELLOG_NOT_SET is held back to the end while other failures are told at once. With JVMPath not
// set and the resource folder read-only, message 32 is therefore looked up before 55, yet the
// status is BRELLOG_NOT_SET, because JVMPath failed first. Any failure also suppresses the closing
// heading, even when another setting was stored.
INSTANTIATE_TEST_SUITE_P(
    Requests, HostWideTest,
    ::testing::Values(
        HostWideCase{"both set with their values", OP_ADD_GLOBAL_SETTINGS,
                     {"JVMPath=/opt/jvm", "LoggingTools.L10nResourceDir=/opt/res"}, {}, 0,
                     {"brelLogAddJVMPathSetting /opt/jvm", "brelLogCfgSetToolsResDir /opt/res",
                      "message kylogcfg/messages/1"},
                     heading(1), ""},
        HostWideCase{"both removed by the key alone", OP_REMOVE_GLOBAL_SETTINGS,
                     {"JVMPath", "LoggingTools.L10nResourceDir=ignored"}, {}, 0,
                     {"brelLogRemoveJVMPathSetting", "brelLogCfgRemoveToolsResDir", "message kylogcfg/messages/0"},
                     heading(0), ""},
        HostWideCase{"a setting of records is no host-wide setting", OP_ADD_GLOBAL_SETTINGS, {"DebugLevel=3"}, {},
                     KYLOG_ERR_UNKNOWN_SETTING, {"message kylogcfg/errorcodes/524300"},
                     toolError(KYLOG_ERR_UNKNOWN_SETTING), ""},
        HostWideCase{"an addition without value never reaches the library", OP_ADD_GLOBAL_SETTINGS, {"JVMPath="}, {},
                     KYLOG_ERR_INVALID_VALUE, {"message kylogcfg/errorcodes/524297"},
                     toolError(KYLOG_ERR_INVALID_VALUE), ""},
        HostWideCase{"not set on standard output, other failures on standard error", OP_REMOVE_GLOBAL_SETTINGS,
                     {"JVMPath", "LoggingTools.L10nResourceDir"},
                     {{"brelLogRemoveJVMPathSetting", BRELLOG_NOT_SET}, {"brelLogCfgRemoveToolsResDir", BRELLOG_READ_ONLY}},
                     BRELLOG_NOT_SET,
                     {"brelLogRemoveJVMPathSetting", "brelLogCfgRemoveToolsResDir", "message brellog/errorcodes/32",
                      "message brellog/errorcodes/55"},
                     libraryMessage(BRELLOG_NOT_SET), libraryMessage(BRELLOG_READ_ONLY)},
        HostWideCase{"not set closes the request, after every setting's own message", OP_REMOVE_GLOBAL_SETTINGS,
                     {"JVMPath", "Colour"}, {{"brelLogRemoveJVMPathSetting", BRELLOG_NOT_SET}}, BRELLOG_NOT_SET,
                     {"brelLogRemoveJVMPathSetting", "message kylogcfg/errorcodes/524300", "message brellog/errorcodes/55"},
                     toolError(KYLOG_ERR_UNKNOWN_SETTING) + libraryMessage(BRELLOG_NOT_SET), ""},
        HostWideCase{"a value cut at a second equals never reaches the library", OP_ADD_GLOBAL_SETTINGS,
                     {"JVMPath=/opt/java=11/bin/java", "LoggingTools.L10nResourceDir=/opt/res"}, {},
                     KYLOG_ERR_INVALID_VALUE, {"message kylogcfg/errorcodes/524297", "brelLogCfgSetToolsResDir /opt/res"},
                     toolError(KYLOG_ERR_INVALID_VALUE), ""},
        HostWideCase{"a later success does not hide an earlier failure", OP_ADD_GLOBAL_SETTINGS,
                     {"Colour=red", "JVMPath=/opt/jvm"}, {}, KYLOG_ERR_UNKNOWN_SETTING,
                     {"message kylogcfg/errorcodes/524300", "brelLogAddJVMPathSetting /opt/jvm"},
                     toolError(KYLOG_ERR_UNKNOWN_SETTING), ""}));

/* ---- the rest of the dispatch ---- */

TEST_F(EditingTest, AListingLeftStandingRunsNothing)
{
    // OP_LIST reaching the dispatcher gives status 0 without a single call, not even a message
    // lookup.
    select(OP_LIST, 0);
    EXPECT_EQ(ConfigureSettings(), 0);
    EXPECT_TRUE(fake::calls.empty());
}

TEST_F(EditingTest, QuietModeChangesNothingButTheMessages)
{
    select(OP_ADD_SETTINGS);
    gArgData.originatorId = 7;
    gArgData.quiet = 1;
    useSettings({"DebugLevel=9", "LogToStdout=true"});
    EXPECT_EQ(ConfigureSettings(), 1);
    // The settings are those of the rejected value beside an accepted one, in the same order, and
    // the calls and status 1 match that case. recordCalls leaves out message lookups, so this does
    // not fix whether texts are still looked up in quiet mode.
    EXPECT_EQ(recordCalls(), (Calls{"brelLogReadCfg 5 7", "brelLogWriteCfg 5 7", "brelLogFreeCfg 5 7"}));
    EXPECT_EQ(out() + err(), "");
}

}  // namespace
