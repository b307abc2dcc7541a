/* The names of the rollover modes and of the system-log facilities, with no I/O, shared
 * by the conversion calls, the setters and the file format.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_CORE_CONVERSIONS_H
#define BRELLOG_CORE_CONVERSIONS_H

#include <string_view>

namespace brellog::conversions {

// The setting text of a rollover mode; null for a number that is no mode.
const char *rolloverModeName(int mode);
// The mode of a setting text, compared without regard to ASCII case; -1 when unknown.
int rolloverModeNumber(std::string_view name);

// The name of a facility ("LOG_USER"); null for a number that is no facility.
const char *facilityName(int facility);
// The facility of "LOG_USER" or "user", compared without regard to ASCII case; -1 when unknown.
int facilityNumber(std::string_view name);

}  // namespace brellog::conversions

#endif
