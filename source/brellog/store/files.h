/* The store's file I/O, all of it through folders that the walk of resolve.h reached and
 * holds for the rest of the run: whole-file reads with the version they read, atomic and
 * durable replacement of a file from pieces of text (refused when the file is no longer
 * the version read), removal, the store's folder and its creation, and the normal form of
 * paths. Knows nothing of what the files hold.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_FILES_H
#define BRELLOG_STORE_FILES_H

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resolve.h"

namespace brellog::files {

// What identifies one version of a file: its inode, and its size and times, since a file
// removed and another made may get the same inode number (no user can set the time of a
// status change); and the owner and mode it had, which a replacement takes over. A change
// made after a read carries a later change time, unless both fell within one tick of the
// file system's clock: a stamp of a file changed that recently (fresh) may stand for more
// than one version, so a text kept under it is taken for the file's current one only after
// the file's bytes were compared with it (holds).
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {0, 0};
    struct timespec changed = {0, 0};
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool fresh = true;
    bool operator==(const Stamp &other) const;
};

// Whose rule a file is read by. The store's own files are found by name in the store's
// folder, never through a link, and belong to root or the running user, writable by no one
// else. A product's file is found by a walk of its registered path that may follow links
// and may pass into the things of one other user (its product's user, say); the file may
// then belong to that user and its group may write it, but no file that every user may
// write counts.
enum class Owner { Store, Product };

// The store's folder and the folders asked about by path are walked once, at their first
// use, and held until forget: a later call acts on what the first walk found, whatever has
// since been renamed on the way. A walk that failed keeps its status the same way: a folder
// missing at the first use stays missing for the run, a refused way stays refused. A
// product's file is walked each time placeOf is asked for it: the session keeps the place
// with what it holds of the file.
void forget();

// Walks to the place of path's file under its owner's rule: a store file by name in the
// store's held folder, a product's by a walk of its path. With file, the file is opened for
// reading on the way when it can be, and handed back there. The walk's status.
int placeOf(const std::string &path, Owner owner, resolve::Place &place, resolve::OpenedFile *file = nullptr);

// The stamp of the file at place now; false when there is none.
bool stampAt(const resolve::Place &place, Stamp &stamp);
// The same by path, walked now; false also when its way is refused.
bool stampOf(const std::string &path, Owner owner, Stamp &stamp);

// Reads a whole regular file at the place a walk found (walked is the walk's status; opened
// the file it opened, if any), and the stamp of what it read: no more than fstat's size, so
// that a file that grows while it is read (or a /proc file, which claims none) is refused
// with BRELLOG_FILE_CHANGED. BRELLOG_OK with exists false when there is no file;
// BRELLOG_UNSAFE_PATH when the rule refuses it; BRELLOG_TOO_LARGE, before a byte is read,
// for a file larger than BRELLOG_MAX_FILE_SIZE bytes (256 MiB unless set; a number, with K,
// M or G for KiB, MiB or GiB; never above 4 GiB - 2); BRELLOG_READ_FAILED for anything but
// a regular file, or for one that another process holds a lease on (it is never waited
// for). Each refusal is noted with its reason (failure.h).
int readAt(const resolve::Place &place, int walked, Owner owner, resolve::OpenedFile &opened, std::string &content,
           bool &exists, Stamp &stamp);
// The same by path, walked now.
int readFile(const std::string &path, Owner owner, std::string &content, bool &exists, Stamp &stamp);

// A file's text mapped into memory read-only, unmapped when its last owner lets it go. A
// mapping costs far less than a read of a large file into fresh memory, since pages come
// from the page cache without a fault for each. The price: a file that another process
// truncates in place while it is mapped ends this process with SIGBUS when a page beyond
// the new end is touched (git's packs have the same property). The store's own writes
// replace files whole and never truncate one.
class MappedText {
public:
    MappedText() = default;
    MappedText(void *address, size_t size) : address_(address), size_(size) {}
    // A text held in memory instead, such as what a dry run would have written.
    explicit MappedText(std::string held) : held_(std::move(held)) {}
    // A text that another object holds (a parse's), kept alive with it and not copied.
    MappedText(std::shared_ptr<const void> holder, std::string_view text) : holder_(std::move(holder)), viewed_(text) {}
    ~MappedText();
    MappedText(const MappedText &) = delete;
    MappedText &operator=(const MappedText &) = delete;
    std::string_view view() const {
        if (address_) return std::string_view(static_cast<const char *>(address_), size_);
        return holder_ ? viewed_ : std::string_view(held_);
    }

private:
    void *address_ = nullptr;
    size_t size_ = 0;
    std::string held_;
    std::shared_ptr<const void> holder_;
    std::string_view viewed_;
};

// Reads the regular file open in fd whole, which is the size fstat gave and not a byte
// more, into buffer, which has room for size + 1 bytes; got is what it read. Every read asks
// for one byte past the size, which shows a file that changed under us, or one (in /proc)
// whose size says nothing (BRELLOG_FILE_CHANGED); a read that stops short at the size has
// met the end, so a file read whole costs one read. BRELLOG_READ_FAILED on an error.
int readWhole(int fd, off_t size, char *buffer, size_t &got);

// Maps a whole regular file at the place a walk found, under the same limit and refusals as
// readAt (one of less than 256 KiB is read into memory instead), and gives the stamp of what
// it holds. BRELLOG_OK with exists false (and an empty text) when there is no file.
int mapAt(const resolve::Place &place, int walked, Owner owner, resolve::OpenedFile &opened,
          std::shared_ptr<const MappedText> &mapped, bool &exists, Stamp &stamp);

// A file's text as pieces, one after the other: calls its argument with each.
using Pieces = std::function<void(const std::function<void(std::string_view)> &)>;

// A copy of the version read, asked of a replacement or a removal: the text that version
// held (as this process read it; the file is not read again), and, once made, the copy's
// path (its folder's path as the walk named it, and its name there).
//
// The copy is a new file in the held folder beside the file, named
// ".NAME.YYYYMMDDTHHMMSS.NNNNNN.brellog-backup": the time of the copy in UTC, to the second,
// and its microseconds, counted on by one for each name that some other file holds already,
// so that every copy gets a name of its own and the copies of one file sort by their time.
// No temporary file of a write is ever named so, and the removal of stale temporary files
// passes over these names. The copy is made with O_CREAT|O_EXCL|O_NOFOLLOW (nothing that
// stands at the name is opened or followed), written whole, given the owner, group and
// mode of the version read, and synced before the file is touched; the folder's sync after
// the rename or removal makes both lasting.
struct Backup {
    std::string_view text;
    std::string made;
};

// Replaces the file at place (or creates it, mode 0644) with the pieces of text: a temporary
// file made beside it, written with as few gathered writes as the kernel takes, given the
// owner and mode of the version read (a new file in another user's folder is given to that
// user and the folder's group), synced, and renamed over it; then the folder is synced.
// read is the version that the new text was made from (none: there was no file): when the
// file is another one by then, nothing is written and the status is BRELLOG_FILE_CHANGED.
// written, when given, receives the stamp of the file put in place. With backup (and a
// version read), the copy of that version is made first; when it cannot be, nothing is
// replaced and the status is the copy's (BRELLOG_WRITE_FAILED, BRELLOG_READ_ONLY,
// BRELLOG_FILE_CHANGED), and a replacement that fails after it takes the copy away again.
// BRELLOG_NOT_DURABLE when the file was replaced but the folder could not be synced. A
// failure names the file (failure.h).
int replaceAt(const resolve::Place &place, int walked, Owner owner, const Pieces &pieces, const Stamp *read,
              Stamp *written, Backup *backup = nullptr);

// Deletes the file at place, when it is still the version read (or, with none, any file the
// rule allows), and syncs its folder; a file that is not there is no failure. With backup
// (and a version read), the copy is made first, as replaceAt makes it.
int removeAt(const resolve::Place &place, int walked, Owner owner, const Stamp *read, Backup *backup = nullptr);

// True when the file at place is still the version that stamp names and holds exactly the
// text of the pieces: its bytes are read and compared a chunk at a time, nothing is parsed.
bool holds(const resolve::Place &place, const Stamp &stamp, const Pieces &pieces);

// The store's folder at dir, walked with the store's rule: BRELLOG_OK, BRELLOG_FILE_MISSING
// when it does not exist (with make, the missing folders are made and synced instead),
// BRELLOG_NOT_REGULAR_FILE when dir is no folder, BRELLOG_UNSAFE_PATH.
int storeFolder(const std::string &dir, bool make);

// Opens the file at path in its held folder, never through a link; the descriptor, or -1
// with errno set (ELOOP for a link).
int openAt(const std::string &path, Owner owner, int flags, mode_t mode);

// True when the store's rule reaches a folder at path.
bool isDirectory(const std::string &path);
bool exists(const std::string &path, Owner owner = Owner::Product);

// The absolute, normal form of path (a relative one is taken from the current folder),
// made by its text alone: no ".", no empty components, and each ".." takes away the
// component before it. No link is read: a name taken from a link's target would be
// chosen by whoever owns the link, and the path named is the one that is walked (its
// ".." no longer after the link). False for an empty path or one that names a folder.
bool normalise(const std::string &path, std::string &normal);

// The same calls by path, walked now (for a caller that keeps no place).
int mapFile(const std::string &path, Owner owner, std::shared_ptr<const MappedText> &mapped, bool &exists,
            Stamp &stamp);
int replaceFile(const std::string &path, Owner owner, const std::vector<std::string_view> &pieces, const Stamp *read);
int removeFile(const std::string &path, Owner owner, const Stamp *read);
bool sameFile(const std::string &first, Owner firstOwner, const std::string &second);

// True when both places are one place (one name in one folder, whether a file is there or
// not) or hold one existing file (one device and inode).
bool samePlaceOrFile(const resolve::Place &one, const resolve::Place &other);

}  // namespace brellog::files

#endif
