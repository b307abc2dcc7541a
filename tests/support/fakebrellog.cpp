/* The scriptable stand-in for the framework library: every call of brellog.h is
 * logged, answers with the status a test scripted, and delivers scripted data.
 * SPDX-License-Identifier: MIT */
#include "fakebrellog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace fake {

// Links in place of the real library and keeps its state in the globals below: a test fills them,
// runs the tool's code, then reads calls, where a line is a function's name followed by its
// arguments, parted by spaces. A faked function usually goes through logged, which records that
// line and picks the status to return. Enumerations also pass through fits, which settles whether
// data is delivered or only counted. Texts handed out by reads and product enumerations are
// tracked so that reset can free them. As the state is global, reset has to run between tests, as
// the ToolTest fixture does on both sides of a test.
std::vector<std::string> calls;
// The number is the size of calls at that moment, so it is also the index of the first call logged
// afterwards: a unit begun after three logged calls is stored with 3, and its first call is
// calls[3].
std::vector<std::pair<std::string, size_t>> units;
std::map<std::string, int> status;
// Keyed by the whole logged line, arguments included, and looked up before status. It lets one
// call fail, such as "brelLogRemoveCfg 7 3", while the same function succeeds for other arguments.
std::map<std::string, int> callStatus;
std::map<std::string, uint64_t> ids;
// Runs after a counting call has set its count, so a test can change the scripted data between the
// count and the fetch. Adding a record here makes the fetch sized by the old count end in
// BRELLOG_TOO_MANY_RECORDS.
std::function<void()> afterCount;
std::vector<uint64_t> originators;
// A product without a name is delivered with a null name pointer, not with an empty text.
std::vector<std::pair<uint64_t, std::optional<std::string>>> products;
// The texts must come from malloc or strdup and no two records may share one, because reset frees
// them member by member.
std::vector<LogCfg> records;
// The template for single-record reads. Readers get duplicates of its texts, so it keeps its own
// until reset frees them, and one template can answer several reads.
LogCfg readRecord;
std::optional<std::string> jvmPath;
std::optional<std::string> toolsResDir;
std::optional<std::string> productPath;
std::map<uint64_t, std::string> productPaths;
std::vector<BrelLogFileChange> changes;
std::vector<BrelLogBackup> backups;
std::vector<BrelLogProblem> problems;
uint64_t checkedProducts = 0;
// Status codes for which the catalogue claims to hold a "statusadvice" message.
std::set<int> advised;
Failure lastFailure;
std::map<uint64_t, Failure> problemFailures;

namespace {

// Callers only borrow these: reset frees each pointer, so a caller that released one would cause a
// second free.
std::vector<char *> productNames;  // the texts the product enumerations handed out
// Texts that reads put into callers' records. The tool rightly keeps a record whose read
// failed, as the real library allows, so reset takes back whatever was not released.
std::vector<char *> readTexts;

char *duplicate(const char *text) { return text ? strdup(text) : nullptr; }

// Both copying and freeing walk this list. A text member of LogCfg left out of it would be shared
// between readRecord and the caller's copy, and would not be freed here.
std::vector<char **> textMembers(LogCfg &record) {
    return {&record.l10nLib,  &record.l10nResource,     &record.l10nResourceDir, &record.logSetName,
            &record.fileName, &record.oidAppMsgLogging, &record.oidDebugLogging, &record.oidDiagLogging};
}

void freeTexts(LogCfg &record) {
    for (char **member : textMembers(record)) {
        // The pointer leaves readTexts before it is freed, otherwise reset would free it again.
        // Texts that did not come from a read, such as those made by logSetRecord, are not found
        // and are simply freed; a null member passes through harmlessly.
        auto handedOut = std::find(readTexts.begin(), readTexts.end(), *member);
        if (handedOut != readTexts.end()) readTexts.erase(handedOut);
        free(*member);
        *member = nullptr;
    }
}

char *readText(const char *text) {
    char *copy = duplicate(text);
    // A null text stays null and is not registered, so readTexts holds only pointers that need
    // freeing.
    if (copy) readTexts.push_back(copy);
    return copy;
}

// Ends the recursion below. It has to be declared before the template, because with only a stream
// as argument, lookup at instantiation would search the stream's namespace and not this one.
void appendArgs(std::ostringstream &) {}

template <typename First, typename... Rest>
void appendArgs(std::ostringstream &line, const First &first, const Rest &...rest) {
    line << ' ' << first;
    appendArgs(line, rest...);
}

template <typename... Args>
int logged(const char *name, const Args &...args) {
    std::ostringstream line;
    line << name;
    appendArgs(line, args...);
    // Logged before a status is chosen, so a call that is scripted to fail still shows up in
    // calls.
    calls.push_back(line.str());
    auto forCall = callStatus.find(line.str());
    if (forCall != callStatus.end()) return forCall->second;
    auto scripted = status.find(name);
    if (scripted != status.end()) return scripted->second;
    // Storing a log set succeeds with its own status, so plain BRELLOG_OK would not be the normal
    // answer for that one function.
    return std::strcmp(name, "brelLogWritelogSetCfg") == 0 ? BRELLOG_LOGSET_STORED : BRELLOG_OK;
}

}  // namespace

// A call that begins or commits a unit: kept apart, with the number of calls before it.
int unitCall(const char *name) {
    units.push_back({name, calls.size()});
    // Only the name is looked up: an entry in callStatus has no effect on a unit call.
    auto scripted = status.find(name);
    return scripted != status.end() ? scripted->second : BRELLOG_OK;
}

namespace {

// An enumeration's call; one without an array, which only counts, is logged as "count <call>".
template <typename... Args>
int enumerationLogged(const char *name, const void *array, const Args &...args) {
    int result = logged(name, args...);
    // The prefix is added after the status was chosen. A callStatus key is therefore written
    // without "count ", and it applies to the counting call and the fetching call alike.
    if (!array) calls.back() = "count " + calls.back();
    return result;
}

// Streaming a null character pointer is undefined, so text arguments that may be null pass through
// here before they are logged.
const char *shown(const char *text) { return text ? text : "(null)"; }

// A log set read names the log set it was asked for, whatever readRecord holds.
void copyRead(LogCfg *record, const char *logSetName = nullptr) {
    *record = readRecord;
    // Dropping const does no harm, since the next line replaces the pointer with a duplicate
    // before anyone can write to it or free it. With a null name the record keeps the one from
    // readRecord.
    if (logSetName) record->logSetName = const_cast<char *>(logSetName);
    // The assignment above copied bare pointers. Without duplicates, freeing the caller's record
    // would also free the texts of readRecord.
    for (char **member : textMembers(*record)) *member = readText(*member);
}

/* Whether an enumeration delivers: not after a scripted failure (result), nor to a caller
 * without an array, who learns the number instead, nor when found exceeds the capacity
 * (result becomes BRELLOG_TOO_MANY_RECORDS). Sets the count the way the library does. */
bool fits(int &result, uint64_t found, const void *array, uint64_t capacity, uint64_t *count) {
    *count = result == BRELLOG_OK && !array ? found : 0;
    // The caller worked out found beforehand, so the count reported is the one from before this
    // hook changes anything.
    if (result == BRELLOG_OK && !array && afterCount) afterCount();
    if (result != BRELLOG_OK || !array) return false;
    // Exactly as many entries as the capacity still fit. With 3 found and room for 2, nothing is
    // delivered and the count stays 0, and the caller sees the new status because result is a
    // reference.
    if (found > capacity) result = BRELLOG_TOO_MANY_RECORDS;
    return result == BRELLOG_OK;
}

int deliverRecords(const char *name, uint64_t productId, bool oneProduct, uint64_t capacity,
                   LogCfg **out, uint64_t *count) {
    // The product id only affects the logged line. The records are not filtered by it, so a test
    // must script just those that the product should have.
    int result = oneProduct ? enumerationLogged(name, out, productId) : enumerationLogged(name, out);
    if (!fits(result, records.size(), out, capacity, count)) return result;
    // Iterates by reference because the caller receives the address of the scripted record itself.
    // These pointers hold only until records is changed or reset.
    for (LogCfg &record : records) {
        out[(*count)++] = &record;
    }
    return result;
}

int hostWideGet(const char *name, const std::optional<std::string> &value, char **buffer) {
    int result = logged(name);
    if (result != BRELLOG_OK) return result;
    // An unset value leaves the caller's buffer as it was.
    if (!value) return BRELLOG_NOT_SET;
    char *copy = strdup(value->c_str());
    // The old buffer is released here, so on entry it must be null or come from malloc. The new
    // copy belongs to the caller.
    free(*buffer);
    *buffer = copy;
    return result;
}

}  // namespace

void reset() {
    calls.clear();
    units.clear();
    status.clear();
    callStatus.clear();
    ids.clear();
    afterCount = nullptr;
    originators.clear();
    products.clear();
    // Clearing the vector would not free the texts, as a record holds them as raw pointers. This
    // also has to come before the loop over readTexts, so that a text found in both places is
    // unregistered first and freed once.
    for (LogCfg &record : records) freeTexts(record);
    records.clear();
    freeTexts(readRecord);
    // Freeing the texts only nulls the pointers; the numeric settings need this assignment to go
    // back to zero.
    readRecord = LogCfg{};
    jvmPath.reset();
    toolsResDir.reset();
    productPath.reset();
    productPaths.clear();
    changes.clear();
    backups.clear();
    problems.clear();
    checkedProducts = 0;
    advised.clear();
    lastFailure = Failure();
    problemFailures.clear();
    for (char *name : productNames) free(name);
    productNames.clear();
    // What is left here was never passed to brelLogFreeCfg. A text of a read record must be
    // released by that function and not by brelLogFree, which does not take it out of readTexts.
    for (char *text : readTexts) free(text);
    readTexts.clear();
}

LogCfg originatorRecord(uint64_t productId, uint64_t originatorId) {
    // The empty initialiser leaves the text pointers null, which freeTexts relies on. The null
    // logSetName also keeps this record out of the log set enumerations.
    LogCfg record{};
    record.productId = productId;
    record.originatorId = originatorId;
    return record;
}

LogCfg logSetRecord(uint64_t productId, const char *logSetName) {
    LogCfg record{};
    record.productId = productId;
    // A heap copy, so that reset can free it once the record is in records and the caller's
    // argument need not outlive this call.
    record.logSetName = duplicate(logSetName);
    record.isLogSet = 1;
    return record;
}

std::vector<std::string> callsStartingWith(const std::string &prefix) {
    std::vector<std::string> found;
    for (const std::string &call : calls) {
        // Matches from the start of the line, so "count brelLogReadAllCfg" is not found by the
        // function's name alone. A prefix also matches longer names: "brelLogCfg" collects all the
        // setters.
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    }
    return found;
}

}  // namespace fake

using fake::logged;
using fake::shown;

extern "C" {

/* ---- catalogue: a message's text is its coordinates ---- */
int brelLogResOpenULResourceBundle(const char *, const char *programPath, BrelLogResHandle *bundle) {
    int result = logged("brelLogResOpenULResourceBundle", shown(programPath));
    static int handle;
    // The address serves only as a handle that is not null; nothing here reads through it. On a
    // scripted failure the caller's handle is left alone.
    if (result == BRELLOG_OK) *bundle = reinterpret_cast<BrelLogResHandle>(&handle);
    return result;
}

int brelLogResFormatMessage3(BrelLogResHandle, const char *bundleName, const char *tableName, int64_t code,
                             const char *, char **text, va_list) {
    std::string coordinates = std::string(bundleName) + "/" + tableName + "/" + std::to_string(code);
    // Asked with no place for a text: only whether the catalogue has the message.
    if (text == nullptr && std::strcmp(tableName, "statusadvice") == 0)
        return fake::advised.count(static_cast<int>(code)) ? BRELLOG_OK : BRELLOG_NO_CATALOGUE;
    // This question can be scripted, with a callStatus key such as "brelLogResFormatMessage3
    // brellog/errorcodes/5 (no text)". The "statusadvice" question above is answered from advised
    // and not logged.
    if (text == nullptr) return logged("brelLogResFormatMessage3", coordinates, "(no text)");
    // Pushed directly and not through logged, so asking for a text succeeds whatever status holds.
    // For code 5 the text might be "brellog/errorcodes/5", which tests can compare without a real
    // catalogue.
    fake::calls.push_back("message " + coordinates);
    *text = strdup(coordinates.c_str());
    return BRELLOG_OK;
}

void brelLogResFreeErrorMessage(char *text) { free(text); }

int brelLogResCloseResourceBundle(BrelLogResHandle) { return logged("brelLogResCloseResourceBundle"); }

int brelLog_cleanup(int flags) { return logged("brelLog_cleanup", flags); }

/* ---- names, memory ---- */
int brelLogLookUpId(const char *name, int kind, uint64_t *id) {
    int result = logged("brelLogLookUpId", name, kind);
    *id = BRELLOG_ID_NOT_FOUND;
    // An unknown name is not a failure: it returns BRELLOG_OK with BRELLOG_ID_NOT_FOUND, and a
    // scripted failure leaves that same id.
    if (result != BRELLOG_OK) return result;
    auto known = fake::ids.find(name);
    char *end = nullptr;
    unsigned long long number = strtoull(name, &end, 10);
    // Scripted names win, even if they look like numbers. Otherwise the whole text must be
    // decimal: the first-digit test turns away "", "-1" and " 7", which strtoull would take, and
    // the end test turns away "12ab", where parsing stops at the a.
    if (known != fake::ids.end()) *id = known->second;
    else if (*name >= '0' && *name <= '9' && *end == '\0') *id = number;
    return result;
}

void *brelLogMalloc(size_t size) { return malloc(size); }
// Plain free, matching the strdup used for texts that callers own.
void brelLogFree(void *pointer) { free(pointer); }

/* ---- enumerations ---- */
int brelLogGetAllOriginators(uint64_t productId, uint64_t *ids, uint64_t capacity, uint64_t *count) {
    int result = fake::enumerationLogged("brelLogGetAllOriginators", ids, productId);
    if (!fake::fits(result, fake::originators.size(), ids, capacity, count)) return result;
    for (uint64_t id : fake::originators) {
        ids[(*count)++] = id;
    }
    return result;
}

int brelLogGetAllLogSets(uint64_t productId, char **names, uint64_t capacity, uint64_t *count) {
    int result = fake::enumerationLogged("brelLogGetAllLogSets", names, productId);
    // Counts just the named records, the same condition as the delivery loop, so originator
    // records mixed into records do not inflate the count or the capacity check.
    uint64_t found = std::count_if(fake::records.begin(), fake::records.end(),
                                   [](const LogCfg &record) { return record.logSetName != nullptr; });
    if (!fake::fits(result, found, names, capacity, count)) return result;
    for (const LogCfg &record : fake::records) {
        // Hands out the record's own text, not a copy. The caller must not free it, and it ends
        // with the record.
        if (record.logSetName) names[(*count)++] = record.logSetName;
    }
    return result;
}

int brelLogGetLogSetsFrom(uint64_t productId, uint64_t first, char **names, uint64_t capacity, uint64_t *count) {
    int result = fake::logged("brelLogGetLogSetsFrom", productId, first);
    *count = 0;
    if (result != BRELLOG_OK) return result;
    uint64_t position = 0;
    for (const LogCfg &record : fake::records) {
        // The position advances only for named records, because the test for a name comes first.
        // With first 2, positions 0 and 1 are skipped and the third log set is the first
        // delivered.
        if (!record.logSetName || position++ < first) continue;
        // A full page is a normal end here, not BRELLOG_TOO_MANY_RECORDS. Five log sets read with
        // capacity 2 from 0, 2 and 4 give pages of 2, 2 and 1, and a start past the end gives 0.
        if (*count == capacity) break;
        names[(*count)++] = record.logSetName;
    }
    return result;
}

int brelLogGetAllProductsEx(uint64_t *ids, uint64_t capacity, uint64_t *count, char **names) {
    int result = fake::enumerationLogged("brelLogGetAllProductsEx", ids);
    if (!fake::fits(result, fake::products.size(), ids, capacity, count)) return result;
    for (const auto &product : fake::products) {
        char *name = product.second ? strdup(product.second->c_str()) : nullptr;
        if (name) fake::productNames.push_back(name);
        // The id is stored before the next line advances the count, which keeps both arrays at the
        // same index.
        ids[*count] = product.first;
        names[(*count)++] = name;
    }
    return result;
}

int brelLogGetAllProductPaths(uint64_t *ids, uint64_t capacity, uint64_t *count, char **names, char **paths) {
    int result = fake::enumerationLogged("brelLogGetAllProductPaths", ids);
    if (!fake::fits(result, fake::products.size(), ids, capacity, count)) return result;
    for (const auto &product : fake::products) {
        auto path = fake::productPaths.find(product.first);
        char *name = product.second ? strdup(product.second->c_str()) : nullptr;
        char *copy = path != fake::productPaths.end() ? strdup(path->second.c_str()) : nullptr;
        // Both copies are registered even when the caller passed no array for them, so reset frees
        // them either way.
        for (char *text : {name, copy}) {
            if (text) fake::productNames.push_back(text);
        }
        ids[*count] = product.first;
        if (names) names[*count] = name;
        if (paths) paths[*count] = copy;
        ++*count;
    }
    return result;
}

int brelLogReadProdIDCfg(void *, uint64_t productId, uint64_t capacity, LogCfg **records, uint64_t *count) {
    return fake::deliverRecords("brelLogReadProdIDCfg", productId, true, capacity, records, count);
}

int brelLogReadAllCfg(void *, uint64_t capacity, LogCfg **records, uint64_t *count) {
    return fake::deliverRecords("brelLogReadAllCfg", 0, false, capacity, records, count);
}

int IsDefaultOriginator(uint64_t originatorId) { return originatorId == BRELLOG_DEFAULT_ORIGINATOR; }

/* ---- records ---- */
int brelLogReadCfg(uint64_t productId, uint64_t originatorId, LogCfg *record) {
    // The record is filled before the status is known, so even a read scripted to fail leaves
    // texts in it that the caller may release.
    fake::copyRead(record);
    record->productId = productId;
    record->originatorId = originatorId;
    return logged("brelLogReadCfg", productId, originatorId);
}

int brelLogReadlogsetCfg(uint64_t productId, const char *logSetName, LogCfg *record) {
    fake::copyRead(record, logSetName);
    record->productId = productId;
    // A log set is identified by its name, so the originator id and the flag are forced whatever
    // readRecord contains.
    record->originatorId = 0;
    record->isLogSet = 1;
    return logged("brelLogReadlogsetCfg", productId, shown(logSetName));
}

int brelLogWriteCfg(uint64_t productId, uint64_t originatorId, LogCfg *) {
    return logged("brelLogWriteCfg", productId, originatorId);
}

int brelLogWritelogSetCfg(uint64_t productId, const char *logSetName, LogCfg *) {
    return logged("brelLogWritelogSetCfg", productId, shown(logSetName));
}

void brelLogFreeCfg(LogCfg *record) {
    // Logged before the texts go, since the line needs logSetName: "brelLogFreeCfg 7 web" for a
    // log set, "brelLogFreeCfg 7 3" for originator 3.
    logged("brelLogFreeCfg", record->productId,
           record->logSetName ? std::string(record->logSetName) : std::to_string(record->originatorId));
    fake::freeTexts(*record);
}

/* ---- per-setting operations: logged with the value they receive ---- */
#define FAKE_SETTER(name, type) \
    int name(LogCfg *, type value) { return logged(#name, value); }
// The macro turns the function's name into the logged text, so the line cannot drift from the
// function it defines.
#define FAKE_TEXT_SETTER(name) \
    int name(LogCfg *, const char *value) { return logged(#name, shown(value)); }
#define FAKE_SWITCH(name) \
    int name(LogCfg *) { return logged(#name); }

int brelLogCfgSetDirectory(LogCfg *, const char *directory, const char *reserved) {
    return logged("brelLogCfgSetDirectory", shown(directory), shown(reserved));
}
FAKE_TEXT_SETTER(brelLogCfgSetOIDNames)
FAKE_TEXT_SETTER(brelLogCfgSetL10nLib)
FAKE_TEXT_SETTER(brelLogCfgSetL10nResource)
FAKE_TEXT_SETTER(brelLogCfgSetL10nResourceDir)
FAKE_SETTER(brelLogCfgSetDebugLevel, int)
FAKE_SETTER(brelLogCfgSetDiagLevel, int)
FAKE_SETTER(brelLogCfgSetDynaSetting, int)
FAKE_SWITCH(brelLogCfgEnableLogToStdout)
FAKE_SWITCH(brelLogCfgDisableLogToStdout)
FAKE_SWITCH(brelLogCfgEnableLogToStderr)
FAKE_SWITCH(brelLogCfgDisableLogToStderr)
FAKE_SWITCH(brelLogCfgEnableLogToOslog)
FAKE_SWITCH(brelLogCfgDisableLogToOslog)
FAKE_SETTER(brelLogCfgSetRolloverMode, int)
FAKE_SETTER(brelLogCfgSetMaxFileSize, uint64_t)
FAKE_SETTER(brelLogCfgSetRolloverTime, int64_t)
FAKE_SETTER(brelLogCfgSetRolloverPeriod, uint64_t)
FAKE_SETTER(brelLogCfgSetNumberOfLogFiles, uint64_t)
FAKE_TEXT_SETTER(brelLogCfgSetSyslogIdent)
FAKE_SETTER(brelLogCfgSetSyslogOpt, int)
FAKE_SETTER(brelLogCfgSetSyslogFacility, int)
FAKE_SETTER(brelLogCfgSetLogFilePermissions, int64_t)
FAKE_SWITCH(brelLogCfgEnableLogRecycling)
FAKE_SWITCH(brelLogCfgDisableLogRecycling)
FAKE_SWITCH(brelLogCfgEnableAppMsgLogging)
FAKE_SWITCH(brelLogCfgDisableAppMsgLogging)
FAKE_TEXT_SETTER(brelLogCfgSetLogsetOIDappMsgLogging)
FAKE_TEXT_SETTER(brelLogCfgSetLogsetOIDDebugLogging)
FAKE_TEXT_SETTER(brelLogCfgSetLogsetOIDDiagLogging)
FAKE_TEXT_SETTER(brelLogCfgSetLogsetFilename)
FAKE_SETTER(brelLogCfgRemoveSettings, int)

/* ---- registry ---- */
int brelLogAddProductCfg(uint64_t productId, const char *names, const char *configPath) {
    return logged("brelLogAddProductCfg", productId, shown(names), shown(configPath));
}
int brelLogRemoveProductCfg(uint64_t productId) { return logged("brelLogRemoveProductCfg", productId); }
int brelLogRemoveCfg(uint64_t productId, uint64_t originatorId) {
    return logged("brelLogRemoveCfg", productId, originatorId);
}
int brelLogRemoveLogSetCfg(uint64_t productId, const char *logSetName) {
    return logged("brelLogRemoveLogSetCfg", productId, shown(logSetName));
}

char *GetBrelLogCfgLoc(void) {
    static char location[] = "/fake/store";
    // The status is dropped because this function returns a path, so scripting one for it has no
    // effect. The path is a static buffer that callers must not free.
    logged("GetBrelLogCfgLoc");
    return location;
}

int GetProductCfgPath(const char *location, uint64_t productId, char **path) {
    int result = logged("GetProductCfgPath", shown(location), productId);
    // Depends only on productPath, not on the status, so a test can combine a failure with a path.
    // Without a scripted path the caller's pointer stays untouched.
    if (fake::productPath) *path = strdup(fake::productPath->c_str());
    return result;
}

int brelLogDeleteFile(const char *path) { return logged("brelLogDeleteFile", shown(path)); }

/* ---- previews and the check ---- */
int brelLogSetChangeMode(int mode) { return logged("brelLogSetChangeMode", mode); }
// Goes to units and not to calls, so a test that compares the list of calls is not disturbed by
// where units begin and end.
int brelLogBeginChanges(void) { return fake::unitCall("brelLogBeginChanges"); }
int brelLogCommitChanges(void) { return fake::unitCall("brelLogCommitChanges"); }
int brelLogBeginSnapshot(void) { return logged("brelLogBeginSnapshot"); }
int brelLogEndSnapshot(void) { return logged("brelLogEndSnapshot"); }
int brelLogSetStoreFolder(const char *folder) { return logged("brelLogSetStoreFolder", folder); }
int brelLogGetChanges(const BrelLogFileChange **changes, uint64_t *count) {
    *changes = fake::changes.data();
    *count = fake::changes.size();
    // The outputs above are set even when a failure is scripted. They point into the fake's own
    // vector, so the caller must not free them.
    return logged("brelLogGetChanges");
}
int brelLogSetBackups(int on) { return logged("brelLogSetBackups", on); }
int brelLogGetBackups(const BrelLogBackup **backups, uint64_t *count) {
    *backups = fake::backups.data();
    *count = fake::backups.size();
    return logged("brelLogGetBackups");
}
int brelLogCheckStore(const BrelLogProblem **problems, uint64_t *count, uint64_t *products) {
    *problems = fake::problems.data();
    *count = fake::problems.size();
    *products = fake::checkedProducts;
    return logged("brelLogCheckStore");
}
int brelLogCheckProductFile(const char *path, const BrelLogProblem **problems, uint64_t *count) {
    *problems = fake::problems.data();
    *count = fake::problems.size();
    // Reports the same scripted problems as brelLogCheckStore; the path is only logged.
    return logged("brelLogCheckProductFile", path);
}

/* ---- why a file or folder was refused ---- */
namespace {
// A failure without a path counts as none: reason and detail are then reported as
// BRELLOG_REASON_NONE and 0, whatever the struct holds. Neither function that uses this is logged
// or can be given a status.
int tell(const fake::Failure &failure, const char **path, int *reason, uint64_t *detail) {
    *path = failure.path ? failure.path->c_str() : nullptr;
    *reason = failure.path ? failure.reason : BRELLOG_REASON_NONE;
    *detail = failure.path ? failure.detail : 0;
    return BRELLOG_OK;
}
}  // namespace
int brelLogLastFailure(const char **path, int *reason, uint64_t *detail) {
    return tell(fake::lastFailure, path, reason, detail);
}
int brelLogProblemFailure(uint64_t index, const char **path, int *reason, uint64_t *detail) {
    // The index refers to the scripted problems, so with two of them 0 and 1 are valid; beyond
    // that the outputs are not written.
    if (index >= fake::problems.size()) return BRELLOG_INVALID_ARGUMENT;
    auto found = fake::problemFailures.find(index);
    return tell(found != fake::problemFailures.end() ? found->second : fake::Failure(), path, reason, detail);
}

/* ---- host-wide settings ---- */
int brelLogAddJVMPathSetting(const char *path) { return logged("brelLogAddJVMPathSetting", shown(path)); }
int brelLogRemoveJVMPathSetting(void) { return logged("brelLogRemoveJVMPathSetting"); }
int brelLogGetJVMPathSetting(char **buffer) {
    return fake::hostWideGet("brelLogGetJVMPathSetting", fake::jvmPath, buffer);
}
int brelLogCfgSetToolsResDir(const char *directory) {
    // Shares the "brelLogCfg" prefix with the per-setting calls, so a search for that prefix
    // returns this host-wide call as well.
    return logged("brelLogCfgSetToolsResDir", shown(directory));
}
int brelLogCfgRemoveToolsResDir(void) { return logged("brelLogCfgRemoveToolsResDir"); }
int brelLogCfgGetToolsResDir(char **buffer) {
    return fake::hostWideGet("brelLogCfgGetToolsResDir", fake::toolsResDir, buffer);
}

}  // extern "C"
