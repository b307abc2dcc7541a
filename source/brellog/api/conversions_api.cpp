/* The conversion calls of the C interface: rollover-mode texts and system-log
 * facility names, both ways.
 * SPDX-License-Identifier: MIT */
#include <cstdio>

#include "boundary.h"
#include "brellog.h"
#include "conversions.h"
#include "owned.h"

using namespace brellog;
using namespace brellog::conversions;

extern "C" int SettingStringToRolloverModeEnum(const char *text) {
    return boundary::guardedValue(0, [&] {
        int mode = text ? rolloverModeNumber(text) : -1;
        return mode < 0 ? 0 : mode;
    });
}

extern "C" int strToFacility(const char *name) {
    return boundary::guardedValue(-1, [&] { return name ? facilityNumber(name) : -1; });
}

extern "C" int RolloverModeEnumToSettingString(int mode, char *buffer) {
    return boundary::guarded([&] {
        if (!buffer) return BRELLOG_INVALID_ARGUMENT;
        const char *name = rolloverModeName(mode);
        if (name) {
            snprintf(buffer, BRELLOG_ROLLOVER_TEXT_SIZE, "%s", name);
            return BRELLOG_OK;
        }
        snprintf(buffer, BRELLOG_ROLLOVER_TEXT_SIZE, "Unknown (%d)", mode);
        return BRELLOG_BAD_VALUE;
    });
}

// A text for every number, even when no copy of an unknown one's text can be kept.
extern "C" const char *facilityToStr(int facility) {
    return boundary::guardedValue("unknown", [&] {
        const char *name = facilityName(facility);
        return name ? name : owned::keepConstText("unknown (" + std::to_string(facility) + ")");
    });
}
