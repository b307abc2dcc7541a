/* The host-wide settings "JVMPath" and "LoggingTools.L10nResourceDir": every setting of
 * the request is tried in turn, each outcome reported where it arises.
 * SPDX-License-Identifier: MIT */
#include "messages.h"
#include "operations.h"

namespace {

/* One host-wide setting: its outcome, reported where it arises. */
int hostWideSetting(const SettingData *setting, bool adding) {
    bool jvmPath = setting->settingId == BRELLOG_SETTING_JVM_PATH;
    if (!jvmPath && setting->settingId != BRELLOG_SETTING_TOOLS_RESOURCE_DIR) {
        PrintKeyMessage(KYLOG_ERR_UNKNOWN_SETTING, SettingKey(setting));
        return KYLOG_ERR_UNKNOWN_SETTING;
    }
    if (adding && !setting->value) {
        PrintErrorInvalidValueForSetting(SettingKey(setting));
        return KYLOG_ERR_INVALID_VALUE;
    }
    int status;
    if (adding) {
        status = jvmPath ? brelLogAddJVMPathSetting(setting->value) : brelLogCfgSetToolsResDir(setting->value);
    } else {
        status = jvmPath ? brelLogRemoveJVMPathSetting() : brelLogCfgRemoveToolsResDir();
    }
    if (status != 0) PrintLibraryStatus(status == BRELLOG_NOT_SET ? hresource.out : hresource.err, status);
    return status;
}

}  // namespace

/* Every setting is tried; the request fails with the first failure. */
int HostWideRequest(bool adding) {
    int request = 0;
    for (int i = 0; i < gArgData.settingCount; i++) {
        int outcome = hostWideSetting(&gArgData.settings[i], adding);
        if (request == 0) request = outcome;
    }
    return SucceedsWith(request, adding ? MESSAGE_ADDED : MESSAGE_REMOVED);
}
