/* The whole store's check (--check): every problem the library finds, one line each with
 * its file, its line where known and what is wrong, then a closing line; the run fails
 * when there is any problem.
 * SPDX-License-Identifier: MIT */
#include <stdlib.h>

#include "messages.h"
#include "operations.h"

namespace {

void PrintProblem(const BrelLogProblem &problem) {
    UChar *path = WholeMessageText(problem.path);
    UChar *what = LibraryStatusText(problem.status);
    if (problem.line != 0) {
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_PROBLEM_AT_LINE, "messages", TEXT_ID_TEXT, path, problem.line, what);
    } else {
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_PROBLEM, "messages", TWO_TEXTS, path, what);
    }
    free(path);
    free(what);
}

}  // namespace

int CheckStore(void) {
    const BrelLogProblem *problems = nullptr;
    uint64_t count = 0;
    uint64_t products = 0;
    int status = brelLogCheckStore(&problems, &count, &products);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    for (uint64_t i = 0; i < count; i++) PrintProblem(problems[i]);
    if (count == 0) {
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_STORE_SOUND, "messages", ID_ARG, products);
        return 0;
    }
    PrintMessage(hresource.out, "kylogcfg", MESSAGE_PROBLEMS_FOUND, "messages", ID_ARG, count);
    return KYLOG_STATUS_FAILED;
}
