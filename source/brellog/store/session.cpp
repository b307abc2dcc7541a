/* The process's hold on the store: its location, the exclusive lock taken at the first
 * call that reads or changes it and kept until release, the parsed files (each kept with
 * the version of the file it was parsed from), and the writes that change a file.
 * SPDX-License-Identifier: MIT */
#include "session.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "brellog.h"
#include "failure.h"
#include "files.h"
#include "numbers.h"
#include "trust.h"

namespace brellog::session {

const char kRegistryFile[] = "products.cfg";
const char kHostFile[] = "host.cfg";
const char kLockFile[] = "store.lock";

namespace {

// A parsed file: the version it was parsed from (none, for a file that did not exist) and
// the rule it was read by, which a save of it goes by too.
struct Parsed {
    std::optional<files::Stamp> stamp;
    files::Owner owner;
    const text::Rules *rules;
    DocumentPtr doc;
    CheckerPtr checker;
};

struct Read {
    files::Stamp stamp;
    files::Owner owner;
    TextPtr text;
};

// A changed file's text before the run first changed it and after its last change.
struct Recorded {
    std::optional<std::string> before;
    std::optional<std::string> after;
    size_t order = 0;
};

struct State {
    std::string location;
    bool located = false;
    std::optional<std::string> chosen;  // the store's folder that the caller named
    std::optional<int> folderStatus;  // the trust rule's verdict on the store's folder
    failure::Failure folderWhy;       // and why, when it refused it
    bool folderMissing = false;
    int lockFd = -1;
    bool lockInherited = false;  // set in a child made by fork: lockFd is its parent's lock
    bool lockCopied = false;     // set in the parent by a fork while locked: a child holds a copy
    bool lockedOut = false;
    std::map<std::string, Parsed> parsed;
    std::map<std::string, Read> read;
    ChangeMode mode = ChangeMode::Write;
    std::map<std::string, Recorded> recorded;
    std::map<std::string, Parsed> planned;  // a dry run's changed files, parsed
};

State &state() {
    static State instance;
    return instance;
}

// A child made by fork shares the parent's lock file description: it drops it without
// unlocking (which would release the parent's lock) and takes a lock of its own. The child
// learns that it is one when it is made, instead of asking for its process id at each call.
void noteFork() { state().lockInherited = true; }
// In the parent: a child made while the lock was held has its own copy of the descriptor.
void noteChild() {
    if (state().lockFd >= 0) state().lockCopied = true;
}

void forgetInheritedLock() {
    State &s = state();
    if (s.lockFd < 0 || !s.lockInherited) return;
    close(s.lockFd);
    s.lockFd = -1;
    s.lockInherited = false;
}

std::chrono::milliseconds lockTimeout() {
    const char *text = getenv("BRELLOG_LOCK_TIMEOUT");
    double seconds = -1;
    if (!text || !numbers::readFraction(text, seconds) || !(seconds >= 0) || seconds > 86400) seconds = 10;
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

bool waitForLock(int fd) {
    auto deadline = std::chrono::steady_clock::now() + lockTimeout();
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return false;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            deadline - now, std::chrono::milliseconds(10)));
    }
}

bool deniedByPermissions(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The store's folder as the rule sees it: BRELLOG_OK for a folder that belongs to root or
// this user, writable by no one else, on a way of such folders (or for none yet, below
// such a way); BRELLOG_CORRUPT_FILE for a path that is no folder; else the walk's refusal.
int checkFolder(const std::string &dir, bool &missing) {
    int status = files::storeFolder(dir, false);
    missing = status == BRELLOG_FILE_MISSING;
    if (missing) {
        failure::clear();  // made later, or read as an empty store
        return BRELLOG_OK;
    }
    return status == BRELLOG_NOT_REGULAR_FILE ? BRELLOG_CORRUPT_FILE : status;
}

bool dryRun() { return state().mode == ChangeMode::DryRun; }

// A dry run creates no lock file: where there is none, no other process holds the store
// through one either.
int takeLock(Access access) {
    State &s = state();
    bool forChange = access != Access::Read;
    int create = dryRun() ? 0 : O_CREAT;
    int fd = files::openAt(storeFile(kLockFile), files::Owner::Store, O_RDWR | create, 0600);
    if (fd < 0) {
        if (errno == ENOENT && dryRun()) return BRELLOG_OK;
        if (errno == ELOOP) return BRELLOG_UNSAFE_PATH;
        if (deniedByPermissions(errno)) return forChange ? BRELLOG_READ_ONLY : BRELLOG_OK;
        return forChange ? BRELLOG_WRITE_FAILED : BRELLOG_READ_FAILED;
    }
    struct stat info;
    uint64_t detail = 0;
    int reason = fstat(fd, &info) != 0 ? BRELLOG_REASON_SYSTEM
                 : !S_ISREG(info.st_mode) ? BRELLOG_REASON_NOT_REGULAR
                                          : trust::ownReason(info, detail);
    if (reason != BRELLOG_REASON_NONE) {
        failure::note(storeFile(kLockFile), reason, reason == BRELLOG_REASON_SYSTEM ? static_cast<uint64_t>(errno) : detail);
        close(fd);
        return BRELLOG_UNSAFE_PATH;
    }
    static const bool forksNoted = pthread_atfork(nullptr, noteChild, noteFork) == 0;
    if (!forksNoted) {
        close(fd);
        return BRELLOG_NO_MEMORY;
    }
    if (!waitForLock(fd)) {
        close(fd);
        s.lockedOut = true;
        return BRELLOG_STORE_LOCKED;
    }
    s.lockFd = fd;
    s.lockInherited = false;
    s.lockCopied = false;
    return BRELLOG_OK;
}

// True when the file still is the version given (or, for none, still does not exist). Even
// under the lock, since an editor that knows nothing of it may have rewritten the file.
bool isCurrent(const std::string &path, files::Owner owner, const std::optional<files::Stamp> &stamp) {
    files::Stamp now;
    bool exists = files::stampOf(path, owner, now);
    return stamp ? exists && now.surelySameVersion(*stamp) : !exists;
}

// The file as parsed by these rules, when it is still the version on disk.
const Parsed *stillCurrent(const std::string &path, const text::Rules &rules) {
    auto found = state().parsed.find(path);
    if (found == state().parsed.end() || found->second.rules != &rules) return nullptr;
    return isCurrent(path, found->second.owner, found->second.stamp) ? &found->second : nullptr;
}

// The text of path that this run mapped, when it is still the version on disk.
const Read *currentText(const std::string &path) {
    auto found = state().read.find(path);
    if (found == state().read.end()) return nullptr;
    const Read &read = found->second;
    return isCurrent(path, read.owner, read.stamp) ? &read : nullptr;
}

// What a dry run would have written to path; null when it has not changed the file.
const std::optional<std::string> *plannedText(const std::string &path) {
    if (!dryRun()) return nullptr;
    auto found = state().recorded.find(path);
    return found == state().recorded.end() ? nullptr : &found->second.after;
}

// The text of the file at path parsed; a damaged one is noted with its first bad line.
int parseText(const std::string &path, std::string content, const text::Rules &rules,
              std::shared_ptr<text::Checker> checker, DocumentPtr &doc) {
    auto parsed = std::make_shared<text::Document>();
    if (size_t bad = text::parse(std::move(content), rules, checker.get(), *parsed); bad != 0) {
        failure::note(path, BRELLOG_REASON_DAMAGED, bad);
        return BRELLOG_CORRUPT_FILE;
    }
    doc = parsed;
    return BRELLOG_OK;
}

// A dry run's changed file as it would read: parsed once per version it would have.
int loadPlanned(const std::string &path, const std::optional<std::string> &planned, const text::Rules &rules,
                std::shared_ptr<text::Checker> checker, DocumentPtr &doc, CheckerPtr *kept) {
    auto found = state().planned.find(path);
    if (found == state().planned.end() || found->second.rules != &rules) {
        int status = parseText(path, planned.value_or(std::string()), rules, checker, doc);
        if (status != BRELLOG_OK) return status;
        found = state().planned.insert_or_assign(path, Parsed{{}, files::Owner::Product, &rules, doc, checker}).first;
    }
    doc = found->second.doc;
    if (kept) *kept = found->second.checker;
    return BRELLOG_OK;
}

// Keeps the file's text before the run's first change of it, and its newest text.
void record(const std::string &path, std::optional<std::string> before, std::optional<std::string> after) {
    std::map<std::string, Recorded> &recorded = state().recorded;
    auto found = recorded.find(path);
    if (found == recorded.end()) found = recorded.insert({path, {std::move(before), {}, recorded.size()}}).first;
    found->second.after = std::move(after);
}

void forget(const std::string &path) {
    state().read.erase(path);
    state().planned.erase(path);
    state().parsed.erase(path);  // a caller's document may be the one held there: it goes last
}

// The load that doc came from, when it is the one kept for path.
const Parsed *sourceOf(const std::string &path, const text::Document &doc) {
    auto found = state().parsed.find(path);
    return found != state().parsed.end() && found->second.doc.get() == &doc ? &found->second : nullptr;
}

// The text of a file before a change, for the record: none when there was no file.
std::optional<std::string> textBefore(const std::string &path, std::string_view current, const text::Document &doc) {
    if (const std::optional<std::string> *planned = plannedText(path)) return *planned;
    return existed(path, doc) ? std::optional<std::string>(std::string(current)) : std::nullopt;
}

// The rule a file is written by, for a document not kept from its load.
files::Owner ownerOf(const std::string &path) {
    for (const char *name : {kRegistryFile, kHostFile}) {
        if (path == storeFile(name)) return files::Owner::Store;
    }
    return files::Owner::Product;
}

}  // namespace

const std::string &location() {
    State &s = state();
    if (s.located) return s.location;
    const char *env = getenv("BRELLOG_CONFIG_DIR");
    std::string dir = s.chosen ? *s.chosen : env && *env ? env : BRELLOG_DEFAULT_CONFIG_DIR;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!files::normalise(dir, s.location)) s.location = dir;
    s.located = true;
    return s.location;
}

bool chooseLocation(const std::string &dir) {
    State &s = state();
    if (s.located) return false;
    s.chosen = dir;
    return true;
}

std::string storeFile(const char *name) { return location() + "/" + name; }

int enter(Access access) {
    State &s = state();
    forgetInheritedLock();
    if (s.lockFd >= 0) return BRELLOG_OK;
    if (!s.folderStatus) {
        s.folderStatus = checkFolder(location(), s.folderMissing);
        s.folderWhy = failure::last();
    }
    if (*s.folderStatus != BRELLOG_OK) failure::note(s.folderWhy);  // told to every call it fails
    if (s.mode == ChangeMode::ReadOnly && access != Access::Read && access != Access::Lookup) {
        return BRELLOG_READ_ONLY;
    }
    bool unlocked = access == Access::Lookup || s.mode == ChangeMode::ReadOnly;
    if (*s.folderStatus != BRELLOG_OK || unlocked) return *s.folderStatus;
    if (s.lockedOut) return BRELLOG_STORE_LOCKED;
    if (s.folderMissing) {
        if (access != Access::Create || dryRun()) return BRELLOG_OK;
        int status = files::storeFolder(location(), true);
        if (status != BRELLOG_OK) return status;
        s.folderMissing = false;
    }
    return takeLock(access);
}

int load(const std::string &path, files::Owner owner, const text::Rules &rules,
         std::shared_ptr<text::Checker> checker, DocumentPtr &doc, CheckerPtr *kept) {
    if (const std::optional<std::string> *planned = plannedText(path)) {
        return loadPlanned(path, *planned, rules, checker, doc, kept);
    }
    const Parsed *current = stillCurrent(path, rules);
    if (current) {
        doc = current->doc;
        if (kept) *kept = current->checker;
        return BRELLOG_OK;
    }
    std::string content;
    bool exists = false;
    files::Stamp stamp;
    int status = BRELLOG_OK;
    if (const Read *mapped = currentText(path); mapped && mapped->owner == owner) {
        // Mapped by this run already (skimmed for a product, say): not read a second time.
        content = mapped->text->view();
        exists = true;
        stamp = mapped->stamp;
    } else {
        status = files::readFile(path, owner, content, exists, stamp);
    }
    if (status == BRELLOG_OK) status = parseText(path, std::move(content), rules, checker, doc);
    if (status != BRELLOG_OK) return status;
    if (kept) *kept = checker;
    state().parsed[path] = {exists ? std::optional<files::Stamp>(stamp) : std::nullopt, owner, &rules, doc, checker};
    return BRELLOG_OK;
}

bool existed(const std::string &path, const text::Document &doc) {
    if (const std::optional<std::string> *planned = plannedText(path)) return planned->has_value();
    const Parsed *source = sourceOf(path, doc);
    return source ? source->stamp.has_value() : files::exists(path);
}

int loadText(const std::string &path, files::Owner owner, TextPtr &text) {
    if (const std::optional<std::string> *planned = plannedText(path)) {
        text = std::make_shared<const files::MappedText>(planned->value_or(std::string()));
        return BRELLOG_OK;
    }
    if (const Read *mapped = currentText(path)) {
        text = mapped->text;
        return BRELLOG_OK;
    }
    bool exists = false;
    files::Stamp stamp;
    int status = files::mapFile(path, owner, text, exists, stamp);
    if (status != BRELLOG_OK) return status;
    if (exists) state().read[path] = {stamp, owner, text};
    return BRELLOG_OK;
}

int save(const std::string &path, const text::Document &doc, const text::Splice &splice) {
    std::string_view content = doc.content();
    if (text::changesNothing(content, splice)) return BRELLOG_OK;
    std::vector<std::string_view> pieces = {content.substr(0, splice.offset), splice.text,
                                            content.substr(splice.offset + splice.length)};
    const Parsed *source = sourceOf(path, doc);
    // Only a run that keeps its changes pays for a copy of the texts.
    std::optional<std::string> before;
    std::string after;
    if (state().mode != ChangeMode::Write) {
        before = textBefore(path, content, doc);
        for (std::string_view piece : pieces) after += piece;
    }
    int status = BRELLOG_OK;
    if (!dryRun()) {
        // The version the text was made from; a document not kept from its load is made
        // from whatever the file is now.
        files::Owner owner = source ? source->owner : ownerOf(path);
        files::Stamp now;
        std::optional<files::Stamp> read = source ? source->stamp : std::nullopt;
        if (!source && files::stampOf(path, owner, now)) read = now;
        status = files::replaceFile(path, owner, pieces, read ? &*read : nullptr);
    }
    forget(path);
    // A replacement whose sync failed has happened all the same.
    bool replaced = status == BRELLOG_OK || status == BRELLOG_NOT_DURABLE;
    if (replaced && state().mode != ChangeMode::Write) record(path, std::move(before), std::move(after));
    return status;
}

int remove(const std::string &path) {
    std::optional<std::string> before;
    if (state().mode != ChangeMode::Write) {
        const std::optional<std::string> *planned = plannedText(path);
        std::string content;
        bool exists = false;
        files::Stamp stamp;
        if (planned) {
            before = *planned;
        } else if (files::readFile(path, files::Owner::Product, content, exists, stamp) == BRELLOG_OK && exists) {
            before = std::move(content);
        }
    }
    auto source = state().parsed.find(path);
    const files::Stamp *read = nullptr;
    if (source != state().parsed.end() && source->second.stamp) read = &*source->second.stamp;
    int status = dryRun() ? BRELLOG_OK : files::removeFile(path, files::Owner::Product, read);
    forget(path);
    bool removed = status == BRELLOG_OK || status == BRELLOG_NOT_DURABLE;
    if (removed && before) record(path, std::move(before), std::nullopt);
    return status;
}

void setChangeMode(ChangeMode mode) { state().mode = mode; }

std::vector<Change> changes() {
    std::vector<std::pair<size_t, Change>> ordered;
    for (const auto &[path, recorded] : state().recorded) {
        if (recorded.before != recorded.after) ordered.push_back({recorded.order, {path, recorded.before, recorded.after}});
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Change> list;
    for (auto &entry : ordered) list.push_back(std::move(entry.second));
    return list;
}

int saveSection(const std::string &path, const text::Rules &rules, const text::Document &doc,
                const text::SectionId &id, const std::vector<text::KeyEdit> &edits, const std::string &opening) {
    text::ArgKind arg = text::ArgKind::None;
    for (const text::KindRule &rule : rules) {
        if (id.kind == rule.kind) arg = rule.arg;
    }
    return save(path, doc, text::withSection(doc, id, text::headerLine(id, arg), edits, opening));
}

int saveWithout(const std::string &path, const text::Document &doc, const text::SectionId &id) {
    std::optional<text::Section> section = doc.find(id);
    if (!section) return BRELLOG_NO_RECORD;
    return save(path, doc, text::withoutSection(doc, *section));
}

void release() {
    State &s = state();
    if (s.lockFd >= 0) {
        // Closing the last descriptor of the lock unlocks it; a child made by fork since the
        // lock was taken holds a copy, so then it is unlocked explicitly.
        if (s.lockCopied && !s.lockInherited) flock(s.lockFd, LOCK_UN);
        resolve::closeDescriptor(s.lockFd);
    }
    s = State();
    files::forget();
}

}  // namespace brellog::session
