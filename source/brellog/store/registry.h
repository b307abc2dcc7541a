/* The product registry of a store (products.cfg): each product's id, the names given at
 * its registration and the path of its configuration file; the lookups by name, and the
 * rules for which files a registration may adopt and a deletion may remove.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_REGISTRY_H
#define BRELLOG_STORE_REGISTRY_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session.h"

namespace brellog::registry {

struct Product {
    uint64_t id = 0;
    std::optional<std::string> names;
    std::optional<std::string> path;  // none when the registration has no path
};

// Enters the store with the access given and parses its registry, every product checked;
// a store without a registry has no products.
int load(session::Access access, session::DocumentPtr &doc);
// The registry of the store in folder dir (which need not be this process's).
int loadAt(const std::string &dir, session::DocumentPtr &doc);

// The products of a registry, in its order.
std::vector<Product> list(const text::Document &doc);
std::optional<Product> find(const text::Document &doc, uint64_t productId);

// Enters the store and parses the configuration file of a registered product:
// BRELLOG_NO_PRODUCT when it is not registered, BRELLOG_NO_PATH when it has no path.
int loadProductFile(session::Access access, uint64_t productId, std::string &path, session::DocumentPtr &doc);

// The product that has the name among its names; BRELLOG_ID_NOT_FOUND when none has.
uint64_t productByName(const text::Document &doc, std::string_view name);
// The originator of any registered product that has the name among its OIDNames.
uint64_t originatorByName(const text::Document &doc, std::string_view name);

// True when a registered path names the same file as the normal path.
bool samePath(const std::string &registered, const std::string &normal);
// True when the normal path is one of the store's own files.
bool isStoreFile(const std::string &normal);

// Takes over the existing configuration file at the normal path, or creates it with the
// library's comment; the product's own registered file is taken over as it is.
int adoptOrCreate(const std::string &normal, uint64_t productId, bool registeredHere);

// Writes the product's registration; removes it (BRELLOG_NO_PRODUCT when there is none).
int saveProduct(const text::Document &doc, uint64_t productId, const std::string &names, const std::string &path);
int removeProduct(const text::Document &doc, uint64_t productId);

}  // namespace brellog::registry

#endif
