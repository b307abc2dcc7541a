/* The listings as JSON documents for scripts (--json): the products with their names
 * and files and the host-wide settings, a product's originators and log sets, or one
 * record's settings, each telling whether it is stored or the default. And the writer
 * that prints every document of the tool. Whatever a listing reads before its first line
 * is read before anything is printed, so that a failure prints no document at all;
 * failures are told on standard error as in the text form.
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

namespace {

/* The value as dump writes it, nested at depth spaces: dump puts no newline into a
 * string (it escapes them), so every newline it writes starts a line of the structure. */
std::string dumped(const Json &value, size_t depth) {
    std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    std::string nested;
    nested.reserve(text.size());
    for (char c : text) {
        nested += c;
        if (c == '\n') nested.append(depth, ' ');
    }
    return ShownJson(nested);
}

void emit(const std::string &text) { fwrite(text.data(), 1, text.size(), stdout); }

void printKey(JsonOutput *out, const char *key) {
    emit((out->members ? ",\n  " : "\n  ") + dumped(Json(key), 0) + ": ");
    out->members = true;
}

}  // namespace

void JsonOpen(JsonOutput *out) {
    errno = 0;
    *out = {false, -1};
    emit("{");
    JsonMember(out, "version", JSON_SCHEMA_VERSION);
}

void JsonMember(JsonOutput *out, const char *key, const Json &value) {
    printKey(out, key);
    emit(dumped(value, 2));
}

void JsonArrayOpen(JsonOutput *out, const char *key) {
    printKey(out, key);
    emit("[");
    out->elements = 0;
}

void JsonElement(JsonOutput *out, const Json &value) {
    emit((out->elements++ > 0 ? ",\n    " : "\n    ") + dumped(value, 4));
}

void JsonArrayClose(JsonOutput *out) {
    emit(out->elements > 0 ? "\n  ]" : "]");
    out->elements = -1;
}

void JsonClose(JsonOutput *out) {
    emit(out->members ? "\n}\n" : "}\n");
    fflush(stdout);
    NoteOutputFailure(stdout);
}

void PrintJsonDocument(const Json &document) {
    JsonOutput out = {false, -1};
    errno = 0;
    emit("{");
    for (const auto &member : document.items()) JsonMember(&out, member.key().c_str(), member.value());
    JsonClose(&out);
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

/* The originators, read whole (an id each), and the log sets a piece at a time, the first
 * piece read before anything is printed. A later piece that cannot be read leaves the
 * document unclosed, so that no reader takes what came before it for the whole. */
int listTargets(uint64_t productId) {
    std::vector<uint64_t> originators;
    LogSetPiece piece;
    int status = ReadOriginatorIds(productId, originators);
    if (status == 0) status = FirstLogSets(productId, &piece);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    JsonOutput out;
    JsonOpen(&out);
    JsonMember(&out, "product", productId);
    JsonArrayOpen(&out, "originators");
    for (uint64_t originator : originators) JsonElement(&out, originator);
    JsonArrayClose(&out);
    JsonArrayOpen(&out, "logSets");
    for (;;) {
        for (uint64_t i = 0; i < piece.count; i++) JsonElement(&out, piece.names[i]);
        if (IsLastLogSetPiece(&piece)) break;
        status = NextLogSets(&piece);
        if (status != 0) {
            fflush(stdout);
            return PrintLibraryStatus(hresource.err, status);
        }
    }
    JsonArrayClose(&out);
    JsonClose(&out);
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
