/* The listings as one JSON document for scripts (--json): the products with their names
 * and files and the host-wide settings, a product's originators and log sets, or one
 * record's settings, each telling whether it is stored or the default. The document is
 * printed whole or not at all; failures are told on standard error as in the text form.
 * SPDX-License-Identifier: MIT */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "json_document.h"
#include "messages.h"
#include "operations.h"

/* The schema's version: a change that could break a reader raises it. */
static const int JSON_SCHEMA_VERSION = 1;

void PrintJsonDocument(const Json &document) {
    std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}

Json JsonDocumentStart(void) { return Json{{"version", JSON_SCHEMA_VERSION}}; }

namespace {

/* The names as a lookup sees them: split at commas, blanks around each trimmed. */
Json namesOf(const char *names) {
    Json list = Json::array();
    std::string all = names ? names : "";
    for (size_t start = 0; names && start <= all.size();) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        std::string name = all.substr(start, comma - start);
        size_t first = name.find_first_not_of(" \t\r");
        size_t last = name.find_last_not_of(" \t\r");
        if (first != std::string::npos) list.push_back(name.substr(first, last - first + 1));
        start = comma + 1;
    }
    return list;
}

Json pathOf(uint64_t productId) {
    char *path = nullptr;
    if (GetProductCfgPath(GetBrelLogCfgLoc(), productId, &path) != 0 || !path) return nullptr;
    Json text = path;
    brelLogFree(path);
    return text;
}

Json hostWideSetting(char *value) {
    Json setting = {{"value", value ? Json(value) : Json(nullptr)}, {"stored", value != nullptr}};
    free(value);
    return setting;
}

int listProducts(void) {
    uint64_t ids[PRODUCT_CAPACITY];
    char *names[PRODUCT_CAPACITY] = {};
    uint64_t count = 0;
    int status = brelLogGetAllProductsEx(ids, PRODUCT_CAPACITY, &count, names);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    Json products = Json::array();
    for (uint64_t i = 0; i < count; i++) {
        products.push_back({{"id", ids[i]}, {"names", namesOf(names[i])}, {"path", pathOf(ids[i])}});
    }
    char *jvmPath = nullptr;
    char *toolsResDir = nullptr;
    status = ReadHostWideSettings(&jvmPath, &toolsResDir);
    if (status != 0) return status;
    Json document = JsonDocumentStart();
    document["products"] = products;
    document["hostWide"] = {{brelLogSettingKey(BRELLOG_SETTING_JVM_PATH), hostWideSetting(jvmPath)},
                            {brelLogSettingKey(BRELLOG_SETTING_TOOLS_RESOURCE_DIR), hostWideSetting(toolsResDir)}};
    PrintJsonDocument(document);
    return 0;
}

int listTargets(uint64_t productId) {
    std::vector<uint64_t> originators;
    std::vector<std::string> logSets;
    int status = ReadProductTargets(productId, originators, logSets);
    if (status != 0) return status;
    Json document = JsonDocumentStart();
    document["product"] = productId;
    document["originators"] = originators;
    document["logSets"] = logSets;
    PrintJsonDocument(document);
    return 0;
}

Json settingsOf(const std::vector<ReportLine> &lines) {
    Json settings = Json::object();
    for (const ReportLine &line : lines) {
        Json value = line.present ? Json(line.value) : Json(nullptr);
        settings[brelLogSettingKey(line.settingId)] = {{"value", value}, {"stored", line.stored}};
    }
    return settings;
}

/* One record's settings; a log set not stored yet lists its defaults with its status, as
 * the text listing does. */
int listRecord(void) {
    std::vector<ReportLine> lines;
    Json document = JsonDocumentStart();
    document["product"] = gArgData.productId;
    int status = 0;
    if (gArgData.logSetName) {
        status = ReadLogSetReport(gArgData.productId, gArgData.logSetName, lines);
        document["logSet"] = gArgData.logSetName;
    } else {
        status = ReadOriginatorReport(gArgData.productId, gArgData.originatorId, lines);
        document["originator"] = gArgData.originatorId;
    }
    if (lines.empty()) return status;
    document["settings"] = settingsOf(lines);
    PrintJsonDocument(document);
    return status;
}

}  // namespace

int ListConfigurationJson(void) {
    switch (gArgData.operation) {
    case OP_LIST_PRODUCTS: return listProducts();
    case OP_LIST_ORIGINATORS: return listTargets(gArgData.productId);
    case OP_LIST_SETTINGS: return listRecord();
    default: return 0;
    }
}
