/* Private to the configuration store: what one process holds between its first
 * call and brelLog_cleanup — the store's location, its lock, the parsed files
 * and everything the library handed out that the caller never releases. */
#ifndef BRELLOG_SOURCE_STORE_SESSION_H
#define BRELLOG_SOURCE_STORE_SESSION_H

#include <memory>
#include <string>
#include <vector>

#include "logcfg.h"
#include "store_text.h"

namespace brellog::session {

// The store's folder: BRELLOG_CONFIG_DIR when set and not empty, else the built-in
// default; fixed until brelLog_cleanup.
const std::string &location();
const char *locationText();

// Files in the store's folder.
extern const char kRegistryFile[];
extern const char kHostFile[];
extern const char kLockFile[];
std::string storeFile(const char *name);

// Takes the store's lock at this process's first call that touches the store and
// keeps it until brelLog_cleanup, waiting BRELLOG_LOCK_TIMEOUT seconds (10 by default)
// for another holder. A store folder that does not exist has nothing to lock: a read
// goes on and sees an empty store, a write creates the folder first. A user who cannot
// open the lock file reads without it, and a write gives BRELLOG_READ_ONLY.
// A process that cannot get the lock in time is locked out until brelLog_cleanup: every
// later call fails at once with BRELLOG_STORE_LOCKED instead of waiting again, except a
// Lookup, which reads without the lock.
enum class Access {
    Lookup,  // reads that only help a run start (a name's id, where the catalogues are)
    Read,    // reads only
    Change,  // may change what exists: takes the lock, never creates the store
    Create,  // may add to the store: creates its folder when missing
};
int enter(Access access);

// A parsed file; a file that does not exist reads as an empty document. A file is
// checked by validate (when given) each time it is read from disk.
using DocumentPtr = std::shared_ptr<const text::Document>;
using Validator = int (*)(const text::Document &doc);
int load(const std::string &path, const std::vector<text::KindRule> &rules, DocumentPtr &doc,
         Validator validate = nullptr);

// Replaces a file with the given text (which parses by the rules).
int save(const std::string &path, const std::string &content, const std::vector<text::KindRule> &rules);

// Saves the file with one section changed (text::withSection); a new file starts
// with the comment.
int saveSection(const std::string &path, const std::vector<text::KindRule> &rules, const text::Document &doc,
                const text::SectionId &id, const std::vector<text::KeyEdit> &edits, const std::string &comment);

// Saves the file without the section; BRELLOG_NO_RECORD when it has none.
int saveWithout(const std::string &path, const std::vector<text::KindRule> &rules, const text::Document &doc,
                const text::SectionId &id);

// A record or a text owned by the library until brelLog_cleanup.
LogCfg *keepRecord();
char *keepText(const std::string &text);
const char *keepConstText(const std::string &text);

}  // namespace brellog::session

#endif
