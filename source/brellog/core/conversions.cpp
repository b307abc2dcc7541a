/* The rollover-mode texts and the system-log facility names, both ways; the conversion
 * calls of the C interface and the file format are built on them.
 * SPDX-License-Identifier: MIT */
#include "conversions.h"

#include <strings.h>
#include <syslog.h>

#include <cstring>

namespace brellog::conversions {
namespace {

struct Named {
    int number;
    const char *name;
};

const Named kModes[] = {
    {0, "None"}, {1, "Size"}, {2, "Time"}, {3, "Period"}, {4, "SizeOrTime"}, {5, "SizeOrPeriod"},
};

const Named kFacilities[] = {
    {LOG_KERN, "LOG_KERN"},     {LOG_USER, "LOG_USER"},         {LOG_MAIL, "LOG_MAIL"},
    {LOG_DAEMON, "LOG_DAEMON"}, {LOG_AUTH, "LOG_AUTH"},         {LOG_SYSLOG, "LOG_SYSLOG"},
    {LOG_LPR, "LOG_LPR"},       {LOG_NEWS, "LOG_NEWS"},         {LOG_UUCP, "LOG_UUCP"},
    {LOG_CRON, "LOG_CRON"},     {LOG_AUTHPRIV, "LOG_AUTHPRIV"}, {LOG_FTP, "LOG_FTP"},
    {LOG_LOCAL0, "LOG_LOCAL0"}, {LOG_LOCAL1, "LOG_LOCAL1"},     {LOG_LOCAL2, "LOG_LOCAL2"},
    {LOG_LOCAL3, "LOG_LOCAL3"}, {LOG_LOCAL4, "LOG_LOCAL4"},     {LOG_LOCAL5, "LOG_LOCAL5"},
    {LOG_LOCAL6, "LOG_LOCAL6"}, {LOG_LOCAL7, "LOG_LOCAL7"},
};

template <size_t N>
const char *nameOf(const Named (&table)[N], int number) {
    for (const Named &entry : table) {
        if (entry.number == number) return entry.name;
    }
    return nullptr;
}

// name, without regard to ASCII case, after the prefix (which may be empty).
bool sameName(const char *entry, std::string_view prefix, std::string_view name) {
    size_t length = strlen(entry);
    return length == prefix.size() + name.size() && strncasecmp(entry, prefix.data(), prefix.size()) == 0 &&
           strncasecmp(entry + prefix.size(), name.data(), name.size()) == 0;
}

template <size_t N>
int numberOf(const Named (&table)[N], std::string_view prefix, std::string_view name) {
    for (const Named &entry : table) {
        if (sameName(entry.name, prefix, name)) return entry.number;
    }
    return -1;
}

}  // namespace

const char *rolloverModeName(int mode) { return nameOf(kModes, mode); }

int rolloverModeNumber(std::string_view name) { return numberOf(kModes, "", name); }

const char *facilityName(int facility) { return nameOf(kFacilities, facility); }

int facilityNumber(std::string_view name) {
    int number = numberOf(kFacilities, "", name);
    return number >= 0 ? number : numberOf(kFacilities, "LOG_", name);
}

}  // namespace brellog::conversions
