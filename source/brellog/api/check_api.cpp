/* The C call of the whole store's check: the problems found, handed out as a list that
 * the library owns until the next check or brelLog_cleanup.
 * SPDX-License-Identifier: MIT */
#include <vector>

#include "brellog.h"
#include "check.h"

using namespace brellog;

namespace {

struct Handed {
    std::vector<check::Problem> problems;
    std::vector<BrelLogProblem> list;
};

Handed &handed() {
    static Handed instance;
    return instance;
}

}  // namespace

extern "C" int brelLogCheckStore(const BrelLogProblem **problems, uint64_t *count, uint64_t *products) {
    if (!problems || !count || !products) return BRELLOG_INVALID_ARGUMENT;
    Handed &now = handed();
    now.problems = check::store(*products);
    now.list.clear();
    for (const check::Problem &problem : now.problems) now.list.push_back({problem.status, problem.path.c_str(), problem.line});
    *problems = now.list.data();
    *count = now.list.size();
    return BRELLOG_OK;
}
