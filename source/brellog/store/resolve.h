/* One walk of a path, one component at a time on descriptors, under one ownership rule,
 * for every file the library reads or writes: the store, product files and catalogues.
 * The walk hands back the folder that holds the last component, held open, and its name
 * there; everything after it (read, create, rename, unlink, sync) acts through that
 * descriptor, so that no one can swap a link or a folder between a check and its use.
 *
 * The rule, as the walk applies it to each folder, link and file it meets:
 *  - The way starts among things that belong to root or the running user. It may pass
 *    into the things of one other user (a product's service account, under its home),
 *    but never back: once a component belongs to that user, every later one, each link
 *    and each link's target included, must belong to the same user. A store or catalogue
 *    way may not pass at all.
 *  - A folder may be writable by no one but its owner. A folder that others may write
 *    counts only when it is sticky (/tmp) and the entry below it belongs to root or the
 *    running user, who alone can then rename or remove that entry.
 *  - A file with more than one link, in a folder of another user, is refused: it may be a
 *    hard link to someone else's file.
 * Links are followed by reading them (at most 40 on one way), never by the kernel, and a
 * ".." steps back to the folder the way came from. A name that is not there yet counts as
 * an entry of its folder's user on that way: the running user's, or the other user's in
 * that user's folder (a file made there is given to that user at once).
 * Every refusal notes the component it refused and why (failure.h).
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_RESOLVE_H
#define BRELLOG_STORE_RESOLVE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brellog::resolve {

// An open descriptor, closed when its owner lets it go.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd &operator=(Fd &&other) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    // Gives the descriptor up to the caller, who closes it.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Closes fd now, or, while a ClosingBatch of this thread is open, when the batch ends.
void closeDescriptor(int fd);

// While it lives, the descriptors this thread lets go are gathered, and closed when it ends:
// each run of consecutive numbers in one close_range, so that letting go of everything a
// run held costs a call or two instead of one for each folder. Only the numbers gathered are
// closed: a run is closed whole only when every number in it was let go in the batch.
class ClosingBatch {
public:
    ClosingBatch();
    ~ClosingBatch();
    ClosingBatch(const ClosingBatch &) = delete;
    ClosingBatch &operator=(const ClosingBatch &) = delete;

private:
    std::vector<int> gathered_;
    std::vector<int> *outer_;
};

// Whom a way may lead through.
enum class Reach {
    Own,      // root and the running user alone: the store, the catalogues
    Product,  // may pass once into the things of one other user, never back
};

// A folder reached by a walk: held open (O_PATH), what fstat said of it, whom the way
// that reached it may lead through, whose things it has passed into (none while it has
// kept to root's and the running user's), and its name from "/" as the walk took it
// (links replaced by their targets, ".." taken), for messages and names, never to open.
struct Folder {
    std::shared_ptr<const Fd> fd;
    struct stat info = {};
    Reach reach = Reach::Own;
    bool foreign = false;
    uid_t foreignUser = 0;
    std::string path;
    int get() const { return fd ? fd->get() : -1; }
};

// The place of a file: the folder that holds it and its name there (no slash). The file
// itself need not exist.
struct Place {
    Folder folder;
    std::string name;
};

// The name of the entry name in folder, as the walk that reached folder names it.
std::string pathIn(const Folder &folder, std::string_view name);

// True when both places are one name in one folder (the same device and inode), however
// differently their paths were written.
bool samePlace(const Place &first, const Place &second);

// A file opened by the walk that reached it, and what fstat said of it.
struct OpenedFile {
    Fd fd;
    struct stat info = {};
};

// Walks the absolute path to the place of its last component, following links on the way
// and the last component's own link, if it is one. BRELLOG_OK and the place; BRELLOG_FILE_MISSING
// when a folder on the way does not exist; BRELLOG_UNSAFE_PATH when the rule refuses a step
// (or more than 40 links); BRELLOG_NOT_REGULAR_FILE when a step that must be a folder is not
// one, or the path ends in a folder; BRELLOG_READ_FAILED for any other failure. With file,
// the last component is opened for reading as it is looked at (never through a link, and
// without waiting on a FIFO) and handed back there: no descriptor when nothing is there or
// it cannot be opened so, which a read then meets again and reports.
int locate(const std::string &path, Reach reach, Place &place, OpenedFile *file = nullptr);

// A walk under way: the folders held from "/" down, the components still to be taken (the
// next one last), and the links followed so far; and of the path that the walk was started
// for, its components and how many of them are still pending, so that the state after each
// of its folders can be kept for a later walk of a path that starts the same way.
struct Walk {
    std::vector<Folder> held;
    std::vector<std::string> pending;
    int links = 0;
    bool make = false;
    Reach reach = Reach::Own;
    std::vector<std::string> given;
    size_t givenLeft = 0;
};

// Walks of one run start from the deepest folder that an earlier walk by the same rule
// reached along the same leading components (at most mostHeld() such folders are kept, the
// least recently used let go first), instead of from "/" again; forget lets go of them all.
void forget();

// How many folders a run holds open for later use, in each table that keeps them: a small
// share of the descriptors the process may open, at most 64.
size_t mostHeld();

// Walks to the folder that the absolute path names, as locate does. With make, the folders
// that are missing are made (0755, whatever the umask), each inside a folder of root or the
// running user only, and each synced into its parent; never inside another user's folder.
// Without make, a walk that meets a missing folder (BRELLOG_FILE_MISSING) is handed back in
// stopped, when given, the missing folder next: makeFolders goes on from there.
int openFolder(const std::string &path, Reach reach, bool make, Folder &folder, Walk *stopped = nullptr);

// Goes on with a walk that openFolder stopped at a missing folder, making the folders that
// are missing as openFolder does with make, from the folders that the walk holds: the way
// up to there is not walked again.
int makeFolders(Walk &stopped, Folder &folder);

// Walks to the place of the absolute path file, as locate does, then on from the folder that
// holds it along the relative path, as openFolder does without make: the folder beside a
// file, reached through the file's links as they are now.
int openFolderBeside(const std::string &file, const std::string &relative, Reach reach, Folder &folder);

// Whether the entry name of folder that fstat (or fstatat without following) describes may
// be used under the rule: its owner against the way's, the sticky rule of its folder, and
// its link count. Files also must not be writable by every user; with ownOnly (the store's
// own files, catalogues), they must belong to root or the running user and be writable by
// no group and no other user. BRELLOG_OK or BRELLOG_UNSAFE_PATH.
int allowedEntry(const Folder &folder, const std::string &name, const struct stat &info, bool ownOnly);

// A descriptor for reading the folder's entries or syncing it (the held one is O_PATH);
// -1 on failure.
int openForListing(const Folder &folder);

}  // namespace brellog::resolve

#endif
