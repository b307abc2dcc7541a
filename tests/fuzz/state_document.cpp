/* Fuzz target state_document: the tool's reading of a state document (the parse that keeps
 * every member, and the check of the whole document with the setting rule), on any text.
 * A text it takes must say the same once written back in the format's plain form, and every
 * fault must name a known cause at a well-formed JSON pointer.
 * SPDX-License-Identifier: MIT */
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "state_document.h"

namespace {

using fuzz::check;
using Json = nlohmann::ordered_json;

Json settingsOf(const std::vector<StateSetting> &settings) {
    Json object = Json::object();
    for (const StateSetting &setting : settings) object[setting.key] = setting.value;
    return object;
}

/* The document as the format writes it, every member given. */
std::string plainForm(const StateDocument &document) {
    Json products = Json::array();
    for (const StateProduct &product : document.products) {
        Json originators = Json::array();
        Json logSets = Json::array();
        for (const StateRecord &record : product.records) {
            if (record.logSet) {
                logSets.push_back({{"name", record.logSetName}, {"settings", settingsOf(record.settings)}});
            } else {
                originators.push_back({{"id", record.originatorId}, {"settings", settingsOf(record.settings)}});
            }
        }
        products.push_back({{"id", product.id}, {"names", product.names}, {"path", product.path},
                            {"exclusive", product.exclusive}, {"originators", originators}, {"logSets", logSets}});
    }
    Json plain = {{"format", STATE_FORMAT}, {"version", STATE_VERSION}, {"exclusive", document.exclusive},
                  {"hostWide", settingsOf(document.hostWide)}, {"products", products}};
    return plain.dump();
}

/* "" or "/" pieces in which "~" is only ever "~0" or "~1". */
bool wellFormedPointer(const std::string &pointer) {
    if (!pointer.empty() && pointer[0] != '/') return false;
    for (size_t i = 0; i < pointer.size(); i++) {
        if (pointer[i] == '~' && (i + 1 == pointer.size() || (pointer[i + 1] != '0' && pointer[i + 1] != '1'))) return false;
    }
    return true;
}

void checkTaken(const StateDocument &document) {
    std::set<uint64_t> ids;
    for (const StateProduct &product : document.products) {
        check(ids.insert(product.id).second, "two products of one id were taken");
        check(product.id != 0 && product.id != UINT64_MAX, "an id that names nothing was taken");
        check(!product.names.empty() && !product.path.empty() && product.path[0] == '/', "a product without names or an absolute path was taken");
    }
    std::string plain = plainForm(document);
    StateDocument again;
    std::vector<DocumentProblem> problems;
    CheckStateDocument(plain, again, problems);
    check(problems.empty(), "the plain form of a document taken was refused");
    check(plainForm(again) == plain, "the plain form of a document taken reads as another document");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    StateDocument document;
    std::vector<DocumentProblem> problems;
    CheckStateDocument(text, document, problems);
    for (const DocumentProblem &problem : problems) {
        check(wellFormedPointer(problem.pointer), "a problem's place is no JSON pointer");
        check(std::string(DocumentFaultName(problem.fault)) != "unknown", "a problem of no known cause");
    }
    if (problems.empty()) checkTaken(document);
    return 0;
}
