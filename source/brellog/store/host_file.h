/* The host-wide settings "JVMPath" and "LoggingTools.L10nResourceDir", kept in the [host]
 * section of the store's host.cfg: read, set and removed one key at a time.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_HOST_FILE_H
#define BRELLOG_STORE_HOST_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "session.h"

namespace brellog::host_file {

// The value of a host-wide setting (by its setting id); BRELLOG_NOT_SET when it is not set.
int get(int32_t settingId, session::Access access, std::string &value);
// Sets it (an empty value is refused); removes it (BRELLOG_NOT_SET when it is not set).
int set(int32_t settingId, const char *value);
int remove(int32_t settingId);

// Parses host.cfg's text for a check: every bad line is listed.
void checkedParse(std::string content, text::LineProblems &problems);

}  // namespace brellog::host_file

#endif
