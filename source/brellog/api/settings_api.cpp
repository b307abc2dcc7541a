/* The setting calls of the C interface that never touch the store: the key text of a
 * setting id, the id of a key, and whether a record holds a setting explicitly.
 * SPDX-License-Identifier: MIT */
#include "boundary.h"
#include "brellog.h"
#include "record_section.h"
#include "schema.h"

using namespace brellog;

extern "C" const char *brelLogSettingKey(int32_t settingId) {
    return boundary::guardedValue<const char *>(nullptr, [&] {
        const schema::Setting *setting = schema::byId(settingId);
        return setting ? setting->key : nullptr;
    });
}

extern "C" int32_t brelLogSettingId(const char *key) {
    return boundary::guardedValue<int32_t>(BRELLOG_SETTING_UNKNOWN, [&] {
        const schema::Setting *setting = key ? schema::byKey(key) : nullptr;
        return setting ? setting->id : BRELLOG_SETTING_UNKNOWN;
    });
}

extern "C" int brelLogCfgIsStored(const LogCfg *record, int32_t settingId) {
    return boundary::guardedValue(0, [&] { return record && records::isStored(*record, settingId) ? 1 : 0; });
}
