/* The listings: the registered products with the host-wide settings, a product's
 * originators and log sets, and the choice of one setting report. Headings are catalogued
 * messages; the list lines are printed as they are, in quiet mode too.
 * SPDX-License-Identifier: MIT */
#include <cstdio>
#include <cstdlib>

#include "messages.h"
#include "operations.h"
#include "shown.h"

namespace {

/* The size of the buffer a host-wide setting is read into. */
const size_t HOST_WIDE_BUFFER_SIZE = 2048;

void printHostWide(int settingId, char *value) {
    if (!value) return;
    printf("%s = %s\n", brelLogSettingKey(settingId), ShownText(value).c_str());
    free(value);
}

int ListAllProducts(void) {
    std::vector<uint64_t> ids;
    std::vector<char *> names;
    int status = ReadProducts(ids, names);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    PrintHeading(MESSAGE_PRODUCTS);
    for (size_t i = 0; i < ids.size(); i++) {
        if (names[i]) printf("%lu\t\t %s\n", ids[i], ShownText(names[i]).c_str());
    }
    char *jvmPath = nullptr;
    char *toolsResDir = nullptr;
    status = ReadHostWideSettings(&jvmPath, &toolsResDir);
    if (status != 0) return status;
    if (jvmPath || toolsResDir) PrintHeading(MESSAGE_HOST_WIDE);
    printHostWide(BRELLOG_SETTING_JVM_PATH, jvmPath);
    printHostWide(BRELLOG_SETTING_TOOLS_RESOURCE_DIR, toolsResDir);
    return 0;
}

/* The heading and the names of the first piece, already read, then each piece after it. */
int printLogSets(LogSetPiece *piece) {
    PrintMessage(hresource.out, "kylogcfg", MESSAGE_LOG_SETS, "messages", ID_ARG, piece->productId);
    for (;;) {
        for (uint64_t i = 0; i < piece->count; i++) printf("%s\n", ShownText(piece->names[i]).c_str());
        if (IsLastLogSetPiece(piece)) return 0;
        int status = NextLogSets(piece);
        if (status != 0) return PrintLibraryStatus(hresource.err, status);
    }
}

int ListAllOriginators(uint64_t productId) {
    std::vector<uint64_t> originators;
    LogSetPiece piece;
    /* The first piece of log sets is read before anything is printed, so that a file that
     * cannot be read prints nothing; the pieces after it come from the version it read. */
    int status = ReadOriginatorIds(productId, originators);
    if (status == 0) status = FirstLogSets(productId, &piece);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    PrintMessage(hresource.out, "kylogcfg", MESSAGE_ORIGINATORS, "messages", ID_ARG, productId);
    for (uint64_t originator : originators) {
        if (IsDefaultOriginator(originator)) {
            printf("%s\n", "Default");
        } else {
            printf("%lu\n", originator);
        }
    }
    return piece.count == 0 ? 0 : printLogSets(&piece);
}

}  // namespace

/* A host-wide setting read into a zeroed malloc buffer; null when it is not set. */
static int ReadHostWide(int (*get)(char **), char **value) {
    char *buffer = static_cast<char *>(calloc(HOST_WIDE_BUFFER_SIZE, 1));
    if (!buffer) return BRELLOG_NO_MEMORY;
    int status = get(&buffer);
    *value = status == 0 ? buffer : nullptr;
    if (status != 0) free(buffer);
    return status == BRELLOG_NOT_SET ? 0 : status;
}

int ReadHostWideValues(char **jvmPath, char **toolsResDir) {
    *jvmPath = nullptr;
    *toolsResDir = nullptr;
    int status = ReadHostWide(brelLogGetJVMPathSetting, jvmPath);
    if (status == 0) status = ReadHostWide(brelLogCfgGetToolsResDir, toolsResDir);
    if (status == 0) return 0;
    free(*jvmPath);
    *jvmPath = nullptr;
    return status;
}

int ReadHostWideSettings(char **jvmPath, char **toolsResDir) {
    int status = ReadHostWideValues(jvmPath, toolsResDir);
    return status == 0 ? 0 : PrintLibraryStatus(hresource.err, status);
}

int ListConfiguration(void) {
    if (gArgData.operation == OP_LIST_SETTINGS && gArgData.allOriginators) {
        /* a script must not take the empty listing for success */
        PrintToolCode(hresource.err, KYLOG_ERR_LIST_ALL);
        return KYLOG_STATUS_FAILED;
    }
    if (gArgData.getCount > 0) return ListValues();
    if (gArgData.json) return ListConfigurationJson();
    switch (gArgData.operation) {
    case OP_LIST_PRODUCTS: return ListAllProducts();
    case OP_LIST_ORIGINATORS: return ListAllOriginators(gArgData.productId);
    case OP_LIST_SETTINGS:
        if (gArgData.logSetName) return ListLogSetCfg(gArgData.productId, gArgData.logSetName);
        return ListCfg(gArgData.productId, gArgData.originatorId);
    default: return 0;
    }
}
