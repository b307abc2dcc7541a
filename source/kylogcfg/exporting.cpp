/* --export: the stored state of the store as one state document on standard output: the
 * host-wide settings that are set and, for every product (or those of --prodid), its id,
 * names, configuration path and each originator and log set with the settings it stores,
 * never a default. The reads take no lock and are made inside a snapshot, so that the
 * document is one committed state; a snapshot that a commit overtook is read again.
 * SPDX-License-Identifier: MIT */
#include <cstdlib>

#include "json_document.h"
#include "messages.h"
#include "operations.h"
#include "state_document.h"

namespace {

/* How often the whole store is read before the export gives up on a store that keeps changing. */
const int SNAPSHOT_ATTEMPTS = 5;

/* The settings the record holds, each in the form that --setting takes. A text marked as
 * stored but without a text (a log set's FileName) holds nothing to export. */
Json storedSettings(const LogCfg &record, bool logSet) {
    Json settings = Json::object();
    for (int settingId : RecordSettings(logSet)) {
        ReportLine line = SettingLine(&record, settingId);
        if (line.stored && line.present) settings[brelLogSettingKey(settingId)] = line.value;
    }
    return settings;
}

int readOriginators(uint64_t productId, Json &originators) {
    std::vector<uint64_t> ids;
    int status = ReadOriginatorIds(productId, ids);
    for (size_t i = 0; status == 0 && i < ids.size(); i++) {
        LogCfg record = {};
        status = brelLogReadCfg(productId, ids[i], &record);
        if (status == 0) originators.push_back({{"id", ids[i]}, {"settings", storedSettings(record, false)}});
        brelLogFreeCfg(&record);
    }
    return status;
}

int readLogSets(uint64_t productId, Json &logSets) {
    std::vector<char *> names;
    int status = ReadLogSetNames(productId, names);
    for (size_t i = 0; status == 0 && i < names.size(); i++) {
        LogCfg record = {};
        status = brelLogReadlogsetCfg(productId, names[i], &record);
        if (status == 0) logSets.push_back({{"name", names[i]}, {"settings", storedSettings(record, true)}});
        brelLogFreeCfg(&record);
    }
    return status;
}

int readProduct(uint64_t productId, const char *names, Json &product) {
    char *path = nullptr;
    int status = GetProductCfgPath(GetBrelLogCfgLoc(), productId, &path);
    if (status != 0) return status;
    product = {{"id", productId}, {"names", NamesOf(names)}, {"path", path}};
    brelLogFree(path);
    Json originators = Json::array();
    Json logSets = Json::array();
    status = readOriginators(productId, originators);
    if (status == 0) status = readLogSets(productId, logSets);
    product["originators"] = std::move(originators);
    product["logSets"] = std::move(logSets);
    return status;
}

Json hostWide(char *jvmPath, char *toolsResDir) {
    Json settings = Json::object();
    if (jvmPath) settings[brelLogSettingKey(BRELLOG_SETTING_JVM_PATH)] = jvmPath;
    if (toolsResDir) settings[brelLogSettingKey(BRELLOG_SETTING_TOOLS_RESOURCE_DIR)] = toolsResDir;
    free(jvmPath);
    free(toolsResDir);
    return settings;
}

/* Whether --prodid named the product; without --prodid every product is exported. */
bool exported(uint64_t productId) {
    if (gArgData.productIdCount == 0) return true;
    for (int i = 0; i < gArgData.productIdCount; i++) {
        if (gArgData.productIds[i] == productId) return true;
    }
    return false;
}

/* Every product named with --prodid must be registered. */
int checkNamed(const std::vector<uint64_t> &ids, uint64_t &failed) {
    for (int i = 0; i < gArgData.productIdCount; i++) {
        bool registered = false;
        for (uint64_t id : ids) registered = registered || id == gArgData.productIds[i];
        failed = gArgData.productIds[i];
        if (!registered) return BRELLOG_NO_PRODUCT;
    }
    failed = 0;
    return 0;
}

/* The whole state into document, printing nothing; failed names the product a failure came from. */
int readState(Json &document, uint64_t &failed) {
    failed = 0;
    char *jvmPath = nullptr;
    char *toolsResDir = nullptr;
    int status = ReadHostWideValues(&jvmPath, &toolsResDir);
    if (status != 0) return status;
    document = JsonDocumentStart();
    document["format"] = STATE_FORMAT;
    document["hostWide"] = hostWide(jvmPath, toolsResDir);
    std::vector<uint64_t> ids;
    std::vector<char *> names;
    status = ReadProducts(ids, names);
    if (status == 0) status = checkNamed(ids, failed);
    Json products = Json::array();
    for (size_t i = 0; status == 0 && i < ids.size(); i++) {
        if (!exported(ids[i])) continue;
        Json product;
        status = readProduct(ids[i], names[i], product);
        if (status != 0) failed = ids[i];
        products.push_back(std::move(product));
    }
    document["products"] = std::move(products);
    return status;
}

}  // namespace

int ExportState(void) {
    Json document;
    uint64_t failed = 0;
    int status = BRELLOG_FILE_CHANGED;
    for (int attempt = 0; attempt < SNAPSHOT_ATTEMPTS && status == BRELLOG_FILE_CHANGED; attempt++) {
        status = brelLogBeginSnapshot();
        if (status == 0) status = readState(document, failed);
        int ended = brelLogEndSnapshot();
        if (status == 0) status = ended;
    }
    if (status == BRELLOG_FILE_CHANGED) {
        PrintMessage(hresource.err, "kylogcfg", MESSAGE_EXPORT_UNSTEADY, "messages", ID_ARG, (uint64_t)SNAPSHOT_ATTEMPTS);
        return status;
    }
    if (status != 0) {
        PrintLibraryStatus(hresource.err, status);
        if (failed != 0) PrintMessage(hresource.err, "kylogcfg", MESSAGE_EXPORT_STOPPED, "messages", ID_ARG, failed);
        return status;
    }
    PrintJsonDocument(document);
    return 0;
}
