/* --apply: the store made to hold what a state document says, all or nothing. The document
 * is read and checked whole before the store is touched; then, inside one unit of work,
 * each product is registered (again) where its names or path differ, each record it names
 * is read, given the document's settings by the tool's setting rule (and, when exclusive,
 * rid of those it does not name) and written when that changed it, the records, host-wide
 * settings and products that an exclusive document does not name are removed, and the
 * unit is committed only when the library refused none of it. What changed is reported per
 * product, as text or as JSON, and the exit status tells changed, unchanged and failed apart.
 * SPDX-License-Identifier: MIT */
#include <cstdlib>
#include <set>

#include "json_document.h"
#include "messages.h"
#include "operations.h"
#include "state_document.h"

namespace {

/* What happened to a product's registration. */
enum class Registration { Kept, Registered, RegisteredAgain, Unregistered };
/* What happened to a record. */
enum class RecordFate { Added, Changed, Removed };

struct RecordChange {
    bool logSet;
    uint64_t originatorId;
    std::string logSetName;
    RecordFate fate;
    std::vector<std::string> set;     /* keys whose stored value is new */
    std::vector<std::string> removed; /* keys no longer stored */
};

struct ProductChange {
    uint64_t id;
    Registration registration;
    std::vector<RecordChange> records;
};

struct Outcome {
    std::vector<std::string> hostSet;
    std::vector<std::string> hostRemoved;
    std::vector<ProductChange> products;
    std::vector<DocumentProblem> problems;
};

/* A product as the registry holds it. */
struct Registered {
    uint64_t id;
    std::vector<std::string> names;
    std::string path;
};

void refused(Outcome &outcome, const std::string &pointer, int status) {
    outcome.problems.push_back({pointer, FAULT_REFUSED, "", status});
}

/* Every change counts once: a registration, a record added or removed, a setting set or
 * removed in a record that stays, a host-wide setting. */
size_t changeCount(const Outcome &outcome) {
    size_t count = outcome.hostSet.size() + outcome.hostRemoved.size();
    for (const ProductChange &product : outcome.products) {
        count += product.registration != Registration::Kept;
        for (const RecordChange &record : product.records) {
            count += record.fate != RecordFate::Changed;
            if (record.fate != RecordFate::Removed) count += record.set.size() + record.removed.size();
        }
    }
    return count;
}

ProductChange &changeOf(Outcome &outcome, uint64_t productId) {
    for (ProductChange &product : outcome.products) {
        if (product.id == productId) return product;
    }
    outcome.products.push_back({productId, Registration::Kept, {}});
    return outcome.products.back();
}

/* ---- the store as it stands ---- */

int readRegistered(std::vector<Registered> &registered) {
    std::vector<uint64_t> ids;
    std::vector<char *> names;
    int status = ReadProducts(ids, names);
    for (size_t i = 0; status == 0 && i < ids.size(); i++) {
        char *path = nullptr;
        int found = GetProductCfgPath(GetBrelLogCfgLoc(), ids[i], &path);
        if (found != 0 && found != BRELLOG_NO_PATH) return found;
        registered.push_back({ids[i], NamesOf(names[i]), path ? path : ""});
        brelLogFree(path);
    }
    return status;
}

const Registered *findRegistered(const std::vector<Registered> &registered, uint64_t productId) {
    for (const Registered &product : registered) {
        if (product.id == productId) return &product;
    }
    return nullptr;
}

std::string joined(const std::vector<std::string> &names, const char *separator) {
    std::string text;
    for (const std::string &name : names) text += (text.empty() ? "" : separator) + name;
    return text;
}

/* ---- the changes ---- */

/* A registration whose names and path are the document's stays as it is. */
void registerProduct(const StateProduct &wanted, const Registered *current, Outcome &outcome) {
    if (current && current->names == wanted.names && current->path == wanted.path) return;
    int status = brelLogAddProductCfg(wanted.id, joined(wanted.names, ",").c_str(), wanted.path.c_str());
    if (status != 0) return refused(outcome, wanted.pointer, status);
    changeOf(outcome, wanted.id).registration = current ? Registration::RegisteredAgain : Registration::Registered;
}

int readRecord(uint64_t productId, const StateRecord &wanted, LogCfg &record) {
    return wanted.logSet ? brelLogReadlogsetCfg(productId, wanted.logSetName.c_str(), &record)
                         : brelLogReadCfg(productId, wanted.originatorId, &record);
}

int writeRecord(LogCfg &record, const StateRecord &wanted) {
    if (!wanted.logSet) return brelLogWriteCfg(record.productId, wanted.originatorId, &record);
    int status = brelLogWritelogSetCfg(record.productId, wanted.logSetName.c_str(), &record);
    return status == BRELLOG_LOGSET_STORED ? 0 : status;
}

bool named(const StateRecord &wanted, int settingId) {
    for (const StateSetting &setting : wanted.settings) {
        if (brelLogSettingId(setting.key.c_str()) == settingId) return true;
    }
    return false;
}

/* The document's settings applied by the tool's rule; when exclusive, every other stored
 * setting returned to its default. */
int changeRecord(LogCfg &record, const StateRecord &wanted, bool exclusive, Outcome &outcome) {
    for (const StateSetting &setting : wanted.settings) {
        SettingData data = {};
        data.settingId = brelLogSettingId(setting.key.c_str());
        data.value = const_cast<char *>(setting.value.c_str());
        int status = ApplySettingValue(&record, &data);
        if (status == VALUE_REJECTED || status < 0) status = BRELLOG_BAD_VALUE; /* the check let none through */
        if (status != 0) {
            refused(outcome, setting.pointer, status);
            return status;
        }
    }
    for (int settingId : RecordSettings(wanted.logSet)) {
        if (!exclusive || named(wanted, settingId) || brelLogCfgIsStored(&record, settingId) != 1) continue;
        int status = brelLogCfgRemoveSettings(&record, settingId);
        if (status != 0) {
            refused(outcome, wanted.pointer, status);
            return status;
        }
    }
    return 0;
}

/* What a change of the record did: the settings stored anew or with another value, and
 * those no longer stored. */
std::vector<ReportLine> linesOf(const LogCfg &record, bool logSet) {
    std::vector<ReportLine> lines;
    for (int settingId : RecordSettings(logSet)) lines.push_back(SettingLine(&record, settingId));
    return lines;
}

void compare(const std::vector<ReportLine> &before, const LogCfg &after, RecordChange &change) {
    for (const ReportLine &was : before) {
        int settingId = was.settingId;
        ReportLine now = SettingLine(&after, settingId);
        const char *key = brelLogSettingKey(settingId);
        if (now.stored && (!was.stored || was.value != now.value || was.present != now.present)) {
            change.set.push_back(key);
        } else if (was.stored && !now.stored) {
            change.removed.push_back(key);
        }
    }
}

void applyRecord(const StateProduct &product, const StateRecord &wanted, Outcome &outcome) {
    LogCfg record = {};
    int status = readRecord(product.id, wanted, record);
    bool existed = status == 0;
    if (status == BRELLOG_NO_RECORD) status = 0;
    if (status != 0) refused(outcome, wanted.pointer, status);
    std::vector<ReportLine> before = linesOf(record, wanted.logSet);
    if (status == 0) status = changeRecord(record, wanted, product.exclusive, outcome);
    RecordChange change = {wanted.logSet, wanted.originatorId, wanted.logSetName, existed ? RecordFate::Changed : RecordFate::Added, {}, {}};
    if (status == 0) compare(before, record, change);
    bool changed = !existed || !change.set.empty() || !change.removed.empty();
    if (status == 0 && changed) {
        status = writeRecord(record, wanted);
        if (status != 0) refused(outcome, wanted.pointer, status);
    }
    if (status == 0 && changed) changeOf(outcome, product.id).records.push_back(change);
    brelLogFreeCfg(&record);
}

bool namesOriginator(const StateProduct &product, uint64_t originatorId) {
    for (const StateRecord &record : product.records) {
        if (!record.logSet && record.originatorId == originatorId) return true;
    }
    return false;
}

bool namesLogSet(const StateProduct &product, const char *name) {
    for (const StateRecord &record : product.records) {
        if (record.logSet && record.logSetName == name) return true;
    }
    return false;
}

/* An exclusive product keeps only the originators and log sets that the document names. */
void removeUnnamedRecords(const StateProduct &product, Outcome &outcome) {
    std::vector<uint64_t> originators;
    std::vector<char *> logSets;
    int status = ReadOriginatorIds(product.id, originators);
    if (status == 0) status = ReadLogSetNames(product.id, logSets);
    if (status != 0) return refused(outcome, product.pointer, status);
    for (uint64_t originator : originators) {
        if (namesOriginator(product, originator)) continue;
        status = brelLogRemoveCfg(product.id, originator);
        if (status != 0) return refused(outcome, product.pointer, status);
        changeOf(outcome, product.id).records.push_back({false, originator, "", RecordFate::Removed, {}, {}});
    }
    for (const char *name : logSets) {
        if (namesLogSet(product, name)) continue;
        status = brelLogRemoveLogSetCfg(product.id, name);
        if (status != 0) return refused(outcome, product.pointer, status);
        changeOf(outcome, product.id).records.push_back({true, 0, name, RecordFate::Removed, {}, {}});
    }
}

void applyProduct(const StateProduct &product, const std::vector<Registered> &registered, Outcome &outcome) {
    size_t problems = outcome.problems.size();
    registerProduct(product, findRegistered(registered, product.id), outcome);
    if (outcome.problems.size() != problems) return; /* its records would be refused for it again */
    for (const StateRecord &record : product.records) applyRecord(product, record, outcome);
    if (product.exclusive) removeUnnamedRecords(product, outcome);
}

/* The host-wide settings named, and with an exclusive document no others. */
void applyHostWide(const StateDocument &document, Outcome &outcome) {
    char *values[2] = {nullptr, nullptr};
    int status = ReadHostWideValues(&values[0], &values[1]);
    if (status != 0) return refused(outcome, "/hostWide", status);
    const int ids[2] = {BRELLOG_SETTING_JVM_PATH, BRELLOG_SETTING_TOOLS_RESOURCE_DIR};
    for (int i = 0; i < 2 && status == 0; i++) {
        const StateSetting *wanted = nullptr;
        for (const StateSetting &setting : document.hostWide) {
            if (brelLogSettingId(setting.key.c_str()) == ids[i]) wanted = &setting;
        }
        bool jvmPath = ids[i] == BRELLOG_SETTING_JVM_PATH;
        if (wanted && (!values[i] || wanted->value != values[i])) {
            status = jvmPath ? brelLogAddJVMPathSetting(wanted->value.c_str()) : brelLogCfgSetToolsResDir(wanted->value.c_str());
            if (status != 0) refused(outcome, wanted->pointer, status);
            if (status == 0) outcome.hostSet.push_back(brelLogSettingKey(ids[i]));
        } else if (!wanted && values[i] && document.exclusive) {
            status = jvmPath ? brelLogRemoveJVMPathSetting() : brelLogCfgRemoveToolsResDir();
            if (status != 0) refused(outcome, "/hostWide", status);
            if (status == 0) outcome.hostRemoved.push_back(brelLogSettingKey(ids[i]));
        }
    }
    free(values[0]);
    free(values[1]);
}

bool namesProduct(const StateDocument &document, uint64_t productId) {
    for (const StateProduct &product : document.products) {
        if (product.id == productId) return true;
    }
    return false;
}

/* The registrations go last, so that a product registered before stays whole until then. */
void unregisterUnnamed(const StateDocument &document, const std::vector<Registered> &registered, Outcome &outcome) {
    for (const Registered &product : registered) {
        if (namesProduct(document, product.id)) continue;
        int status = brelLogRemoveProductCfg(product.id);
        if (status != 0) return refused(outcome, "/products", status);
        changeOf(outcome, product.id).registration = Registration::Unregistered;
    }
}

/* The position in the document of the product, or the document's end when it names none. */
size_t positionOf(const StateDocument &document, uint64_t productId) {
    size_t at = 0;
    while (at < document.products.size() && document.products[at].id != productId) at++;
    return at;
}

/* A name or path that a registered product of another id still holds when this product is
 * registered: that product is not in the document, or comes later in it. */
int heldElsewhere(const StateDocument &document, size_t at, const std::vector<Registered> &registered) {
    const StateProduct &wanted = document.products[at];
    for (const Registered &other : registered) {
        if (other.id == wanted.id || positionOf(document, other.id) < at) continue;
        if (!other.path.empty() && other.path == wanted.path) return BRELLOG_PATH_IN_USE;
        for (const std::string &name : wanted.names) {
            for (const std::string &held : other.names) {
                if (held == name) return BRELLOG_NAME_IN_USE;
            }
        }
    }
    return 0;
}

/* What the library would refuse of a registration, found before anything is changed: a
 * path that the trust rule refuses, or a name or path that another product holds. */
void checkRegistrations(const StateDocument &document, const std::vector<Registered> &registered, Outcome &outcome) {
    for (size_t at = 0; at < document.products.size(); at++) {
        const StateProduct &wanted = document.products[at];
        const Registered *current = findRegistered(registered, wanted.id);
        if (current && current->names == wanted.names && current->path == wanted.path) continue;
        int held = heldElsewhere(document, at, registered);
        if (held != 0) refused(outcome, wanted.pointer, held);
        const BrelLogProblem *problems = nullptr;
        uint64_t count = 0;
        if (brelLogCheckProductFile(wanted.path.c_str(), &problems, &count) != 0) continue;
        for (uint64_t i = 0; i < count; i++) {
            if (problems[i].status == BRELLOG_UNSAFE_PATH) refused(outcome, wanted.pointer + "/path", BRELLOG_UNSAFE_PATH);
        }
    }
}

/* Every change of the document, in the order in which each write leaves the store whole:
 * products and their records, the host-wide settings, then the registrations that go. */
void applyDocument(const StateDocument &document, Outcome &outcome) {
    std::vector<Registered> registered;
    int status = readRegistered(registered);
    if (status != 0) return refused(outcome, "", status);
    checkRegistrations(document, registered, outcome);
    if (!outcome.problems.empty()) return;
    for (const StateProduct &product : document.products) applyProduct(product, registered, outcome);
    applyHostWide(document, outcome);
    if (document.exclusive) unregisterUnnamed(document, registered, outcome);
}

/* ---- the report ---- */

/* A text of the document or the store as a message argument, shown as ShownText shows it. */
UChar *argument(const std::string &text) { return WholeMessageText(text.c_str()); }

void printProblem(const DocumentProblem &problem) {
    UChar *file = argument(gArgData.documentPath);
    UChar *what = problem.fault == FAULT_REFUSED ? LibraryStatusText(problem.status)
                                                 : DocumentFaultText(problem.fault, problem.detail.c_str());
    if (problem.pointer.empty()) {
        PrintMessage(hresource.err, "kylogcfg", MESSAGE_PROBLEM, "messages", TWO_TEXTS, file, what);
    } else {
        UChar *place = argument(problem.pointer);
        PrintMessage(hresource.err, "kylogcfg", MESSAGE_DOCUMENT_PROBLEM, "messages", THREE_TEXTS, file, place, what);
        free(place);
    }
    free(file);
    free(what);
}

void printRecord(uint64_t productId, const RecordChange &record) {
    int offset = record.logSet ? MESSAGE_LOG_SET_ADDED - MESSAGE_ORIGINATOR_ADDED : 0;
    UChar *name = argument(record.logSetName);
    auto print = [&](int message, const std::vector<std::string> &keys) {
        UChar *list = argument(joined(keys, ", "));
        if (record.logSet) {
            PrintMessage(hresource.out, "kylogcfg", message + offset, "messages", ID_TWO_TEXTS, productId, name, list);
        } else {
            PrintMessage(hresource.out, "kylogcfg", message, "messages", TWO_IDS_TEXT, productId, record.originatorId, list);
        }
        free(list);
    };
    if (record.fate == RecordFate::Added) print(MESSAGE_ORIGINATOR_ADDED, record.set);
    if (record.fate == RecordFate::Changed && !record.set.empty()) print(MESSAGE_ORIGINATOR_SET, record.set);
    if (record.fate == RecordFate::Changed && !record.removed.empty()) print(MESSAGE_ORIGINATOR_UNSET, record.removed);
    if (record.fate == RecordFate::Removed && record.logSet) {
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_ORIGINATOR_REMOVED + offset, "messages", ID_AND_TEXT, productId, name);
    } else if (record.fate == RecordFate::Removed) {
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_ORIGINATOR_REMOVED, "messages", TWO_IDS, productId, record.originatorId);
    }
    free(name);
}

void printKeys(int message, const std::vector<std::string> &keys) {
    if (keys.empty()) return;
    UChar *list = argument(joined(keys, ", "));
    PrintMessage(hresource.out, "kylogcfg", message, "messages", TEXT_ARG, list);
    free(list);
}

void printTextReport(const Outcome &outcome) {
    const int registrations[] = {0, MESSAGE_REGISTERED, MESSAGE_REGISTERED_AGAIN, MESSAGE_UNREGISTERED};
    for (const ProductChange &product : outcome.products) {
        int message = registrations[static_cast<int>(product.registration)];
        if (message != 0) PrintMessage(hresource.out, "kylogcfg", message, "messages", ID_ARG, product.id);
        for (const RecordChange &record : product.records) printRecord(product.id, record);
    }
    printKeys(MESSAGE_HOST_WIDE_SET, outcome.hostSet);
    printKeys(MESSAGE_HOST_WIDE_UNSET, outcome.hostRemoved);
    uint64_t count = changeCount(outcome);
    if (count == 0) return PrintHeading(gArgData.dryRun ? MESSAGE_WOULD_CHANGE_NOTHING : MESSAGE_ALREADY_HELD);
    PrintMessage(hresource.out, "kylogcfg", gArgData.dryRun ? MESSAGE_WOULD_APPLY : MESSAGE_APPLIED, "messages", ID_ARG, count);
}

Json recordAsJson(const RecordChange &record) {
    const char *const fates[] = {"added", "changed", "removed"};
    Json entry = record.logSet ? Json{{"name", record.logSetName}} : Json{{"id", record.originatorId}};
    entry["change"] = fates[static_cast<int>(record.fate)];
    entry["set"] = record.set;
    entry["removed"] = record.removed;
    return entry;
}

Json productAsJson(const ProductChange &product) {
    const char *const registrations[] = {nullptr, "registered", "registered-again", "unregistered"};
    const char *registration = registrations[static_cast<int>(product.registration)];
    Json entry = {{"id", product.id}, {"registration", registration ? Json(registration) : Json(nullptr)}};
    Json originators = Json::array();
    Json logSets = Json::array();
    for (const RecordChange &record : product.records) (record.logSet ? logSets : originators).push_back(recordAsJson(record));
    entry["originators"] = std::move(originators);
    entry["logSets"] = std::move(logSets);
    return entry;
}

Json problemAsJson(const DocumentProblem &problem) {
    return Json{{"pointer", problem.pointer},
                {"fault", DocumentFaultName(problem.fault)},
                {"detail", problem.fault == FAULT_REFUSED ? Json(nullptr) : Json(problem.detail)},
                {"status", problem.fault == FAULT_REFUSED ? Json(problem.status) : Json(nullptr)}};
}

/* The diff of every file the run changed or would change, one entry a file. */
Json filesAsJson(void) {
    Json files = Json::array();
    const BrelLogFileChange *changes = nullptr;
    uint64_t count = 0;
    if (brelLogGetChanges(&changes, &count) != 0) return files;
    for (uint64_t i = 0; i < count; i++) {
        const BrelLogFileChange &change = changes[i];
        files.push_back({{"path", change.path},
                         {"diff", UnifiedDiff(change.path, change.before, change.beforeLength, change.after, change.afterLength)}});
    }
    return files;
}

/* The report for scripts: applied is false when the document or a change was refused. */
void printJsonReport(const Outcome &outcome, bool applied) {
    Json report = JsonDocumentStart();
    report["format"] = "kylogcfg-apply-report";
    report["document"] = gArgData.documentPath;
    report["dryRun"] = gArgData.dryRun != 0;
    report["applied"] = applied;
    report["changed"] = applied && changeCount(outcome) != 0;
    report["changes"] = applied ? changeCount(outcome) : 0;
    report["hostWide"] = {{"set", applied ? outcome.hostSet : std::vector<std::string>()},
                          {"removed", applied ? outcome.hostRemoved : std::vector<std::string>()}};
    Json products = Json::array();
    for (const ProductChange &product : outcome.products) {
        if (applied) products.push_back(productAsJson(product));
    }
    report["products"] = std::move(products);
    Json problems = Json::array();
    for (const DocumentProblem &problem : outcome.problems) problems.push_back(problemAsJson(problem));
    report["problems"] = std::move(problems);
    if (gArgData.showDiff) report["files"] = applied ? filesAsJson() : Json::array();
    PrintJsonDocument(report);
}

/* Every problem is told, and the document refused as a whole. */
int refuse(const Outcome &outcome) {
    for (const DocumentProblem &problem : outcome.problems) printProblem(problem);
    PrintMessage(hresource.err, "kylogcfg", MESSAGE_DOCUMENT_REFUSED, "messages", ID_ARG, (uint64_t)outcome.problems.size());
    if (gArgData.json) printJsonReport(outcome, false);
    return KYLOG_STATUS_FAILED;
}

}  // namespace

int ApplyState(void) {
    Outcome outcome;
    std::string text;
    StateDocument document = {};
    if (ReadDocumentText(gArgData.documentPath, text, outcome.problems)) CheckStateDocument(text, document, outcome.problems);
    if (!outcome.problems.empty()) return refuse(outcome);
    int status = brelLogBeginChanges();
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    applyDocument(document, outcome);
    /* A refused change ends the run without a commit, which writes nothing of the unit. */
    if (!outcome.problems.empty()) return refuse(outcome);
    status = brelLogCommitChanges();
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    if (gArgData.json) {
        printJsonReport(outcome, true);
    } else {
        printTextReport(outcome);
    }
    return changeCount(outcome) == 0 ? 0 : KYLOG_STATUS_CHANGED;
}
