/* File I/O of the configuration store, on the folders that one walk of each path reached
 * and holds: reading a file whole, replacing it so that a process killed at any instant
 * leaves it whole (old or new) and a swapped name is never written through, removing it,
 * the store's folder, and the normal form of paths.
 * SPDX-License-Identifier: MIT */
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "brellog.h"
#include "failure.h"
#include "numbers.h"

namespace brellog::files {
namespace {

using resolve::Fd;
using resolve::Folder;
using resolve::Place;

// What one walk found: its status, and the folder or place when it reached one. A walk
// that was refused or met a missing folder is kept too, so that a later step of the run
// meets the same verdict instead of a second walk that someone may have redirected since.
template <typename Reached>
struct Walked {
    int status = BRELLOG_OK;
    failure::Failure why;  // what the walk said of a refusal, said again at each later use
    Reached reached;
    // The walk's status; a failed one is noted again for the call that meets it now.
    int told() const {
        if (status != BRELLOG_OK && !why.path.empty()) failure::note(why);
        return status;
    }
    void keepWhy() {
        if (status != BRELLOG_OK) why = failure::last();
    }
};

// A folder's walk, and where it stopped when it met a missing folder: the store's folder,
// found missing by a run's first call, is made from there by a later one that creates it.
struct FolderWalk : Walked<Folder> {
    resolve::Walk stopped;
};

// The folders of the store's reach walked so far in this run, by their path: the store's
// folder (which its own files are found in by name) and any other that was asked about.
// Products' files are walked each time they are asked for; the session keeps what a walk
// found with the file it reached.
struct Held {
    std::map<std::string, FolderWalk> folders;
};

Held &held() {
    static Held instance;
    return instance;
}

std::string dirName(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string &path) { return path.substr(path.rfind('/') + 1); }

// The folder at dir under the store's rule, walked once; with make, the folders missing are
// made, from where the walk found the first of them missing.
int folderOf(const std::string &dir, bool make, Folder &folder) {
    auto found = held().folders.find(dir);
    if (found == held().folders.end()) {
        FolderWalk walked;
        walked.status = resolve::openFolder(dir, resolve::Reach::Own, make, walked.reached, &walked.stopped);
        walked.keepWhy();
        found = held().folders.emplace(dir, std::move(walked)).first;
    } else if (make && found->second.status == BRELLOG_FILE_MISSING) {
        found->second.status = resolve::makeFolders(found->second.stopped, found->second.reached);
        found->second.keepWhy();
    }
    folder = found->second.reached;
    return found->second.told();
}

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
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim,
            info.st_uid, info.st_gid, info.st_mode, changedRecently(info)};
}

bool sameVersion(const struct stat &info, const Stamp &stamp) {
    return S_ISREG(info.st_mode) && stampOfInfo(info) == stamp;
}

// The document index holds 32-bit offsets, and no configuration comes near that size.
constexpr off_t kLargestFile = 0xfffffffe;
// The largest file read unless BRELLOG_MAX_FILE_SIZE says otherwise: well above any
// configuration, and far below what would hold the store's lock and memory for long.
constexpr uint64_t kDefaultLargest = 256ull * 1024 * 1024;

// The largest file that is read: BRELLOG_MAX_FILE_SIZE bytes (K, M and G for KiB, MiB and
// GiB), the default where it is not set or is no size above 0, and never above what the
// index can hold.
off_t largestFile() {
    const char *text = getenv("BRELLOG_MAX_FILE_SIZE");
    uint64_t limit = 0;
    if (!text || !numbers::readSize(text, limit) || limit == 0) limit = kDefaultLargest;
    return static_cast<off_t>(std::min<uint64_t>(limit, kLargestFile));
}
// Below this size a file that is only looked through (the registry, the host-wide file) is
// read rather than mapped.
constexpr off_t kSmallestMapped = 256 * 1024;

// An open file to read, checked: fd -1 (and BRELLOG_OK) when there is none.
using Opened = resolve::OpenedFile;

// Notes why the file at path could not be opened or read, and returns the status.
int refuse(std::string path, int reason, uint64_t detail, int status) {
    failure::note(std::move(path), reason, detail);
    return status;
}

// Why an open for reading failed (EWOULDBLOCK: a lease that another process holds).
int openFailure(std::string path, int error) {
    if (error == ELOOP) return refuse(std::move(path), BRELLOG_REASON_NOT_REGULAR, 0, BRELLOG_UNSAFE_PATH);
    if (error == EWOULDBLOCK) return refuse(std::move(path), BRELLOG_REASON_LEASED, 0, BRELLOG_READ_FAILED);
    return refuse(std::move(path), BRELLOG_REASON_SYSTEM, static_cast<uint64_t>(error), BRELLOG_READ_FAILED);
}

int openToRead(const Place &place, int walked, Owner owner, Opened &opened) {
    int status = walked;
    if (status == BRELLOG_FILE_MISSING) {  // no folder, so no file
        failure::clear();
        return BRELLOG_OK;
    }
    if (status == BRELLOG_NOT_REGULAR_FILE) return BRELLOG_READ_FAILED;
    if (status != BRELLOG_OK) return status;
    std::string shown = resolve::pathIn(place.folder, place.name);
    if (!opened.fd) {
        // Non-blocking, so that a FIFO or a device put where a file belongs is refused below
        // instead of holding the store's lock forever, and so is a file another process holds
        // a lease on; a regular file reads the same.
        opened.fd = Fd(openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
        if (!opened.fd) return errno == ENOENT ? BRELLOG_OK : openFailure(shown, errno);  // ELOOP: a link swapped in
        if (fstat(opened.fd.get(), &opened.info) != 0) return openFailure(shown, errno);
    }
    if (!S_ISREG(opened.info.st_mode)) return refuse(shown, BRELLOG_REASON_NOT_REGULAR, 0, BRELLOG_READ_FAILED);
    if (resolve::allowedEntry(place.folder, place.name, opened.info, owner == Owner::Store) != BRELLOG_OK)
        return BRELLOG_UNSAFE_PATH;
    off_t largest = largestFile();
    if (opened.info.st_size <= largest) return BRELLOG_OK;
    return refuse(shown, BRELLOG_REASON_TOO_LARGE, static_cast<uint64_t>(largest), BRELLOG_TOO_LARGE);
}

// The file whole, as readWhole reads it, into content.
int readAll(int fd, off_t size, std::string &content) {
    content.resize(static_cast<size_t>(size) + 1);
    size_t got = 0;
    int status = readWhole(fd, size, &content[0], got);
    content.resize(status == BRELLOG_OK ? got : 0);
    return status;
}

// Gathers pieces into runs of at most IOV_MAX and writes each run with one writev (a short
// write, as at the end of the room, goes on from the byte it stopped before).
class GatheredWriter {
public:
    explicit GatheredWriter(int fd) : fd_(fd) { left_.reserve(IOV_MAX); }
    void add(std::string_view piece) {
        if (piece.empty() || failed_) return;
        left_.push_back({const_cast<char *>(piece.data()), piece.size()});
        if (left_.size() == IOV_MAX) flush();
    }
    bool finish() {
        flush();
        return !failed_;
    }

private:
    void flush() {
        size_t first = 0;
        while (!failed_ && first < left_.size()) {
            ssize_t written = writev(fd_, &left_[first], static_cast<int>(left_.size() - first));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                failed_ = true;
                break;
            }
            auto done = static_cast<size_t>(written);
            for (; done > 0 && done >= left_[first].iov_len; ++first) done -= left_[first].iov_len;
            if (done > 0) {
                left_[first].iov_base = static_cast<char *>(left_[first].iov_base) + done;
                left_[first].iov_len -= done;
            }
        }
        left_.clear();
    }
    int fd_;
    bool failed_ = false;
    std::vector<iovec> left_;
};

bool writePieces(int fd, const Pieces &pieces) {
    GatheredWriter writer(fd);
    pieces([&writer](std::string_view piece) { writer.add(piece); });
    return writer.finish();
}

}  // namespace

int readWhole(int fd, off_t size, char *buffer, size_t &got) {
    size_t expected = static_cast<size_t>(size);
    got = 0;
    while (got <= expected) {
        ssize_t chunk = read(fd, buffer + got, expected + 1 - got);
        if (chunk < 0 && errno == EINTR) continue;
        if (chunk < 0) return BRELLOG_READ_FAILED;
        if (chunk == 0) break;
        got += static_cast<size_t>(chunk);
        if (got == expected) break;  // short of the byte past the size: the end
    }
    return got > expected ? BRELLOG_FILE_CHANGED : BRELLOG_OK;
}

bool Stamp::operator==(const Stamp &other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

void forget() {
    held() = Held();
    resolve::forget();
}

int placeOf(const std::string &path, Owner owner, Place &place, resolve::OpenedFile *file) {
    if (owner == Owner::Store) {
        place.name = baseName(path);
        return folderOf(dirName(path), false, place.folder);
    }
    return resolve::locate(path, resolve::Reach::Product, place, file);
}

bool stampAt(const Place &place, Stamp &stamp) {
    struct stat info;
    if (!place.folder.fd || fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    stamp = stampOfInfo(info);
    return true;
}

bool stampOf(const std::string &path, Owner owner, Stamp &stamp) {
    failure::Kept kept;  // a question: its answer is no failure of the call
    Place place;
    return placeOf(path, owner, place) == BRELLOG_OK && stampAt(place, stamp);
}

int readAt(const Place &place, int walked, Owner owner, Opened &opened, std::string &content, bool &exists,
           Stamp &stamp) {
    content.clear();
    int status = openToRead(place, walked, owner, opened);
    exists = static_cast<bool>(opened.fd);
    if (status != BRELLOG_OK || !exists) return status;
    stamp = stampOfInfo(opened.info);
    status = readAll(opened.fd.get(), opened.info.st_size, content);
    if (status == BRELLOG_READ_FAILED)
        failure::note(resolve::pathIn(place.folder, place.name), BRELLOG_REASON_SYSTEM, static_cast<uint64_t>(errno));
    return status;
}

int readFile(const std::string &path, Owner owner, std::string &content, bool &exists, Stamp &stamp) {
    Place place;
    Opened opened;
    int walked = placeOf(path, owner, place, &opened);
    return readAt(place, walked, owner, opened, content, exists, stamp);
}

MappedText::~MappedText() {
    if (address_) munmap(address_, size_);
}

int mapAt(const Place &place, int walked, Owner owner, Opened &opened, std::shared_ptr<const MappedText> &mapped,
          bool &exists, Stamp &stamp) {
    mapped = std::make_shared<MappedText>();
    int status = openToRead(place, walked, owner, opened);
    exists = static_cast<bool>(opened.fd);
    if (status != BRELLOG_OK || !exists) return status;
    stamp = stampOfInfo(opened.info);
    if (opened.info.st_size < kSmallestMapped) {
        // Read instead: fewer calls than a mapping, and the copy is small.
        std::string content;
        status = readAll(opened.fd.get(), opened.info.st_size, content);
        if (status == BRELLOG_READ_FAILED) failure::note(resolve::pathIn(place.folder, place.name), BRELLOG_REASON_SYSTEM, static_cast<uint64_t>(errno));
        if (status == BRELLOG_OK) mapped = std::make_shared<MappedText>(std::move(content));
        return status;
    }
    // A byte past fstat's size: the file grew, or its size says nothing (/proc).
    char past;
    ssize_t more = pread(opened.fd.get(), &past, 1, opened.info.st_size);
    if (more < 0) return refuse(resolve::pathIn(place.folder, place.name), BRELLOG_REASON_SYSTEM, static_cast<uint64_t>(errno), BRELLOG_READ_FAILED);
    if (more != 0) return BRELLOG_FILE_CHANGED;
    size_t size = static_cast<size_t>(opened.info.st_size);
    void *address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, opened.fd.get(), 0);
    if (address == MAP_FAILED) return refuse(resolve::pathIn(place.folder, place.name), BRELLOG_REASON_SYSTEM, static_cast<uint64_t>(errno), BRELLOG_READ_FAILED);
    mapped = std::make_shared<MappedText>(address, size);
    return BRELLOG_OK;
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

// Removes the temporary files that a killed writer left in the folder: ours by name, owned
// by this user, regular, and older than a minute, so that no write in progress loses its own.
// The entries are read from listing, the descriptor that later syncs the folder.
void removeStaleTemps(const Folder &folder, int listing) {
    alignas(struct dirent64) char entries[8192];
    time_t now = time(nullptr);
    for (ssize_t got; (got = getdents64(listing, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(entries + at);
            at += entry->d_reclen;
            struct stat info;
            if (!isOurTemp(entry->d_name) || fstatat(folder.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISREG(info.st_mode) && info.st_uid == geteuid() && now - info.st_mtime > kStaleSeconds)
                unlinkat(folder.get(), entry->d_name, 0);
        }
    }
}

// Makes a new temporary file for name in the folder, that no one else can have made or
// linked: its name and open descriptor.
int makeTemp(const Folder &folder, const std::string &name, std::string &temp, Fd &fd) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[kTempRandom];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return BRELLOG_WRITE_FAILED;
        temp = "." + name + kTempMark;
        for (unsigned char byte : random) temp += kLetters[byte % (sizeof kLetters - 1)];
        fd = Fd(openat(folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd) return BRELLOG_OK;
        if (errno != EEXIST) return errno == EACCES || errno == EPERM || errno == EROFS ? BRELLOG_READ_ONLY
                                                                                         : BRELLOG_WRITE_FAILED;
    }
    return BRELLOG_WRITE_FAILED;
}

// Gives the temporary file the mode and owner of the version it replaces. The owner always:
// in a folder whose group is inherited, even this user's file may have been made with
// another group than the version read. The owner first, since a change of owner may clear
// the set-id bits of the mode. A new file is 0644, and this user's, or in another user's
// folder that user's (with the folder's group): the way to it passes into that user's
// things, and every later walk admits only a file of theirs there.
bool takeOverAttributes(int fd, const Stamp *read, const Folder &folder) {
    if (!read && folder.foreign && fchown(fd, folder.info.st_uid, folder.info.st_gid) != 0) return false;
    if (!read) return fchmod(fd, 0644) == 0;
    return fchown(fd, read->owner, read->group) == 0 && fchmod(fd, read->mode & 07777) == 0;
}

// True when the name in the folder still is the version read (or, for none, is nothing).
bool stillTheOneRead(const Place &place, const Stamp *read) {
    struct stat now;
    if (fstatat(place.folder.get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return !read && errno == ENOENT;
    return read && sameVersion(now, *read);
}

// Writes the temporary file whole and durably.
bool fillTemp(int fd, const Pieces &pieces, const Stamp *read, const Folder &folder) {
    return writePieces(fd, pieces) && takeOverAttributes(fd, read, folder) && fsync(fd) == 0;
}

// Puts the temporary file in the place of the version read: a new file only where there
// still is none, an existing one only while the name still is that version.
int putInPlace(const Place &place, const std::string &temp, const Stamp *read) {
    int folder = place.folder.get();
    if (!stillTheOneRead(place, read)) return BRELLOG_FILE_CHANGED;
    unsigned flags = read ? 0 : RENAME_NOREPLACE;
    if (renameat2(folder, temp.c_str(), folder, place.name.c_str(), flags) == 0) return BRELLOG_OK;
    return errno == EEXIST ? BRELLOG_FILE_CHANGED : BRELLOG_WRITE_FAILED;
}

// How a walk's failure reads to a write.
int writeStatus(int walked) {
    return walked == BRELLOG_FILE_MISSING || walked == BRELLOG_NOT_REGULAR_FILE ? BRELLOG_WRITE_FAILED : walked;
}

}  // namespace

int replaceAt(const Place &place, int walked, Owner, const Pieces &pieces, const Stamp *read, Stamp *written) {
    // The walk named the component that failed; a missing folder is named by the session.
    int status = writeStatus(walked);
    std::string path = resolve::pathIn(place.folder, place.name);
    if (status != BRELLOG_OK) return status;
    // Each failure from here on names the file; errno is the system's reason.
    auto failed = [&path](int failure) {
        return refuse(path, BRELLOG_REASON_SYSTEM, static_cast<uint64_t>(errno), failure);
    };
    // The folder's descriptor for the sync is opened first: past the rename, no failure
    // may be one that could have been met before it.
    Fd listing(resolve::openForListing(place.folder));
    if (!listing) return failed(BRELLOG_WRITE_FAILED);
    removeStaleTemps(place.folder, listing.get());
    std::string temp;
    Fd fd;
    status = makeTemp(place.folder, place.name, temp, fd);
    if (status != BRELLOG_OK) return failed(status);
    status = fillTemp(fd.get(), pieces, read, place.folder) ? putInPlace(place, temp, read) : BRELLOG_WRITE_FAILED;
    if (status == BRELLOG_WRITE_FAILED) failed(status);  // the fill or the rename
    if (status != BRELLOG_OK) {
        unlinkat(place.folder.get(), temp.c_str(), 0);
        return status;
    }
    // The version now in place, as a later read would stamp it (a rename changes its times).
    struct stat info;
    if (written && fstat(fd.get(), &info) == 0) *written = stampOfInfo(info);
    if (close(fd.release()) != 0) return failed(BRELLOG_NOT_DURABLE);
    return fsync(listing.get()) == 0 ? BRELLOG_OK : failed(BRELLOG_NOT_DURABLE);
}

int removeAt(const Place &place, int walked, Owner owner, const Stamp *read) {
    if (walked == BRELLOG_FILE_MISSING) return BRELLOG_OK;
    if (walked != BRELLOG_OK) return walked;
    struct stat now;
    if (fstatat(place.folder.get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? BRELLOG_OK : BRELLOG_WRITE_FAILED;
    if (read ? !sameVersion(now, *read) : resolve::allowedEntry(place.folder, place.name, now, owner == Owner::Store) != BRELLOG_OK)
        return read ? BRELLOG_FILE_CHANGED : BRELLOG_UNSAFE_PATH;
    Fd listing(resolve::openForListing(place.folder));
    if (!listing) return BRELLOG_WRITE_FAILED;
    if (unlinkat(place.folder.get(), place.name.c_str(), 0) != 0) return errno == ENOENT ? BRELLOG_OK : BRELLOG_WRITE_FAILED;
    return fsync(listing.get()) == 0 ? BRELLOG_OK : BRELLOG_NOT_DURABLE;
}

bool holds(const Place &place, const Stamp &stamp, const Pieces &pieces) {
    Fd fd(openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    struct stat info;
    if (!fd || fstat(fd.get(), &info) != 0 || !sameVersion(info, stamp)) return false;
    constexpr size_t kChunk = 64 * 1024;
    std::vector<char> chunk(kChunk);
    bool same = true;
    off_t at = 0;
    pieces([&](std::string_view piece) {
        while (same && !piece.empty()) {
            size_t want = std::min(piece.size(), kChunk);
            ssize_t got = pread(fd.get(), chunk.data(), want, at);
            if (got <= 0 || memcmp(chunk.data(), piece.data(), static_cast<size_t>(got)) != 0) {
                same = false;
                break;
            }
            at += got;
            piece.remove_prefix(static_cast<size_t>(got));
        }
    });
    char past;
    return same && pread(fd.get(), &past, 1, at) == 0;
}

int mapFile(const std::string &path, Owner owner, std::shared_ptr<const MappedText> &mapped, bool &exists,
            Stamp &stamp) {
    Place place;
    Opened opened;
    int walked = placeOf(path, owner, place, &opened);
    return mapAt(place, walked, owner, opened, mapped, exists, stamp);
}

int replaceFile(const std::string &path, Owner owner, const std::vector<std::string_view> &pieces, const Stamp *read) {
    Place place;
    int walked = placeOf(path, owner, place);
    return replaceAt(
        place, walked, owner,
        [&pieces](const std::function<void(std::string_view)> &visit) {
            for (std::string_view piece : pieces) visit(piece);
        },
        read, nullptr);
}

int removeFile(const std::string &path, Owner owner, const Stamp *read) {
    Place place;
    int walked = placeOf(path, owner, place);
    return removeAt(place, walked, owner, read);
}

bool sameFile(const std::string &first, Owner firstOwner, const std::string &second) {
    failure::Kept kept;  // a question: its answer is no failure of the call
    Place one, other;
    return placeOf(first, firstOwner, one) == BRELLOG_OK && placeOf(second, Owner::Product, other) == BRELLOG_OK &&
           samePlaceOrFile(one, other);
}

int storeFolder(const std::string &dir, bool make) {
    Folder folder;
    return folderOf(dir, make, folder);
}

int openAt(const std::string &path, Owner owner, int flags, mode_t mode) {
    Place place;
    int status = placeOf(path, owner, place);
    if (status != BRELLOG_OK) {
        errno = status == BRELLOG_FILE_MISSING ? ENOENT : EACCES;
        return -1;
    }
    return openat(place.folder.get(), place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool isDirectory(const std::string &path) {
    failure::Kept kept;
    Folder folder;
    return folderOf(path, false, folder) == BRELLOG_OK;
}

bool exists(const std::string &path, Owner owner) {
    Stamp stamp;
    return stampOf(path, owner, stamp);
}

namespace {

// The lexically normal form of an absolute path: no empty, "." or ".." components.
std::string lexical(const std::string &full) {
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
    std::string normal;
    for (const std::string &part : parts) normal += "/" + part;
    return normal;
}

}  // namespace

bool normalise(const std::string &path, std::string &normal) {
    if (path.empty() || path.back() == '/') return false;
    std::string full = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return false;
        full = std::string(cwd) + "/" + path;
    }
    std::string last = full.substr(full.rfind('/') + 1);
    if (last == "." || last == "..") return false;
    normal = lexical(full);
    return normal.size() > 1;
}

bool samePlaceOrFile(const Place &one, const Place &other) {
    if (resolve::samePlace(one, other)) return true;
    struct stat a, b;
    return fstatat(one.folder.get(), one.name.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstatat(other.folder.get(), other.name.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace brellog::files
