/* The walk of a path on descriptors and the ownership rule it applies at every step: the
 * held folders, links read and followed by hand, ".." taken back along the way, and the
 * folders that a store's creation makes, each synced into its parent.
 * SPDX-License-Identifier: MIT */
#include "resolve.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <new>
#include <string_view>
#include <vector>

#include "brellog.h"
#include "failure.h"
#include "trust.h"

namespace brellog::resolve {

namespace {

// The descriptors gathered by this thread's open batch; null when none is open.
thread_local std::vector<int> *gathering = nullptr;

}  // namespace

void closeDescriptor(int fd) {
    if (gathering) {
        try {
            gathering->push_back(fd);
            return;
        } catch (const std::bad_alloc &) {
            // No room to gather it: closed now, as it would be without a batch.
        }
    }
    close(fd);
}

ClosingBatch::ClosingBatch() : outer_(gathering) { gathering = &gathered_; }

ClosingBatch::~ClosingBatch() {
    gathering = outer_;
    std::sort(gathered_.begin(), gathered_.end());
    for (size_t first = 0, last = 0; first < gathered_.size(); first = last + 1) {
        last = first;
        while (last + 1 < gathered_.size() && gathered_[last + 1] == gathered_[last] + 1) ++last;
        auto low = static_cast<unsigned>(gathered_[first]), high = static_cast<unsigned>(gathered_[last]);
        if (low != high && close_range(low, high, 0) == 0) continue;
        for (size_t i = first; i <= last; ++i) close(gathered_[i]);  // one alone, or no close_range
    }
}

Fd::~Fd() {
    if (fd_ >= 0) closeDescriptor(fd_);
}

Fd &Fd::operator=(Fd &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) closeDescriptor(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::string pathIn(const Folder &folder, std::string_view name) {
    std::string path = folder.path == "/" ? "" : folder.path;
    path += '/';
    path += name;
    return path;
}

bool samePlace(const Place &first, const Place &second) {
    return first.folder.info.st_dev == second.folder.info.st_dev &&
           first.folder.info.st_ino == second.folder.info.st_ino && first.name == second.name;
}

namespace {

// The most links one way may follow, as the kernel allows.
constexpr int kMostLinks = 40;

using trust::isRootOrMe;
using trust::writableByOthers;

// Notes why the component at path is refused, and returns the status.
int refuse(std::string path, int reason, uint64_t detail, int status = BRELLOG_UNSAFE_PATH) {
    failure::note(std::move(path), reason, detail);
    return status;
}

// Refuses the folder for its writers.
int refuseWriters(const Folder &folder) {
    uint64_t detail = 0;
    int reason = trust::writersReason(folder.info, detail);
    return refuse(folder.path, reason, detail);
}

// The rule for the entry name below folder, whatever kind it is: the folder's writers, then
// the entry's owner against the way's. BRELLOG_OK with the way's owner after the entry in
// foreign and user, else BRELLOG_UNSAFE_PATH.
int admit(const Folder &folder, std::string_view name, const struct stat &entry, bool &foreign, uid_t &user) {
    foreign = folder.foreign;
    user = folder.foreignUser;
    // In a folder that others may write, only the sticky bit keeps them from renaming an
    // entry, and it protects only the entries of root and of the running user.
    bool sticky = (folder.info.st_mode & S_ISVTX) != 0;
    if (writableByOthers(folder.info) && !(sticky && isRootOrMe(entry.st_uid))) {
        return sticky ? refuse(pathIn(folder, name), BRELLOG_REASON_OWNER, entry.st_uid) : refuseWriters(folder);
    }
    if (foreign) {
        if (entry.st_uid == user) return BRELLOG_OK;
        return refuse(pathIn(folder, name), BRELLOG_REASON_LINK_BACK, entry.st_uid);
    }
    if (isRootOrMe(entry.st_uid)) return BRELLOG_OK;
    if (folder.reach == Reach::Own) return refuse(pathIn(folder, name), BRELLOG_REASON_OWNER, entry.st_uid);
    foreign = true;
    user = entry.st_uid;
    return BRELLOG_OK;
}

// The status of a failed open of the component at path, noted with its reason.
int openStatus(std::string path, int error) {
    if (error == ENOENT) return refuse(std::move(path), BRELLOG_REASON_MISSING, 0, BRELLOG_FILE_MISSING);
    if (error == ENOTDIR) return refuse(std::move(path), BRELLOG_REASON_NOT_FOLDER, 0, BRELLOG_NOT_REGULAR_FILE);
    return refuse(std::move(path), BRELLOG_REASON_SYSTEM, static_cast<uint64_t>(error), BRELLOG_READ_FAILED);
}

// The status of a failed change of the component at path, noted with its reason.
int makeStatus(std::string path, int error) {
    int status = error == EACCES || error == EPERM || error == EROFS ? BRELLOG_READ_ONLY : BRELLOG_WRITE_FAILED;
    return refuse(std::move(path), BRELLOG_REASON_SYSTEM, static_cast<uint64_t>(error), status);
}

// A path's components in order; empty ones (of "//" or a trailing slash) are left out.
std::vector<std::string> componentsOf(std::string_view path) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) components.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return components;
}

// Puts a path's components on the stack of what is still to be taken, so that the first
// comes off first.
void pushComponents(std::string_view path, std::vector<std::string> &pending) {
    std::vector<std::string> components = componentsOf(path);
    pending.insert(pending.end(), components.rbegin(), components.rend());
}

// Below this many, a table of held folders is never trimmed, and the limit on descriptors
// is not asked for: a run that reads a product or two keeps everything it walked.
constexpr size_t kFewHeld = 16;
constexpr size_t kMostHeld = 64;

// The state of a walk after the leading components of a path, kept for the next walk of a
// path that starts with them, and when it was last used.
struct Resumable {
    std::vector<Folder> held;
    int links = 0;
    unsigned long long used = 0;
};

// The walks kept in this run, by the text of the leading components ("/a/b"). A walk that
// kept to the things of root and the running user met the same verdicts under either rule,
// so it serves both; one that passed into another user's serves only a product's way.
struct Prefixes {
    std::map<std::string, Resumable> walks;
    unsigned long long uses = 0;
};

Prefixes &prefixes() {
    static Prefixes instance;
    return instance;
}

std::string prefixText(const std::vector<std::string> &given, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "/" + given[i];
    return text;
}

// Lets go of the walks used least recently while more are kept than the bound allows.
void trimPrefixes() {
    auto &walks = prefixes().walks;
    while (walks.size() > kFewHeld && walks.size() > mostHeld()) {
        auto oldest = walks.begin();
        for (auto entry = walks.begin(); entry != walks.end(); ++entry) {
            if (entry->second.used < oldest->second.used) oldest = entry;
        }
        walks.erase(oldest);
    }
}

// Keeps the walk's state when it has just taken one more of the given path's folders, and
// all of a link's target that this brought in: the folders it holds, as a later walk of a
// path that starts the same way takes them up.
void keep(Walk &walk, size_t folders, size_t &kept) {
    if (walk.pending.size() != walk.givenLeft) return;  // amid a link's target
    size_t taken = walk.given.size() - walk.givenLeft;
    if (taken == 0 || taken > folders || taken <= kept) return;
    kept = taken;
    Resumable &entry = prefixes().walks[prefixText(walk.given, taken)];
    entry.held = walk.held;
    entry.links = walk.links;
    entry.used = ++prefixes().uses;
    trimPrefixes();
}

// Takes up the kept walk of the deepest of the given path's first `folders` components that
// one exists for (and marks the shorter ones used too, since it holds their folders); how
// many components it covers, 0 for none.
size_t resume(Walk &walk, size_t folders) {
    Prefixes &table = prefixes();
    size_t covered = 0;
    for (size_t count = folders; count > 0; --count) {
        auto found = table.walks.find(prefixText(walk.given, count));
        if (found == table.walks.end()) continue;
        const std::vector<Folder> &held = found->second.held;
        bool foreign = std::any_of(held.begin(), held.end(), [](const Folder &folder) { return folder.foreign; });
        if (foreign && walk.reach == Reach::Own) continue;
        if (covered == 0) {
            covered = count;
            walk.held = held;
            walk.links = found->second.links;
            for (Folder &folder : walk.held) folder.reach = walk.reach;
        }
        found->second.used = ++table.uses;
    }
    return covered;
}

// The folder "/" as the run's first walk opened it, held for every later walk of the run.
Folder &heldRoot() {
    static Folder root;
    return root;
}

// The folder "/", which must belong to root or the running user (or, for a way that has
// passed into another user's things, to that user: never so). It is the one folder opened by
// a path: every walk starts here, and it is held for the rest of the run. via names what led
// here for a refusal: "/" itself, or the absolute link that starts the way again.
int startAtRoot(Reach reach, bool foreign, uid_t user, const std::string &via, Folder &root) {
    if (!heldRoot().fd) {
        Folder opened;
        int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return openStatus("/", errno);
        opened.fd = std::make_shared<const Fd>(fd);
        opened.path = "/";
        if (fstat(fd, &opened.info) != 0) return openStatus("/", errno);
        heldRoot() = opened;
    }
    root = heldRoot();
    root.reach = reach;
    root.foreign = foreign;
    root.foreignUser = user;
    if (foreign) {
        return root.info.st_uid == user ? BRELLOG_OK : refuse(via, BRELLOG_REASON_LINK_BACK, root.info.st_uid);
    }
    if (!isRootOrMe(root.info.st_uid)) return refuse("/", BRELLOG_REASON_OWNER, root.info.st_uid);
    return writableByOthers(root.info) ? refuseWriters(root) : BRELLOG_OK;
}

// Follows the link at path, held open in fd: its target's components come next, and an
// absolute target starts again at "/", still under the way's owner.
int followLink(Walk &walk, int fd, const struct stat &info, bool foreign, uid_t user, const std::string &path) {
    if (++walk.links > kMostLinks) return refuse(path, BRELLOG_REASON_TOO_MANY_LINKS, kMostLinks);
    char target[PATH_MAX];
    ssize_t length = readlinkat(fd, "", target, sizeof target);
    if (length < 0) return openStatus(path, errno);
    // Longer than a path may be, or changed since it was looked at.
    if (static_cast<size_t>(length) >= sizeof target || (info.st_size > 0 && length != info.st_size))
        return openStatus(path, ENAMETOOLONG);
    if (length == 0) return refuse(path, BRELLOG_REASON_MISSING, 0, BRELLOG_FILE_MISSING);
    std::string_view text(target, static_cast<size_t>(length));
    pushComponents(text, walk.pending);
    if (text[0] != '/') {
        // The way's owner as the link left it: a link of the way's user keeps the way there.
        walk.held.back().foreign = foreign;
        walk.held.back().foreignUser = user;
        return BRELLOG_OK;
    }
    Folder root;
    int status = startAtRoot(walk.held.back().reach, foreign, user, path, root);
    walk.held.assign(1, root);
    return status;
}

// Steps back to the folder the way came from (never above "/"); once the way has passed
// into another user's things, that folder too must be that user's.
int stepBack(Walk &walk) {
    if (walk.held.size() < 2) return BRELLOG_OK;
    Folder left = walk.held.back();
    walk.held.pop_back();
    Folder &back = walk.held.back();
    back.foreign = left.foreign;
    back.foreignUser = left.foreignUser;
    if (!left.foreign || back.info.st_uid == left.foreignUser) return BRELLOG_OK;
    return refuse(back.path, BRELLOG_REASON_LINK_BACK, back.info.st_uid);
}

// Makes the missing folder name in the held folder: only in a folder of root or the running
// user where the rule admits an entry of the running user (no one else may rename it), mode
// 0755 whatever the umask, and synced into its parent so that it survives a crash.
int makeFolder(const Folder &parent, const std::string &name) {
    struct stat mine = {};
    mine.st_uid = geteuid();
    bool foreign = false;
    uid_t user = 0;
    if (parent.foreign || !isRootOrMe(parent.info.st_uid))
        return refuse(parent.path, BRELLOG_REASON_OWNER, parent.info.st_uid);
    if (admit(parent, name, mine, foreign, user) != BRELLOG_OK) return BRELLOG_UNSAFE_PATH;
    std::string path = pathIn(parent, name);
    if (mkdirat(parent.get(), name.c_str(), 0700) != 0) return errno == EEXIST ? BRELLOG_OK : makeStatus(path, errno);
    Fd made(openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (!made || fstat(made.get(), &info) != 0) return makeStatus(path, errno);
    // Whatever was swapped in under the name since the mkdir is not ours to change.
    if (info.st_uid != geteuid() || (info.st_mode & 07777) != 0700) return refuse(path, BRELLOG_REASON_OWNER, info.st_uid);
    if (fchmod(made.get(), 0755) != 0) return makeStatus(path, errno);
    Fd listing(openForListing(parent));
    return listing && fsync(listing.get()) == 0 ? BRELLOG_OK : makeStatus(parent.path, errno);
}

// Takes one component that is not the place's own name: a folder to enter, a link to
// follow, or (with make) a missing folder to make first.
int stepInto(Walk &walk, const std::string &name) {
    const Folder &folder = walk.held.back();
    std::string path = pathIn(folder, name);
    Fd fd(openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd && errno == ENOENT && walk.make) {
        int status = makeFolder(folder, name);
        if (status != BRELLOG_OK) return status;
        fd = Fd(openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    }
    struct stat info;
    if (!fd || fstat(fd.get(), &info) != 0) return openStatus(path, errno);
    bool foreign = false;
    uid_t user = 0;
    if (admit(folder, name, info, foreign, user) != BRELLOG_OK) return BRELLOG_UNSAFE_PATH;
    if (S_ISLNK(info.st_mode)) return followLink(walk, fd.get(), info, foreign, user, path);
    if (!S_ISDIR(info.st_mode)) return refuse(path, BRELLOG_REASON_NOT_FOLDER, 0, BRELLOG_NOT_REGULAR_FILE);
    walk.held.push_back({std::make_shared<const Fd>(std::move(fd)), info, folder.reach, foreign, user, path});
    return BRELLOG_OK;
}

// Looks at the place's own name in folder. With file, it is opened for reading as it is
// looked at (fd held, forReading set); otherwise, or where it cannot be opened so, it is
// looked at by name alone, and opened through O_PATH only when it is a link, so that the
// link that is followed is the one looked at. Nothing there yet reads as an entry of the
// folder's own user: of the running user in a folder of root's or its own, where what is
// made there later must be safe from others' renames; of the way's other user in that
// user's folder, to whom a file made there is given.
int lookAtName(const Folder &folder, const std::string &name, bool forFile, Fd &fd, struct stat &info,
               bool &forReading) {
    if (forFile) fd = Fd(openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    forReading = static_cast<bool>(fd);
    if (fd) return fstat(fd.get(), &info) == 0 ? BRELLOG_OK : openStatus(pathIn(folder, name), errno);
    bool looked = !(forFile && errno == ENOENT) && fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (looked && S_ISLNK(info.st_mode)) {
        fd = Fd(openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        looked = fd && fstat(fd.get(), &info) == 0;
    }
    if (looked) return BRELLOG_OK;
    if (fd || errno != ENOENT) return openStatus(pathIn(folder, name), errno == ENOENT ? EIO : errno);
    info = {};
    info.st_uid = folder.foreign ? folder.foreignUser : geteuid();
    return BRELLOG_OK;
}

// Takes the place's own name: BRELLOG_OK with the place when it is no link (or names
// nothing yet); a link is followed and the walk goes on.
int stepToName(Walk &walk, const std::string &name, Place &place, bool &reached, OpenedFile *file) {
    const Folder &folder = walk.held.back();
    Fd fd;
    struct stat info;
    bool forReading = false;
    int status = lookAtName(folder, name, file != nullptr, fd, info, forReading);
    if (status != BRELLOG_OK) return status;
    bool foreign = false;
    uid_t user = 0;
    if (admit(folder, name, info, foreign, user) != BRELLOG_OK) return BRELLOG_UNSAFE_PATH;
    if (fd && S_ISLNK(info.st_mode)) return followLink(walk, fd.get(), info, foreign, user, pathIn(folder, name));
    if (S_ISDIR(info.st_mode)) return refuse(pathIn(folder, name), BRELLOG_REASON_NOT_REGULAR, 0, BRELLOG_NOT_REGULAR_FILE);
    place = {folder, name};
    reached = true;
    if (forReading) *file = {std::move(fd), info};
    return BRELLOG_OK;
}

// Starts the walk of path from the deepest folder a walk of this run reached along its
// leading components (of its first `folders`), or else from "/".
int startWalk(const std::string &path, Reach reach, bool withName, Walk &walk) {
    if (path.empty() || path[0] != '/') return BRELLOG_INVALID_ARGUMENT;
    walk.reach = reach;
    walk.given = componentsOf(path);
    size_t folders = withName && !walk.given.empty() ? walk.given.size() - 1 : walk.given.size();
    size_t covered = resume(walk, folders);
    int status = BRELLOG_OK;
    if (covered == 0) {
        Folder root;
        status = startAtRoot(reach, false, 0, "/", root);
        walk.held.assign(1, root);
    }
    walk.givenLeft = walk.given.size() - covered;
    walk.pending.assign(walk.given.rbegin(), walk.given.rbegin() + static_cast<std::ptrdiff_t>(walk.givenLeft));
    return status;
}

// Takes the next component; withName, the last one is the place's own name.
int takeNext(Walk &walk, bool withName, Place &place, bool &reached, OpenedFile *file) {
    if (walk.pending.size() == walk.givenLeft) --walk.givenLeft;
    std::string name = std::move(walk.pending.back());
    walk.pending.pop_back();
    if (name == ".") return BRELLOG_OK;
    if (name == "..") return stepBack(walk);
    if (withName && walk.pending.empty()) return stepToName(walk, name, place, reached, file);
    return stepInto(walk, name);
}

// The number of leading given components already kept (or taken up) in a walk.
size_t keptSoFar(const Walk &walk) { return walk.given.size() - walk.givenLeft; }

// Takes components up to the place's own name, following its link if it is one.
int walkToPlace(Walk &walk, int status, Place &place, OpenedFile *file) {
    bool reached = false;
    size_t folders = walk.given.empty() ? 0 : walk.given.size() - 1, kept = keptSoFar(walk);
    while (status == BRELLOG_OK && !reached && !walk.pending.empty()) {
        keep(walk, folders, kept);
        status = takeNext(walk, true, place, reached, file);
    }
    if (status == BRELLOG_OK && !reached) {  // the path ends in a folder
        return refuse(walk.held.back().path, BRELLOG_REASON_NOT_REGULAR, 0, BRELLOG_NOT_REGULAR_FILE);
    }
    return status;
}

// Takes every component still pending as a folder to enter, and hands back the last one.
// A folder found missing is put back, so that the walk can go on from it.
int walkToFolder(Walk &walk, int status, Folder &folder) {
    Place unused;
    bool reached = false;
    size_t kept = keptSoFar(walk);
    while (status == BRELLOG_OK && !walk.pending.empty()) {
        keep(walk, walk.given.size(), kept);
        bool given = walk.pending.size() == walk.givenLeft;
        std::string next = walk.pending.back();
        status = takeNext(walk, false, unused, reached, nullptr);
        if (status != BRELLOG_FILE_MISSING) continue;
        walk.pending.push_back(std::move(next));
        if (given) ++walk.givenLeft;
    }
    if (status != BRELLOG_OK) return status;
    keep(walk, walk.given.size(), kept);
    folder = walk.held.back();
    // The folder's own files are named by others at will where they may write it.
    return writableByOthers(folder.info) ? refuseWriters(folder) : BRELLOG_OK;
}

}  // namespace

size_t mostHeld() {
    static size_t most = 0;
    if (most == 0) {
        struct rlimit limit;
        rlim_t open = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
        most = open == RLIM_INFINITY ? kMostHeld : std::clamp<size_t>(open / 4, kFewHeld, kMostHeld);
    }
    return most;
}

void forget() {
    prefixes() = Prefixes();
    heldRoot() = Folder();
}

int locate(const std::string &path, Reach reach, Place &place, OpenedFile *file) {
    Walk walk;
    int status = startWalk(path, reach, true, walk);
    return walkToPlace(walk, status, place, file);
}

int openFolder(const std::string &path, Reach reach, bool make, Folder &folder, Walk *stopped) {
    Walk walk;
    walk.make = make;
    int status = walkToFolder(walk, startWalk(path, reach, false, walk), folder);
    if (status == BRELLOG_FILE_MISSING && stopped) *stopped = std::move(walk);
    return status;
}

int makeFolders(Walk &stopped, Folder &folder) {
    stopped.make = true;
    return walkToFolder(stopped, BRELLOG_OK, folder);
}

int openFolderBeside(const std::string &file, const std::string &relative, Reach reach, Folder &folder) {
    Walk walk;
    Place place;
    int status = walkToPlace(walk, startWalk(file, reach, true, walk), place, nullptr);
    // On from the file's folder, in the same walk, so that ".." leaves it the way it came;
    // nothing of this part is kept, since it starts from no path of its own.
    walk.given.clear();
    pushComponents(relative, walk.pending);
    return walkToFolder(walk, status, folder);
}

int allowedEntry(const Folder &folder, const std::string &name, const struct stat &info, bool ownOnly) {
    bool foreign = false;
    uid_t user = 0;
    if (admit(folder, name, info, foreign, user) != BRELLOG_OK) return BRELLOG_UNSAFE_PATH;
    if (info.st_mode & S_IWOTH) return refuse(pathIn(folder, name), BRELLOG_REASON_OTHERS_WRITABLE, 0);
    uint64_t detail = 0;
    int reason = ownOnly ? trust::ownReason(info, detail) : BRELLOG_REASON_NONE;
    if (reason != BRELLOG_REASON_NONE) return refuse(pathIn(folder, name), reason, detail);
    // Another user may have made a hard link to a file they could never write.
    bool othersFolder = !isRootOrMe(folder.info.st_uid) || writableByOthers(folder.info);
    if (S_ISREG(info.st_mode) && info.st_nlink > 1 && othersFolder)
        return refuse(pathIn(folder, name), BRELLOG_REASON_HARD_LINKS, info.st_nlink);
    return BRELLOG_OK;
}

int openForListing(const Folder &folder) { return openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

}  // namespace brellog::resolve
