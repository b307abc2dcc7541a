/* The conversion calls of the C interface: rollover-mode texts and system-log
 * facility names, both ways, and the digits of a number as the library reads them.
 * SPDX-License-Identifier: MIT */
#include <cstdio>

#include "boundary.h"
#include "brellog.h"
#include "conversions.h"
#include "lasting.h"
#include "numbers.h"

using namespace brellog;
using namespace brellog::conversions;

extern "C" int SettingStringToRolloverModeEnum(const char *text) {
    return boundary::guardedValue(0, [&] {
        int mode = text ? rolloverModeNumber(text) : -1;
        return mode < 0 ? 0 : mode;
    });
}

extern "C" int brelLogReadDigits(const char *text, int base, uint64_t *value, const char **end) {
    return boundary::guarded([&] {
        if (!text || !value || !end || (base != 8 && base != 10 && base != 16)) return BRELLOG_INVALID_ARGUMENT;
        size_t length = 0;
        numbers::Read read = numbers::readDigits(text, base, *value, length);
        *end = text + length;
        if (read == numbers::Read::NotANumber) return BRELLOG_BAD_VALUE;
        return read == numbers::Read::TooLarge ? BRELLOG_TOO_LONG : BRELLOG_OK;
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

namespace {
struct UnknownFacilities;
}

// A text for every number, even when no copy of an unknown one's text can be kept.
extern "C" const char *facilityToStr(int facility) {
    return boundary::guardedValue("unknown", [&] {
        const char *name = facilityName(facility);
        return name ? name : lasting::table<UnknownFacilities>().text(facility, [](int number) {
            return "unknown (" + std::to_string(number) + ")";
        });
    });
}
