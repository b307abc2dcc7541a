/* File I/O of the configuration store: reading a file whole, replacing it so that
 * a process killed at any instant leaves it whole (old or new), and the paths.
 * SPDX-License-Identifier: MIT */
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <climits>
#include <cstdlib>
#include <vector>

#include "brellog.h"
#include "trust.h"

namespace brellog::files {
namespace {

std::string dirName(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string &path) { return path.substr(path.rfind('/') + 1); }

bool writeAll(int fd, std::string_view content) {
    size_t done = 0;
    while (done < content.size()) {
        ssize_t written = write(fd, content.data() + done, content.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

bool writePieces(int fd, const std::vector<std::string_view> &pieces) {
    for (std::string_view piece : pieces) {
        if (!writeAll(fd, piece)) return false;
    }
    return true;
}

// The document index holds 32-bit offsets, and no configuration comes near that size.
constexpr off_t kLargestFile = 0xfffffffe;

// Longer than a tick of the clock that stamps a local file's times (a jiffy, at most 10 ms).
constexpr long long kClockTickNs = 50 * 1000 * 1000;

long long nanoseconds(const struct timespec &time) { return time.tv_sec * 1000000000LL + time.tv_nsec; }

// True when the file changed so recently that a change still to come may carry the same times.
bool changedRecently(const struct stat &info) {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return true;
    return nanoseconds(now) - std::max(nanoseconds(info.st_ctim), nanoseconds(info.st_mtim)) < kClockTickNs;
}

Stamp stampOfInfo(const struct stat &info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim, changedRecently(info)};
}

// Reads up to size bytes into buffer; the number read, or -1 on an error.
ssize_t readUpTo(int fd, char *buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Reads what the descriptor holds up to its end, into one buffer of the size fstat gave
// (grown only when the file grew while it was read).
int readAll(int fd, const struct stat &info, std::string &content) {
    content.resize(static_cast<size_t>(info.st_size));
    ssize_t got = readUpTo(fd, &content[0], content.size());
    if (got < 0) return BRELLOG_READ_FAILED;
    content.resize(static_cast<size_t>(got));
    char more[4096];
    while ((got = readUpTo(fd, more, sizeof more)) > 0) {
        if (content.size() + static_cast<size_t>(got) > static_cast<size_t>(kLargestFile)) return BRELLOG_READ_FAILED;
        content.append(more, static_cast<size_t>(got));
    }
    return got < 0 ? BRELLOG_READ_FAILED : BRELLOG_OK;
}

bool syncDir(const std::string &dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// The file that a write to path changes: the target of a symbolic link, else path.
std::string writeTarget(const std::string &path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Gives the temporary file the mode and owner of the file it replaces (0644 for a new one).
bool takeOverAttributes(int fd, const std::string &target) {
    struct stat old;
    if (stat(target.c_str(), &old) != 0) return fchmod(fd, 0644) == 0;
    if (fchmod(fd, old.st_mode & 07777) != 0) return false;
    if (old.st_uid == geteuid() && old.st_gid == getegid()) return true;
    return fchown(fd, old.st_uid, old.st_gid) == 0;
}

}  // namespace

bool Stamp::operator==(const Stamp &other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           nanoseconds(modified) == nanoseconds(other.modified) && nanoseconds(changed) == nanoseconds(other.changed);
}

bool stampOf(const std::string &path, Stamp &stamp) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    stamp = stampOfInfo(info);
    return true;
}

// Opens a file to read it whole and checks it: BRELLOG_OK with fd -1 when there is none.
int openToRead(const std::string &path, Owner owner, int &fd, struct stat &info) {
    fd = -1;
    if (owner == Owner::Product && !trust::safeWay(path)) return BRELLOG_UNSAFE_PATH;
    // Non-blocking, so that a FIFO or a device put where a file belongs is refused below
    // instead of holding the store's lock forever; a regular file reads the same.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (owner == Owner::Store ? O_NOFOLLOW : 0);
    fd = open(path.c_str(), flags);
    if (fd < 0) {
        if (errno == ELOOP) return BRELLOG_UNSAFE_PATH;  // a link where a store file belongs
        return errno == ENOENT || errno == ENOTDIR ? BRELLOG_OK : BRELLOG_READ_FAILED;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestFile) return BRELLOG_READ_FAILED;
    if (owner == Owner::Product) return info.st_mode & S_IWOTH ? BRELLOG_UNSAFE_PATH : BRELLOG_OK;
    return trust::ownedSafely(info) ? BRELLOG_OK : BRELLOG_UNSAFE_PATH;
}

int readFile(const std::string &path, Owner owner, std::string &content, bool &exists, Stamp &stamp) {
    content.clear();
    int fd = -1;
    struct stat info;
    int status = openToRead(path, owner, fd, info);
    exists = fd >= 0;
    if (status == BRELLOG_OK && exists) status = readAll(fd, info, content);
    if (exists) {
        stamp = stampOfInfo(info);
        close(fd);
    }
    return status;
}

MappedText::~MappedText() {
    if (address_) munmap(address_, size_);
}

int mapFile(const std::string &path, Owner owner, std::shared_ptr<const MappedText> &mapped, bool &exists,
            Stamp &stamp) {
    mapped = std::make_shared<MappedText>();
    int fd = -1;
    struct stat info;
    int status = openToRead(path, owner, fd, info);
    exists = fd >= 0;
    if (!exists) return status;
    if (status == BRELLOG_OK && info.st_size > 0) {
        void *address = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (address == MAP_FAILED) status = BRELLOG_READ_FAILED;
        else mapped = std::make_shared<MappedText>(address, static_cast<size_t>(info.st_size));
    }
    stamp = stampOfInfo(info);
    close(fd);
    return status;
}

namespace {

// The temporary files of a write are named ".NAME.brellog-XXXXXX", a pattern no other
// program shares, so that the ones a killed writer left behind can be known for ours.
constexpr char kTempMark[] = ".brellog-";
constexpr std::string_view::size_type kTempRandom = 6;
constexpr time_t kStaleSeconds = 60;

bool isOurTemp(std::string_view name) {
    size_t mark = name.rfind(kTempMark);
    return name.size() > 1 && name[0] == '.' && mark != std::string_view::npos && mark > 1 &&
           name.size() == mark + strlen(kTempMark) + kTempRandom;
}

// Removes the temporary files that a killed writer left in folder: ours by name, owned by
// this user, regular, and older than a minute, so that no write in progress loses its own.
void removeStaleTemps(const std::string &folder) {
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = dirFd >= 0 ? fdopendir(dirFd) : nullptr;
    if (!dir) {
        if (dirFd >= 0) close(dirFd);
        return;
    }
    time_t now = time(nullptr);
    for (struct dirent *entry; (entry = readdir(dir));) {
        struct stat info;
        if (!isOurTemp(entry->d_name) || fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode) && info.st_uid == geteuid() && now - info.st_mtime > kStaleSeconds)
            unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(dir);
}

}  // namespace

int replaceFile(const std::string &path, const std::vector<std::string_view> &pieces) {
    std::string target = writeTarget(path);
    removeStaleTemps(dirName(target));
    std::string temp = dirName(target) + "/." + baseName(target) + kTempMark + "XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return BRELLOG_WRITE_FAILED;
    bool ok = takeOverAttributes(fd, target) && writePieces(fd, pieces) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(name.data(), target.c_str()) != 0) {
        unlink(name.data());
        return BRELLOG_WRITE_FAILED;
    }
    return syncDir(dirName(target)) ? BRELLOG_OK : BRELLOG_WRITE_FAILED;
}

int removeFile(const std::string &path) {
    if (unlink(path.c_str()) != 0) return errno == ENOENT ? BRELLOG_OK : BRELLOG_WRITE_FAILED;
    return syncDir(dirName(path)) ? BRELLOG_OK : BRELLOG_WRITE_FAILED;
}

namespace {

int deniedStatus(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? BRELLOG_READ_ONLY : BRELLOG_WRITE_FAILED;
}

// Opens the folder `name` inside the open folder `parent`, making it (mode 0755, whatever
// the umask) when it is missing; a link or anything but a folder there is refused.
int enterFolder(int parent, const std::string &name, int &folder) {
    int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    folder = openat(parent, name.c_str(), flags);
    if (folder >= 0) return BRELLOG_OK;
    if (errno == ELOOP || errno == ENOTDIR) return BRELLOG_UNSAFE_PATH;
    if (errno != ENOENT) return deniedStatus(errno);
    bool made = mkdirat(parent, name.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) return deniedStatus(errno);
    folder = openat(parent, name.c_str(), flags);
    if (folder < 0) return errno == ELOOP || errno == ENOTDIR ? BRELLOG_UNSAFE_PATH : deniedStatus(errno);
    struct stat info;
    // Made with no access for others, opened, then given its mode through the descriptor.
    made = made && fstat(folder, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
    if (made && fchmod(folder, 0755) != 0) return BRELLOG_WRITE_FAILED;
    return BRELLOG_OK;
}

}  // namespace

int makeDirs(const std::string &dir) {
    int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return BRELLOG_WRITE_FAILED;
    int status = BRELLOG_OK;
    size_t start = 1;
    while (status == BRELLOG_OK && start < dir.size()) {
        size_t slash = dir.find('/', start);
        if (slash == std::string::npos) slash = dir.size();
        int next = -1;
        status = enterFolder(folder, dir.substr(start, slash - start), next);
        close(folder);
        folder = next;
        start = slash + 1;
    }
    if (folder >= 0) close(folder);
    return status;
}

bool isDirectory(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string &path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A ".." after a symbolic link leads where the system takes it, not where the text
// suggests, so a path with ".." has its folder resolved when that folder exists: the
// file registered is then the file that is opened. Other paths keep their links.
static std::string resolveDotDot(const std::string &full) {
    if (full.find("/../") == std::string::npos) return full;
    size_t slash = full.rfind('/');
    std::string last = full.substr(slash + 1);
    if (last == "." || last == "..") return full;
    char resolved[PATH_MAX];
    if (!realpath(slash == 0 ? "/" : full.substr(0, slash).c_str(), resolved)) return full;
    return std::string(resolved) + "/" + last;
}

bool normalise(const std::string &path, std::string &normal) {
    if (path.empty() || path.back() == '/') return false;
    std::string full = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return false;
        full = std::string(cwd) + "/" + path;
    }
    full = resolveDotDot(full);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string last = full.substr(full.rfind('/') + 1);
    if (parts.empty() || last == "." || last == "..") return false;
    normal.clear();
    for (const std::string &part : parts) normal += "/" + part;
    return true;
}

bool sameFile(const std::string &first, const std::string &second) {
    struct stat a, b;
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace brellog::files
