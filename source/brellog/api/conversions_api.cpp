/* The conversion calls of the C interface: rollover-mode texts and system-log
 * facility names, both ways, and the digits of a number as the library reads them.
 * SPDX-License-Identifier: MIT */
#include <cstdio>

#include "brellog.h"
#include "conversions.h"
#include "numbers.h"
#include "owned.h"

using namespace brellog::conversions;

extern "C" int SettingStringToRolloverModeEnum(const char *text) {
    int mode = text ? rolloverModeNumber(text) : -1;
    return mode < 0 ? 0 : mode;
}

extern "C" int brelLogReadDigits(const char *text, int base, uint64_t *value, const char **end) {
    if (!text || !value || !end || (base != 8 && base != 10 && base != 16)) return BRELLOG_INVALID_ARGUMENT;
    size_t length = 0;
    brellog::numbers::Read read = brellog::numbers::readDigits(text, base, *value, length);
    *end = text + length;
    if (read == brellog::numbers::Read::NotANumber) return BRELLOG_BAD_VALUE;
    return read == brellog::numbers::Read::TooLarge ? BRELLOG_TOO_LONG : BRELLOG_OK;
}

extern "C" int strToFacility(const char *name) { return name ? facilityNumber(name) : -1; }

extern "C" int RolloverModeEnumToSettingString(int mode, char *buffer) {
    if (!buffer) return BRELLOG_INVALID_ARGUMENT;
    const char *name = rolloverModeName(mode);
    if (name) {
        snprintf(buffer, BRELLOG_ROLLOVER_TEXT_SIZE, "%s", name);
        return BRELLOG_OK;
    }
    snprintf(buffer, BRELLOG_ROLLOVER_TEXT_SIZE, "Unknown (%d)", mode);
    return BRELLOG_BAD_VALUE;
}

extern "C" const char *facilityToStr(int facility) {
    const char *name = facilityName(facility);
    return name ? name : brellog::owned::keepConstText("unknown (" + std::to_string(facility) + ")");
}
