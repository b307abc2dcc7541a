/* What one process holds of the store: the store's location; one entry for each file it
 * uses (where the walk found it, the version read, its bytes and its parse, and the changes
 * of this run over them), reached by the place of the file; the units of changes, which
 * hold the store's exclusive lock and write each changed file once at their commit (with
 * backups, after a copy of the version read); and the snapshots, which read one committed
 * state of the store without any lock.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_SESSION_H
#define BRELLOG_STORE_SESSION_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files.h"
#include "text.h"

namespace brellog::session {

// The store's folder: the one chosen for this run when there is one, else
// BRELLOG_CONFIG_DIR when set and not empty, else the built-in default; fixed until release.
const std::string &location();
// Chooses the store's folder ahead of the environment; false once the location is fixed.
bool chooseLocation(const std::string &dir);

// Files in the store's folder.
extern const char kRegistryFile[];
extern const char kHostFile[];
extern const char kLockFile[];
std::string storeFile(const char *name);

// Reads take no lock: every file is replaced whole by a rename, so a read sees one whole
// version, and a commit writes product files before the registration that names them and
// removes them after it. Read checks the store's folder (BRELLOG_OK also when it does not
// exist yet: the store reads as empty). Change and Create may only be asked within a unit
// of changes; Create makes the store's folder when it is missing (not in a dry run), and
// the unit then takes the lock. BRELLOG_READ_ONLY when this user may not take the lock or
// the change mode refuses changes.
enum class Access { Read, Change, Create };
int enter(Access access);

// Units of changes. Without an open unit, each call that changes the store is a unit of its
// own (changing). A unit takes the store's exclusive lock at its beginning (waiting
// BRELLOG_LOCK_TIMEOUT seconds, 10 by default) and holds it until its commit; in it, every
// file is checked against the disk at its first use, its changes are kept in memory and
// every later read sees them; the commit checks that each changed file is still the version
// read, then writes each once: changed product files, the registry, the host-wide file, and
// last the removals. A thread whose explicit unit could not get the lock is locked out of
// changes until its release; other threads are not. A unit belongs to the thread that
// began it: other threads' calls wait until it ends.
int beginUnit();
int commitUnit();
// Runs body as a unit of its own when none is open (its changes committed whatever body
// returns, as each would have been written at once), else within the open one. Body's
// failure, else the commit's.
int changing(const std::function<int()> &body);

// A snapshot: every file used between its beginning and end is checked against the disk at
// its first use in it and then held, and the end tells whether a commit landed meanwhile
// (BRELLOG_FILE_CHANGED). The beginning waits while a commit is in progress (bounded by the
// lock timeout: BRELLOG_STORE_LOCKED). One per thread, not within a unit.
int beginSnapshot();
int endSnapshot();

// A parsed file; a file that does not exist reads as an empty document. The checker that
// parsed the whole text is kept with it, so that what it learnt can be asked again.
using DocumentPtr = std::shared_ptr<const text::Document>;
using CheckerPtr = std::shared_ptr<const text::Checker>;
using MakeChecker = std::shared_ptr<text::Checker> (*)();
using TextPtr = std::shared_ptr<const files::MappedText>;

struct Entry;

// Which version of a file a load gives. Checked: the file is looked at on disk at its first
// use in each call (in each unit, each snapshot), and read again when it changed (a stamp
// that cannot tell, of a file changed within the last clock tick, is settled by comparing
// the bytes). AsRead: the version this process read last, as long as it holds one, so that a
// record written from it is refused at the commit when the file is no longer that version.
enum class Reuse { Checked, AsRead };

// A file as this run sees it: the version read with the changes of this run. Valid for the
// call that loaded it.
class File {
public:
    File() = default;
    const std::string &path() const;
    // The section, as the changes leave it; holder keeps what its views point into. The
    // answer is the file's own, kept until its next find or change, so that a record read and
    // then written finds its section once and copies it never.
    const std::optional<text::Section> &find(const text::SectionId &id, DocumentPtr &holder) const;
    // The whole text parsed, with every change, and the checker that parsed it.
    int whole(DocumentPtr &doc, CheckerPtr *checker = nullptr) const;
    // Whether the file exists (in a dry run: would exist) with the changes of this run.
    bool exists() const;

private:
    friend int load(const std::string &, files::Owner, const text::Rules &, MakeChecker, File &, Reuse);
    Entry *entry_ = nullptr;
    friend int setSection(File &, const text::SectionId &, const std::vector<text::KeyEdit> &, const std::string &);
    friend int removeSection(File &, const text::SectionId &);
    friend int createFile(File &, const std::string &);
    friend int removeFile(File &);
    friend bool loaded(const File &);
};

// Loads the file at path by the owner's rule, parsed and checked by a checker that make
// makes, in one pass; parsed again only when it changed on disk.
int load(const std::string &path, files::Owner owner, const text::Rules &rules, MakeChecker make, File &file,
         Reuse reuse = Reuse::Checked);

// The whole text of a file as this run sees it, mapped once and kept while it is the version
// on disk; an empty text when there is no file. Nothing of it is parsed or checked.
int loadText(const std::string &path, files::Owner owner, TextPtr &text);

// What a lookup in the store's files may rely on: equal views mean that this thread is in
// the same call, unit or snapshot, that no store file (the registry, the host-wide file)
// has been changed in it since, and that nothing was let go; a product file that was
// loaded then is still the one that load gives, unless let go (loaded).
struct StoreView {
    unsigned long long releases = 0;
    unsigned long long epoch = 0;
    unsigned long long storeChanges = 0;
    bool operator==(const StoreView &other) const {
        return releases == other.releases && epoch == other.epoch && storeChanges == other.storeChanges;
    }
};
StoreView storeView();
// True when the file's entry still holds the version that its load gave, with its folder.
bool loaded(const File &file);

// The place that path's walk reached, kept with the file's entry.
int placeOf(const std::string &path, files::Owner owner, resolve::Place &place);

// The changes of a unit (Change or Create entered before). The section made to hold the
// edits (text::withSection; a new file starts with opening); removed (BRELLOG_NO_RECORD
// when there is none); a file created with text (BRELLOG_FILE_CHANGED when one exists by
// then); a file removed (one that is not there is no failure).
int setSection(File &file, const text::SectionId &id, const std::vector<text::KeyEdit> &edits,
               const std::string &opening);
int removeSection(File &file, const text::SectionId &id);
int createFile(File &file, const std::string &text);
int removeFile(File &file);

// What the commits of this run do with the files they change. Write: they write them.
// Record: they write them, and each file's text before the run's first change and after
// its last is kept. DryRun: the texts are kept and nothing is written, created or removed
// (not even the store's folder or its lock file): every later read of a changed file sees
// what would have been written, so that a run decides as it would for real. ReadOnly:
// every change is refused, so that the run can neither write nor wait.
enum class ChangeMode { Write, Record, DryRun, ReadOnly };
void setChangeMode(ChangeMode mode);

// One changed file: its text before and after; none where it did not or does not exist.
struct Change {
    std::string path;
    std::optional<std::string> before;
    std::optional<std::string> after;
};
// The files that Record wrote or DryRun would write, in the order first changed; a file
// changed back to what it was is not among them.
std::vector<Change> changes();

// Whether each commit of this run first copies the version read of every file it replaces
// or removes into a new file beside it (files::Backup): not in a dry run, not for a file
// that did not exist. Holds until release; BRELLOG_INVALID_ARGUMENT for a change of it while
// this thread has a unit open, whose files changed so far would go without their copy.
int setBackups(bool on);

// One copy made: the file's path, as the file's entry knows it (the path of changes()), and
// the copy's.
struct Copy {
    std::string path;
    std::string backup;
};
// The copies that the commits of this run made, in the order made.
std::vector<Copy> backups();

// Called by each thread that ends its use of the library (brelLog_cleanup, or its exit).
// Ends a unit that the thread left open without writing it; when no other thread is using
// the library, lets go of the lock, the location and every file held, so that the next call
// starts afresh. True when everything was let go.
bool release();

}  // namespace brellog::session

#endif
