/* Deleting a product's configuration: refused while the library lists originators for
 * the product or cannot read its file; otherwise its configuration file is deleted and
 * its registration removed.
 * SPDX-License-Identifier: MIT */
#include "messages.h"
#include "operations.h"

namespace {

/* Deletes the configuration file of the argument record's product and removes its
 * registration; prints nothing itself. */
int DeleteConfig(void) {
    const char *location = GetBrelLogCfgLoc();
    char *path = nullptr;
    int status = GetProductCfgPath(location, gArgData.productId, &path);
    if (path) {
        /* A file that stays would be a configuration that no registration names any more. */
        status = brelLogDeleteFile(path);
        brelLogFree(path);
        if (status == 0) status = brelLogRemoveProductCfg(gArgData.productId);
    }
    return status;
}

}  // namespace

int DeleteProduct(void) {
    std::vector<uint64_t> ids;
    int status = ReadOriginatorIds(gArgData.productId, ids);
    if (status == 0 && !ids.empty()) {
        PrintHeading(MESSAGE_DELETE_REFUSED);
        return KYLOG_STATUS_FAILED; /* refused: a script must not take the product for deleted */
    }
    /* Without a file to check (no product, no path) the registration alone goes; a file
     * that cannot be read as the product's keeps the product as it is. */
    if (status == BRELLOG_NO_PRODUCT || status == BRELLOG_NO_PATH) {
        return SucceedsWith(RemoveProduct(gArgData.productId), MESSAGE_REMOVED);
    }
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    status = DeleteConfig();
    if (status != 0) PrintLibraryStatus(hresource.err, status);
    return SucceedsWith(status, MESSAGE_REMOVED);
}
