/* Fuzz target store_parser: the library's parse of a product's configuration file, through
 * the public calls alone. Each input is the whole file of product 7 in a private store.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brellog.h"
#include "fuzz_support.h"

namespace {

using fuzz::check;

constexpr uint64_t kProduct = 7;
constexpr size_t kRecordsRead = 4;  // records of the file read one by one

std::string gRoot;        // the private folder: the store and the product's file
std::string gConfigPath;  // the product's configuration file

// Every status that brellog.h defines.
bool knownStatus(int status) {
    switch (status) {
    case BRELLOG_OK: case BRELLOG_NO_RECORD: case BRELLOG_NO_CATALOGUE: case BRELLOG_INVALID_ARGUMENT:
    case BRELLOG_NO_PRODUCT: case BRELLOG_TOO_LONG: case BRELLOG_BAD_VALUE: case BRELLOG_STORE_LOCKED:
    case BRELLOG_READ_FAILED: case BRELLOG_WRITE_FAILED: case BRELLOG_CORRUPT_FILE: case BRELLOG_NOT_CONFIG_FILE:
    case BRELLOG_TOO_MANY_RECORDS: case BRELLOG_NO_MEMORY: case BRELLOG_UNKNOWN_SETTING: case BRELLOG_READ_ONLY:
    case BRELLOG_PATH_IN_USE: case BRELLOG_NO_PATH: case BRELLOG_UNSAFE_PATH: case BRELLOG_BAD_NAME:
    case BRELLOG_NAME_IN_USE: case BRELLOG_FILE_MISSING: case BRELLOG_NOT_REGULAR_FILE: case BRELLOG_SHARED_NAME:
    case BRELLOG_NOT_SET: case BRELLOG_LOGSET_STORED: return true;
    default: return false;
    }
}

void checkStatus(int status) { check(knownStatus(status), "a call returned a status that brellog.h does not define"); }

// ---- the product's file ----

void writeConfig(const uint8_t *data, size_t size) { fuzz::replaceWhole(gConfigPath, data, size); }

std::string readConfig() { return fuzz::slurp(gConfigPath); }

// ---- records ----

bool sameText(const char *first, const char *second) {
    if (first == nullptr || second == nullptr) return first == second;
    return strcmp(first, second) == 0;
}

bool terminated(const LogCfg &record) {
    return memchr(record.logDirectory, '\0', sizeof record.logDirectory) != nullptr &&
           memchr(record.syslogIdent, '\0', sizeof record.syslogIdent) != nullptr &&
           memchr(record.oidNames, '\0', sizeof record.oidNames) != nullptr;
}

bool sameNumbers(const LogCfg &a, const LogCfg &b) {
    return a.productId == b.productId && a.originatorId == b.originatorId && a.debugLevel == b.debugLevel &&
           a.diagnosticLevel == b.diagnosticLevel && a.outputFlags == b.outputFlags &&
           a.logFilePermissions == b.logFilePermissions && a.maxLogFileSizeKB == b.maxLogFileSizeKB &&
           a.rolloverMode == b.rolloverMode && a.rolloverPeriodInSeconds == b.rolloverPeriodInSeconds &&
           a.rolloverAtLocalTime == b.rolloverAtLocalTime && a.numberOfLogFiles == b.numberOfLogFiles &&
           a.logRecycle == b.logRecycle && a.syslogOpt == b.syslogOpt && a.syslogFacility == b.syslogFacility &&
           a.settingsMask == b.settingsMask && a.dynaReloadInSec == b.dynaReloadInSec && a.isLogSet == b.isLogSet &&
           a.appMsgLogging == b.appMsgLogging;
}

bool sameTexts(const LogCfg &a, const LogCfg &b) {
    return sameText(a.logDirectory, b.logDirectory) && sameText(a.syslogIdent, b.syslogIdent) &&
           sameText(a.oidNames, b.oidNames) && sameText(a.l10nLib, b.l10nLib) &&
           sameText(a.l10nResource, b.l10nResource) && sameText(a.l10nResourceDir, b.l10nResourceDir) &&
           sameText(a.logSetName, b.logSetName) && sameText(a.fileName, b.fileName) &&
           sameText(a.oidAppMsgLogging, b.oidAppMsgLogging) && sameText(a.oidDebugLogging, b.oidDebugLogging) &&
           sameText(a.oidDiagLogging, b.oidDiagLogging);
}

bool sameRecord(const LogCfg &a, const LogCfg &b) {
    check(terminated(a) && terminated(b), "a record's text member has no terminator");
    return sameNumbers(a, b) && sameTexts(a, b);
}

// A record the calls can name: an originator, or a log set with a name.
bool addressable(const LogCfg &record) {
    return record.isLogSet == 0 || (record.logSetName != nullptr && record.logSetName[0] != '\0');
}

// Reads the record that `like` names (an originator by id, a log set by name) into record.
int readLike(const LogCfg &like, LogCfg &record) {
    record = LogCfg{};
    int status = like.isLogSet ? brelLogReadlogsetCfg(kProduct, like.logSetName, &record)
                               : brelLogReadCfg(kProduct, like.originatorId, &record);
    checkStatus(status);
    check(terminated(record), "a read record's text member has no terminator");
    return status;
}

// ---- the file's records, as the enumeration delivers them ----

struct Listing {
    int status = BRELLOG_OK;
    std::vector<LogCfg *> records;  // owned by the library until brelLog_cleanup
};

// Room for more records than a file of that size can hold, one added by a write included,
// so that the list is never cut.
Listing listRecords(size_t fileSize) {
    Listing listing;
    listing.records.resize(fileSize + 2);
    uint64_t count = 0;
    listing.status = brelLogReadProdIDCfg(nullptr, kProduct, listing.records.size(), listing.records.data(), &count);
    checkStatus(listing.status);
    check(count < listing.records.size(), "the enumeration filled more than a file can hold");
    listing.records.resize(listing.status == BRELLOG_OK ? count : 0);
    for (const LogCfg *record : listing.records) {
        check(record->productId == kProduct, "a delivered record names another product");
    }
    return listing;
}

bool sameIdentity(const LogCfg &a, const LogCfg &b) {
    return a.isLogSet == b.isLogSet && a.originatorId == b.originatorId && sameText(a.logSetName, b.logSetName);
}

// Where the listing holds the record that `like` names; its size when it holds none.
size_t indexOf(const Listing &listing, const LogCfg &like) {
    size_t at = 0;
    while (at < listing.records.size() && !sameIdentity(*listing.records[at], like)) ++at;
    return at;
}

// ---- the reads ----

// A read of one record agrees with the enumeration: the same record when the file holds
// it, the defaults (BRELLOG_NO_RECORD) when it does not, the same refusal when it was refused.
void readAgrees(const Listing &listing, const LogCfg &like) {
    LogCfg record;
    int status = readLike(like, record);
    size_t at = indexOf(listing, like);
    if (listing.status != BRELLOG_OK) {
        check(status == listing.status, "a read accepted a file the enumeration refused");
    } else if (at < listing.records.size()) {
        check(status == BRELLOG_OK && sameRecord(record, *listing.records[at]), "a read differs from the enumeration");
    } else {
        check(status == BRELLOG_NO_RECORD, "a read of a missing record did not give BRELLOG_NO_RECORD");
    }
    brelLogFreeCfg(&record);
}

LogCfg originatorNamed(uint64_t id) {
    LogCfg like{};
    like.originatorId = id;
    return like;
}

LogCfg logSetNamed(const char *name) {
    LogCfg like{};
    like.isLogSet = 1;
    like.logSetName = const_cast<char *>(name);
    return like;
}

// The default originator, originator 1, the default log set, and the first few records the
// file holds (a few, since each read costs as much as a whole run's other calls).
void readSome(const Listing &listing) {
    readAgrees(listing, originatorNamed(BRELLOG_DEFAULT_ORIGINATOR));
    readAgrees(listing, originatorNamed(1));
    readAgrees(listing, logSetNamed("Default"));
    size_t read = 0;
    for (size_t i = 0; i < listing.records.size() && read < kRecordsRead; ++i) {
        if (!addressable(*listing.records[i])) continue;
        readAgrees(listing, *listing.records[i]);
        ++read;
    }
}

// ---- the write ----

// The first record the calls can name, or the default originator when there is none.
LogCfg writeTarget(const Listing &listing) {
    for (const LogCfg *record : listing.records) {
        if (addressable(*record)) return *record;
    }
    return originatorNamed(BRELLOG_DEFAULT_ORIGINATOR);
}

// After the write the file holds the same records, but the written one in its place (or
// added at the end), exactly as it was written.
void checkAfterWrite(const Listing &before, const LogCfg &written, size_t fileSize) {
    LogCfg back;
    check(readLike(written, back) == BRELLOG_OK && sameRecord(back, written), "the record read back is not the one written");
    brelLogFreeCfg(&back);
    Listing after = listRecords(fileSize);
    check(after.status == BRELLOG_OK, "the file the library wrote is refused");
    size_t target = indexOf(before, written);
    bool added = target == before.records.size();
    check(after.records.size() == before.records.size() + added, "the write changed the number of records");
    for (size_t i = 0; i < after.records.size(); ++i) {
        const LogCfg &expected = i == target ? written : *before.records[i];
        check(sameRecord(*after.records[i], expected), "the write changed another record");
    }
}

// Sets the debug level of one record and writes it: stored on an accepted file, refused
// without a change on a refused one.
void writeOne(const Listing &listing, const std::string &content, int level) {
    LogCfg record;
    readLike(writeTarget(listing), record);
    check(brelLogCfgSetDebugLevel(&record, level) == BRELLOG_OK, "a debug level of 0 to 6 was refused");
    uint64_t id = record.isLogSet ? 0 : record.originatorId;
    int written = brelLogWriteCfg(kProduct, id, &record);
    checkStatus(written);
    if (listing.status == BRELLOG_OK) {
        check(written == BRELLOG_OK, "a record read from an accepted file could not be written back");
        checkAfterWrite(listing, record, content.size());
    } else {
        check(written != BRELLOG_OK, "a refused file was written");
        check(readConfig() == content, "a refused file was changed");
    }
    brelLogFreeCfg(&record);
}

// ---- set-up ----

void makeStore() {
    gRoot = fuzz::makePrivateFolder("store_parser");
    gConfigPath = gRoot + "/p.cfg";
    setenv("BRELLOG_CONFIG_DIR", (gRoot + "/store").c_str(), 1);
    check(brelLogAddProductCfg(kProduct, "fuzz", gConfigPath.c_str()) == BRELLOG_OK, "cannot register the product");
    brelLog_cleanup(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    makeStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    writeConfig(data, size);
    std::string content(reinterpret_cast<const char *>(data), size);
    Listing listing = listRecords(size);
    readSome(listing);
    if (listing.status != BRELLOG_OK) check(readConfig() == content, "a read changed a refused file");
    writeOne(listing, content, size > 0 ? data[0] % 7 : 0);
    brelLog_cleanup(1);
    return 0;
}
