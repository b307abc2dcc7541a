/* The registry calls of the C interface: registering and unregistering a product, its
 * configuration path and the deletion of its file, and the lookup of product and
 * originator ids by name, which never takes the lock.
 * SPDX-License-Identifier: MIT */
#include <cstring>

#include "boundary.h"
#include "brellog.h"
#include "failure.h"
#include "files.h"
#include "product_file.h"
#include "registry.h"

using namespace brellog;
using registry::Product;

namespace {

// Whether the normal path is registered, and whether for this product alone.
int registrationOf(const registry::LoadedRegistry &registry, uint64_t productId, const std::string &normal,
                   bool &registeredHere) {
    // Cleared first, so that a path no product names yet comes back as BRELLOG_OK with false.
    registeredHere = false;
    for (const Product &product : registry.list()) {
        // A product may be registered without a path; it cannot hold this one and is passed over.
        if (!product.path || !registry::samePath(*product.path, normal)) continue;
        // One other holder is enough to refuse, even when this product names the path too. If
        // products 7 and 9 both name it, a call for 7 ends here at 9, and registeredHere then
        // means nothing to the caller.
        if (product.id != productId) return BRELLOG_PATH_IN_USE;
        registeredHere = true;
    }
    return BRELLOG_OK;
}

bool isRegistered(const registry::LoadedRegistry &registry, const std::string &normal) {
    for (const Product &product : registry.list()) {
        if (product.path && registry::samePath(*product.path, normal)) return true;
    }
    return false;
}

// Registers the product within a unit: its file adopted or created before the registry
// names it, an order the commit keeps on disk.
int registerIn(uint64_t productId, const char *names, const std::string &normal) {
    registry::LoadedRegistry registry;
    // Access::Create is asked for here alone; unregistering and deleting load the registry with
    // Access::Change.
    int status = registry::load(session::Access::Create, registry);
    bool registeredHere = false;
    if (status == BRELLOG_OK) status = registrationOf(registry, productId, normal, registeredHere);
    if (status == BRELLOG_OK) status = registry::checkNamesFree(registry, productId, names);
    if (status != BRELLOG_OK) return status;
    // This test and those above come before adoptOrCreate, so a refused registration has not
    // touched the product's file.
    if (registry::isStoreFile(normal)) return BRELLOG_NOT_CONFIG_FILE;
    status = registry::adoptOrCreate(normal, productId, registeredHere);
    return status == BRELLOG_OK ? registry::saveProduct(registry, productId, names, normal) : status;
}

int addProduct(uint64_t productId, const char *names, const char *configPath) {
    std::string normal;
    // BRELLOG_ID_NOT_FOUND cannot be registered as an id, because the lookups return that value to
    // say that a name has no id.
    if (!names || !*names || !configPath || !*configPath || productId == BRELLOG_ID_NOT_FOUND)
        return BRELLOG_INVALID_ARGUMENT;
    // The forms of the names and of the path are settled before session::changing, so malformed
    // input starts no change. Whether the names are free depends on the registry, so that is
    // checked inside.
    int status = registry::checkNameForms(names);
    if (status != BRELLOG_OK) return status;
    if (!files::normalise(configPath, normal)) return BRELLOG_NOT_CONFIG_FILE;
    return session::changing([&] { return registerIn(productId, names, normal); });
}

// A product's file can be deleted through deleteFile only while some product still names its path,
// so a caller that wants both must delete the file before it unregisters the last such product.
int unregister(uint64_t productId) {
    return session::changing([&] {
        registry::LoadedRegistry registry;
        int status = registry::load(session::Access::Change, registry);
        return status == BRELLOG_OK ? registry::removeProduct(registry, productId) : status;
    });
}

// Reads the registry at the location the caller names, through loadAt, where the other calls use
// registry::load. An unknown product and a product without a path get different statuses, and
// *path is written only on success.
int productPath(const char *location, uint64_t productId, char **path) {
    if (!location || !path) return BRELLOG_INVALID_ARGUMENT;
    int status = session::enter(session::Access::Read);
    registry::LoadedRegistry registry;
    if (status == BRELLOG_OK) status = registry::loadAt(location, registry);
    if (status != BRELLOG_OK) return status;
    std::optional<Product> product;
    status = registry.find(productId, product);
    if (status != BRELLOG_OK) return status;
    if (!product) return BRELLOG_NO_PRODUCT;
    if (!product->path) return BRELLOG_NO_PATH;
    // Taken from brelLogMalloc, so the caller releases it with brelLogFree. The extra byte holds
    // the terminating null, which the copy below includes.
    auto *copy = static_cast<char *>(brelLogMalloc(product->path->size() + 1));
    if (!copy) return BRELLOG_NO_MEMORY;
    memcpy(copy, product->path->c_str(), product->path->size() + 1);
    *path = copy;
    return BRELLOG_OK;
}

int deleteFile(const char *path) {
    std::string normal;
    if (!path) return BRELLOG_INVALID_ARGUMENT;
    // Normalised as in addProduct, so that the path is compared in the form in which registration
    // passed it on.
    if (!files::normalise(path, normal)) return BRELLOG_NOT_CONFIG_FILE;
    return session::changing([&] {
        registry::LoadedRegistry registry;
        session::File file;
        int status = registry::load(session::Access::Change, registry);
        if (status != BRELLOG_OK) return status;
        // Only a path that the registry names can be deleted, and never a file of the store
        // itself, even if the registry should name one.
        if (!isRegistered(registry, normal) || registry::isStoreFile(normal)) return BRELLOG_NOT_CONFIG_FILE;
        status = product_file::load(normal, file);
        // An unsafe path keeps its own status; any other failure to load means the file is not
        // taken for a product's configuration file, and it stays in place.
        if (status == BRELLOG_UNSAFE_PATH) return status;
        return status == BRELLOG_OK ? session::removeFile(file) : BRELLOG_NOT_CONFIG_FILE;
    });
}

// BRELLOG_OK means that the lookup ran, not that it found something: the caller must compare *id
// with BRELLOG_ID_NOT_FOUND.
int lookUpId(const char *name, int kind, uint64_t *id) {
    bool fits = false;
    if (!name || !id) return BRELLOG_INVALID_ARGUMENT;
    // A name in the form of a number is answered without reading the registry, so the id need not
    // be registered and kind is not looked at. A number that does not fit gives
    // BRELLOG_ID_NOT_FOUND, still with BRELLOG_OK.
    if (registry::numberForm(name, *id, fits)) {
        if (!fits) *id = BRELLOG_ID_NOT_FOUND;
        return BRELLOG_OK;
    }
    *id = BRELLOG_ID_NOT_FOUND;
    registry::SkimmedRegistry registry;
    int status = registry::skim(session::Access::Read, registry);
    if (status != BRELLOG_OK) return status;
    // A kind that is neither of these two falls through to BRELLOG_OK, with *id left at
    // BRELLOG_ID_NOT_FOUND.
    if (kind == BRELLOG_KIND_PRODUCT) return registry.productByName(name, *id);
    if (kind == BRELLOG_KIND_ORIGINATOR) return registry.originatorByName(name, *id);
    return BRELLOG_OK;
}

}  // namespace

extern "C" int brelLogAddProductCfg(uint64_t productId, const char *names, const char *configPath) {
    return boundary::guarded([&] { return addProduct(productId, names, configPath); });
}

extern "C" int brelLogRemoveProductCfg(uint64_t productId) {
    return boundary::guarded([&] { return unregister(productId); });
}

extern "C" int GetProductCfgPath(const char *location, uint64_t productId, char **path) {
    return boundary::guarded([&] { return productPath(location, productId, path); });
}

extern "C" int brelLogDeleteFile(const char *path) {
    return boundary::guarded([&] { return deleteFile(path); });
}

extern "C" int brelLogLookUpId(const char *name, int kind, uint64_t *id) {
    return boundary::guarded([&] { return lookUpId(name, kind, id); });
}

// Folds every failure into BRELLOG_ID_NOT_FOUND, so a registry that could not be read looks the
// same as an unknown name; brelLogLookUpId keeps the two apart.
extern "C" uint64_t brelLogGetIdFromName(const char *name, int kind) {
    return boundary::guardedValue<uint64_t>(BRELLOG_ID_NOT_FOUND, [&] {
        uint64_t id = BRELLOG_ID_NOT_FOUND;
        if (lookUpId(name, kind, &id) != BRELLOG_OK) return BRELLOG_ID_NOT_FOUND;
        failure::clear();  // a file passed over on the way is no failure of this lookup
        return id;
    });
}
