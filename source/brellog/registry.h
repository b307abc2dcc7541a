/* Private to the library: the product registry of a store — each product's id,
 * the names given at its registration and the path of its configuration file. */
#ifndef BRELLOG_SOURCE_REGISTRY_H
#define BRELLOG_SOURCE_REGISTRY_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store_session.h"

namespace brellog::registry {

struct Product {
    uint64_t id = 0;
    std::optional<std::string> names;
    std::optional<std::string> path;
};

// The products registered in the store folder dir, in the registry's order; none
// when the store has no registry yet.
int list(const std::string &dir, std::vector<Product> &products);

// Enters this process's store with the access given and lists its products.
int enterAndList(session::Access access, std::vector<Product> &products);

// The configuration file of a product of this process's store: BRELLOG_NO_PRODUCT
// when it is not registered, BRELLOG_NO_PATH when its registration has no path.
int configPath(uint64_t productId, std::string &path);

}  // namespace brellog::registry

#endif
