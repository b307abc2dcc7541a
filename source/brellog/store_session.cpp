/* The process's hold on the store: location, the exclusive lock taken at the first
 * call and kept until brelLog_cleanup, the cache of parsed files that the lock makes
 * safe, and the allocations the library owns; plus the library's memory calls. */
#include "store_session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

#include "brellog.h"
#include "store_files.h"

namespace brellog::session {

// The header's extern declarations give these names external linkage; a const at namespace scope
// would otherwise be private to this source file.
const char kRegistryFile[] = "products.cfg";
const char kHostFile[] = "host.cfg";
const char kLockFile[] = "store.lock";

namespace {

// What identifies one version of a file: a replaced file has a new inode.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {0, 0};
    // Compared field by field because struct timespec has no operator==. Size and time also catch
    // a file edited in place, whose inode stays the same.
    bool operator==(const FileStamp &other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// The document is shared and const, so replacing or erasing an entry leaves intact a document that
// a caller still holds.
struct Cached {
    FileStamp stamp;
    DocumentPtr doc;
};

struct State {
    std::string location;
    bool located = false;
    int lockFd = -1;
    // The process that took the lock; when getpid() differs, this is a forked child holding a
    // copied descriptor.
    pid_t lockOwner = 0;
    bool lockedOut = false;
    std::map<std::string, Cached> cache;
    std::vector<LogCfg *> records;
    std::vector<char *> texts;
    // A deque, because push_back leaves its existing strings where they are. A growing vector
    // would move them, and pointers handed out to short texts could dangle.
    std::deque<std::string> constTexts;
};

State &state() {
    static State instance;
    return instance;
}

// stat follows symbolic links, so the stamp is that of the file a link names. A missing file gives
// false and so is not cached. The braces fill FileStamp by position and depend on the order of its
// fields.
bool stampOf(const std::string &path, FileStamp &stamp) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    stamp = {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    return true;
}

// A child made by fork shares the parent's lock file description: it drops it without
// unlocking (which would release the parent's lock) and takes a lock of its own.
void forgetInheritedLock() {
    State &s = state();
    if (s.lockFd < 0 || s.lockOwner == getpid()) return;
    close(s.lockFd);
    s.lockFd = -1;
    s.cache.clear();
}

// The whole text must be a number: "2.5" gives 2500 ms, while "5s" stops at the s and gives the
// default. The test is written !(seconds >= 0) so that it catches NaN as well as negative values.
std::chrono::milliseconds lockTimeout() {
    const char *text = getenv("BRELLOG_LOCK_TIMEOUT");
    char *end = nullptr;
    double seconds = text && *text ? strtod(text, &end) : -1;
    if (!end || *end != '\0' || !(seconds >= 0) || seconds > 86400) seconds = 10;
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// Tries before it looks at the deadline, so a timeout of 0 still makes one attempt. With 4 ms left
// it sleeps 4 ms, not 10, and then tries a last time. The steady clock keeps a change of the
// system time from altering the wait.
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

// A lookup still answers a locked-out process, so that the run goes on to the call that
// reports the lock, instead of taking a name for unknown or its catalogues for missing.
int lockedOut(Access access) { return access == Access::Lookup ? BRELLOG_OK : BRELLOG_STORE_LOCKED; }

}  // namespace

const std::string &location() {
    State &s = state();
    if (s.located) return s.location;
    const char *env = getenv("BRELLOG_CONFIG_DIR");
    std::string dir = env && *env ? env : BRELLOG_DEFAULT_CONFIG_DIR;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // A relative folder is made absolute once, here, so a later change of the current folder does
    // not move the store.
    if (!files::normalise(dir, s.location)) s.location = dir;
    s.located = true;
    return s.location;
}

const char *locationText() { return location().c_str(); }

std::string storeFile(const char *name) { return location() + "/" + name; }

int enter(Access access) {
    State &s = state();
    // Must come before the lockFd test, or a forked child would take its parent's lock for its
    // own.
    forgetInheritedLock();
    if (s.lockFd >= 0) return BRELLOG_OK;
    if (s.lockedOut) return lockedOut(access);
    if (!files::isDirectory(location())) {
        // Without a folder no lock is taken and lockFd stays -1, so the next call looks again.
        if (access != Access::Create) return BRELLOG_OK;
        int status = files::makeDirs(location());
        if (status != BRELLOG_OK) return status;
    }
    bool forWrite = access != Access::Read;
    // O_CLOEXEC keeps the descriptor, and the lock with it, out of programs this process executes;
    // O_NOFOLLOW refuses a lock file that is a symbolic link.
    int fd = open(storeFile(kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (deniedByPermissions(errno)) return forWrite ? BRELLOG_READ_ONLY : BRELLOG_OK;
        return forWrite ? BRELLOG_WRITE_FAILED : BRELLOG_READ_FAILED;
    }
    if (!waitForLock(fd)) {
        close(fd);
        s.lockedOut = true;
        return lockedOut(access);
    }
    s.lockFd = fd;
    s.lockOwner = getpid();
    return BRELLOG_OK;
}

// The cache is keyed by path alone, so a path must always be loaded with the same rules. A hit
// skips both the parse and validate. On failure doc keeps its old value.
int load(const std::string &path, const std::vector<text::KindRule> &rules, DocumentPtr &doc,
         Validator validate) {
    State &s = state();
    bool locked = s.lockFd >= 0;
    FileStamp stamp;
    // Stamped before the read: if the file changes in between, the stored stamp is already out of
    // date and the next load reads again. Without the lock nothing is looked up or cached.
    bool stamped = locked && stampOf(path, stamp);
    auto hit = s.cache.find(path);
    if (stamped && hit != s.cache.end() && hit->second.stamp == stamp) {
        doc = hit->second.doc;
        return BRELLOG_OK;
    }
    std::string content;
    bool exists = false;
    int status = files::readFile(path, content, exists);
    if (status != BRELLOG_OK) return status;
    auto parsed = std::make_shared<text::Document>();
    if (!text::parse(content, rules, *parsed)) return BRELLOG_CORRUPT_FILE;
    status = validate ? validate(*parsed) : BRELLOG_OK;
    if (status != BRELLOG_OK) return status;
    doc = parsed;
    if (stamped) s.cache[path] = {stamp, doc};
    return BRELLOG_OK;
}

int save(const std::string &path, const std::string &content, const std::vector<text::KindRule> &rules) {
    State &s = state();
    // Dropped before the write, so a replacement that fails partway cannot leave an old document
    // behind.
    s.cache.erase(path);
    int status = files::replaceFile(path, content);
    FileStamp stamp;
    if (status != BRELLOG_OK || s.lockFd < 0 || !stampOf(path, stamp)) return status;
    auto parsed = std::make_shared<text::Document>();
    // Text that does not parse is left uncached and the status is unchanged; the next load then
    // reads the file itself.
    if (text::parse(content, rules, *parsed)) s.cache[path] = {stamp, parsed};
    return status;
}

// The new text is built wholly from doc, so doc must be the file's current content; whatever was
// written since it was loaded would be lost.
int saveSection(const std::string &path, const std::vector<text::KindRule> &rules, const text::Document &doc,
                const text::SectionId &id, const std::vector<text::KeyEdit> &edits, const std::string &comment) {
    text::ArgKind arg = text::ArgKind::None;
    for (const text::KindRule &rule : rules) {
        if (id.kind == rule.kind) arg = rule.arg;
    }
    std::string content = text::withSection(doc, id, text::headerLine(id, arg), edits);
    // The comment is joined as it stands, so it must bring its own final newline or the header
    // would run into it.
    if (doc.lines.empty()) content = comment + content;
    return save(path, content, rules);
}

int saveWithout(const std::string &path, const std::vector<text::KindRule> &rules, const text::Document &doc,
                const text::SectionId &id) {
    if (!doc.find(id)) return BRELLOG_NO_RECORD;
    return save(path, text::withoutSection(doc, id), rules);
}

// Zeroed, so cleanup can pass it to brelLogFreeCfg even if the caller filled nothing in. Null when
// memory runs out.
LogCfg *keepRecord() {
    auto *record = static_cast<LogCfg *>(calloc(1, sizeof(LogCfg)));
    if (record) state().records.push_back(record);
    return record;
}

char *keepText(const std::string &text) {
    char *copy = strdup(text.c_str());
    if (copy) state().texts.push_back(copy);
    return copy;
}

// The pointer leads into the stored string itself, so it lasts until cleanup resets the state.
const char *keepConstText(const std::string &text) {
    state().constTexts.push_back(text);
    return state().constTexts.back().c_str();
}

}  // namespace brellog::session

using brellog::session::state;

extern "C" int brelLog_cleanup(int) {
    auto &s = state();
    for (LogCfg *record : s.records) {
        // Releases what the record holds; the record itself came from calloc and is freed
        // separately.
        brelLogFreeCfg(record);
        free(record);
    }
    for (char *text : s.texts) free(text);
    if (s.lockFd >= 0) {
        // Unlock explicitly: a child made by fork may still hold a copy of the descriptor.
        if (s.lockOwner == getpid()) flock(s.lockFd, LOCK_UN);
        close(s.lockFd);
    }
    // Closing comes first because State has no destructor for the descriptor. The reset also ends
    // a lockout, ends the life of the const texts and the location text, and lets the next call
    // read the environment anew.
    s = brellog::session::State();
    return BRELLOG_OK;
}

extern "C" char *GetBrelLogCfgLoc(void) { return const_cast<char *>(brellog::session::locationText()); }

// malloc(0) may return null; asking for one byte makes null mean only that memory ran out.
extern "C" void *brelLogMalloc(size_t size) { return malloc(size ? size : 1); }

extern "C" void brelLogFree(void *pointer) { free(pointer); }
