/* What one process holds of the store between its first call and brelLog_cleanup: the
 * store's location, its lock, and each file parsed once, kept while the file on disk is
 * the version that was parsed; and the one way a file is changed, for real or as a dry run.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_SESSION_H
#define BRELLOG_STORE_SESSION_H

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

// Takes the store's lock at this process's first call that reads or changes the store and
// keeps it until release, waiting BRELLOG_LOCK_TIMEOUT seconds (10 by default) for another
// holder. A store folder that does not exist has nothing to lock: a read goes on and sees
// an empty store, a write creates the folder first. A user who cannot open the lock file
// reads without it, and a change gives BRELLOG_READ_ONLY. A process that cannot get the
// lock in time is locked out until release: every later call fails at once with
// BRELLOG_STORE_LOCKED instead of waiting again. A Lookup never takes the lock: it reads
// files that are only ever replaced whole, so it always sees one whole version.
enum class Access {
    Lookup,  // reads that only help a run start (a name's id, where the catalogues are)
    Read,    // reads only
    Change,  // may change what exists: takes the lock, never creates the store
    Create,  // may add to the store: creates its folder when missing
};
int enter(Access access);

// A parsed file; a file that does not exist reads as an empty document. A file read from
// disk is parsed and checked by checker in one pass, and parsed only again when it has
// been replaced since. The checker that saw the parse is kept with the document, so that
// what it learnt on the way can be asked again (kept, when given, receives it).
using DocumentPtr = std::shared_ptr<const text::Document>;
using CheckerPtr = std::shared_ptr<const text::Checker>;
int load(const std::string &path, files::Owner owner, const text::Rules &rules,
         std::shared_ptr<text::Checker> checker, DocumentPtr &doc, CheckerPtr *kept = nullptr);

// Whether the file existed when doc was loaded from it (for a dry run's changed file: whether
// it would exist by then); for a document not kept from a load, whether the file exists now.
bool existed(const std::string &path, const text::Document &doc);

// The whole text of a file, mapped once and kept while it is the version on disk; an empty
// text when there is no file. Nothing of it is parsed or checked.
using TextPtr = std::shared_ptr<const files::MappedText>;
int loadText(const std::string &path, files::Owner owner, TextPtr &text);

// Replaces the file that doc was loaded from with doc's text changed by the splice; does
// nothing when the splice changes nothing.
int save(const std::string &path, const text::Document &doc, const text::Splice &splice);

// The splice of text::withSection, saved; a new file starts with `opening`.
int saveSection(const std::string &path, const text::Rules &rules, const text::Document &doc,
                const text::SectionId &id, const std::vector<text::KeyEdit> &edits, const std::string &opening);

// Saves the file without the section; BRELLOG_NO_RECORD when it has none.
int saveWithout(const std::string &path, const text::Document &doc, const text::SectionId &id);

// Deletes a file that is not the store's own; a file that is not there is no failure.
int remove(const std::string &path);

// What the changes of this run do with the files they change. Write: they write them.
// Record: they write them, and each file's text before the run's first change and after
// its last is kept. DryRun: the texts are kept and nothing is written, created or removed
// (not even the store's folder or its lock file): every later read of a changed file sees
// what would have been written, so that a run decides as it would for real. ReadOnly:
// reads take no lock and read the files as they are on disk (as the store's check does),
// and every change is refused, so that the run can neither write nor wait.
enum class ChangeMode { Write, Record, DryRun, ReadOnly };
void setChangeMode(ChangeMode mode);

// One changed file: its text before and after; none where it did not or does not exist.
struct Change {
    std::string path;
    std::optional<std::string> before;
    std::optional<std::string> after;
};
// The files that Record or DryRun saw change, in the order they were first changed; a file
// changed back to what it was is not among them.
std::vector<Change> changes();

// Lets go of the lock and of every parsed file, so that the next call starts afresh.
void release();

}  // namespace brellog::session

#endif
