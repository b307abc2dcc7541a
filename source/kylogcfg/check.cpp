/* The store's check (--check): the problems the library finds, one line each with its
 * file, its line where known and what is wrong (for a bad line, why, and which key; for a
 * file that could not be read, a second line with the cause), at most
 * PROBLEMS_SHOWN_PER_FILE of each file and then how many more that file has, and a closing
 * line that counts them all; or, with --json, all that the library lists (at most
 * BRELLOG_CHECK_KEPT_PER_FILE of a file) and how many of each file it left out. With
 * --config FILE it checks that one product's file instead, registered or not. The run
 * fails when there is any problem.
 * SPDX-License-Identifier: MIT */
#include <stdlib.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "json_document.h"
#include "messages.h"
#include "operations.h"

namespace {

/* The names of the faults in a JSON document, by their number. */
const char *const FAULT_NAMES[] = {nullptr,         "outside-section", "not-a-key-line", "bad-header", "section-twice",
                                   "unknown-key",   "key-twice",       "bad-value",      "bad-quoting", "nul-byte"};
const int FAULT_COUNT = sizeof FAULT_NAMES / sizeof FAULT_NAMES[0];

bool KnownFault(int fault) { return fault > 0 && fault < FAULT_COUNT; }

/* The names of the causes in a JSON document, by the reason's number. */
const char *const REASON_NAMES[] = {nullptr,       "owner",          "group-writable", "others-writable", "hard-links",
                                    "link-back",   "too-many-links", "not-a-folder",   "missing",         "not-regular",
                                    "leased",      "too-large",      "system",         "damaged"};
const int REASON_COUNT = sizeof REASON_NAMES / sizeof REASON_NAMES[0];

/* Why the file of the problem at index could not be read; no path when there is no cause. */
LibraryFailure CauseOf(uint64_t index) {
    const char *path = nullptr;
    LibraryFailure cause = {"", BRELLOG_REASON_NONE, 0};
    if (brelLogProblemFailure(index, &path, &cause.reason, &cause.detail) == 0 && path) cause.path = path;
    return cause;
}

void PrintProblem(const BrelLogProblem &problem, uint64_t index) {
    UChar *path = WholeMessageText(problem.path ? problem.path : "");
    UChar *what = KnownFault(problem.fault) ? LineFaultText(problem.fault, problem.key) : LibraryStatusText(problem.status);
    if (problem.line != 0) {
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_PROBLEM_AT_LINE, "messages", TEXT_ID_TEXT, path, problem.line, what);
    } else {
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_PROBLEM, "messages", TWO_TEXTS, path, what);
    }
    free(path);
    free(what);
    PrintFailure(hresource.out, CauseOf(index));
}

/* The cause of a file that could not be read: the component it was about, the reason by
 * name and its number (uid, gid, errno, limit or line, as brellog(3) says); null for none. */
Json CauseAsJson(const LibraryFailure &cause) {
    if (cause.path.empty()) return Json(nullptr);
    bool known = cause.reason > 0 && cause.reason < REASON_COUNT;
    return Json{{"path", cause.path},
                {"reason", known ? Json(REASON_NAMES[cause.reason]) : Json(cause.reason)},
                {"detail", cause.detail}};
}

Json ProblemAsJson(const BrelLogProblem &problem, uint64_t index) {
    return Json{{"file", problem.path},
                {"line", problem.line != 0 ? Json(problem.line) : Json(nullptr)},
                {"status", problem.status},
                {"fault", KnownFault(problem.fault) ? Json(FAULT_NAMES[problem.fault]) : Json(nullptr)},
                {"key", problem.key ? Json(problem.key) : Json(nullptr)},
                {"cause", CauseAsJson(CauseOf(index))}};
}

/* Whether the library's entry is no problem but the number of a file's problems that its
 * list left out (in its line). */
bool LeftOut(const BrelLogProblem &problem) { return problem.fault == BRELLOG_FAULT_LEFT_OUT; }

/* How many problems there are: those listed, and those the library left out. */
uint64_t ProblemsIn(const BrelLogProblem *problems, uint64_t count) {
    uint64_t all = 0;
    for (uint64_t i = 0; i < count; i++) all += LeftOut(problems[i]) ? problems[i].line : 1;
    return all;
}

/* What was checked: the whole store with its number of products, or the one file; the
 * problems listed, and of each file with more than the library lists, how many it left out. */
void PrintJsonReport(const BrelLogProblem *problems, uint64_t count, const uint64_t *products) {
    Json document = JsonDocumentStart();
    document["checked"] = products ? "store" : "file";
    if (products) document["products"] = *products;
    if (!products) document["file"] = gArgData.configPath;
    document["sound"] = count == 0;
    Json list = Json::array();
    Json leftOut = Json::array();
    for (uint64_t i = 0; i < count; i++) {
        if (LeftOut(problems[i])) {
            leftOut.push_back({{"file", problems[i].path}, {"problems", problems[i].line}});
        } else {
            list.push_back(ProblemAsJson(problems[i], i));
        }
    }
    document["problems"] = list;
    document["leftOut"] = leftOut;
    PrintJsonDocument(document);
}

/* A file that another user writes could hold millions of bad lines, each with bytes
 * of that user's choice: a terminal is shown a screenful of each file at most. */
const uint64_t PROBLEMS_SHOWN_PER_FILE = 20;

/* The files with problems left out follow the problems, in the order they came; those
 * that the library left out of its list are among the ones counted. */
void PrintProblems(const BrelLogProblem *problems, uint64_t count) {
    std::unordered_map<std::string, uint64_t> perFile;
    std::vector<std::string> cut;
    for (uint64_t i = 0; i < count; i++) {
        std::string path = problems[i].path ? problems[i].path : "";
        uint64_t &seen = perFile[path];
        uint64_t before = seen;
        seen += LeftOut(problems[i]) ? problems[i].line : 1;
        if (!LeftOut(problems[i]) && seen <= PROBLEMS_SHOWN_PER_FILE) PrintProblem(problems[i], i);
        if (before <= PROBLEMS_SHOWN_PER_FILE && seen > PROBLEMS_SHOWN_PER_FILE) cut.push_back(path);
    }
    for (const std::string &path : cut) {
        UChar *shown = WholeMessageText(path.c_str());
        uint64_t more = perFile[path] - PROBLEMS_SHOWN_PER_FILE;
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_MORE_PROBLEMS, "messages", TEXT_AND_ID, shown, more);
        free(shown);
    }
}

void PrintTextReport(const BrelLogProblem *problems, uint64_t count, const uint64_t *products) {
    PrintProblems(problems, count);
    if (count != 0) {
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_PROBLEMS_FOUND, "messages", ID_ARG, ProblemsIn(problems, count));
    } else if (products) {
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_STORE_SOUND, "messages", ID_ARG, *products);
    } else {
        UChar *path = WholeMessageText(gArgData.configPath);
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_FILE_SOUND, "messages", TEXT_ARG, path);
        free(path);
    }
}

}  // namespace

int CheckStore(void) {
    const BrelLogProblem *problems = nullptr;
    uint64_t count = 0;
    uint64_t products = 0;
    bool oneFile = gArgData.configPath != NULL;
    int status = oneFile ? brelLogCheckProductFile(gArgData.configPath, &problems, &count)
                         : brelLogCheckStore(&problems, &count, &products);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    if (gArgData.json) {
        PrintJsonReport(problems, count, oneFile ? nullptr : &products);
    } else {
        PrintTextReport(problems, count, oneFile ? nullptr : &products);
    }
    return count == 0 ? 0 : KYLOG_STATUS_FAILED;
}
