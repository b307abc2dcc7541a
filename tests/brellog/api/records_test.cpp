/* Records: reads fill every member (defaults and identity when nothing is stored),
 * writes store exactly the settings of the mask, setters refuse what the store
 * cannot hold, and removals reset settings or drop whole records.
 * SPDX-License-Identifier: MIT */
#include <climits>
#include <syslog.h>

#include <string>
#include <vector>

#include "store_fixture.h"

namespace {

// Each test drives the record calls against a store of its own and judges the outcome from the
// record in memory, from the text of the product's file, or from both. The usual path is to
// register a product, fill a record with a read, change it through setters, write it, and read it
// into a second record. The read comes first even where nothing is stored, since it gives the
// record the defaults and the identity that setters and writes depend on. The settings mask ties
// the steps together: a setter marks its setting there, a write goes by the marks, and a removal
// takes them away.
class RecordTest : public StoreTest {};

// Holds for any record with no stored settings, whichever status the read gave. The identity
// members are left to the callers, because they differ between originators and log sets. The mask
// has to be 0 as well: it is what tells a default from a stored value that happens to equal it.
void expectDefaults(const LogCfg &cfg) {
    EXPECT_EQ(cfg.debugLevel, 0);
    EXPECT_EQ(cfg.diagnosticLevel, 0);
    EXPECT_EQ(cfg.outputFlags, 0);
    EXPECT_STREQ(cfg.logDirectory, "");
    EXPECT_EQ(cfg.logFilePermissions, 0644);
    EXPECT_EQ(cfg.maxLogFileSizeKB, 1024u);
    EXPECT_EQ(cfg.rolloverMode, 0);
    EXPECT_EQ(cfg.rolloverPeriodInSeconds, 86400u);
    EXPECT_EQ(cfg.rolloverAtLocalTime, 0);
    EXPECT_EQ(cfg.numberOfLogFiles, 10u);
    EXPECT_EQ(cfg.logRecycle, 0);
    EXPECT_STREQ(cfg.syslogIdent, "");
    EXPECT_EQ(cfg.syslogOpt, 0);
    EXPECT_EQ(cfg.syslogFacility, LOG_USER);
    EXPECT_STREQ(cfg.oidNames, "");
    EXPECT_EQ(cfg.settingsMask, 0);
    EXPECT_EQ(cfg.dynaReloadInSec, 0);
    EXPECT_EQ(cfg.appMsgLogging, 0);
    // These texts are pointers and are null when unset, unlike the arrays above, which are empty
    // strings. Code that prints a record has to tell the two apart.
    for (char *pointer : {cfg.l10nLib, cfg.l10nResource, cfg.l10nResourceDir, cfg.fileName, cfg.oidAppMsgLogging,
                          cfg.oidDebugLogging, cfg.oidDiagLogging})
        EXPECT_EQ(pointer, nullptr);
}

TEST_F(RecordTest, ReadWithoutRecordGivesDefaultsWithIdentity) {
    addProduct(7);
    Record originator, logSet;
    // The missing record is reported by the status alone, and the record is usable all the same.
    // Callers can therefore go on to the setters without looking at this status, as many tests
    // below do.
    EXPECT_EQ(brelLogReadCfg(7, 112, &originator.cfg), BRELLOG_NO_RECORD);
    expectDefaults(originator.cfg);
    EXPECT_EQ(originator.cfg.productId, 7u);
    EXPECT_EQ(originator.cfg.originatorId, 112u);
    EXPECT_EQ(originator.cfg.logSetName, nullptr);
    EXPECT_EQ(originator.cfg.isLogSet, 0);

    EXPECT_EQ(brelLogReadlogsetCfg(7, "Default", &logSet.cfg), BRELLOG_NO_RECORD);
    expectDefaults(logSet.cfg);
    // A log set is known by its name and isLogSet, so its originator id stays 0, while an
    // originator has its id and a null logSetName.
    EXPECT_EQ(logSet.cfg.originatorId, 0u);
    EXPECT_STREQ(logSet.cfg.logSetName, "Default");
    EXPECT_EQ(logSet.cfg.isLogSet, 1);
}

TEST_F(RecordTest, ReadOfUnregisteredProductStillFillsTheRecord) {
    Record record;
    // No product is registered in this test, so the store does not exist yet. The record must
    // still come back complete, or a caller that ignores the status would work on uninitialized
    // members.
    EXPECT_EQ(brelLogReadlogsetCfg(9, "Default", &record.cfg), BRELLOG_NO_PRODUCT);
    expectDefaults(record.cfg);
    EXPECT_EQ(record.cfg.isLogSet, 1);
    EXPECT_EQ(brelLogWriteCfg(9, 5, &record.cfg), BRELLOG_NO_PRODUCT);
    EXPECT_FALSE(exists(store_)) << "a refused write creates no store";
}

// The name in a log set's record stays the library's, and stays what it was, until the
// cleanup: through many reads of other log sets (short names share blocks, a long one has
// its own), a read of the same one again, and the release of each record.
TEST_F(RecordTest, ALogSetsNameInItsRecordHoldsUntilTheCleanup) {
    addProduct(7);
    std::vector<std::string> names;
    // Every 997th name, from 0 to 19940, gets 1500 further characters. That makes 21 long names
    // spread among the short ones, so both ways of keeping a name are used in turn.
    for (int i = 0; i < 20000; ++i) names.push_back("set" + std::to_string(i) + (i % 997 == 0 ? std::string(1500, 'n') : ""));
    std::vector<const char *> kept;
    for (const std::string &name : names) {
        Record record;
        ASSERT_EQ(brelLogReadlogsetCfg(7, name.c_str(), &record.cfg), BRELLOG_NO_RECORD);
        // Compares the addresses, not the texts: the record must point to the library's own copy,
        // since the caller's string may go away at any time.
        ASSERT_NE(record.cfg.logSetName, name.c_str());
        // The pointer is kept beyond the record, which leaves its scope at the end of each pass.
        // The name must not depend on the record that delivered it.
        kept.push_back(record.cfg.logSetName);
    }
    Record again;
    brelLogReadlogsetCfg(7, names.back().c_str(), &again.cfg);
    EXPECT_STREQ(again.cfg.logSetName, names.back().c_str());
    // Checked only after all the reads, so that a block moved or reused by a later name would show
    // up in an earlier one.
    for (size_t i = 0; i < names.size(); ++i) ASSERT_STREQ(kept[i], names[i].c_str()) << i;
}

TEST_F(RecordTest, EverySettingRoundTripsThroughTheFile) {
    addProduct(7);
    {
        Record record;
        // Finds no record and returns no success, which is expected here: the call is needed for
        // the defaults and the identity.
        brelLogReadCfg(7, 42, &record.cfg);
        LogCfg *r = &record.cfg;
        ASSERT_EQ(brelLogCfgSetDirectory(r, "/var/log/alpha", nullptr), 0);
        ASSERT_EQ(brelLogCfgSetOIDNames(r, "alpha, beta"), 0);
        ASSERT_EQ(brelLogCfgSetL10nLib(r, "libalpha.so"), 0);
        ASSERT_EQ(brelLogCfgSetL10nResource(r, "alpha"), 0);
        ASSERT_EQ(brelLogCfgSetL10nResourceDir(r, "/usr/share/alpha"), 0);
        ASSERT_EQ(brelLogCfgSetDebugLevel(r, 6), 0);
        ASSERT_EQ(brelLogCfgSetDiagLevel(r, 2), 0);
        ASSERT_EQ(brelLogCfgSetDynaSetting(r, 30), 0);
        ASSERT_EQ(brelLogCfgEnableLogToStdout(r), 0);
        ASSERT_EQ(brelLogCfgEnableLogToOslog(r), 0);
        // Turning an output off counts as a setting too. It adds no output flag, but it does add
        // its bit to the mask checked at the end.
        ASSERT_EQ(brelLogCfgDisableLogToStderr(r), 0);
        ASSERT_EQ(brelLogCfgSetRolloverMode(r, SettingStringToRolloverModeEnum("SizeOrTime")), 0);
        // The largest 64-bit value shows that the size passes through the text of the file without
        // being cut to a narrower or signed type.
        ASSERT_EQ(brelLogCfgSetMaxFileSize(r, UINT64_MAX), 0);
        // This is 82800 + 3540 = 86340 seconds, or 23:59, the last full minute before the limit of
        // 86400 that the setter refuses.
        ASSERT_EQ(brelLogCfgSetRolloverTime(r, 23 * 3600 + 59 * 60), 0);
        ASSERT_EQ(brelLogCfgSetRolloverPeriod(r, 3600), 0);
        ASSERT_EQ(brelLogCfgSetNumberOfLogFiles(r, 4), 0);
        ASSERT_EQ(brelLogCfgSetSyslogIdent(r, "alphad"), 0);
        ASSERT_EQ(brelLogCfgSetSyslogOpt(r, LOG_PID), 0);
        ASSERT_EQ(brelLogCfgSetSyslogFacility(r, strToFacility("local3")), 0);
        ASSERT_EQ(brelLogCfgSetLogFilePermissions(r, 0600), 0);
        ASSERT_EQ(brelLogCfgEnableLogRecycling(r), 0);
        ASSERT_EQ(brelLogCfgEnableAppMsgLogging(r), 0);
        ASSERT_EQ(brelLogCfgSetLogsetOIDappMsgLogging(r, "a"), 0);
        ASSERT_EQ(brelLogCfgSetLogsetOIDDebugLogging(r, "b"), 0);
        ASSERT_EQ(brelLogCfgSetLogsetOIDDiagLogging(r, "c"), 0);
        ASSERT_EQ(brelLogWriteCfg(7, 42, r), BRELLOG_OK);
    }
    // The writing record has already left its scope, so the record read next shares no member or
    // pointer with it.
    brelLog_cleanup(1);
    Record back;
    ASSERT_EQ(brelLogReadCfg(7, 42, &back.cfg), BRELLOG_OK);
    const LogCfg &c = back.cfg;
    EXPECT_STREQ(c.logDirectory, "/var/log/alpha");
    EXPECT_STREQ(c.oidNames, "alpha, beta");
    EXPECT_STREQ(c.l10nLib, "libalpha.so");
    EXPECT_STREQ(c.l10nResource, "alpha");
    EXPECT_STREQ(c.l10nResourceDir, "/usr/share/alpha");
    EXPECT_EQ(c.debugLevel, 6);
    EXPECT_EQ(c.diagnosticLevel, 2);
    EXPECT_EQ(c.dynaReloadInSec, 30);
    // Standard error is missing from the flags because it was disabled, although that choice is
    // itself stored as a setting.
    EXPECT_EQ(c.outputFlags, LOGCFG_OUT_STDOUT | LOGCFG_OUT_OSLOG);
    EXPECT_EQ(c.rolloverMode, SettingStringToRolloverModeEnum("SizeOrTime"));
    EXPECT_EQ(c.maxLogFileSizeKB, UINT64_MAX);
    EXPECT_EQ(c.rolloverAtLocalTime, 23 * 3600 + 59 * 60);
    EXPECT_EQ(c.rolloverPeriodInSeconds, 3600u);
    EXPECT_EQ(c.numberOfLogFiles, 4u);
    EXPECT_STREQ(c.syslogIdent, "alphad");
    EXPECT_EQ(c.syslogOpt, LOG_PID);
    EXPECT_EQ(c.syslogFacility, LOG_LOCAL3);
    EXPECT_EQ(c.logFilePermissions, 0600);
    EXPECT_EQ(c.logRecycle, 1);
    EXPECT_EQ(c.appMsgLogging, 1);
    EXPECT_STREQ(c.oidAppMsgLogging, "a");
    EXPECT_STREQ(c.oidDebugLogging, "b");
    EXPECT_STREQ(c.oidDiagLogging, "c");
    // The value has 25 bits set, one for each of the 25 setters called above. The top bit is among
    // them, so the mask is negative as an int32_t and the unsigned constant needs the cast. A new
    // setting has to be added both to the calls and to this value.
    EXPECT_EQ(c.settingsMask, static_cast<int32_t>(0xF53C7FFFu)) << "every setting but FileName";
}

TEST_F(RecordTest, WriteStoresOnlyTheSettingsOfTheMask) {
    std::string path = addProduct(7);
    Record record;
    brelLogReadlogsetCfg(7, "Default", &record.cfg);
    ASSERT_EQ(brelLogCfgSetDebugLevel(&record.cfg, 4), 0);
    record.cfg.settingsMask |= 0x8000000;  // as the tool does for a log set, with no FileName
    // Success has its own status here, not BRELLOG_OK, so callers of this function must not test
    // for 0 alone.
    EXPECT_EQ(brelLogWritelogSetCfg(7, "Default", &record.cfg), BRELLOG_LOGSET_STORED);
    std::string content = slurp(path);
    // The section line and the setting are searched as one text, which also proves that no other
    // line was written between them.
    EXPECT_NE(content.find("[logset \"Default\"]\nDebugLevel = 4\n"), std::string::npos) << content;
    EXPECT_EQ(content.find("FileName"), std::string::npos) << content;
    // The record does hold a number of log files, the default 10, but its bit is not in the mask.
    // Writing it would freeze the default in the file.
    EXPECT_EQ(content.find("NumberOfLogFiles"), std::string::npos) << content;
}

// A write rewrites the lines of the settings it changes and no other: a line whose value the
// record holds unchanged stays as it is written, whatever its form (numbers with leading
// zeros, names and switches in any case, octal without its zero, bare or quoted texts, blanks
// around "="), and so do keys of no setting, comments and the lines around the section.
TEST_F(RecordTest, AWriteKeepsTheLinesOfTheSettingsItLeavesAsWritten) {
    std::string path = addProduct(7);
    // Each of these lines is valid but differs from the form the library writes itself, such as
    // "DebugLevel = 2" with no leading zero. If a write formatted the whole section anew, the
    // comparison at the end would fail.
    const std::string kept =
        "DebugLevel = 03\n"
        "LogToStdout = TRUE\n"
        "LogToOslog=false\n"
        "LogRecycle = True\n"
        "LogFilePermissions = 644\n"
        "SyslogFacility = local3\n"
        "RolloverMode = sizeortime\n"
        "SyslogIdent = alphad\n"
        "L10nLib = \"lib\\x41.so\"\n"
        "L10nResource = res\n"
        "  MaxLogFileSizeKB   =   0010  \n"
        "Unknown.Key = x\n";
    // The neighbouring section has a DebugLevel of its own, so a write that looked for the key
    // without regard to the section would be noticed.
    const std::string head = "# kept\n[originator 4]\nDebugLevel = 1\n\n[originator 5]\n";
    const std::string tail = "# after\n\n[logset \"Default\"]\nFileName = \"f.log\"\n";
    spit(path, head + kept + "DiagnosticLevel = 1\nNumberOfLogFiles = 4\n" + tail);
    Record record;
    ASSERT_EQ(brelLogReadCfg(7, 5, &record.cfg), BRELLOG_OK);
    ASSERT_EQ(record.cfg.debugLevel, 3);
    // The escape \x41 in the quoted text is the character A. The record holds the decoded text,
    // while the file must keep the escape as it stands.
    ASSERT_STREQ(record.cfg.l10nLib, "libA.so");
    // The three changes cover the three kinds of edit: a value replaced, a line dropped and a
    // setting added that the section did not have.
    ASSERT_EQ(brelLogCfgSetDiagLevel(&record.cfg, 2), BRELLOG_OK);
    ASSERT_EQ(brelLogCfgRemoveSettings(&record.cfg, BRELLOG_SETTING_NUMBER_OF_LOG_FILES), BRELLOG_OK);
    ASSERT_EQ(brelLogCfgSetLogsetOIDDebugLogging(&record.cfg, "new"), BRELLOG_OK);
    ASSERT_EQ(brelLogWriteCfg(7, 5, &record.cfg), BRELLOG_OK);
    // The changed line stays in its place, the removed one leaves no gap, and the new one follows
    // the section's last setting, ahead of the comment in the tail. Comparing the whole file
    // catches a change anywhere else.
    EXPECT_EQ(slurp(path), head + kept + "DiagnosticLevel = 2\nOIDDebugLogging = \"new\"\n" + tail);
}

TEST_F(RecordTest, RemovedSettingReadsAsDefaultAndLeavesTheFile) {
    std::string path = addProduct(7);
    {
        Record record;
        brelLogReadCfg(7, 5, &record.cfg);
        brelLogCfgSetSyslogIdent(&record.cfg, "alphad");
        brelLogCfgSetL10nLib(&record.cfg, "lib.so");
        brelLogCfgSetDebugLevel(&record.cfg, 2);
        ASSERT_EQ(brelLogWriteCfg(7, 5, &record.cfg), 0);
    }
    Record record;
    ASSERT_EQ(brelLogReadCfg(7, 5, &record.cfg), 0);
    // The removal works on the record only; the file changes with the write further down. Here it
    // resets the ident, an array, to empty, and the next call resets the library name, a pointer,
    // to null.
    EXPECT_EQ(brelLogCfgRemoveSettings(&record.cfg, 0x40000), 0);
    EXPECT_EQ(brelLogCfgRemoveSettings(&record.cfg, 0x4), 0);
    EXPECT_STREQ(record.cfg.syslogIdent, "");
    EXPECT_EQ(record.cfg.l10nLib, nullptr);
    // Of the three settings stored, only the debug level is left, and 0x20 is its bit.
    EXPECT_EQ(record.cfg.settingsMask, 0x20);
    ASSERT_EQ(brelLogWriteCfg(7, 5, &record.cfg), 0);
    std::string content = slurp(path);
    EXPECT_EQ(content.find("SyslogIdent"), std::string::npos) << content;
    EXPECT_EQ(content.find("L10nLib"), std::string::npos) << content;
    EXPECT_NE(content.find("DebugLevel = 2"), std::string::npos) << content;
}

TEST_F(RecordTest, RemoveSettingsRefusesIdsTheRecordCannotHold) {
    addProduct(7);
    Record originator, logSet;
    brelLogReadCfg(7, 5, &originator.cfg);
    brelLogReadlogsetCfg(7, "Default", &logSet.cfg);
    // The first four ids are single bits that no setting uses; all four are also absent from the
    // full mask in the round-trip test. 0x3 combines two bits, which is refused as well, since an
    // id has to name one setting.
    for (int id : {0x400000, 0x800000, 0x2000000, 0x8000, 0x3, 0, -1, 0x7fffffff})
        EXPECT_EQ(brelLogCfgRemoveSettings(&originator.cfg, id), BRELLOG_UNKNOWN_SETTING) << std::hex << id;
    // The same id is accepted for the log set two lines below, so what counts as known depends on
    // the kind of record and not on the number alone.
    EXPECT_EQ(brelLogCfgRemoveSettings(&originator.cfg, 0x8000000), BRELLOG_UNKNOWN_SETTING);
    EXPECT_EQ(brelLogCfgRemoveSettings(&logSet.cfg, 0x2), BRELLOG_UNKNOWN_SETTING);
    EXPECT_EQ(brelLogCfgRemoveSettings(&logSet.cfg, 0x8000000), BRELLOG_OK);
    // An exception to one bit per id: this combined value is accepted, while 0x7fffffff in the
    // list above is not.
    EXPECT_EQ(brelLogCfgRemoveSettings(&originator.cfg, 0x7ffffffe), BRELLOG_OK);
}

// One call that must fail, with the status it must return. The member is a plain function pointer,
// so the lambdas in the table cannot capture anything and get the record as their argument.
struct Refusal {
    const char *what;
    int (*call)(LogCfg *);
    int status;
};

// Most numeric and length cases lie just past a limit: 1025 characters where 1024 fit, 80 where 79
// fit, and 010000 (4096) after 07777 (4095). Facility 1 is refused because syslog facilities are
// multiples of 8, LOG_USER being 8. The temporary strings live until the call returns, which is
// long enough for a setter to look at them.
const Refusal kRefusals[] = {
    {"directory of 1025 characters", [](LogCfg *r) { return brelLogCfgSetDirectory(r, std::string(1025, 'd').c_str(), nullptr); }, BRELLOG_TOO_LONG},
    {"OIDNames of 1025 characters", [](LogCfg *r) { return brelLogCfgSetOIDNames(r, std::string(1025, 'n').c_str()); }, BRELLOG_TOO_LONG},
    {"ident of 80 characters", [](LogCfg *r) { return brelLogCfgSetSyslogIdent(r, std::string(80, 'i').c_str()); }, BRELLOG_TOO_LONG},
    {"debug level 7", [](LogCfg *r) { return brelLogCfgSetDebugLevel(r, 7); }, BRELLOG_BAD_VALUE},
    {"negative diagnostic level", [](LogCfg *r) { return brelLogCfgSetDiagLevel(r, -1); }, BRELLOG_BAD_VALUE},
    {"permissions beyond 07777", [](LogCfg *r) { return brelLogCfgSetLogFilePermissions(r, 010000); }, BRELLOG_BAD_VALUE},
    {"unknown facility name", [](LogCfg *r) { return brelLogCfgSetSyslogFacility(r, strToFacility("LOG_BOGUS")); }, BRELLOG_BAD_VALUE},
    {"facility number 1", [](LogCfg *r) { return brelLogCfgSetSyslogFacility(r, 1); }, BRELLOG_BAD_VALUE},
    {"rollover mode 99", [](LogCfg *r) { return brelLogCfgSetRolloverMode(r, 99); }, BRELLOG_BAD_VALUE},
    {"rollover time 24:00", [](LogCfg *r) { return brelLogCfgSetRolloverTime(r, 86400); }, BRELLOG_BAD_VALUE},
    {"no log files", [](LogCfg *r) { return brelLogCfgSetNumberOfLogFiles(r, 0); }, BRELLOG_BAD_VALUE},
    {"file size 0", [](LogCfg *r) { return brelLogCfgSetMaxFileSize(r, 0); }, BRELLOG_BAD_VALUE},
    {"FileName of an originator", [](LogCfg *r) { return brelLogCfgSetLogsetFilename(r, "x.log"); }, BRELLOG_UNKNOWN_SETTING},
    {"null text", [](LogCfg *r) { return brelLogCfgSetL10nLib(r, nullptr); }, BRELLOG_INVALID_ARGUMENT},
};

TEST_F(RecordTest, SettersRefuseWhatTheStoreCannotHoldAndChangeNothing) {
    addProduct(7);
    for (const Refusal &refusal : kRefusals) {
        // A new record for each case keeps a setter that wrongly changed something from spoiling
        // the cases after it.
        Record record;
        brelLogReadCfg(7, 5, &record.cfg);
        // A plain copy, so its pointers are those of the record and must not be freed through it.
        // The comparison below therefore covers the addresses of the pointer texts, and it covers
        // the mask too: a refused setting must not be marked as set.
        LogCfg before = record.cfg;
        EXPECT_EQ(refusal.call(&record.cfg), refusal.status) << refusal.what;
        EXPECT_EQ(memcmp(&before, &record.cfg, sizeof before), 0) << refusal.what;
    }
    Record logSet;
    brelLogReadlogsetCfg(7, "Default", &logSet.cfg);
    // The counterpart of the FileName case in the table: OIDNames belongs to originators, FileName
    // to log sets.
    EXPECT_EQ(brelLogCfgSetOIDNames(&logSet.cfg, "alpha"), BRELLOG_UNKNOWN_SETTING);
}

TEST_F(RecordTest, TextsAtFullCapacityAreKept) {
    addProduct(7);
    // These are the greatest lengths that fit, one less than the lengths refused in the table
    // above, which leaves room for the terminator.
    std::string directory(1024, 'd'), ident(79, 'i');
    {
        Record record;
        brelLogReadCfg(7, 5, &record.cfg);
        ASSERT_EQ(brelLogCfgSetDirectory(&record.cfg, directory.c_str(), nullptr), 0);
        ASSERT_EQ(brelLogCfgSetSyslogIdent(&record.cfg, ident.c_str()), 0);
        ASSERT_EQ(brelLogWriteCfg(7, 5, &record.cfg), 0);
    }
    Record back;
    ASSERT_EQ(brelLogReadCfg(7, 5, &back.cfg), 0);
    EXPECT_EQ(back.cfg.logDirectory, directory);
    EXPECT_EQ(back.cfg.syslogIdent, ident);
}

TEST_F(RecordTest, WriteRefusesARecordMemberTheStoreCannotHold) {
    std::string path = addProduct(7);
    std::string before = slurp(path);
    Record record;
    brelLogReadCfg(7, 5, &record.cfg);
    // The setter is needed for its mark in the mask, so that the write looks at this member at
    // all; the next line then replaces the value.
    brelLogCfgSetRolloverMode(&record.cfg, 1);
    record.cfg.rolloverMode = 77;  // assigned around the setter
    EXPECT_EQ(brelLogWriteCfg(7, 5, &record.cfg), BRELLOG_BAD_VALUE);
    brelLogCfgSetDirectory(&record.cfg, "/var/log", nullptr);
    // Puts the mode right again, so that the second refusal can come only from the directory.
    brelLogCfgSetRolloverMode(&record.cfg, 1);
    memset(record.cfg.logDirectory, 'x', sizeof record.cfg.logDirectory);  // no terminator
    EXPECT_EQ(brelLogWriteCfg(7, 5, &record.cfg), BRELLOG_BAD_VALUE);
    // Neither refused write may have touched the file, not even with the settings that were valid.
    EXPECT_EQ(slurp(path), before);
}

TEST_F(RecordTest, RemovingARecordDropsItsSectionOnly) {
    std::string path = addProduct(7);
    addOriginator(7, 5);
    // The third argument is the debug level, 4, which identifies the surviving record below.
    addOriginator(7, 6, 4);
    EXPECT_EQ(brelLogRemoveCfg(7, 5), BRELLOG_OK);
    // The three failures are kept apart: a record already removed, a log set never stored, and a
    // product not registered.
    EXPECT_EQ(brelLogRemoveCfg(7, 5), BRELLOG_NO_RECORD);
    EXPECT_EQ(brelLogRemoveLogSetCfg(7, "Default"), BRELLOG_NO_RECORD);
    EXPECT_EQ(brelLogRemoveCfg(8, 5), BRELLOG_NO_PRODUCT);
    Record gone, kept;
    EXPECT_EQ(brelLogReadCfg(7, 5, &gone.cfg), BRELLOG_NO_RECORD);
    EXPECT_EQ(brelLogReadCfg(7, 6, &kept.cfg), BRELLOG_OK);
    EXPECT_EQ(kept.cfg.debugLevel, 4);
    EXPECT_EQ(slurp(path).find("[originator 5]"), std::string::npos);
}

TEST_F(RecordTest, WriteWithoutItsOwnIdStoresTheRecordUnderItsIdentity) {
    addProduct(7);
    Record logSet, originator;
    brelLogReadlogsetCfg(7, "nightly", &logSet.cfg);
    brelLogCfgSetLogsetFilename(&logSet.cfg, "nightly.log");
    // With id 0 the record's own identity decides, so it is stored as the log set "nightly". The
    // status is the plain BRELLOG_OK of this function, though a log set was written.
    EXPECT_EQ(brelLogWriteCfg(7, 0, &logSet.cfg), BRELLOG_OK);
    brelLogReadCfg(7, 5, &originator.cfg);
    brelLogCfgSetDebugLevel(&originator.cfg, 1);
    // The reverse case: a null name with an originator's record stores originator 5, and the
    // status is still the one for log sets. The status follows the function called, not the kind
    // of record.
    EXPECT_EQ(brelLogWritelogSetCfg(7, nullptr, &originator.cfg), BRELLOG_LOGSET_STORED);
    Record set, org;
    EXPECT_EQ(brelLogReadlogsetCfg(7, "nightly", &set.cfg), BRELLOG_OK);
    EXPECT_STREQ(set.cfg.fileName, "nightly.log");
    EXPECT_EQ(brelLogReadCfg(7, 5, &org.cfg), BRELLOG_OK);
    EXPECT_EQ(org.cfg.debugLevel, 1);
    // Id 0 stands for the record's identity only when the record is a log set's. For an
    // originator's record it is refused, even though the record carries the id 5.
    EXPECT_EQ(brelLogWriteCfg(7, 0, &org.cfg), BRELLOG_INVALID_ARGUMENT);
}

TEST_F(RecordTest, FreeCfgIsSafeTwice) {
    addProduct(7);
    Record record;
    brelLogReadlogsetCfg(7, "Default", &record.cfg);
    brelLogCfgSetLogsetFilename(&record.cfg, "x.log");
    // Releasing also sets the pointers to null, and that is what makes the second call harmless.
    // The log set's name is cleared too, although its text belongs to the library.
    brelLogFreeCfg(&record.cfg);
    EXPECT_EQ(record.cfg.fileName, nullptr);
    EXPECT_EQ(record.cfg.logSetName, nullptr);
    brelLogFreeCfg(&record.cfg);
}

}  // namespace
