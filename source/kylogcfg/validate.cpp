/* The validation of the whole command line: the combination of options is checked and
 * the request turned into one operation code, or refused with its message. It asks the
 * library, at most once, for the product's originators.
 * SPDX-License-Identifier: MIT */
#include "frontend.h"
#include "messages.h"
#include "operations.h"

/* False only when the library lists the product's originators and the one given is not among them. */
static bool OriginatorBelongsToProduct(void) {
    uint64_t ids[ORIGINATOR_CAPACITY];
    uint64_t count = 0;
    if (brelLogGetAllOriginators(gArgData.productId, ids, ORIGINATOR_CAPACITY, &count) != 0) return true;
    if (count > ORIGINATOR_CAPACITY) count = ORIGINATOR_CAPACITY;
    for (uint64_t i = 0; i < count; ++i) {
        if (ids[i] == gArgData.originatorId) return true;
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
    bool changes = request == OP_ADD || request == OP_REMOVE || request == OP_DELETE;
    if ((gArgData.dryRun || gArgData.showDiff) && !changes) {
        return PrintToolCode(hresource.err, KYLOG_ERR_PREVIEW_NEEDS_CHANGE);
    }
    if (gArgData.json && request != OP_LIST && request != OP_CHECK) return PrintToolCode(hresource.err, KYLOG_ERR_JSON_NEEDS_LIST);
    return 0;
}

int ValidateOptions(void) {
    int request = gArgData.operation;
    bool hasOriginator = gArgData.originatorId != 0;
    bool hasTarget = hasOriginator || gArgData.logSetName != NULL;
    if (request == 0) return PrintToolCode(hresource.err, KYLOG_ERR_NO_OPERATION);
    if (ValidateOutputOptions(request) != 0) return KYLOG_STATUS_FAILED;
    if (request == OP_CHECK) return 0; /* the whole store, whatever else was named */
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
    case OP_LIST: return ValidateListing(hasTarget);
    default: return 0; /* OP_DELETE stands as it is */
    }
}
