/* The host-wide settings "JVMPath" and "LoggingTools.L10nResourceDir", kept in the
 * [host] section of the store's host.cfg: set, get and remove. */
#include <cstdlib>
#include <cstring>

#include "brellog.h"
#include "store_session.h"

using namespace brellog;

namespace {

// The only section allowed is a bare [host]; its kind takes no argument, which is why kHost has an
// empty one.
const std::vector<text::KindRule> kRules = {{"host", text::ArgKind::None}};
const text::SectionId kHost = {"host", ""};
const char kComment[] = "# Settings of the logging framework that hold for the whole host.\n";

const char kJvmPath[] = "JVMPath";
const char kToolsResDir[] = "LoggingTools.L10nResourceDir";

std::string hostPath() { return session::storeFile(session::kHostFile); }

// The value of key; BRELLOG_NOT_SET when the host section does not hold it.
int valueOf(const text::Document &doc, const char *key, std::string &value) {
    // Without a host section the loop is skipped and the result is BRELLOG_NOT_SET, the same as
    // for a section that lacks the key.
    const text::Section *host = doc.find(kHost);
    bool found = false;
    for (size_t i = 0; host && i < host->entries.size(); ++i) {
        const text::Entry &entry = host->entries[i];
        if (entry.key != key) continue;
        // The loop goes on after a match to catch a second line of the same key. Such a duplicate,
        // or a value that does not decode, makes the file corrupt rather than letting one line
        // win.
        if (found || !text::decode(entry.raw, value)) return BRELLOG_CORRUPT_FILE;
        found = true;
    }
    return found ? BRELLOG_OK : BRELLOG_NOT_SET;
}

// An absent key is fine here; only corruption counts. Both keys are checked, so a damaged value of
// one setting also fails calls that concern the other.
int validateHost(const text::Document &doc) {
    std::string value;
    for (const char *key : {kJvmPath, kToolsResDir}) {
        if (valueOf(doc, key, value) == BRELLOG_CORRUPT_FILE) return BRELLOG_CORRUPT_FILE;
    }
    return BRELLOG_OK;
}

// The session must be entered before the load. When entering fails, doc stays as it was, so
// callers look at the status before they dereference it.
int loadHost(session::Access access, session::DocumentPtr &doc) {
    int status = session::enter(access);
    return status == BRELLOG_OK ? session::load(hostPath(), kRules, doc, validateHost) : status;
}

int setValue(const char *key, const char *value) {
    if (!value || !*value) return BRELLOG_INVALID_ARGUMENT;
    session::DocumentPtr doc;
    std::string old;
    int status = loadHost(session::Access::Create, doc);
    // The old text is not used, only the status: BRELLOG_NOT_SET passes, as the key is then added,
    // while a corrupt file is refused before anything is written.
    if (status == BRELLOG_OK) status = valueOf(*doc, key, old);
    if (status != BRELLOG_OK && status != BRELLOG_NOT_SET) return status;
    // Quoting lets the value hold quotes, backslashes or line breaks and still fit on one line:
    // C:\jvm is stored as "C:\\jvm".
    return session::saveSection(hostPath(), kRules, *doc, kHost, {{key, text::quote(value)}}, kComment);
}

int removeValue(const char *key) {
    session::DocumentPtr doc;
    std::string old;
    int status = loadHost(session::Access::Change, doc);
    if (status == BRELLOG_OK) status = valueOf(*doc, key, old);
    // Here BRELLOG_NOT_SET is returned too, so removing a setting that is absent writes nothing.
    if (status != BRELLOG_OK) return status;
    return session::saveSection(hostPath(), kRules, *doc, kHost, {{key, std::nullopt}}, kComment);
}

// Replaces the caller's malloc'd buffer with a malloc'd copy of the value.
int getValue(const char *key, char **buffer, session::Access access) {
    if (!buffer) return BRELLOG_INVALID_ARGUMENT;
    session::DocumentPtr doc;
    std::string value;
    int status = loadHost(access, doc);
    if (status == BRELLOG_OK) status = valueOf(*doc, key, value);
    if (status != BRELLOG_OK) return status;
    // The copy is made before the old buffer is freed, so on every failure the caller's pointer is
    // unchanged and still valid. On entry *buffer must be null or come from malloc, since free
    // receives it.
    char *copy = strdup(value.c_str());
    if (!copy) return BRELLOG_NO_MEMORY;
    free(*buffer);
    *buffer = copy;
    return BRELLOG_OK;
}

}  // namespace

extern "C" int brelLogAddJVMPathSetting(const char *path) { return setValue(kJvmPath, path); }
extern "C" int brelLogRemoveJVMPathSetting(void) { return removeValue(kJvmPath); }
extern "C" int brelLogGetJVMPathSetting(char **buffer) { return getValue(kJvmPath, buffer, session::Access::Read); }
extern "C" int brelLogCfgSetToolsResDir(const char *directory) { return setValue(kToolsResDir, directory); }
extern "C" int brelLogCfgRemoveToolsResDir(void) { return removeValue(kToolsResDir); }
// Also where the catalogues are: a run locked out by another process still speaks
// through the catalogues it is configured with.
extern "C" int brelLogCfgGetToolsResDir(char **buffer) {
    return getValue(kToolsResDir, buffer, session::Access::Lookup);
}
