/* The validation of the whole command line: the combination of options is checked and
 * the request turned into one operation code, or refused with its message. It asks the
 * library for the product's originators once, with room for 200; a product that has more
 * is counted and read whole.
 * SPDX-License-Identifier: MIT */
#include <string.h>

#include "frontend.h"
#include "messages.h"
#include "operations.h"

/* False only when the library lists the product's originators and the one given is not among them. */
static bool OriginatorBelongsToProduct(void) {
    std::vector<uint64_t> ids;
    if (ReadOriginatorIds(gArgData.productId, ids) != 0) return true;
    for (uint64_t id : ids) {
        if (id == gArgData.originatorId) return true;
    }
    return false;
}

/* 0x80000 stands for an originator or a target the product does not have; its text takes no argument. */
static int RefuseTarget(void) {
    PrintMessage(hresource.err, "kylogcfg", KYLOG_ERR_UNKNOWN_NAME, "errorcodes", NO_ARGS);
    return KYLOG_STATUS_FAILED;
}

static int ValidateAddition(bool hasTarget) {
    bool hasSettings = gArgData.settingCount > 0;
    if (!hasTarget && !hasSettings) {
        gArgData.operation = OP_ADD_PRODUCT;
        if (gArgData.configPath == NULL || gArgData.configPath[0] == '\0') {
            return PrintToolCode(hresource.err, KYLOG_ERR_NO_CONFIG_PATH);
        }
        if (gArgData.names == NULL || gArgData.names[0] == '\0') return PrintToolCode(hresource.out, KYLOG_ERR_NO_NAMES);
        return 0;
    }
    gArgData.operation = OP_ADD_SETTINGS;
    if (gArgData.configPath != NULL) PrintToolCode(hresource.out, KYLOG_WARN_CONFIG_UNUSED);
    if (gArgData.names != NULL) PrintToolCode(hresource.out, KYLOG_WARN_NAMES_UNUSED);
    if (!hasSettings) return PrintToolCode(hresource.err, KYLOG_ERR_NO_SETTINGS);
    if (!hasTarget) return RefuseTarget();
    return 0;
}

static int ValidateRemoval(bool hasTarget) {
    if (!hasTarget && gArgData.settingCount == 0) {
        gArgData.operation = OP_REMOVE_PRODUCT;
        return 0;
    }
    gArgData.operation = OP_REMOVE_SETTINGS;
    return hasTarget ? 0 : RefuseTarget();
}

static int ValidateListing(bool hasTarget) {
    if (gArgData.productId != 0) {
        if (hasTarget) {
            gArgData.operation = OP_LIST_SETTINGS;
        } else {
            gArgData.operation = OP_LIST_ORIGINATORS;
            if (oName != NULL) PrintUnknownOriginator();
        }
        return 0;
    }
    if (gArgData.originatorId != 0) return PrintToolCode(hresource.err, KYLOG_ERR_NO_PRODUCT);
    if (pName == NULL) {
        gArgData.operation = OP_LIST_PRODUCTS;
    } else {
        PrintMessage(hresource.err, "brellog", BRELLOG_NO_RECORD, "errorcodes", NO_ARGS);
    }
    return 0;
}

/* A preview goes with a change, and a JSON document with a listing or a check. */
static int ValidateOutputOptions(int request) {
    bool changes = request == OP_ADD || request == OP_REMOVE || request == OP_DELETE || request == OP_APPLY;
    if ((gArgData.dryRun || gArgData.showDiff) && !changes) {
        return PrintToolCode(hresource.err, KYLOG_ERR_PREVIEW_NEEDS_CHANGE);
    }
    bool json = request == OP_LIST || request == OP_CHECK || request == OP_APPLY || request == OP_EXPORT;
    if (gArgData.json && !json) return PrintToolCode(hresource.err, KYLOG_ERR_JSON_NEEDS_LIST);
    if (gArgData.getCount > 0 && request != OP_LIST) return PrintToolCode(hresource.err, KYLOG_ERR_GET_NEEDS_RECORD);
    return 0;
}

/* --get reads values of one record or of the host; a product's list of originators has none. */
static int ValidateValueRequest(void) {
    if (gArgData.getCount == 0 || gArgData.operation != OP_LIST_ORIGINATORS) return 0;
    return PrintToolCode(hresource.err, KYLOG_ERR_GET_NEEDS_RECORD);
}

/* A product's words need the product; an unknown kind of word is refused as an unknown option. */
static int ValidateCompletion(void) {
    const char *kind = gArgData.completing;
    if (strcmp(kind, "products") == 0) return 0;
    if (strcmp(kind, "originators") != 0 && strcmp(kind, "logsets") != 0) {
        UChar text[MESSAGE_TEXT_UNITS + 1];
        CutToMessageText(kind, text);
        PrintMessage(hresource.err, "kylogcfg", KYLOG_ERR_UNKNOWN_OPTION, "errorcodes", TEXT_ARG, text);
        return KYLOG_STATUS_FAILED;
    }
    return gArgData.productId != 0 ? 0 : PrintToolCode(hresource.err, KYLOG_ERR_NO_PRODUCT);
}

int ValidateOptions(void) {
    int request = gArgData.operation;
    bool hasOriginator = gArgData.originatorId != 0;
    bool hasTarget = hasOriginator || gArgData.logSetName != NULL;
    if (request == 0) return PrintToolCode(hresource.err, KYLOG_ERR_NO_OPERATION);
    if (ValidateOutputOptions(request) != 0) return KYLOG_STATUS_FAILED;
    if (request == OP_CHECK) return 0; /* the whole store, whatever else was named */
    if (request == OP_COMPLETE) return ValidateCompletion();
    /* A document names its own products; an export reads those of every --prodid. */
    if (request == OP_APPLY || request == OP_EXPORT) return 0;
    if (gArgData.productId == 0) {
        if ((request == OP_ADD || request == OP_REMOVE) && gArgData.settingCount > 0 && !hasOriginator) {
            gArgData.operation = request == OP_ADD ? OP_ADD_GLOBAL_SETTINGS : OP_REMOVE_GLOBAL_SETTINGS;
            return 0;
        }
        if (request != OP_LIST) return PrintToolCode(hresource.err, KYLOG_ERR_NO_PRODUCT);
    }
    if (hasOriginator && request != OP_ADD && !OriginatorBelongsToProduct()) return RefuseTarget();
    switch (request) {
    case OP_ADD: return ValidateAddition(hasTarget);
    case OP_REMOVE: return ValidateRemoval(hasTarget);
    case OP_LIST: {
        int result = ValidateListing(hasTarget);
        return result != 0 ? result : ValidateValueRequest();
    }
    default: return 0; /* OP_DELETE stands as it is */
    }
}
