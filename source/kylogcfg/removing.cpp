/* Removing configuration: a product's registration, the whole configuration of an
 * originator or a log set, or single settings of one, of every originator or of every
 * log set of a product. Failures are printed where they arise.
 * SPDX-License-Identifier: MIT */
#include "messages.h"
#include "operations.h"

namespace {

int RemoveOriginatorCfg(uint64_t productId, uint64_t originatorId) {
    int status = brelLogRemoveCfg(productId, originatorId);
    if (status == 0) return 0;
    PrintLibraryStatus(hresource.err, status);
    return KYLOG_STATUS_FAILED;
}

int RemoveLogSetCfg(uint64_t productId, const char *logSetName) {
    int status = brelLogRemoveLogSetCfg(productId, logSetName);
    if (status == 0) return 0;
    PrintLibraryStatus(hresource.err, status);
    return KYLOG_STATUS_FAILED;
}

int readConfiguration(uint64_t productId, uint64_t originatorId, LogCfg *record) {
    int status = brelLogReadCfg(productId, originatorId, record);
    if (status != 0) PrintLibraryStatus(hresource.err, status);
    return status;
}

int removeSettingsFromConfiguration(LogCfg *record, const SettingData *settings, int count) {
    bool refused = false;
    for (int i = 0; i < count; i++) {
        if (settings[i].settingId == BRELLOG_SETTING_UNKNOWN) {
            PrintKeyMessage(KYLOG_ERR_UNKNOWN_SETTING, SettingKey(&settings[i]));
            refused = true;
        } else if (brelLogCfgRemoveSettings(record, settings[i].settingId) != 0) {
            refused = true;
        }
    }
    return refused ? KYLOG_ERR_SOME_SETTINGS : 0;
}

/* The record's own members choose how it is written back. */
int RemoveOriginatorSettings(LogCfg *record) {
    int status = removeSettingsFromConfiguration(record, gArgData.settings, gArgData.settingCount);
    if (status != 0) PrintLibraryStatus(hresource.err, status);
    return StoreRecord(record, record->isLogSet != 0) ? status : KYLOG_STATUS_FAILED;
}

/* Reads one originator's record (logSetName null) or one log set's. A failed read is
 * reported for a log set as for an originator, so that no removal fails without a word. */
int readTarget(uint64_t originatorId, const char *logSetName, LogCfg *record) {
    if (!logSetName) return readConfiguration(gArgData.productId, originatorId, record);
    int status = brelLogReadlogsetCfg(gArgData.productId, logSetName, record);
    if (status != 0) PrintLibraryStatus(hresource.err, status);
    return status;
}

/* Removes the argument record's settings from one originator or log set, or its whole
 * configuration when no setting is given. A single target reports a partial removal as
 * KYLOG_STATUS_FAILED; the walks over every originator or log set keep the removal's own status. */
int removeFromTarget(uint64_t originatorId, const char *logSetName, bool single) {
    if (gArgData.settingCount == 0) {
        return logSetName ? RemoveLogSetCfg(gArgData.productId, logSetName)
                          : RemoveOriginatorCfg(gArgData.productId, originatorId);
    }
    LogCfg record = {};
    int status = readTarget(originatorId, logSetName, &record);
    if (status != 0) return status;
    status = RemoveOriginatorSettings(&record);
    brelLogFreeCfg(&record);
    return single && status != 0 ? KYLOG_STATUS_FAILED : status;
}

/* Every originator of the product, found by its id alone: a whole record for each would be
 * read only to be read again. */
int removeFromEveryOriginator(void) {
    std::vector<uint64_t> originators;
    int status = ReadOriginatorIds(gArgData.productId, originators);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    for (uint64_t originator : originators) status = removeFromTarget(originator, nullptr, false);
    return status;
}

/* Every log set of the product, found by its name alone, a piece of names at a time: every
 * piece comes from the version of the file that the walk started on, whatever the removals
 * change meanwhile, so that none is passed over or visited twice. */
int removeFromEveryLogSet(void) {
    LogSetPiece piece;
    int status = FirstLogSets(gArgData.productId, &piece);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    for (;;) {
        for (uint64_t i = 0; i < piece.count; i++) status = removeFromTarget(0, piece.names[i], false);
        if (IsLastLogSetPiece(&piece)) return status;
        int read = NextLogSets(&piece);
        if (read != 0) return PrintLibraryStatus(hresource.err, read);
    }
}

}  // namespace

int UnInstallConfig(void) {
    if (gArgData.operation == OP_REMOVE_PRODUCT) return RemoveProduct(gArgData.productId);
    if (gArgData.operation != OP_REMOVE_SETTINGS) return 0;
    if (gArgData.allOriginators) return removeFromEveryOriginator();
    if (gArgData.allLogSets) return removeFromEveryLogSet();
    return removeFromTarget(gArgData.originatorId, gArgData.logSetName, true);
}

int RemoveProduct(uint64_t productId) {
    int status = brelLogRemoveProductCfg(productId);
    if (status != 0) PrintLibraryStatus(hresource.err, status);
    return status;
}
