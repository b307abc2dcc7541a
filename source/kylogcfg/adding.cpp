/* Adding configuration: registering a product, and adding settings to one originator,
 * to one log set or to every originator of a product, each record read through the
 * library, changed by the setting rules and written back, one record at a time.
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

/* The product's originators by id, as the removal walks them: a product that is not
 * registered or whose file cannot be read is said, not taken for one without originators. */
int readOriginatorIds(std::vector<uint64_t> &ids) {
    int status = ReadOriginatorIds(gArgData.productId, ids);
    if (status != 0) PrintLibraryStatus(hresource.err, status);
    return status;
}

/* One originator's record read, changed and written; its status as the walk counts it. */
int addSettingsToOriginator(uint64_t originatorId) {
    LogCfg record = {};
    int status = brelLogReadCfg(gArgData.productId, originatorId, &record);
    if (status != 0) {
        PrintLibraryStatus(hresource.err, status);
        return KYLOG_STATUS_FAILED;
    }
    status = EditOriginatorSettings(&record, true);
    brelLogFreeCfg(&record);
    return status == 0 || status == KYLOG_ERR_SOME_SETTINGS ? status : KYLOG_STATUS_FAILED;
}

/* Every originator of the product alone, found by its id and read one at a time: the
 * records of other products are neither read nor held, so that no other product's file,
 * whatever state it is in, stands in the way, and the memory held is one record's. The
 * first record that is not changed whole ends the walk. */
int addSettingsToAll(void) {
    std::vector<uint64_t> ids;
    int status = readOriginatorIds(ids);
    for (size_t i = 0; status == 0 && i < ids.size(); i++) status = addSettingsToOriginator(ids[i]);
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
