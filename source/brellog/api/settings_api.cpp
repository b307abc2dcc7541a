/* The setting calls of the C interface that never touch the store: the key text of a
 * setting id, the id of a key, and whether a record holds a setting explicitly.
 * SPDX-License-Identifier: MIT */
#include "brellog.h"
#include "record_section.h"
#include "schema.h"

extern "C" const char *brelLogSettingKey(int32_t settingId) {
    const brellog::schema::Setting *setting = brellog::schema::byId(settingId);
    return setting ? setting->key : nullptr;
}

extern "C" int32_t brelLogSettingId(const char *key) {
    const brellog::schema::Setting *setting = key ? brellog::schema::byKey(key) : nullptr;
    return setting ? setting->id : BRELLOG_SETTING_UNKNOWN;
}

extern "C" int brelLogCfgIsStored(const LogCfg *record, int32_t settingId) {
    return record && brellog::records::isStored(*record, settingId);
}
