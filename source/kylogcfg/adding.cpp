/* Adding configuration: registering a product, and adding settings to one originator,
 * to one log set or to every originator of a product, each record read through the
 * library, changed by the setting rules and written back.
 * SPDX-License-Identifier: MIT */
#include <cstring>

#include "messages.h"
#include "operations.h"

namespace {

int EditProduct(uint64_t productId, const char *names, const char *configPath) {
    int status = brelLogAddProductCfg(productId, names, configPath);
    if (status != 0) PrintLibraryStatus(hresource.err, status);
    return status;
}

/* Applies the argument record's settings to a record of an originator or of a log set,
 * and writes it the way the argument record names the target. A record not stored yet
 * is written only when a setting was accepted, so that a refused addition leaves none. */
int EditOriginatorSettings(LogCfg *record, bool stored) {
    int accepted = 0;
    int status = addSettingsToConfiguration(record, gArgData.settings, gArgData.settingCount, &accepted);
    if (status != 0 && status != KYLOG_ERR_SOME_SETTINGS) return status;
    if (!stored && accepted == 0) return status;
    return StoreRecord(record, gArgData.logSetName != nullptr) ? status : KYLOG_STATUS_FAILED;
}

int readAllConfigurations(std::vector<LogCfg *> &records) {
    int status = ReadAllRecords(records);
    if (status != 0) PrintLibraryStatus(hresource.err, status);
    return status;
}

/* The walk over every record finds nothing to change for a product that is not
 * registered or whose file cannot be read; that is said, not taken for success. */
int checkProductReadable(void) {
    std::vector<uint64_t> ids;
    int status = ReadOriginatorIds(gArgData.productId, ids);
    if (status != 0) PrintLibraryStatus(hresource.err, status);
    return status;
}

int addSettingsToAll(void) {
    std::vector<LogCfg *> records;
    int status = checkProductReadable();
    if (status != 0) return status;
    status = readAllConfigurations(records);
    if (status != 0) return status;
    for (LogCfg *record : records) {
        if (record->productId != gArgData.productId) continue;
        status = EditOriginatorSettings(record, true);
        if (status == KYLOG_ERR_SOME_SETTINGS) break;
        if (status != 0) {
            status = KYLOG_STATUS_FAILED;
            break;
        }
    }
    for (LogCfg *record : records) brelLogFreeCfg(record);
    return status;
}

int addSettingsToOne(void) {
    LogCfg record = {};
    int status = gArgData.logSetName ? brelLogReadlogsetCfg(gArgData.productId, gArgData.logSetName, &record)
                                     : brelLogReadCfg(gArgData.productId, gArgData.originatorId, &record);
    if (status != 0 && status != BRELLOG_NO_RECORD) {
        PrintLibraryStatus(hresource.out, status);
        return status;
    }
    status = EditOriginatorSettings(&record, status == 0) == 0 ? 0 : KYLOG_STATUS_FAILED;
    brelLogFreeCfg(&record);
    return status;
}

}  // namespace

int InstallConfig(void) {
    if (gArgData.operation == OP_ADD_PRODUCT) {
        if (!strchr(gArgData.configPath, '/')) {
            /* said, since a bare file name would otherwise be refused without a word */
            return PrintToolCode(hresource.err, KYLOG_ERR_NO_CONFIG_PATH);
        }
        return EditProduct(gArgData.productId, gArgData.names, gArgData.configPath);
    }
    if (gArgData.operation != OP_ADD_SETTINGS) return 0;
    return gArgData.allOriginators ? addSettingsToAll() : addSettingsToOne();
}

/* A refused write is reported, so that a store the user may not change does not fail
 * without a word. */
bool StoreRecord(LogCfg *record, bool asLogSet) {
    int stored = asLogSet ? BRELLOG_LOGSET_STORED : BRELLOG_OK;
    int status = asLogSet ? brelLogWritelogSetCfg(record->productId, record->logSetName, record)
                          : brelLogWriteCfg(record->productId, record->originatorId, record);
    if (status != stored && status != BRELLOG_OK) PrintLibraryStatus(hresource.err, status);
    return status == stored;
}
