/* The listings as one JSON document for scripts (--json): the products with their names
 * and files and the host-wide settings, a product's originators and log sets, or one
 * record's settings, each telling whether it is stored or the default. The document is
 * printed whole or not at all; failures are told on standard error as in the text form.
 * SPDX-License-Identifier: MIT */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "json_document.h"
#include "messages.h"
#include "operations.h"
#include "shown.h"

/* The schema's version: a change that could break a reader raises it. */
static const int JSON_SCHEMA_VERSION = 1;

void PrintJsonDocument(const Json &document) {
    std::string text = ShownJson(document.dump(2, ' ', false, Json::error_handler_t::replace));
    text += '\n';
    errno = 0;
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
    NoteOutputFailure(stdout);
}

Json JsonDocumentStart(void) { return Json{{"version", JSON_SCHEMA_VERSION}}; }

namespace {

/* The names as a lookup sees them. */
Json namesOf(const char *names) { return Json(NamesOf(names)); }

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
    std::vector<uint64_t> ids;
    std::vector<char *> names;
    int status = ReadProducts(ids, names);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    Json products = Json::array();
    for (size_t i = 0; i < ids.size(); i++) {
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
    std::vector<char *> logSets;
    int status = ReadProductTargets(productId, originators, logSets);
    if (status != 0) return status;
    Json document = JsonDocumentStart();
    document["product"] = productId;
    document["originators"] = originators;
    Json &names = document["logSets"] = Json::array();
    for (const char *logSet : logSets) names.push_back(logSet);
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

/* The record's identity as the record listing gives it, or the host, with the values asked for. */
void PrintValuesJson(const std::vector<ReportLine> &lines) {
    Json document = JsonDocumentStart();
    if (gArgData.operation == OP_LIST_PRODUCTS) {
        document["hostWide"] = settingsOf(lines);
    } else {
        document["product"] = gArgData.productId;
        if (gArgData.logSetName) {
            document["logSet"] = gArgData.logSetName;
        } else {
            document["originator"] = gArgData.originatorId;
        }
        document["settings"] = settingsOf(lines);
    }
    PrintJsonDocument(document);
}

int ListConfigurationJson(void) {
    switch (gArgData.operation) {
    case OP_LIST_PRODUCTS: return listProducts();
    case OP_LIST_ORIGINATORS: return listTargets(gArgData.productId);
    case OP_LIST_SETTINGS: return listRecord();
    default: return 0;
    }
}
