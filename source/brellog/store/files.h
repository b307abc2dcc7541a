/* The store's file I/O: whole-file reads with the version they read, atomic and durable
 * replacement of a file from pieces of text, creation of the store's folder, and the
 * normal form of paths. Knows nothing of what the files hold.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_FILES_H
#define BRELLOG_STORE_FILES_H

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brellog::files {

// What identifies one version of a file. A replaced file has a new inode, though its
// number may be one used before; a file written in place, or given back its old times,
// has a new change time, which no process can set. A change comes after its file was
// read, so it carries a later change time unless both fell within one tick of the file
// system's clock: a stamp of a file changed that recently (fresh) may name more than one
// version, so a parse kept under it is never taken for the file's current one.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {0, 0};
    struct timespec changed = {0, 0};
    bool fresh = true;
    bool operator==(const Stamp &other) const;
    // True when both stamps surely name one version: equal, and not fresh.
    bool sameVersion(const Stamp &other) const { return !fresh && !other.fresh && *this == other; }
};

// Who may own a file that is read: the store's own files belong to root or this user and
// are never reached through a link; a product's file may belong to anyone (its product's
// user, say, and its group may write it) and its registered path may be a link, but it
// may not be writable by every user, and every folder on the way to it must be safe, so
// that no one else could have put it there.
enum class Owner { Store, Product };

// The stamp of the file at path now; false when there is none.
bool stampOf(const std::string &path, Stamp &stamp);

// Reads a whole regular file of less than 4 GiB, and the stamp of what it read.
// BRELLOG_OK with exists false when there is no file; BRELLOG_UNSAFE_PATH when the trust
// rule refuses it.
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
    ~MappedText();
    MappedText(const MappedText &) = delete;
    MappedText &operator=(const MappedText &) = delete;
    std::string_view view() const {
        return address_ ? std::string_view(static_cast<const char *>(address_), size_) : std::string_view(held_);
    }

private:
    void *address_ = nullptr;
    size_t size_ = 0;
    std::string held_;
};

// Maps a whole regular file of less than 4 GiB, and gives the stamp of what it mapped.
// BRELLOG_OK with exists false (and an empty text) when there is no file.
int mapFile(const std::string &path, Owner owner, std::shared_ptr<const MappedText> &mapped, bool &exists,
            Stamp &stamp);

// Replaces path (or creates it, mode 0644) with the pieces of text, one after the other,
// through a synced temporary file in the same folder that is renamed over it; an existing
// file keeps its mode and owner, and a symbolic link keeps pointing at the file it names.
int replaceFile(const std::string &path, const std::vector<std::string_view> &pieces);

// Deletes a file and syncs its folder.
int removeFile(const std::string &path);

// Creates the folder and any missing parents with mode 0755, each made in a folder held open
// and given its mode through its own descriptor, so that nothing swapped in is followed.
int makeDirs(const std::string &dir);

bool isDirectory(const std::string &path);
bool exists(const std::string &path);

// The absolute, lexically normal form of path (a relative one is taken from the
// current folder). False for an empty path or one that names a folder.
bool normalise(const std::string &path, std::string &normal);

// True when both paths name one existing file.
bool sameFile(const std::string &first, const std::string &second);

}  // namespace brellog::files

#endif
