/* The C calls that belong to the run as a whole: the end of a run, which lets go of
 * everything the library handed out to the calling thread (and, when no other thread uses
 * the library, of all it holds), the units of changes and the snapshots, what the run's
 * changes do with the files and the list of them, the backups of the files and the list of
 * them, the whole store's check, the store's location (and the choice of it), and the
 * memory calls.
 * SPDX-License-Identifier: MIT */
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "boundary.h"
#include "brellog.h"
#include "check.h"
#include "enumerations.h"
#include "owned.h"
#include "registry.h"
#include "resolve.h"
#include "session.h"
#include "versioned.h"

using namespace brellog;

namespace {

// A problem as the library of 3.4 handed it out: a product built against that header walks
// brelLogCheckStore's list with this stride.
struct ProblemOf34 {
    int status;
    const char *path;
    uint64_t line;
};
static_assert(sizeof(ProblemOf34) == 24 && offsetof(ProblemOf34, path) == 8 && offsetof(ProblemOf34, line) == 16,
              "the layout of BrelLogProblem in 3.4");

// The lists that brelLogGetChanges, brelLogGetBackups and brelLogCheckStore handed out last
// to this thread, with the values their entries point into; all go at its brelLog_cleanup.
struct Handed {
    std::vector<session::Change> changes;
    std::vector<BrelLogFileChange> changeList;
    std::vector<session::Copy> copies;
    std::vector<BrelLogBackup> copyList;
    std::vector<check::Problem> problems;
    std::vector<BrelLogProblem> problemList;
    std::vector<ProblemOf34> problemListOf34;
};

Handed &handed() {
    thread_local Handed instance;
    return instance;
}

void setText(const std::optional<std::string> &text, const char *&pointer, size_t &length) {
    pointer = text ? text->c_str() : nullptr;
    length = text ? text->size() : 0;
}

int cleanup() {
    // Everything the run held is let go together.
    resolve::ClosingBatch closing;
    owned::releaseAll();
    enumerations::releaseWalk();
    handed() = Handed();
    if (session::release()) registry::release();
    return BRELLOG_OK;
}

int setChangeMode(int mode) {
    switch (mode) {
    case BRELLOG_CHANGES_WRITE: session::setChangeMode(session::ChangeMode::Write); break;
    case BRELLOG_CHANGES_RECORD: session::setChangeMode(session::ChangeMode::Record); break;
    case BRELLOG_CHANGES_DRY_RUN: session::setChangeMode(session::ChangeMode::DryRun); break;
    case BRELLOG_CHANGES_REFUSED: session::setChangeMode(session::ChangeMode::ReadOnly); break;
    default: return BRELLOG_INVALID_ARGUMENT;
    }
    return BRELLOG_OK;
}

int getChanges(const BrelLogFileChange **changes, uint64_t *count) {
    if (!changes || !count) return BRELLOG_INVALID_ARGUMENT;
    Handed &now = handed();
    now.changes = session::changes();
    now.changeList.assign(now.changes.size(), BrelLogFileChange{});
    for (size_t i = 0; i < now.changes.size(); ++i) {
        now.changeList[i].path = now.changes[i].path.c_str();
        setText(now.changes[i].before, now.changeList[i].before, now.changeList[i].beforeLength);
        setText(now.changes[i].after, now.changeList[i].after, now.changeList[i].afterLength);
    }
    *changes = now.changeList.data();
    *count = now.changeList.size();
    return BRELLOG_OK;
}

int getBackups(const BrelLogBackup **backups, uint64_t *count) {
    if (!backups || !count) return BRELLOG_INVALID_ARGUMENT;
    Handed &now = handed();
    now.copies = session::backups();
    now.copyList.clear();
    for (const session::Copy &copy : now.copies) now.copyList.push_back({copy.path.c_str(), copy.backup.c_str()});
    *backups = now.copyList.data();
    *count = now.copyList.size();
    return BRELLOG_OK;
}

static_assert(static_cast<int>(text::Fault::NulByte) == BRELLOG_FAULT_NUL_BYTE &&
                  static_cast<int>(text::Fault::OutsideSection) == BRELLOG_FAULT_OUTSIDE_SECTION,
              "the public faults are the parse's, in its order");

// Hands out the problems found, kept until the next check or the cleanup.
void handOut(std::vector<check::Problem> found, const BrelLogProblem **problems, uint64_t *count) {
    Handed &now = handed();
    now.problems = std::move(found);
    now.problemList.clear();
    now.problemListOf34.clear();
    for (const check::Problem &problem : now.problems) {
        int fault = problem.leftOut ? BRELLOG_FAULT_LEFT_OUT : static_cast<int>(problem.fault);
        now.problemList.push_back(
            {problem.status, problem.path.c_str(), problem.line, fault, problem.key.empty() ? nullptr : problem.key.c_str()});
    }
    *problems = now.problemList.data();
    *count = now.problemList.size();
}

int checkStore(const BrelLogProblem **problems, uint64_t *count, uint64_t *products) {
    if (!problems || !count || !products) return BRELLOG_INVALID_ARGUMENT;
    handOut(check::store(*products), problems, count);
    return BRELLOG_OK;
}

// The same list in the layout of 3.4, beside the whole one, until the next check: the
// problems listed alone, since that layout has no fault to tell that a line is a count.
int checkStoreOf34(const ProblemOf34 **problems, uint64_t *count, uint64_t *products) {
    const BrelLogProblem *whole = nullptr;
    int status = problems ? checkStore(&whole, count, products) : BRELLOG_INVALID_ARGUMENT;
    if (status != BRELLOG_OK) return status;
    Handed &now = handed();
    for (const BrelLogProblem &problem : now.problemList) {
        if (problem.fault != BRELLOG_FAULT_LEFT_OUT) now.problemListOf34.push_back({problem.status, problem.path, problem.line});
    }
    *problems = now.problemListOf34.data();
    *count = now.problemListOf34.size();
    return BRELLOG_OK;
}

int checkProductFile(const char *path, const BrelLogProblem **problems, uint64_t *count) {
    if (!path || !*path || !problems || !count) return BRELLOG_INVALID_ARGUMENT;
    handOut(check::productFile(path), problems, count);
    return BRELLOG_OK;
}

// Why the file of a problem handed out could not be read.
int problemFailure(uint64_t index, const char **path, int *reason, uint64_t *detail) {
    const std::vector<check::Problem> &problems = handed().problems;
    if (!path || !reason || !detail || index >= problems.size()) return BRELLOG_INVALID_ARGUMENT;
    const failure::Failure &why = problems[index].why;
    bool said = !why.path.empty();
    *path = said ? why.path.c_str() : nullptr;
    *reason = said ? why.reason : BRELLOG_REASON_NONE;
    *detail = said ? why.detail : 0;
    return BRELLOG_OK;
}

}  // namespace

extern "C" int brelLogSetStoreFolder(const char *folder) {
    return boundary::guarded([folder] {
        if (!folder || !*folder) return BRELLOG_INVALID_ARGUMENT;
        return session::chooseLocation(folder) ? BRELLOG_OK : BRELLOG_INVALID_ARGUMENT;
    });
}

extern "C" int brelLog_cleanup(int) {
    return boundary::guarded(cleanup);
}

extern "C" int brelLogSetChangeMode(int mode) {
    return boundary::guarded([&] { return setChangeMode(mode); });
}

extern "C" int brelLogGetChanges(const BrelLogFileChange **changes, uint64_t *count) {
    return boundary::guarded([&] { return getChanges(changes, count); });
}

extern "C" int brelLogSetBackups(int on) {
    return boundary::guarded([on] {
        if (on != 0 && on != 1) return BRELLOG_INVALID_ARGUMENT;
        return session::setBackups(on == 1);
    });
}

extern "C" int brelLogGetBackups(const BrelLogBackup **backups, uint64_t *count) {
    return boundary::guarded([&] { return getBackups(backups, count); });
}

extern "C" int brelLogBeginChanges(void) {
    return boundary::guarded(session::beginUnit);
}

extern "C" int brelLogCommitChanges(void) {
    return boundary::guarded(session::commitUnit);
}

extern "C" int brelLogBeginSnapshot(void) {
    return boundary::guarded(session::beginSnapshot);
}

extern "C" int brelLogEndSnapshot(void) {
    return boundary::guarded(session::endSnapshot);
}

// brelLogCheckStore in both layouts of BrelLogProblem: the whole one for products built
// now, the one of 3.4 for those built against that header (see brellog.map).
extern "C" int brellog_checkStore_3_5(const BrelLogProblem **problems, uint64_t *count, uint64_t *products) {
    return boundary::guarded([&] { return checkStore(problems, count, products); });
}
BRELLOG_EXPORT_AS(brellog_checkStore_3_5, "brelLogCheckStore@@BRELLOG_3.5");

extern "C" int brellog_checkStore_3(const ProblemOf34 **problems, uint64_t *count, uint64_t *products) {
    return boundary::guarded([&] { return checkStoreOf34(problems, count, products); });
}
BRELLOG_EXPORT_AS(brellog_checkStore_3, "brelLogCheckStore@BRELLOG_3");

extern "C" int brelLogCheckProductFile(const char *path, const BrelLogProblem **problems, uint64_t *count) {
    return boundary::guarded([&] { return checkProductFile(path, problems, count); });
}

extern "C" int brelLogProblemFailure(uint64_t index, const char **path, int *reason, uint64_t *detail) {
    return boundary::guarded([&] { return problemFailure(index, path, reason, detail); });
}

extern "C" char *GetBrelLogCfgLoc(void) {
    return boundary::guardedValue<char *>(nullptr,
                                          [] { return const_cast<char *>(owned::keepLocation(session::location())); });
}

extern "C" void *brelLogMalloc(size_t size) {
    return boundary::guardedValue<void *>(nullptr, [&] { return malloc(size ? size : 1); });
}

extern "C" void brelLogFree(void *pointer) {
    boundary::guardedVoid([&] { free(pointer); });
}
