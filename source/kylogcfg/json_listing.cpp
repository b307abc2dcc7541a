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


Json hostWideSetting(char *value) {
    Json setting = {{"value", value ? Json(value) : Json(nullptr)}, {"stored", value != nullptr}};
    free(value);
    return setting;
}

/* The document's text as dump writes it with the indent of two blanks, its lines shifted
 * right by depth blanks: a member of a document printed piece by piece. Only the
 * document's structure holds raw newlines; those in its strings are escaped. */
std::string dumpedAt(const Json &value, size_t depth) {
    std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    std::string shifted;
    for (char c : text) {
        shifted += c;
        if (c == '\n') shifted.append(depth, ' ');
    }
    return shifted;
}

/* A text as dump writes it: printable ASCII without quote or backslash as it is, between
 * quotes; any other text through dump itself, which escapes it and replaces what is not
 * UTF-8. */
void appendQuoted(std::string &out, const std::string &text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
            return;
        }
    }
    out += '"';
    out += text;
    out += '"';
}

/* One product as the whole document's dump lays it out at its place in "products". */
void appendProduct(std::string &out, uint64_t id, const char *names, const char *path) {
    out += "    {\n      \"id\": ";
    out += std::to_string(id);
    out += ",\n      \"names\": [";
    std::vector<std::string> list = NamesOf(names);
    for (size_t i = 0; i < list.size(); i++) {
        out += i == 0 ? "\n        " : ",\n        ";
        appendQuoted(out, list[i]);
    }
    out += list.empty() ? "],\n      \"path\": " : "\n      ],\n      \"path\": ";
    if (path) {
        appendQuoted(out, path);
    } else {
        out += "null";
    }
    out += "\n    }";
}

/* Writes what out holds, shown as PrintJsonDocument shows a whole document, once it holds
 * enough or when it is the last of the document. */
void printPieces(std::string &out, bool last) {
    if (out.size() < 65536 && !last) return;
    std::string shown = ShownJson(out);
    out.clear();
    errno = 0;
    fwrite(shown.data(), 1, shown.size(), stdout);
    if (last) fflush(stdout);
    NoteOutputFailure(stdout);
}

/* The products' document, printed product by product exactly as the whole document would
 * print: a store of a hundred thousand products is never one tree of JSON values.
 * Everything it holds is read before its first byte, so a failed read prints nothing. */
int listProducts(void) {
    std::vector<uint64_t> ids;
    std::vector<char *> names;
    std::vector<char *> paths;
    int status = ReadProductPaths(ids, names, paths);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    char *jvmPath = nullptr;
    char *toolsResDir = nullptr;
    status = ReadHostWideSettings(&jvmPath, &toolsResDir);
    if (status != 0) return status;
    Json hostWide = {{brelLogSettingKey(BRELLOG_SETTING_JVM_PATH), hostWideSetting(jvmPath)},
                     {brelLogSettingKey(BRELLOG_SETTING_TOOLS_RESOURCE_DIR), hostWideSetting(toolsResDir)}};
    std::string out = "{\n  \"version\": " + std::to_string(JSON_SCHEMA_VERSION) + ",\n  \"products\": [";
    for (size_t i = 0; i < ids.size(); i++) {
        out += i == 0 ? "\n" : ",\n";
        appendProduct(out, ids[i], names[i], paths[i]);
        printPieces(out, false);
    }
    out += ids.empty() ? "],\n  \"hostWide\": " : "\n  ],\n  \"hostWide\": ";
    out += dumpedAt(hostWide, 2);
    out += "\n}\n";
    printPieces(out, true);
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
