/* The C calls that belong to the run as a whole: the end of a run, which lets go of the
 * lock and of everything the library handed out, what the run's changes do with the
 * files and the list of them, the store's location, and the memory calls.
 * SPDX-License-Identifier: MIT */
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "brellog.h"
#include "owned.h"
#include "registry.h"
#include "session.h"

using namespace brellog;

namespace {

// What brelLogGetChanges handed out last.
struct Handed {
    std::vector<session::Change> changes;
    std::vector<BrelLogFileChange> list;
};

Handed &handed() {
    static Handed instance;
    return instance;
}

void setText(const std::optional<std::string> &text, const char *&pointer, size_t &length) {
    pointer = text ? text->c_str() : nullptr;
    length = text ? text->size() : 0;
}

}  // namespace

extern "C" int brelLog_cleanup(int) {
    owned::releaseAll();
    registry::release();
    session::release();
    handed() = Handed();
    return BRELLOG_OK;
}

extern "C" int brelLogSetChangeMode(int mode) {
    switch (mode) {
    case BRELLOG_CHANGES_WRITE: session::setChangeMode(session::ChangeMode::Write); break;
    case BRELLOG_CHANGES_RECORD: session::setChangeMode(session::ChangeMode::Record); break;
    case BRELLOG_CHANGES_DRY_RUN: session::setChangeMode(session::ChangeMode::DryRun); break;
    default: return BRELLOG_INVALID_ARGUMENT;
    }
    return BRELLOG_OK;
}

extern "C" int brelLogGetChanges(const BrelLogFileChange **changes, uint64_t *count) {
    if (!changes || !count) return BRELLOG_INVALID_ARGUMENT;
    Handed &now = handed();
    now.changes = session::changes();
    now.list.assign(now.changes.size(), BrelLogFileChange{});
    for (size_t i = 0; i < now.changes.size(); ++i) {
        now.list[i].path = now.changes[i].path.c_str();
        setText(now.changes[i].before, now.list[i].before, now.list[i].beforeLength);
        setText(now.changes[i].after, now.list[i].after, now.list[i].afterLength);
    }
    *changes = now.list.data();
    *count = now.list.size();
    return BRELLOG_OK;
}

extern "C" char *GetBrelLogCfgLoc(void) { return const_cast<char *>(session::location().c_str()); }

extern "C" void *brelLogMalloc(size_t size) { return malloc(size ? size : 1); }

extern "C" void brelLogFree(void *pointer) { free(pointer); }
