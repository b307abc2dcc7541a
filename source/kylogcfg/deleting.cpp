/* Deleting a product's configuration: refused while the library lists originators for
 * the product; otherwise its configuration file is deleted and its registration removed.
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
        brelLogDeleteFile(path);
        brelLogFree(path);
        status = brelLogRemoveProductCfg(gArgData.productId);
    }
    return status;
}

}  // namespace

int DeleteProduct(void) {
    uint64_t ids[ORIGINATOR_CAPACITY];
    uint64_t count = 0;
    int status = brelLogGetAllOriginators(gArgData.productId, ids, ORIGINATOR_CAPACITY, &count);
    if (status == 0 && count > 0) {
        PrintHeading(MESSAGE_DELETE_REFUSED);
        return KYLOG_STATUS_FAILED; /* refused: a script must not take the product for deleted */
    }
    if (status != 0) return SucceedsWith(RemoveProduct(gArgData.productId), MESSAGE_REMOVED);
    status = DeleteConfig();
    if (status != 0) PrintLibraryStatus(hresource.err, status);
    return SucceedsWith(status, MESSAGE_REMOVED);
}
