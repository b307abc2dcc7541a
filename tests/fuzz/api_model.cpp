/* Fuzz target api_model: random sequences of the public calls on a private store, each
 * checked against a model of what the store holds. An input is a list of calls: products
 * registered under a few ids, names and paths (so that they meet), unregistered, read and
 * written (originators and log sets, registered or not), removed, their files deleted,
 * looked up by name, enumerated at every capacity, and runs ended with brelLog_cleanup at
 * any point. Any
 * status or value that differs from the model fails the input, as do a crash, a sanitizer
 * error and a leak. Each input starts from an empty store.
 * SPDX-License-Identifier: MIT */
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brellog.h"
#include "fuzz_support.h"

namespace {

// ---- what the calls may name ----

const uint64_t kProductIds[] = {1, 2, 3, 1001, 4242, UINT64_MAX};  // the last is never valid
const uint64_t kOriginatorIds[] = {1, 2, 5, BRELLOG_DEFAULT_ORIGINATOR, 0};  // 0 is never valid
// Every name in these tables begins with a letter, which is how lookUp tells a name from a number
// when it works out the expected id.
const char *const kProductNames[] = {"alpha", "beta", "gamma", "delta"};
const char *const kLogSets[] = {"Default", "audit", "trace"};
const char *const kOriginatorNames[] = {"n0", "n1", "n2"};
// Fewer paths than valid product ids, so registrations run into BRELLOG_PATH_IN_USE; since two
// products cannot share a path, at most four are registered at a time.
constexpr size_t kPaths = 4;
constexpr size_t kMostCalls = 48;  // per input: a store of a few products, yet quick to run
// The enumerations pass the exact number of entries as a capacity over arrays of this size, so it
// must stay above the largest number possible. Four registered files with at most four valid
// originators each give 16 records, and one file holds at most seven. Longer id tables or more
// paths raise these bounds.
constexpr size_t kRoom = 64;       // array slots for an enumeration, more than a store here holds

std::string gRoot;  // the private folder: the store and the products' files
// The products' files lie beside this folder, not in it, so emptyStore has to unlink them
// separately after removing the tree.
std::string gStore;

std::string pathAt(size_t index) { return gRoot + "/file" + std::to_string(index) + ".cfg"; }

// ---- the model ----

struct Originator {
    uint64_t id;
    int debugLevel;
    // No value means that no write has set the names yet; checkOriginator then expects an empty
    // string in the record.
    std::optional<std::string> names;  // OIDNames
};

struct LogSet {
    std::string name;
    std::string fileName;
};

// A configuration file, its records in the file's order (a new one goes at the end).
struct File {
    std::vector<Originator> originators;
    std::vector<LogSet> logSets;
    // The index points into originators or logSets, whichever the flag selects. An originator, a
    // log set and a second originator written in turn give (false, 0), (true, 0), (false, 1).
    std::vector<std::pair<bool, size_t>> order;  // (is a log set, index), in the file's order
};

struct Registration {
    uint64_t id;
    // The list exactly as it was passed, such as "alpha, beta"; listProducts compares it whole,
    // blanks included.
    std::string names;
    std::string path;
};

// The walk over a product's log set names in pieces that the library holds: the names of
// the version it started on.
struct Walk {
    bool open = false;
    uint64_t productId = 0;
    // Copies, so that log sets written or removed while the walk is open do not change what its
    // later pieces must give.
    std::vector<std::string> names;
};

struct Model {
    std::vector<Registration> registry;  // in the registry's order
    // Keyed by path and kept when a product is unregistered, so that a later registration of the
    // same path finds the records that the file still holds.
    std::map<std::string, File> files;   // every file the library created, registered or not
    Walk walk;                           // until the run ends
};

Model gModel;
int gDefaultDebugLevel = 0;  // what a record holds when nothing is stored
std::string gTrace;          // the calls of the input so far, printed when one differs

// The attribute relies on fuzz::fail not returning; callers go on to use pointers and counts that
// the failed check has ruled on.
[[noreturn]] void differs(const char *what) {
    fprintf(stderr, "calls of the input:\n%s", gTrace.c_str());
    fuzz::fail(what);
}

void expect(bool holds, const char *what) {
    if (!holds) differs(what);
}

void expectStatus(int status, int expected, const char *what) {
    if (status == expected) return;
    fprintf(stderr, "status %d where the model expects %d\n", status, expected);
    differs(what);
}

// Collected in memory and printed by differs alone. Each call is noted before its result is
// checked, so the last line printed is the call that differed.
void trace(const std::string &call) { gTrace += "  " + call + "\n"; }

// The pointer leads into the registry vector and is void after a push_back or an erase. Null means
// that the id is not registered.
Registration *registered(uint64_t id) {
    for (Registration &registration : gModel.registry) {
        if (registration.id == id) return &registration;
    }
    return nullptr;
}

// Null for an unregistered product. The pointer leads into a map, so it stays good when other
// files are added, and it changes the model's file directly.
File *fileOf(uint64_t productId) {
    Registration *registration = registered(productId);
    return registration ? &gModel.files[registration->path] : nullptr;
}

// Points into the vector, so a pointer taken before a record is added or erased must not be used
// afterwards.
Originator *originatorIn(File &file, uint64_t id) {
    for (Originator &originator : file.originators) {
        if (originator.id == id) return &originator;
    }
    return nullptr;
}

LogSet *logSetIn(File &file, const std::string &name) {
    for (LogSet &logSet : file.logSets) {
        if (logSet.name == name) return &logSet;
    }
    return nullptr;
}

bool validOriginator(uint64_t id) { return id != 0; }

// ---- the calls ----

struct Input {
    // Each helper draws from the same bytes, so the order of the draws and the sizes of the tables
    // decide what a saved input means; changing them makes it replay as other calls. Once the
    // bytes run out, a draw gives the lowest value of its range or the first entry of its table.
    FuzzedDataProvider data;
    uint64_t productId() { return data.PickValueInArray(kProductIds); }
    uint64_t originatorId() { return data.PickValueInArray(kOriginatorIds); }
    std::string productName() { return data.PickValueInArray(kProductNames); }
    std::string logSet() { return data.PickValueInArray(kLogSets); }
    size_t pathIndex() { return data.ConsumeIntegralInRange<size_t>(0, kPaths - 1); }
};

// Calls the library first, then works out the expected status from the registry as it was before
// the call, and changes the model after both agree.
void registerProduct(Input &in) {
    uint64_t id = in.productId();
    std::string names = in.productName();
    // The second name may repeat the first, as in "alpha, alpha"; the model accepts that, because
    // names are compared with those of other products and not within one list.
    if (in.data.ConsumeBool()) names += ", " + in.productName();
    std::string path = pathAt(in.pathIndex());
    trace("brelLogAddProductCfg(" + std::to_string(id) + ", \"" + names + "\", " + path + ")");
    int status = brelLogAddProductCfg(id, names.c_str(), path.c_str());

    int expected = BRELLOG_OK;
    // "alpha, beta" splits into "alpha" and " beta", whose blank the next line drops. Without a
    // comma, find gives npos and npos + 1 wraps to 0, so second becomes the whole list, equal to
    // first.
    std::string first = names.substr(0, names.find(',')), second = names.substr(names.find(',') + 1);
    second.erase(0, second.find_first_not_of(' '));
    for (const Registration &other : gModel.registry) {
        // The product's own entry is passed over, so it may be registered again on the same path
        // or moved to a free one.
        if (other.id != id && other.path == path) expected = BRELLOG_PATH_IN_USE;
    }
    for (const Registration &other : gModel.registry) {
        // A path already in use outranks a name in use, so the names are not looked at once the
        // path has decided the status.
        if (expected != BRELLOG_OK || other.id == id) continue;
        std::string otherFirst = other.names.substr(0, other.names.find(','));
        std::string otherSecond = other.names.substr(other.names.find(',') + 1);
        otherSecond.erase(0, otherSecond.find_first_not_of(' '));
        for (const std::string &mine : {first, second}) {
            if (mine == otherFirst || mine == otherSecond) expected = BRELLOG_NAME_IN_USE;
        }
    }
    // Set last so that it overrides both clashes: an invalid id is refused as such, even with a
    // path or name that another product has.
    if (id == UINT64_MAX) expected = BRELLOG_INVALID_ARGUMENT;
    expectStatus(status, expected, "a registration");
    // The status has been matched with the expected one by now, so a refused registration leaves
    // the model untouched.
    if (status != BRELLOG_OK) return;
    gModel.files[path];  // created when missing, adopted as it is when not
    // A product registered again keeps its place in the registry, on which the order of listings
    // and lookups depends. The file at its former path stays in gModel.files with its records.
    if (Registration *again = registered(id)) {
        *again = {id, names, path};
    } else {
        gModel.registry.push_back({id, names, path});
    }
}

// Only the registration goes from the model: the file keeps its records for the next product on
// that path, and an open walk over the product's log sets stays open.
void unregisterProduct(Input &in) {
    uint64_t id = in.productId();
    trace("brelLogRemoveProductCfg(" + std::to_string(id) + ")");
    int status = brelLogRemoveProductCfg(id);
    expectStatus(status, registered(id) ? BRELLOG_OK : BRELLOG_NO_PRODUCT, "an unregistration");
    gModel.registry.erase(std::remove_if(gModel.registry.begin(), gModel.registry.end(),
                                         [id](const Registration &r) { return r.id == id; }),
                          gModel.registry.end());
}

// A registered product's file may be deleted; the product stays registered, and its file
// reads as one without records until a write creates it again.
void deleteFile(Input &in) {
    std::string path = pathAt(in.pathIndex());
    trace("brelLogDeleteFile(" + path + ")");
    int status = brelLogDeleteFile(path.c_str());
    bool isRegistered = false;
    for (const Registration &registration : gModel.registry) isRegistered = isRegistered || registration.path == path;
    // The status depends on the registration and not on whether the file is there: deleting a
    // registered file twice succeeds twice, while the file of a product since unregistered is
    // refused and keeps its records.
    expectStatus(status, isRegistered ? BRELLOG_OK : BRELLOG_NOT_CONFIG_FILE, "a deletion of a file");
    if (isRegistered) gModel.files[path] = File();
}

// What a read of the originator must give: its status, and the debug level and names the
// record holds.
int expectedRead(uint64_t productId, uint64_t originatorId, int &level, std::optional<std::string> &names) {
    // Set before any check, because readOriginator compares the record after a failed read too,
    // and that record must hold the defaults.
    level = gDefaultDebugLevel;
    names.reset();
    // The originator id is judged before the product: id 0 with an unregistered product gives
    // BRELLOG_INVALID_ARGUMENT, not BRELLOG_NO_PRODUCT.
    if (!validOriginator(originatorId)) return BRELLOG_INVALID_ARGUMENT;
    File *file = fileOf(productId);
    if (!file) return BRELLOG_NO_PRODUCT;
    Originator *originator = originatorIn(*file, originatorId);
    if (!originator) return BRELLOG_NO_RECORD;
    level = originator->debugLevel;
    names = originator->names;
    return BRELLOG_OK;
}

void checkOriginator(const LogCfg &record, uint64_t productId, uint64_t originatorId, int level,
                     const std::optional<std::string> &names) {
    expect(record.productId == productId && record.originatorId == originatorId && record.isLogSet == 0 &&
               record.logSetName == nullptr,
           "an originator's record names another");
    expect(record.debugLevel == level, "an originator's debug level differs");
    // Must come before the comparison below, which reads the array as a string and would run past
    // its end without a terminator.
    expect(memchr(record.oidNames, '\0', sizeof record.oidNames) != nullptr, "OIDNames has no terminator");
    expect(record.oidNames == (names ? *names : std::string()), "an originator's OIDNames differ");
}

void readOriginator(Input &in) {
    uint64_t productId = in.productId(), originatorId = in.originatorId();
    trace("brelLogReadCfg(" + std::to_string(productId) + ", " + std::to_string(originatorId) + ")");
    LogCfg record;
    // The fill is neither zero nor a default, so a field that the read leaves unset shows up in
    // checkOriginator instead of passing by luck.
    memset(&record, 0xA5, sizeof record);  // as the caller's storage may be
    int status = brelLogReadCfg(productId, originatorId, &record);
    int level = 0;
    std::optional<std::string> names;
    expectStatus(status, expectedRead(productId, originatorId, level, names), "a read of an originator");
    // Checked whatever the status was: a refused read must still name the ids asked for and carry
    // the default level and empty names.
    checkOriginator(record, productId, originatorId, level, names);
    brelLogFreeCfg(&record);
}

// Edits as a caller would: read the record, change fields, write it back. The names are set in
// only some of the calls, which checks that names stored earlier survive a write that changes the
// level alone.
void writeOriginator(Input &in) {
    uint64_t productId = in.productId(), originatorId = in.originatorId();
    int level = in.data.ConsumeIntegralInRange(0, 6);
    std::optional<std::string> names;
    if (in.data.ConsumeBool()) names = in.data.PickValueInArray(kOriginatorNames);
    trace("read, set DebugLevel " + std::to_string(level) + (names ? " and OIDNames " + *names : "") +
          ", brelLogWriteCfg(" + std::to_string(productId) + ", " + std::to_string(originatorId) + ")");
    LogCfg record;
    memset(&record, 0, sizeof record);
    // The status is left unchecked, since a missing record is the usual start of a new one; for
    // refused ids the write below gives the status that counts.
    brelLogReadCfg(productId, originatorId, &record);
    expectStatus(brelLogCfgSetDebugLevel(&record, level), BRELLOG_OK, "a debug level set");
    if (names) expectStatus(brelLogCfgSetOIDNames(&record, names->c_str()), BRELLOG_OK, "an OIDNames set");
    int status = brelLogWriteCfg(productId, originatorId, &record);
    brelLogFreeCfg(&record);

    File *file = fileOf(productId);
    int expected = !validOriginator(originatorId) ? BRELLOG_INVALID_ARGUMENT : file ? BRELLOG_OK : BRELLOG_NO_PRODUCT;
    expectStatus(status, expected, "a write of an originator");
    if (status != BRELLOG_OK) return;
    Originator *originator = originatorIn(*file, originatorId);
    if (!originator) {
        // The index is the size before the push_back: with two originators present, the new one is
        // entered as (false, 2).
        file->order.emplace_back(false, file->originators.size());
        file->originators.push_back({originatorId, level, std::nullopt});
        // Taken after the push_back, which may have moved the vector's elements.
        originator = &file->originators.back();
    }
    originator->debugLevel = level;
    // Without new names the old ones stay in the model, because the record written back carried
    // those it was read with.
    if (names) originator->names = names;
}

void readLogSet(Input &in) {
    uint64_t productId = in.productId();
    std::string name = in.logSet();
    trace("brelLogReadlogsetCfg(" + std::to_string(productId) + ", " + name + ")");
    LogCfg record;
    memset(&record, 0xA5, sizeof record);
    int status = brelLogReadlogsetCfg(productId, name.c_str(), &record);
    File *file = fileOf(productId);
    LogSet *logSet = file ? logSetIn(*file, name) : nullptr;
    expectStatus(status, !file ? BRELLOG_NO_PRODUCT : logSet ? BRELLOG_OK : BRELLOG_NO_RECORD, "a read of a log set");
    // Holds for failed reads as well: the record names the log set asked for even when there is
    // none. The pointer is tested before the comparison reads it.
    expect(record.isLogSet == 1 && record.originatorId == 0 && record.logSetName && name == record.logSetName,
           "a log set's record names another");
    // A stored log set has a FileName, as writeLogSet sets one before each write, so null is
    // expected exactly when no record was found.
    expect(logSet ? record.fileName && logSet->fileName == record.fileName : record.fileName == nullptr,
           "a log set's FileName differs");
    brelLogFreeCfg(&record);
}

void writeLogSet(Input &in) {
    uint64_t productId = in.productId();
    std::string name = in.logSet();
    std::string fileName = "f" + std::to_string(in.data.ConsumeIntegralInRange(0, 9)) + ".log";
    trace("read, set FileName " + fileName + ", brelLogWritelogSetCfg(" + std::to_string(productId) + ", " + name +
          ")");
    LogCfg record;
    memset(&record, 0, sizeof record);
    brelLogReadlogsetCfg(productId, name.c_str(), &record);
    expectStatus(brelLogCfgSetLogsetFilename(&record, fileName.c_str()), BRELLOG_OK, "a FileName set");
    int status = brelLogWritelogSetCfg(productId, name.c_str(), &record);
    brelLogFreeCfg(&record);

    File *file = fileOf(productId);
    // A stored log set is reported as BRELLOG_LOGSET_STORED, where an originator's write gives
    // BRELLOG_OK.
    expectStatus(status, file ? BRELLOG_LOGSET_STORED : BRELLOG_NO_PRODUCT, "a write of a log set");
    if (!file) return;
    LogSet *logSet = logSetIn(*file, name);
    if (!logSet) {
        file->order.emplace_back(true, file->logSets.size());
        file->logSets.push_back({name, fileName});
    } else {
        // An overwritten log set keeps its place in the file's order; a new one goes to the end.
        logSet->fileName = fileName;
    }
}

// Drops the record from the file's order and renumbers the entries after it.
void dropFromOrder(File &file, bool isLogSet, size_t index) {
    auto &order = file.order;
    // The entry must be there, since erasing at end() is undefined. This holds as long as each
    // record added to a vector is entered in order as well.
    order.erase(std::find(order.begin(), order.end(), std::make_pair(isLogSet, index)));
    for (auto &entry : order) {
        // Entries of the other kind index another vector and stay as they are. Removing originator
        // 1 from (false, 0), (true, 0), (false, 1), (false, 2) leaves (false, 0), (true, 0),
        // (false, 1).
        if (entry.first == isLogSet && entry.second > index) --entry.second;
    }
}

void removeRecord(Input &in) {
    uint64_t productId = in.productId();
    bool logSet = in.data.ConsumeBool();
    File *file = fileOf(productId);
    // The status for a record that is not there; the branches below replace it when the record is
    // found or the originator id is invalid.
    int status = 0, expected = file ? BRELLOG_NO_RECORD : BRELLOG_NO_PRODUCT;
    if (logSet) {
        std::string name = in.logSet();
        trace("brelLogRemoveLogSetCfg(" + std::to_string(productId) + ", " + name + ")");
        status = brelLogRemoveLogSetCfg(productId, name.c_str());
        LogSet *found = file ? logSetIn(*file, name) : nullptr;
        if (found) {
            expected = BRELLOG_OK;
            // The index has to be computed before the erase, which makes found unusable.
            size_t index = static_cast<size_t>(found - file->logSets.data());
            file->logSets.erase(file->logSets.begin() + static_cast<long>(index));
            dropFromOrder(*file, true, index);
        }
    } else {
        uint64_t originatorId = in.originatorId();
        trace("brelLogRemoveCfg(" + std::to_string(productId) + ", " + std::to_string(originatorId) + ")");
        status = brelLogRemoveCfg(productId, originatorId);
        Originator *found = file ? originatorIn(*file, originatorId) : nullptr;
        // An invalid id overrides a missing product too, in line with reads and writes. No record
        // with that id is ever stored in the model, so found is null here.
        if (!validOriginator(originatorId)) expected = BRELLOG_INVALID_ARGUMENT;
        if (found) {
            expected = BRELLOG_OK;
            size_t index = static_cast<size_t>(found - file->originators.data());
            file->originators.erase(file->originators.begin() + static_cast<long>(index));
            dropFromOrder(*file, false, index);
        }
    }
    expectStatus(status, expected, "a removal of a record");
}

// ---- lookups ----

bool holdsName(const std::string &list, const std::string &name) {
    // For "alpha, beta", of 11 characters, the first part ends at the comma at 5 and the second
    // runs from 6 to 11; start then becomes 12 and the loop ends.
    for (size_t start = 0; start <= list.size();) {
        // The minimum turns npos, for the last part, into the end of the list; without it, comma +
        // 1 would wrap to 0 and the loop would start over.
        size_t comma = std::min(list.find(',', start), list.size());
        std::string part = list.substr(start, comma - start);
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        if (part == name) return true;
        start = comma + 1;
    }
    return false;
}

void lookUp(Input &in) {
    bool product = in.data.ConsumeBool();
    std::string name = product ? in.productName() : in.data.PickValueInArray(kOriginatorNames);
    // Product ids serve as numbers for both kinds of lookup, whether or not they are registered.
    if (in.data.ConsumeIntegralInRange(0, 7) == 0) name = std::to_string(in.productId());  // a number names itself
    trace(std::string("brelLogLookUpId(") + name + (product ? ", product)" : ", originator)"));
    uint64_t id = 0;
    int status = brelLogLookUpId(name.c_str(), product ? BRELLOG_KIND_PRODUCT : BRELLOG_KIND_ORIGINATOR, &id);
    // A name that nobody holds is not an error: the status is still BRELLOG_OK and the id is
    // BRELLOG_ID_NOT_FOUND.
    expectStatus(status, BRELLOG_OK, "a lookup");
    uint64_t expected = BRELLOG_ID_NOT_FOUND;
    if (isdigit(static_cast<unsigned char>(name[0]))) {
        // A number is its own answer without a look at the registry, so "4242" gives 4242 even in
        // an empty store.
        expected = std::stoull(name);
    } else if (product) {
        for (const Registration &r : gModel.registry) {
            if (expected == BRELLOG_ID_NOT_FOUND && holdsName(r.names, name)) expected = r.id;
        }
    } else {
        // Several originators may share a name, so the order decides: the first match wins, by
        // registry order and then by the order within each file. Log set entries are passed over.
        for (const Registration &r : gModel.registry) {
            const File &file = gModel.files[r.path];
            for (const auto &entry : file.order) {
                if (expected != BRELLOG_ID_NOT_FOUND || entry.first) continue;
                const Originator &o = file.originators[entry.second];
                if (o.names && holdsName(*o.names, name)) expected = o.id;
            }
        }
    }
    expect(id == expected, "a lookup found another id");
    expect(brelLogGetIdFromName(name.c_str(), product ? BRELLOG_KIND_PRODUCT : BRELLOG_KIND_ORIGINATOR) == expected,
           "brelLogGetIdFromName differs from brelLogLookUpId");
}

void productPath(Input &in) {
    uint64_t id = in.productId();
    trace("GetProductCfgPath(" + std::to_string(id) + ")");
    char *path = nullptr;
    int status = GetProductCfgPath(GetBrelLogCfgLoc(), id, &path);
    Registration *registration = registered(id);
    expectStatus(status, registration ? BRELLOG_OK : BRELLOG_NO_PRODUCT, "a path of a product");
    // After a failure the pointer must be null, not merely left alone by the caller.
    expect(registration ? path && registration->path == path : path == nullptr, "a product's path differs");
    brelLogFree(path);
}

// ---- enumerations ----

// The capacity a call gets: enough, one short, none, or no array at all (to learn the number).
struct Capacity {
    bool array;
    uint64_t slots;
};

Capacity capacityFor(Input &in, size_t needed) {
    switch (in.data.ConsumeIntegralInRange(0, 3)) {
    case 0: return {false, 0};
    // With nothing to deliver, one short would wrap to a huge capacity, so it becomes 0; the call
    // then has an array without slots and must succeed with a count of 0.
    case 1: return {true, needed > 0 ? needed - 1 : 0};
    case 2: return {true, needed};
    default: return {true, kRoom};
    }
}

// What an enumeration of `needed` entries must answer for the capacity; true when the
// entries were delivered and are to be compared.
bool checkCapacity(int status, int failure, uint64_t count, size_t needed, const Capacity &capacity) {
    // A failure such as a missing product outranks the capacity, so it is expected with and
    // without an array.
    if (failure != BRELLOG_OK) {
        expectStatus(status, failure, "an enumeration");
        expect(count == 0, "a failed enumeration has a count");
        return false;
    }
    if (!capacity.array) {
        expectStatus(status, BRELLOG_OK, "an enumeration without an array");
        expect(count == needed, "an enumeration without an array tells another number");
        return false;
    }
    // Delivery is all or nothing: three entries for two slots give BRELLOG_TOO_MANY_RECORDS and a
    // count of 0, not the first two.
    if (needed > capacity.slots) {
        expectStatus(status, BRELLOG_TOO_MANY_RECORDS, "an enumeration past its capacity");
        expect(count == 0, "an enumeration past its capacity delivered some");
        return false;
    }
    expectStatus(status, BRELLOG_OK, "an enumeration");
    expect(count == needed, "an enumeration delivered another number");
    return true;
}

void listProducts(Input &in) {
    Capacity capacity = capacityFor(in, gModel.registry.size());
    trace("brelLogGetAllProductsEx(capacity " + std::to_string(capacity.slots) + (capacity.array ? ")" : ", no array)"));
    // The count starts at a number above kRoom, which no right answer can equal, so a call that
    // does not set it is caught.
    uint64_t ids[kRoom], count = 99;
    char *names[kRoom];
    int status = brelLogGetAllProductsEx(capacity.array ? ids : nullptr, capacity.slots, &count, names);
    if (!checkCapacity(status, BRELLOG_OK, count, gModel.registry.size(), capacity)) return;
    for (size_t i = 0; i < count; ++i) {
        expect(ids[i] == gModel.registry[i].id, "the products are listed in another order");
        expect(names[i] && gModel.registry[i].names == names[i], "a product's names differ");
    }
}

void listOriginators(Input &in) {
    uint64_t productId = in.productId();
    File *file = fileOf(productId);
    size_t needed = file ? file->originators.size() : 0;
    Capacity capacity = capacityFor(in, needed);
    trace("brelLogGetAllOriginators(" + std::to_string(productId) + ", capacity " + std::to_string(capacity.slots) +
          (capacity.array ? ")" : ", no array)"));
    uint64_t ids[kRoom], count = 99;
    int status = brelLogGetAllOriginators(productId, capacity.array ? ids : nullptr, capacity.slots, &count);
    // A null file makes checkCapacity return false, so the loop below may use the pointer.
    if (!checkCapacity(status, file ? BRELLOG_OK : BRELLOG_NO_PRODUCT, count, needed, capacity)) return;
    size_t at = 0;
    for (const auto &entry : file->order) {
        // The place in ids advances for originators alone: with a log set first in the file, the
        // originator after it is still ids[0].
        if (!entry.first) expect(ids[at++] == file->originators[entry.second].id, "the originators differ");
    }
}

// A delivered record is the one the model holds at that place of the file.
void checkRecordAt(const LogCfg &record, uint64_t productId, const File &file, std::pair<bool, size_t> entry) {
    expect(record.productId == productId, "a delivered record names another product");
    if (entry.first) {
        const LogSet &logSet = file.logSets[entry.second];
        expect(record.isLogSet == 1 && record.logSetName && logSet.name == record.logSetName,
               "a delivered log set differs");
        expect(record.fileName && logSet.fileName == record.fileName, "a delivered log set's FileName differs");
        return;
    }
    const Originator &originator = file.originators[entry.second];
    checkOriginator(record, productId, originator.id, originator.debugLevel, originator.names);
}

void listRecords(Input &in) {
    uint64_t productId = in.productId();
    File *file = fileOf(productId);
    size_t needed = file ? file->order.size() : 0;
    Capacity capacity = capacityFor(in, needed);
    trace("brelLogReadProdIDCfg(" + std::to_string(productId) + ", capacity " + std::to_string(capacity.slots) +
          (capacity.array ? ")" : ", no array)"));
    LogCfg *records[kRoom];
    uint64_t count = 99;
    // Delivers originators and log sets together in the file's order, so the number needed is the
    // size of order and not of either vector.
    int status = brelLogReadProdIDCfg(nullptr, productId, capacity.slots, capacity.array ? records : nullptr, &count);
    if (!checkCapacity(status, file ? BRELLOG_OK : BRELLOG_NO_PRODUCT, count, needed, capacity)) return;
    for (size_t i = 0; i < count; ++i) checkRecordAt(*records[i], productId, *file, file->order[i]);
}

void listAllOriginators(Input &in) {
    std::vector<std::pair<uint64_t, std::pair<bool, size_t>>> expected;  // product, entry
    for (const Registration &r : gModel.registry) {
        for (const auto &entry : gModel.files[r.path].order) {
            // Log sets are left out of this enumeration; the originators of all registered
            // products follow one another in registry order.
            if (!entry.first) expected.push_back({r.id, entry});
        }
    }
    Capacity capacity = capacityFor(in, expected.size());
    trace("brelLogReadAllCfg(capacity " + std::to_string(capacity.slots) + (capacity.array ? ")" : ", no array)"));
    LogCfg *records[kRoom];
    uint64_t count = 99;
    int status = brelLogReadAllCfg(nullptr, capacity.slots, capacity.array ? records : nullptr, &count);
    if (!checkCapacity(status, BRELLOG_OK, count, expected.size(), capacity)) return;
    for (size_t i = 0; i < count; ++i) {
        const Registration *r = registered(expected[i].first);
        checkRecordAt(*records[i], r->id, gModel.files[r->path], expected[i].second);
        brelLogFreeCfg(records[i]);  // as a caller that edits them all does
    }
}

// A piece of log set names: from the version the open walk of the product started on when it
// goes on, else from the file as it is now, which starts the walk.
void listLogSetPiece(Input &in) {
    uint64_t productId = in.productId();
    // A file here holds at most three log sets, so starts up to 5 also cover pieces that begin at
    // or past the end.
    uint64_t first = in.data.ConsumeIntegralInRange<uint64_t>(0, 5);
    uint64_t capacity = in.data.ConsumeIntegralInRange<uint64_t>(1, 3);
    trace("brelLogGetLogSetsFrom(" + std::to_string(productId) + ", " + std::to_string(first) + ", capacity " +
          std::to_string(capacity) + ")");
    Walk &walk = gModel.walk;
    // A start of 0, another product or no open walk begins anew from the present file. If that
    // product is not registered, the walk before it is dropped as well.
    if (first == 0 || !walk.open || walk.productId != productId) {
        walk = Walk();
        if (File *file = fileOf(productId)) {
            walk = {true, productId, {}};
            for (const auto &entry : file->order) {
                if (entry.first) walk.names.push_back(file->logSets[entry.second].name);
            }
        }
    }
    // As many slots as the largest capacity drawn above; the two have to change together.
    char *names[3];
    uint64_t count = 99;
    int status = brelLogGetLogSetsFrom(productId, first, names, capacity, &count);
    if (!walk.open) {
        expectStatus(status, BRELLOG_NO_PRODUCT, "a piece of a product without a file");
        expect(count == 0, "a failed piece has a count");
        return;
    }
    expectStatus(status, BRELLOG_OK, "a piece of log set names");
    // Guards the unsigned subtraction when the start lies past the end. Three names from 2 on
    // leave one, so a capacity of 3 delivers one; from 5 on, none are left and the call still
    // succeeds.
    size_t left = first < walk.names.size() ? walk.names.size() - first : 0;
    expect(count == std::min<uint64_t>(capacity, left), "a piece of log set names holds another number");
    for (uint64_t i = 0; i < count && i < capacity; ++i) {
        expect(walk.names[first + i] == names[i], "a piece of log set names differs");
    }
}

// Forgets the open walk but keeps registry and files in the model, so the calls that follow check
// that what was stored outlasts the end of a run.
void endRun(Input &) {
    gModel.walk = Walk();
    trace("brelLog_cleanup(1)");
    expectStatus(brelLog_cleanup(1), BRELLOG_OK, "an end of a run");
}

// One call, as the next byte picks it; the reads, writes and registrations come more often.
void nextCall(Input &in) {
    // Twenty equal chances: calls with two labels come up twice as often as the rest, and the
    // default stands for 19.
    switch (in.data.ConsumeIntegralInRange(0, 19)) {
    case 0: case 1: registerProduct(in); break;
    case 2: unregisterProduct(in); break;
    case 3: case 4: readOriginator(in); break;
    case 5: case 6: writeOriginator(in); break;
    case 7: readLogSet(in); break;
    case 8: writeLogSet(in); break;
    case 9: removeRecord(in); break;
    case 10: case 11: lookUp(in); break;
    case 12: productPath(in); break;
    case 13: listProducts(in); break;
    case 14: listOriginators(in); break;
    case 15: listRecords(in); break;
    case 16: listAllOriginators(in); break;
    case 17: deleteFile(in); break;
    case 18: listLogSetPiece(in); break;
    default: endRun(in); break;
    }
}

// ---- set-up ----

void emptyStore() {
    // Ends the run of the previous input before its files go, so that the library does not carry
    // its state over into the new store.
    brelLog_cleanup(1);
    fuzz::removeTree(gStore);
    // The result is ignored, since most inputs do not create a file at each path.
    for (size_t i = 0; i < kPaths; ++i) unlink(pathAt(i).c_str());
    gModel = Model();
    gTrace.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    gRoot = fuzz::makePrivateFolder("api_model");
    gStore = gRoot + "/store";
    // Has to be set before the first library call, so that the store used is the private one.
    setenv("BRELLOG_CONFIG_DIR", gStore.c_str(), 1);
    LogCfg defaults;
    memset(&defaults, 0, sizeof defaults);
    // The status is not checked, as no product is registered yet; what matters is the debug level
    // that such a read fills in, which the model then expects wherever no record is found.
    brelLogReadCfg(1, 1, &defaults);  // an empty store: the defaults
    gDefaultDebugLevel = defaults.debugLevel;
    brelLogFreeCfg(&defaults);
    brelLog_cleanup(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    emptyStore();
    Input in{FuzzedDataProvider(data, size)};
    // The check for remaining bytes stops an exhausted input from repeating the call that the
    // lowest draw picks, up to the limit.
    for (size_t calls = 0; calls < kMostCalls && in.data.remaining_bytes() > 0; ++calls) {
        nextCall(in);
    }
    // Lets the library release what it holds before the input ends, so that a leak check after it
    // reports real leaks.
    brelLog_cleanup(1);
    return 0;
}
