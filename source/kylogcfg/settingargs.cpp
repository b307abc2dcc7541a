/* The split of one --setting argument (Name=Value) in place into its key and value, and
 * the key's setting id from the library's table of setting keys. A run of "=" between
 * key and value counts as one.
 * SPDX-License-Identifier: MIT */
#include <string.h>

#include "frontend.h"

int parseSettingData(char *text, SettingData *record) {
    char *rest = NULL;
    char *key = strtok_r(text, "=", &rest);
    record->value = key != NULL ? strtok_r(NULL, "=", &rest) : NULL;
    /* A value cannot hold "=": what follows a second one is lost, and is said to be. */
    record->cut = record->value != NULL && rest[strspn(rest, "=")] != '\0';
    /* Without any key the argument is kept as a key outside the table with an empty
     * text, so that the operation that uses it reports it as an unknown key. */
    if (key == NULL) key = text + strlen(text);
    record->settingId = brelLogSettingId(key);
    if (record->settingId == BRELLOG_SETTING_UNKNOWN) record->name = key;
    return 0;
}
