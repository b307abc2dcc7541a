/* The host-wide settings "JVMPath" and "LoggingTools.L10nResourceDir": every setting of
 * the request is tried in turn, each outcome reported where it arises, and "not set" at the end.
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
    if (adding && (!setting->value || setting->cut)) {
        PrintErrorInvalidValueForSetting(SettingKey(setting));
        return KYLOG_ERR_INVALID_VALUE;
    }
    int status;
    if (adding) {
        status = jvmPath ? brelLogAddJVMPathSetting(setting->value) : brelLogCfgSetToolsResDir(setting->value);
    } else {
        status = jvmPath ? brelLogRemoveJVMPathSetting() : brelLogCfgRemoveToolsResDir();
    }
    if (status != 0 && status != BRELLOG_NOT_SET) PrintLibraryStatus(hresource.err, status);
    return status;
}

}  // namespace

/* Every setting is tried; the request fails with the first failure. A setting that was
 * not set is told by the closing message, after every setting's own. */
int HostWideRequest(bool adding) {
    int request = 0;
    bool notSet = false;
    for (int i = 0; i < gArgData.settingCount; i++) {
        int outcome = hostWideSetting(&gArgData.settings[i], adding);
        notSet = notSet || outcome == BRELLOG_NOT_SET;
        if (request == 0) request = outcome;
    }
    if (notSet) PrintLibraryStatus(hresource.out, BRELLOG_NOT_SET);
    return SucceedsWith(request, adding ? MESSAGE_ADDED : MESSAGE_REMOVED);
}
