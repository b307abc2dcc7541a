/* The process's hold on the store: its location; the table of files, one entry for each
 * place a walk reached, with the version read, its bytes, its parse and the run's changes;
 * the checks of a held version against the disk; the units of changes with their lock and
 * their commit; the generation of the store's commits on the lock file, which snapshots read.
 *
 * The generation: a commit marks the lock file's modification time (nanoseconds) odd before
 * its first write and a strictly greater even value after its last, so that a reader who
 * sees the same even value before and after its reads saw no commit. A mark left odd by a
 * writer killed mid-commit is told by a shared lock that succeeds (no one holds the store),
 * and the next holder of the exclusive lock makes it even again. The lock file stays empty.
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
#include <ctime>
#include <list>
#include <map>
#include <thread>
#include <tuple>

#include "brellog.h"
#include "failure.h"
#include "numbers.h"
#include "overlay.h"
#include "serial.h"
#include "trust.h"

namespace brellog::session {

const char kRegistryFile[] = "products.cfg";
const char kHostFile[] = "host.cfg";
const char kLockFile[] = "store.lock";

// What the process holds of one file.
struct Entry {
    std::string path;  // the path it was first reached by
    files::Owner owner = files::Owner::Product;
    // Where the walk found it. A product file's folder may be let go (held false) when many
    // are held; a later use walks its path again.
    int walked = BRELLOG_OK;
    resolve::Place place;
    bool held = false;
    std::list<Entry *>::iterator lru;
    // The version this process last saw on disk (none: there was no file), and the call,
    // unit or snapshot in which that was last checked.
    bool known = false;
    std::optional<files::Stamp> stamp;
    unsigned long long checked = 0;
    // Its bytes, as mapped for a skim; its parse; and the changes over the parse.
    TextPtr text;
    const text::Rules *rules = nullptr;
    MakeChecker make = nullptr;
    DocumentPtr doc;
    CheckerPtr checker;
    std::unique_ptr<overlay::Overlay> overlay;
    bool rewritten = false;  // the parse holds changes of its own (made on the whole text)
    // The section found last, as the changes left it: a walk reads a record and then writes
    // it, and both ask for its section. Dropped at every change.
    std::optional<text::SectionId> foundId;
    std::optional<text::Section> found;
    DocumentPtr foundHolder;
    // The open unit's changes (a dry run's, for the rest of the run), not yet written.
    bool pending = false;
    bool removing = false;
    // For previews: the order of the first change, the text before it, and whether a commit
    // wrote (or a dry run planned) the entry's changes.
    size_t order = 0;
    bool recorded = false;
    bool shown = false;
    std::optional<std::string> before;
    // With backups: the text of the version read, kept at the unit's first change of the file
    // for the copy that its commit makes, and what holds that text.
    std::optional<std::string_view> readText;
    std::shared_ptr<const void> readHolder;
};

namespace {

// A place as the table knows it: its folder's device and inode, and the name.
using PlaceKey = std::tuple<dev_t, ino_t, std::string>;

PlaceKey keyOf(const resolve::Place &place) {
    return {place.folder.info.st_dev, place.folder.info.st_ino, place.name};
}

struct Generation {
    bool exists = false;
    long long value = 0;
    bool operator==(const Generation &other) const { return exists == other.exists && value == other.value; }
    bool inProgress() const { return exists && (value & 1) != 0; }
};

struct State {
    std::string location;
    bool located = false;
    std::optional<std::string> chosen;  // the store's folder that the caller named
    std::optional<int> folderStatus;    // the trust rule's verdict on the store's folder
    failure::Failure folderWhy;         // and why, when it refused it
    bool folderMissing = false;
    // The table: entries by place, and the place each path's walk reached (or its failure).
    std::map<PlaceKey, std::unique_ptr<Entry>> entries;
    std::map<std::pair<std::string, files::Owner>, Entry *> byPath;
    // Walks that were refused, with the status and why, told again at each later use.
    std::map<std::pair<std::string, files::Owner>, std::pair<int, failure::Failure>> refused;
    std::list<Entry *> heldPlaces;  // products' entries holding their folder, the last used first
    // The calls, units and snapshots: which one a check of a file belongs to.
    unsigned long long epochs = 0;
    unsigned long long callEpoch = 0;
    // The lock, and the unit that holds it.
    int lockFd = -1;
    bool lockInherited = false;  // set in a child made by fork: lockFd is its parent's lock
    bool lockCopied = false;     // set in the parent by a fork while locked: a child holds a copy
    bool unitOpen = false;
    bool unitExplicit = false;
    bool unitReadOnly = false;
    pthread_t unitThread{};
    unsigned long long unitEpoch = 0;
    std::vector<Entry *> unitChanges;  // in the order first changed
    ChangeMode mode = ChangeMode::Write;
    size_t changeOrder = 0;
    bool backups = false;
    std::vector<Copy> copies;  // the backups made, in order
    size_t threads = 0;  // threads that use the library and have not let it go
    unsigned long long storeChanges = 0;  // changes of store files in this run
};

// How often everything was let go: outlives the state, which a release starts afresh.
unsigned long long releases = 0;

State &state() {
    static State instance;
    return instance;
}

// This thread's use of the library: whether it counts among the threads using it, whether
// its unit could not get the lock (its changes then fail at once until its release), its
// snapshot, and (at its exit) the release of what it left.
struct ThreadUse {
    bool active = false;
    bool lockedOut = false;
    bool inSnapshot = false;
    Generation seen;
    unsigned long long snapshotEpoch = 0;
    ~ThreadUse();
};

thread_local ThreadUse threadUse;

void noteCall() {
    State &s = state();
    if (!threadUse.active) {
        threadUse.active = true;
        ++s.threads;
    }
    if (!s.unitOpen && !threadUse.inSnapshot) s.callEpoch = ++s.epochs;
}

const bool callsNoted = (serial::onOuterCall(noteCall), true);

unsigned long long epoch() {
    const State &s = state();
    if (s.unitOpen) return s.unitEpoch;
    return threadUse.inSnapshot ? threadUse.snapshotEpoch : s.callEpoch;
}

// A child made by fork shares the parent's lock file description: it drops it without
// unlocking (which would release the parent's lock) and takes a lock of its own. A unit
// open in the parent is not the child's.
void noteFork() {
    State &s = state();
    s.lockInherited = true;
    s.unitOpen = false;
    s.unitChanges.clear();
    s.threads = threadUse.active ? 1 : 0;
}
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

// Tries fn until it returns true, every 10 ms until the lock timeout has passed.
template <typename Try>
bool untilTimeout(Try attempt) {
    auto deadline = std::chrono::steady_clock::now() + lockTimeout();
    for (;;) {
        if (attempt()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(10)));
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

// The trust rule's verdict on the store's folder, walked once a run; a refusal, and why, is
// told to every call it fails, not only to the first that met it.
int folderVerdict() {
    State &s = state();
    if (!s.folderStatus) {
        s.folderStatus = checkFolder(location(), s.folderMissing);
        s.folderWhy = failure::last();
    }
    if (*s.folderStatus != BRELLOG_OK) failure::note(s.folderWhy);
    return *s.folderStatus;
}

/* ---- the generation on the lock file ---- */

long long nanosecondsOf(const struct timespec &time) { return time.tv_sec * 1000000000LL + time.tv_nsec; }

Generation generationOf(const struct stat &info) { return {true, nanosecondsOf(info.st_mtim)}; }

Generation readGeneration() {
    resolve::Place place;
    struct stat info;
    if (files::placeOf(storeFile(kLockFile), files::Owner::Store, place) != BRELLOG_OK ||
        fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return generationOf(info);
}

// The generation on the held lock file now; nullopt when it cannot be told.
std::optional<long long> heldGeneration() {
    struct stat info;
    if (state().lockFd < 0 || fstat(state().lockFd, &info) != 0) return std::nullopt;
    return nanosecondsOf(info.st_mtim);
}

// Sets the generation to the next value of the parity asked for (odd: a commit is in
// progress), later than last (the value before) and than now; the value set. No one else
// sets it while this process holds the lock, so the even mark that ends a commit follows
// from the odd one without looking again.
long long markGeneration(long long last, bool odd) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    long long next = std::max(last + 1, nanosecondsOf(now));
    if (((next & 1) != 0) != odd) ++next;
    struct timespec times[2] = {{0, UTIME_OMIT}, {next / 1000000000LL, next % 1000000000LL}};
    futimens(state().lockFd, times);
    return next;
}

// True when an odd mark was left by a writer that is gone: no one holds the lock. Only a
// user who can open the lock file can tell.
bool staleMark() {
    int fd = files::openAt(storeFile(kLockFile), files::Owner::Store, O_RDONLY, 0);
    if (fd < 0) return false;
    bool free = flock(fd, LOCK_SH | LOCK_NB) == 0;
    close(fd);
    return free;
}

/* ---- the lock ---- */

// A dry run creates no lock file: where there is none, no other process holds the store
// through one either.
int takeLock() {
    State &s = state();
    int create = dryRun() ? 0 : O_CREAT;
    int fd = files::openAt(storeFile(kLockFile), files::Owner::Store, O_RDWR | create, 0600);
    if (fd < 0) {
        if (errno == ENOENT && dryRun()) return BRELLOG_OK;
        if (errno == ELOOP) return BRELLOG_UNSAFE_PATH;
        return deniedByPermissions(errno) ? BRELLOG_READ_ONLY : BRELLOG_WRITE_FAILED;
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
    bool locked = untilTimeout([fd] {
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    });
    if (!locked) {
        close(fd);
        return BRELLOG_STORE_LOCKED;
    }
    s.lockFd = fd;
    s.lockInherited = false;
    s.lockCopied = false;
    if (generationOf(info).inProgress() && fstat(fd, &info) == 0 && generationOf(info).inProgress())
        markGeneration(nanosecondsOf(info.st_mtim), false);  // a commit's mark that its killed writer left
    return BRELLOG_OK;
}

void dropLock() {
    State &s = state();
    if (s.lockFd < 0) return;
    // Closing the last descriptor of the lock unlocks it; a child made by fork since the
    // lock was taken holds a copy, so then it is unlocked explicitly.
    if (s.lockCopied && !s.lockInherited) flock(s.lockFd, LOCK_UN);
    resolve::closeDescriptor(s.lockFd);
    s.lockFd = -1;
}

/* ---- the table ---- */

constexpr size_t kFewPlaces = 16;

// Marks a product entry's folder as used now, and lets go of the folder used least
// recently once more are held than the bound allows.
void usePlace(Entry &entry) {
    if (entry.owner != files::Owner::Product || !entry.held) return;
    std::list<Entry *> &held = state().heldPlaces;
    held.splice(held.begin(), held, entry.lru);
    if (held.size() <= kFewPlaces || held.size() <= resolve::mostHeld()) return;
    Entry *oldest = held.back();
    held.pop_back();
    oldest->held = false;
    oldest->place.folder.fd.reset();  // what it was stays known, so that a walk again can be held to it
}

void holdPlace(Entry &entry) {
    entry.held = true;
    if (entry.owner != files::Owner::Product) return;
    state().heldPlaces.push_front(&entry);
    entry.lru = state().heldPlaces.begin();
    usePlace(entry);
}

void forgetFound(Entry &entry) {
    entry.foundId.reset();
    entry.found.reset();
    entry.foundHolder.reset();
}

// Lets go of what the entry holds of the file: the next use reads it again.
void forgetContent(Entry &entry) {
    forgetFound(entry);
    entry.known = false;
    entry.stamp.reset();
    entry.text.reset();
    entry.overlay.reset();
    entry.doc.reset();
    entry.checker.reset();
    entry.rewritten = false;
    entry.pending = false;
    entry.removing = false;
    entry.readText.reset();
    entry.readHolder.reset();
}

// The entry of the file that path names: the place its walk reached (walked once, and again
// only when its folder was let go), shared by every path that reaches that place.
int entryOf(const std::string &path, files::Owner owner, Entry *&entry, resolve::OpenedFile *file = nullptr) {
    State &s = state();
    auto name = std::make_pair(path, owner);
    if (auto refused = s.refused.find(name); refused != s.refused.end()) {
        failure::note(refused->second.second);
        return refused->second.first;
    }
    auto found = s.byPath.find(name);
    // A store file whose folder was missing is walked again: a change may have made it.
    bool again = found != s.byPath.end() && owner == files::Owner::Store && found->second->walked == BRELLOG_FILE_MISSING;
    if (found != s.byPath.end() && found->second->held && !again) {
        entry = found->second;
        usePlace(*entry);
        return entry->walked;
    }
    resolve::Place place;
    int walked = files::placeOf(path, owner, place, file);
    if (walked != BRELLOG_OK && walked != BRELLOG_FILE_MISSING) {
        s.refused[name] = {walked, failure::last()};
        return walked;
    }
    if (walked == BRELLOG_FILE_MISSING) {
        // No folder, so no file: an entry of its own, named by its path.
        auto &missing = s.entries[{0, 0, "\n" + path}];
        if (!missing) missing = std::make_unique<Entry>();
        entry = missing.get();
    } else {
        auto &slot = s.entries[keyOf(place)];
        if (!slot) slot = std::make_unique<Entry>();
        entry = slot.get();
        if (found != s.byPath.end() && found->second != entry) forgetContent(*found->second);  // another file now
    }
    if (entry->path.empty()) {
        entry->path = path;
        entry->owner = owner;
    }
    entry->walked = walked;
    if (!entry->held) {
        entry->place = place;
        holdPlace(*entry);
    }
    s.byPath[name] = entry;
    return walked;
}

// The text of the entry as this run sees it, as pieces.
files::Pieces piecesOf(const Entry &entry) {
    return [&entry](const std::function<void(std::string_view)> &visit) {
        if (entry.overlay) {
            entry.overlay->forEachPiece(visit);
        } else if (entry.doc) {
            visit(entry.doc->content());
        } else if (entry.text) {
            visit(entry.text->view());
        }
    };
}

std::string textOf(const Entry &entry) {
    std::string text;
    piecesOf(entry)([&text](std::string_view piece) { text += piece; });
    return text;
}

bool exists(const Entry &entry) {
    if (entry.removing) return false;
    return entry.stamp.has_value() || entry.pending;
}

// Whether what the entry holds is still the file on disk; a file changed in the last clock
// tick has a stamp that cannot tell, and its bytes are compared with what is held.
bool stillOnDisk(Entry &entry) {
    files::Stamp now;
    bool there = entry.walked == BRELLOG_OK && files::stampAt(entry.place, now);
    if (!entry.stamp) return !there;
    if (!there || !(now == *entry.stamp)) return false;
    if (!entry.stamp->fresh) return true;
    if (!files::holds(entry.place, *entry.stamp, piecesOf(entry))) return false;
    entry.stamp->fresh = now.fresh;  // settled, unless it is still within the tick
    return true;
}

// Brings the entry to the version a load gives: the changes of this run stay; otherwise
// what is held is checked at its first use in each call, unit and snapshot (AsRead: kept
// while there is one).
void settle(Entry &entry, Reuse reuse) {
    if (!entry.known || entry.pending || (reuse == Reuse::AsRead && entry.doc)) return;
    if (entry.checked == epoch()) return;
    if (!stillOnDisk(entry)) forgetContent(entry);
    entry.checked = epoch();
}

void noteRead(Entry &entry, bool exists, const files::Stamp &stamp) {
    entry.known = true;
    entry.stamp = exists ? std::optional<files::Stamp>(stamp) : std::nullopt;
    entry.checked = epoch();
}

int parseInto(Entry &entry, std::string content) {
    auto doc = std::make_shared<text::Document>();
    std::shared_ptr<text::Checker> checker = entry.make ? entry.make() : nullptr;
    if (size_t bad = text::parse(std::move(content), *entry.rules, checker.get(), *doc); bad != 0) {
        failure::note(entry.path, BRELLOG_REASON_DAMAGED, bad);  // its first bad line
        return BRELLOG_CORRUPT_FILE;
    }
    entry.doc = doc;
    entry.checker = checker;
    entry.overlay.reset();
    forgetFound(entry);
    entry.text.reset();  // a text that viewed the parse before is not this one's
    return BRELLOG_OK;
}

// The entry's changes made into its parse: the whole text parsed again.
int fold(Entry &entry) {
    if (!entry.overlay || !entry.overlay->changed()) return BRELLOG_OK;
    int status = parseInto(entry, textOf(entry));
    entry.rewritten = true;
    return status;
}

int loadEntry(Entry &entry, const text::Rules &rules, MakeChecker make, Reuse reuse, resolve::OpenedFile &opened) {
    settle(entry, reuse);
    if (entry.doc && entry.rules == &rules) return BRELLOG_OK;
    if (entry.pending) return BRELLOG_INTERNAL_ERROR;  // a changed file is parsed by one rule
    std::string content;
    bool there = false;
    files::Stamp stamp;
    if (entry.known && entry.text) {
        content = std::string(entry.text->view());  // mapped by this run already: not read again
        there = entry.stamp.has_value();
        stamp = there ? *entry.stamp : stamp;
    } else {
        int status = files::readAt(entry.place, entry.walked, entry.owner, opened, content, there, stamp);
        if (status != BRELLOG_OK) return status;
    }
    entry.rules = &rules;
    entry.make = make;
    int status = parseInto(entry, std::move(content));
    if (status != BRELLOG_OK) {
        forgetContent(entry);
        return status;
    }
    entry.text.reset();
    noteRead(entry, there, stamp);
    return BRELLOG_OK;
}

/* ---- units ---- */

bool ownsUnit() { return state().unitOpen && pthread_equal(state().unitThread, pthread_self()); }

int openUnit(bool explicitly) {
    State &s = state();
    forgetInheritedLock();
    if (s.unitOpen) return BRELLOG_INVALID_ARGUMENT;
    if (s.mode == ChangeMode::ReadOnly) return BRELLOG_READ_ONLY;
    if (folderVerdict() != BRELLOG_OK) return *s.folderStatus;
    if (threadUse.lockedOut) return BRELLOG_STORE_LOCKED;
    int status = s.folderMissing ? BRELLOG_OK : takeLock();
    if (status == BRELLOG_STORE_LOCKED && explicitly) threadUse.lockedOut = true;
    if (status != BRELLOG_OK) return status;
    s.unitOpen = true;
    s.unitExplicit = explicitly;
    s.unitReadOnly = false;
    s.unitThread = pthread_self();
    s.unitEpoch = ++s.epochs;
    s.unitChanges.clear();
    if (explicitly) serial::lock();  // other threads' calls wait until the unit ends
    return BRELLOG_OK;
}

void closeUnit() {
    State &s = state();
    bool held = s.unitExplicit;
    s.unitOpen = false;
    s.unitExplicit = false;
    s.unitChanges.clear();
    dropLock();
    s.callEpoch = ++s.epochs;
    if (held) serial::unlock();
}

// Drops the open unit's changes of these entries: the files read again at their next use.
void discard(const std::vector<Entry *> &entries) {
    for (Entry *entry : entries) {
        if (entry->pending) forgetContent(*entry);
    }
}

// Keeps the text of the version on disk, which the entry holds before the unit's first
// change, for the backup: the parse or mapping that holds it is shared, and only a text
// that exists as changes over an earlier version (those a commit wrote) is copied.
void keepReadVersion(Entry &entry) {
    if (entry.overlay && entry.overlay->changed()) {
        auto copy = std::make_shared<const std::string>(textOf(entry));
        entry.readText = *copy;
        entry.readHolder = std::move(copy);
    } else if (entry.doc) {
        entry.readText = entry.doc->content();
        entry.readHolder = entry.doc;
    } else if (entry.text) {
        entry.readText = entry.text->view();
        entry.readHolder = entry.text;
    }
}

// The entry is changed in the open unit.
void noteChange(Entry &entry) {
    State &s = state();
    forgetFound(entry);
    if (s.mode != ChangeMode::Write && !entry.recorded) {
        entry.recorded = true;
        entry.order = s.changeOrder++;
        if (exists(entry)) entry.before = textOf(entry);
    }
    if (!entry.pending) {
        s.unitChanges.push_back(&entry);
        if (s.backups && !dryRun() && entry.stamp && !entry.removing) keepReadVersion(entry);
    }
    entry.pending = true;
    if (entry.owner == files::Owner::Store) ++s.storeChanges;
}

bool isStoreFile(const Entry &entry, const char *name) {
    return entry.owner == files::Owner::Store && entry.path == storeFile(name);
}

// The place of a changed entry in the commit's order: product files created or changed,
// the registry, the host-wide file, then the removals.
int commitRank(const Entry &entry) {
    if (entry.removing) return 3;
    if (isStoreFile(entry, kRegistryFile)) return 1;
    return isStoreFile(entry, kHostFile) ? 2 : 0;
}

bool changesNothing(const Entry &entry) {
    return !entry.removing && entry.stamp && !entry.rewritten && (!entry.overlay || entry.overlay->same());
}

// A unit may change more product files than the table holds folders for: the folder of a
// changed entry that was let go is walked again before the commit uses it. The walk must
// reach the same place (the same folder and name); one that leads elsewhere now is a file
// changed since it was read, and nothing is written.
int placeAgain(Entry &entry) {
    if (entry.held || entry.walked != BRELLOG_OK) return BRELLOG_OK;
    resolve::Place place;
    int walked = files::placeOf(entry.path, entry.owner, place);
    if (walked != BRELLOG_OK) return walked == BRELLOG_FILE_MISSING ? BRELLOG_FILE_CHANGED : walked;
    if (keyOf(place) != keyOf(entry.place)) return BRELLOG_FILE_CHANGED;
    entry.place = place;
    holdPlace(entry);
    return BRELLOG_OK;
}

// Refuses the commit before anything is written when a changed file is no longer the version
// read: an editor that knows nothing of the lock may have changed it.
int checkVersions(const std::vector<Entry *> &changed) {
    for (Entry *entry : changed) {
        int status = placeAgain(*entry);
        if (status != BRELLOG_OK) return status;
        files::Stamp now;
        bool there = entry->walked == BRELLOG_OK && files::stampAt(entry->place, now);
        bool same = entry->stamp ? there && now == *entry->stamp : !there;
        if (!same) return BRELLOG_FILE_CHANGED;
    }
    return BRELLOG_OK;
}

// Notes the copy that a write of the entry made, if any.
void noteCopy(const Entry &entry, const files::Backup &copy) {
    if (!copy.made.empty()) state().copies.push_back({entry.path, copy.made});
}

int writeEntry(Entry &entry) {
    if (entry.walked == BRELLOG_FILE_MISSING && !entry.removing) {
        failure::note(entry.path, BRELLOG_REASON_MISSING);  // its folder does not exist
        return BRELLOG_WRITE_FAILED;
    }
    int placed = placeAgain(entry);
    if (placed != BRELLOG_OK) return placed;
    const files::Stamp *read = entry.stamp ? &*entry.stamp : nullptr;
    files::Backup copy;
    files::Backup *backup = nullptr;
    if (entry.readText && read) {
        copy.text = *entry.readText;
        backup = &copy;
    }
    if (entry.removing) {
        int status = files::removeAt(entry.place, entry.walked, entry.owner, read, backup);
        noteCopy(entry, copy);
        if (status == BRELLOG_OK || status == BRELLOG_NOT_DURABLE) {
            forgetContent(entry);
            entry.known = true;
            entry.checked = epoch();
        }
        return status;
    }
    files::Stamp written;
    int status = files::replaceAt(entry.place, entry.walked, entry.owner, piecesOf(entry), read, &written, backup);
    noteCopy(entry, copy);
    entry.readText.reset();
    entry.readHolder.reset();
    if (status == BRELLOG_OK || status == BRELLOG_NOT_DURABLE) {
        // What was written is what the entry holds: kept with the stamp of the file put in place.
        entry.stamp = written;
        entry.pending = false;
        entry.rewritten = false;
        if (entry.overlay) entry.overlay->mark();
        entry.checked = epoch();
    }
    return status;
}

int commitOpenUnit() {
    State &s = state();
    std::vector<Entry *> changed;
    for (Entry *entry : s.unitChanges) {
        if (changesNothing(*entry)) {
            entry->pending = false;
            continue;
        }
        changed.push_back(entry);
    }
    if (dryRun()) {
        // Planned: later reads see them, nothing is written, and previews show them all.
        for (Entry *entry : changed) entry->shown = true;
        return BRELLOG_OK;
    }
    std::stable_sort(changed.begin(), changed.end(),
                     [](const Entry *a, const Entry *b) { return commitRank(*a) < commitRank(*b); });
    // One file alone is checked at its rename, as each is: the same check, and nothing else
    // would have been written before it.
    int status = changed.size() > 1 ? checkVersions(changed) : BRELLOG_OK;
    if (status != BRELLOG_OK || changed.empty()) {
        discard(changed);
        return status;
    }
    std::optional<long long> generation = heldGeneration();
    if (generation) generation = markGeneration(*generation, true);
    int first = BRELLOG_OK;
    size_t done = 0;
    for (; done < changed.size(); ++done) {
        status = writeEntry(*changed[done]);
        if (first == BRELLOG_OK) first = status;
        // A file replaced whose folder could not be synced has been replaced all the same.
        if (status != BRELLOG_OK && status != BRELLOG_NOT_DURABLE) break;
        changed[done]->shown = true;  // previews show what was written, not what was refused
    }
    if (generation) markGeneration(*generation, false);
    discard(changed);  // what was not written
    return first;
}

}  // namespace

/* ---- the location ---- */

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
    int verdict = folderVerdict();
    if (access == Access::Read) return verdict;
    if (s.mode == ChangeMode::ReadOnly) return BRELLOG_READ_ONLY;
    if (!ownsUnit()) return BRELLOG_INTERNAL_ERROR;
    if (*s.folderStatus != BRELLOG_OK) return *s.folderStatus;
    if (s.unitReadOnly) return BRELLOG_READ_ONLY;
    if (!s.folderMissing || access != Access::Create || dryRun()) return BRELLOG_OK;
    int status = files::storeFolder(location(), true);
    if (status != BRELLOG_OK) return status;
    s.folderMissing = false;
    status = takeLock();
    if (status == BRELLOG_READ_ONLY) s.unitReadOnly = true;
    // What the unit read before it held the lock is checked again at its next use.
    s.unitEpoch = ++s.epochs;
    return status;
}

/* ---- units and snapshots ---- */

int beginUnit() { return openUnit(true); }

int commitUnit() {
    if (!ownsUnit() || !state().unitExplicit) return BRELLOG_INVALID_ARGUMENT;
    int status = commitOpenUnit();
    closeUnit();
    return status;
}

int changing(const std::function<int()> &body) {
    if (state().unitOpen) return body();
    int status = openUnit(false);
    if (status != BRELLOG_OK) return status;
    int done = BRELLOG_OK;
    try {
        done = body();
    } catch (...) {
        discard(state().unitChanges);
        closeUnit();
        throw;
    }
    status = commitOpenUnit();
    closeUnit();
    return done != BRELLOG_OK ? done : status;
}

int beginSnapshot() {
    if (threadUse.inSnapshot || ownsUnit()) return BRELLOG_INVALID_ARGUMENT;
    int status = enter(Access::Read);
    if (status != BRELLOG_OK) return status;
    Generation seen;
    bool settled = untilTimeout([&seen] {
        seen = readGeneration();
        return !seen.inProgress() || staleMark();
    });
    if (!settled) return BRELLOG_STORE_LOCKED;
    threadUse.inSnapshot = true;
    threadUse.seen = seen;
    threadUse.snapshotEpoch = ++state().epochs;
    return BRELLOG_OK;
}

int endSnapshot() {
    if (!threadUse.inSnapshot) return BRELLOG_INVALID_ARGUMENT;
    threadUse.inSnapshot = false;
    return readGeneration() == threadUse.seen ? BRELLOG_OK : BRELLOG_FILE_CHANGED;
}

/* ---- files ---- */

const std::string &File::path() const { return entry_->path; }

const std::optional<text::Section> &File::find(const text::SectionId &id, DocumentPtr &holder) const {
    static const std::optional<text::Section> none;
    Entry &entry = *entry_;
    if (entry.removing) return none;
    if (!entry.foundId || !(*entry.foundId == id)) {
        entry.found = entry.overlay ? entry.overlay->find(id, entry.foundHolder) : entry.doc->find(id);
        if (!entry.overlay) entry.foundHolder = entry.doc;
        entry.foundId = id;
    }
    holder = entry.foundHolder;
    return entry.found;
}

int File::whole(DocumentPtr &doc, CheckerPtr *checker) const {
    int status = fold(*entry_);
    if (status != BRELLOG_OK) return status;
    if (entry_->removing) {
        doc = std::make_shared<text::Document>();
        if (checker) *checker = entry_->make ? CheckerPtr(entry_->make()) : nullptr;
        return BRELLOG_OK;
    }
    doc = entry_->doc;
    if (checker) *checker = entry_->checker;
    return BRELLOG_OK;
}

bool File::exists() const { return session::exists(*entry_); }

int load(const std::string &path, files::Owner owner, const text::Rules &rules, MakeChecker make, File &file,
         Reuse reuse) {
    Entry *entry = nullptr;
    resolve::OpenedFile opened;
    int walked = entryOf(path, owner, entry, &opened);
    if (walked == BRELLOG_NOT_REGULAR_FILE) return BRELLOG_READ_FAILED;
    if (walked != BRELLOG_OK && walked != BRELLOG_FILE_MISSING) return walked;
    int status = loadEntry(*entry, rules, make, reuse, opened);
    if (status == BRELLOG_OK) file.entry_ = entry;
    return status;
}

int loadText(const std::string &path, files::Owner owner, TextPtr &text) {
    Entry *entry = nullptr;
    resolve::OpenedFile opened;
    int walked = entryOf(path, owner, entry, &opened);
    if (walked == BRELLOG_NOT_REGULAR_FILE) return BRELLOG_READ_FAILED;
    if (walked != BRELLOG_OK && walked != BRELLOG_FILE_MISSING) return walked;
    settle(*entry, Reuse::Checked);
    if (entry->known && (entry->pending || entry->overlay || entry->rewritten)) {
        // Changed in this run: its text as the changes leave it.
        text = std::make_shared<const files::MappedText>(exists(*entry) ? textOf(*entry) : std::string());
        return BRELLOG_OK;
    }
    if (entry->known && entry->text) {
        text = entry->text;
        return BRELLOG_OK;
    }
    if (entry->known && entry->doc) {
        // The parse's own text, kept as this version's until the entry is parsed again: a run
        // that skims the registry once for each of many products copies it for none.
        entry->text = std::make_shared<const files::MappedText>(entry->doc, entry->doc->content());
        text = entry->text;
        return BRELLOG_OK;
    }
    bool there = false;
    files::Stamp stamp;
    int status = files::mapAt(entry->place, entry->walked, owner, opened, text, there, stamp);
    if (status != BRELLOG_OK) return status;
    entry->text = text;
    noteRead(*entry, there, stamp);
    return BRELLOG_OK;
}

StoreView storeView() { return {releases, epoch(), state().storeChanges}; }

bool loaded(const File &file) {
    const Entry *entry = file.entry_;
    return entry && entry->held && entry->known && entry->doc && entry->checked == epoch();
}

int placeOf(const std::string &path, files::Owner owner, resolve::Place &place) {
    Entry *entry = nullptr;
    int walked = entryOf(path, owner, entry);
    if (walked == BRELLOG_OK) place = entry->place;
    return walked;
}

namespace {

// A change of the entry that its sections alone could not show, made on the whole text.
int changeWhole(Entry &entry, const text::Splice &splice) {
    int status = fold(entry);
    if (status != BRELLOG_OK) return status;
    status = parseInto(entry, text::applied(entry.doc->content(), splice));
    entry.rewritten = true;
    return status;
}

overlay::Overlay &overlayOf(Entry &entry) {
    if (!entry.overlay) entry.overlay = std::make_unique<overlay::Overlay>(entry.doc, *entry.rules);
    return *entry.overlay;
}

text::ArgKind argOf(const text::Rules &rules, const text::SectionId &id) {
    for (const text::KindRule &rule : rules) {
        if (id.kind == rule.kind) return rule.arg;
    }
    return text::ArgKind::None;
}

}  // namespace

int setSection(File &file, const text::SectionId &id, const std::vector<text::KeyEdit> &edits,
               const std::string &opening) {
    Entry &entry = *file.entry_;
    if (!ownsUnit() || entry.removing) return BRELLOG_INTERNAL_ERROR;
    // The section that a read just found in the text read, as it is there, is not looked for
    // again; it needs no header, which only a section that is not there yet is given.
    std::optional<text::Section> inBase;
    if (entry.foundId && *entry.foundId == id && entry.found && entry.foundHolder == entry.doc)
        inBase = std::move(entry.found);  // the change forgets it
    std::string header = inBase ? std::string() : text::headerLine(id, argOf(*entry.rules, id));
    noteChange(entry);
    if (overlayOf(entry).set(id, header, edits, opening, inBase ? &*inBase : nullptr) == overlay::Made::Done)
        return BRELLOG_OK;
    if (header.empty()) header = text::headerLine(id, argOf(*entry.rules, id));
    int status = fold(entry);
    if (status != BRELLOG_OK) return status;
    return changeWhole(entry, text::withSection(*entry.doc, id, header, edits, opening));
}

int removeSection(File &file, const text::SectionId &id) {
    Entry &entry = *file.entry_;
    if (!ownsUnit() || entry.removing) return BRELLOG_INTERNAL_ERROR;
    DocumentPtr holder;
    if (!file.find(id, holder)) return BRELLOG_NO_RECORD;
    noteChange(entry);
    overlay::Made made = overlayOf(entry).remove(id);
    if (made == overlay::Made::Done) return BRELLOG_OK;
    int status = fold(entry);
    if (status != BRELLOG_OK) return status;
    std::optional<text::Section> section = entry.doc->find(id);
    if (!section) return BRELLOG_NO_RECORD;
    return changeWhole(entry, text::withoutSection(*entry.doc, *section));
}

int createFile(File &file, const std::string &text) {
    Entry &entry = *file.entry_;
    if (!ownsUnit()) return BRELLOG_INTERNAL_ERROR;
    if (exists(entry)) return BRELLOG_FILE_CHANGED;
    noteChange(entry);
    entry.removing = false;
    return changeWhole(entry, {0, entry.doc->content().size(), text});
}

int removeFile(File &file) {
    Entry &entry = *file.entry_;
    if (!ownsUnit()) return BRELLOG_INTERNAL_ERROR;
    if (!exists(entry)) return BRELLOG_OK;
    noteChange(entry);
    entry.removing = true;
    return BRELLOG_OK;
}

void setChangeMode(ChangeMode mode) { state().mode = mode; }

int setBackups(bool on) {
    if (ownsUnit() && on != state().backups) return BRELLOG_INVALID_ARGUMENT;
    state().backups = on;
    return BRELLOG_OK;
}

std::vector<Copy> backups() { return state().copies; }

std::vector<Change> changes() {
    std::vector<const Entry *> shown;
    for (const auto &[key, entry] : state().entries) {
        if (entry->recorded && entry->shown) shown.push_back(entry.get());
    }
    std::sort(shown.begin(), shown.end(), [](const Entry *a, const Entry *b) { return a->order < b->order; });
    std::vector<Change> list;
    for (const Entry *entry : shown) {
        std::optional<std::string> after;
        if (exists(*entry)) after = textOf(*entry);
        if (after != entry->before) list.push_back({entry->path, entry->before, std::move(after)});
    }
    return list;
}

namespace {

void releaseAll() {
    State &s = state();
    if (s.unitOpen) {
        discard(s.unitChanges);
        closeUnit();
    }
    dropLock();
    size_t threads = s.threads;
    s = State();
    s.threads = threads;
    ++releases;
    files::forget();
}

}  // namespace

bool release() {
    State &s = state();
    if (ownsUnit()) {
        discard(s.unitChanges);
        closeUnit();
    }
    if (threadUse.active) {
        threadUse.active = false;
        --s.threads;
    }
    threadUse.inSnapshot = false;
    threadUse.lockedOut = false;
    if (s.threads > 0) return false;
    releaseAll();
    return true;
}

namespace {

ThreadUse::~ThreadUse() {
    if (!active) return;
    serial::Call call;
    release();
}

}  // namespace

}  // namespace brellog::session
