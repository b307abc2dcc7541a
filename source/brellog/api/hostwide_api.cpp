/* The host-wide calls of the C interface: set, get and remove "JVMPath" and
 * "LoggingTools.L10nResourceDir".
 * SPDX-License-Identifier: MIT */
#include <cstdlib>
#include <cstring>

#include "boundary.h"
#include "brellog.h"
#include "host_file.h"
#include "session.h"

using namespace brellog;

namespace {

// Replaces the caller's malloc'd buffer with a malloc'd copy of the value.
int getValue(int32_t settingId, session::Access access, char **buffer) {
    // Only the pointer to the buffer is checked here. The buffer it points to may be null, but it
    // must not be uninitialised, since it is freed below.
    if (!buffer) return BRELLOG_INVALID_ARGUMENT;
    std::string value;
    int status = host_file::get(settingId, access, value);
    if (status != BRELLOG_OK) return status;
    // The copy is made before the old buffer is freed, so a failed read or a failed allocation
    // leaves the caller's pointer and its text as they were.
    char *copy = strdup(value.c_str());
    if (!copy) return BRELLOG_NO_MEMORY;
    free(*buffer);
    *buffer = copy;
    return BRELLOG_OK;
}

}  // namespace

// The path is handed on as the caller gave it, null or empty included; nothing at this level
// refuses it.
extern "C" int brelLogAddJVMPathSetting(const char *path) {
    return boundary::guarded([&] { return session::changing([&] { return host_file::set(BRELLOG_SETTING_JVM_PATH, path); }); });
}
extern "C" int brelLogRemoveJVMPathSetting(void) {
    return boundary::guarded([] { return session::changing([] { return host_file::remove(BRELLOG_SETTING_JVM_PATH); }); });
}
// A read needs no session::changing. On success the caller owns the new text, and any pointer it
// kept to the old buffer dangles.
extern "C" int brelLogGetJVMPathSetting(char **buffer) {
    return boundary::guarded([&] { return getValue(BRELLOG_SETTING_JVM_PATH, session::Access::Read, buffer); });
}
extern "C" int brelLogCfgSetToolsResDir(const char *directory) {
    return boundary::guarded(
        [&] { return session::changing([&] { return host_file::set(BRELLOG_SETTING_TOOLS_RESOURCE_DIR, directory); }); });
}
extern "C" int brelLogCfgRemoveToolsResDir(void) {
    return boundary::guarded(
        [] { return session::changing([] { return host_file::remove(BRELLOG_SETTING_TOOLS_RESOURCE_DIR); }); });
}
extern "C" int brelLogCfgGetToolsResDir(char **buffer) {
    return boundary::guarded([&] { return getValue(BRELLOG_SETTING_TOOLS_RESOURCE_DIR, session::Access::Read, buffer); });
}
