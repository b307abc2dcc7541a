/* The product registry ([product N] sections with Names and Path in the store's
 * products.cfg): registering, unregistering, the configuration path and its
 * deletion, and the lookup of product and originator ids by name. */
#include "registry.h"

#include <cstring>

#include "brellog.h"
#include "record_codec.h"
#include "store_files.h"
#include "store_session.h"

namespace brellog::registry {
namespace {

// The registry knows one kind of section, named by a number. The same rules go to loading and to
// both ways of saving.
const std::vector<text::KindRule> kRules = {{"product", text::ArgKind::Number}};

const char kRegistryComment[] =
    "# Products registered with the logging framework: one [product ID] section each,\n"
    "# with the names given at registration and the path of its configuration file.\n";

std::string registryPath(const std::string &dir) { return dir + "/" + session::kRegistryFile; }

text::SectionId productSection(uint64_t productId) { return {"product", std::to_string(productId)}; }

// The value of a Names or Path key; false for a second one or a malformed value.
bool takeValue(const text::Entry &entry, std::optional<std::string> &value) {
    std::string decoded;
    // A value that is already present means the key came twice in the section. An empty text is
    // accepted here; productOf decides what it means for a path.
    if (value || !text::decode(entry.raw, decoded)) return false;
    value = decoded;
    return true;
}

// Expects a fresh Product, because takeValue refuses to fill a field twice. Keys other than Names
// and Path are ignored.
int productOf(const text::Section &section, Product &product) {
    text::parseDecimal(section.id.arg, product.id);
    for (const text::Entry &entry : section.entries) {
        bool ok = true;
        if (entry.key == "Names") ok = takeValue(entry, product.names);
        if (entry.key == "Path") ok = takeValue(entry, product.path);
        if (!ok) return BRELLOG_CORRUPT_FILE;
    }
    // An empty Path counts as none, so callers need to test only whether path is set.
    if (product.path && product.path->empty()) product.path.reset();
    return BRELLOG_OK;
}

// The result points into the vector and is valid only while the vector lives and is not changed.
const Product *findProduct(const std::vector<Product> &products, uint64_t productId) {
    for (const Product &product : products) {
        if (product.id == productId) return &product;
    }
    return nullptr;
}

// normal must already be normalised. The spellings are compared first; when they differ, or the
// registered path cannot be normalised, files::sameFile has the last word.
bool samePath(const std::string &registered, const std::string &normal) {
    std::string other;
    return (files::normalise(registered, other) && other == normal) || files::sameFile(registered, normal);
}

// Keeps the registry, host and lock files from being registered as a product's configuration or
// deleted through brelLogDeleteFile.
bool isStoreFile(const std::string &normal) {
    for (const char *name : {session::kRegistryFile, session::kHostFile, session::kLockFile}) {
        if (samePath(session::storeFile(name), normal)) return true;
    }
    return false;
}

// An existing file that holds no record shows itself as a configuration only by the
// comment this library writes: an empty file, or one of comments alone, may belong to
// anything else, and would be deleted with the product.
bool showsItselfAsConfiguration(const std::string &path, const text::Document &doc) {
    if (!doc.sections.empty()) return true;
    std::string content;
    bool exists = false;
    return files::readFile(path, content, exists) == BRELLOG_OK && records::hasProductFileComment(content);
}

// Takes over an existing configuration file or creates a new one with a comment header;
// the product's own registered file is taken over as it is.
int adoptOrCreate(const std::string &path, uint64_t productId, bool registeredHere) {
    session::DocumentPtr doc;
    // Asked before loading, because a missing file loads as an empty document and could not be
    // told from an existing empty one afterwards.
    bool existed = files::exists(path);
    int status = records::loadProductFile(path, doc);
    // Whatever made the load fail, the caller is told only that the path is no configuration file.
    if (status != BRELLOG_OK) return BRELLOG_NOT_CONFIG_FILE;
    if (existed) return registeredHere || showsItselfAsConfiguration(path, *doc) ? BRELLOG_OK : BRELLOG_NOT_CONFIG_FILE;
    return session::save(path, records::productFileComment(productId), records::kProductFileRules);
}

// Looks for a whole entry of a comma-separated list, ignoring blanks around the entries. For "db"
// in "app, db" the first part ends at comma 3 and is "app"; the second runs from 4 to the end and
// is "db" once trimmed. Empty parts never match, and setting start to one past the size ends the
// loop.
bool isNameIn(const std::string &list, const std::string &name) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string part = text::trim(list.substr(start, comma - start));
        if (!part.empty() && part == name) return true;
        start = comma + 1;
    }
    return false;
}

// A name written as a number: decimal digits, or 0x and hexadecimal digits.
bool numberForm(const std::string &name, uint64_t &id, bool &fits) {
    // At least one character must follow the prefix. A bare "0x" is therefore tried as decimal,
    // fails on the x and counts as an ordinary name.
    bool hex = name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X');
    std::string digits = hex ? name.substr(2) : name;
    const char *allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos) return false;
    fits = true;
    id = 0;
    for (char c : digits) {
        // The check of the allowed characters guarantees that strchr finds the digit, so the
        // subtraction gives its value.
        uint64_t digit = static_cast<uint64_t>(strchr("0123456789abcdef", tolower(c)) - "0123456789abcdef");
        uint64_t base = hex ? 16 : 10;
        // Tests before multiplying whether id * base + digit would pass UINT64_MAX. For
        // 18446744073709551616 the last step has id 1844674407370955161 against (UINT64_MAX - 6) /
        // 10 = 1844674407370955160, so it does not fit; with a final 5 the limit is ...161 and it
        // does. id may wrap from then on, but fits stays false.
        if (id > (UINT64_MAX - digit) / base) fits = false;
        id = id * base + digit;
    }
    return true;
}

// Products are tried in the order of the registry, so the first one wins when several share a
// name.
uint64_t productByName(const std::vector<Product> &products, const std::string &name) {
    for (const Product &product : products) {
        if (product.names && isNameIn(*product.names, name)) return product.id;
    }
    return BRELLOG_ID_NOT_FOUND;
}

// Reads the configuration file of each product in turn until a name matches. A product without a
// path, or with a file that cannot be loaded, is passed over so that it does not block the search
// in the others.
uint64_t originatorByName(const std::vector<Product> &products, const std::string &name) {
    for (const Product &product : products) {
        session::DocumentPtr doc;
        if (!product.path || records::loadProductFile(*product.path, doc) != BRELLOG_OK) continue;
        for (const text::Section &section : doc->sections) {
            LogCfg record;
            // The kind is tested first, so a log set's section is never read into the record.
            // After a failed fromSection the record's pointers are null and there is nothing to
            // free.
            if (section.id.kind != "originator" || records::fromSection(product.id, section, record) != BRELLOG_OK)
                continue;
            bool match = isNameIn(record.oidNames, name);
            // Done before the match is acted on, so both outcomes release the texts; originatorId
            // is a plain number and survives.
            records::freePointers(record);
            if (match) return record.originatorId;
        }
    }
    return BRELLOG_ID_NOT_FOUND;
}

// Lists the products in the order of their sections. After a failure the last element may be only
// partly filled, so the list is usable only with BRELLOG_OK.
int productsOf(const text::Document &doc, std::vector<Product> &products) {
    products.clear();
    int status = BRELLOG_OK;
    for (size_t i = 0; status == BRELLOG_OK && i < doc.sections.size(); ++i) {
        products.emplace_back();
        status = productOf(doc.sections[i], products.back());
    }
    return status;
}

// Runs the same parse that the readers use and throws the result away, so what validation accepts
// and what productsOf can read do not drift apart.
int validateRegistry(const text::Document &doc) {
    std::vector<Product> products;
    return productsOf(doc, products);
}

int loadRegistry(const std::string &dir, session::DocumentPtr &doc) {
    return session::load(registryPath(dir), kRules, doc, validateRegistry);
}

}  // namespace

int list(const std::string &dir, std::vector<Product> &products) {
    session::DocumentPtr doc;
    int status = loadRegistry(dir, doc);
    return status == BRELLOG_OK ? productsOf(*doc, products) : status;
}

// The store has to be entered before session::location() is asked for, hence the order.
int enterAndList(session::Access access, std::vector<Product> &products) {
    int status = session::enter(access);
    return status == BRELLOG_OK ? list(session::location(), products) : status;
}

// Does not enter the store itself; the caller must have done so, as records::loadProduct does.
// path is set only on success.
int configPath(uint64_t productId, std::string &path) {
    session::DocumentPtr doc;
    int status = loadRegistry(session::location(), doc);
    if (status != BRELLOG_OK) return status;
    const text::Section *section = doc->find(productSection(productId));
    Product product;
    if (!section) return BRELLOG_NO_PRODUCT;
    productOf(*section, product);  // validated when the registry was read
    if (!product.path) return BRELLOG_NO_PATH;
    path = *product.path;
    return BRELLOG_OK;
}

}  // namespace brellog::registry

using namespace brellog;
using registry::Product;

extern "C" int brelLogAddProductCfg(uint64_t productId, const char *names, const char *configPath) {
    std::string normal;
    // The id that lookups return for "not found" cannot be registered, as a result naming that
    // product would look like a failure.
    if (!names || !*names || !configPath || !*configPath || productId == BRELLOG_ID_NOT_FOUND)
        return BRELLOG_INVALID_ARGUMENT;
    if (!files::normalise(configPath, normal)) return BRELLOG_NOT_CONFIG_FILE;
    std::vector<Product> products;
    int status = registry::enterAndList(session::Access::Create, products);
    if (status != BRELLOG_OK) return status;
    bool registeredHere = false;
    // A path may belong to one product only. Finding it under the same id means the product is
    // being registered again, and its file is then accepted even without records or the opening
    // comment.
    for (const Product &product : products) {
        if (!product.path || !registry::samePath(*product.path, normal)) continue;
        if (product.id != productId) return BRELLOG_PATH_IN_USE;
        registeredHere = true;
    }
    if (registry::isStoreFile(normal)) return BRELLOG_NOT_CONFIG_FILE;
    // The configuration file is settled before the registry is changed, so a file that is refused
    // or cannot be created leaves the registry as it was.
    status = registry::adoptOrCreate(normal, productId, registeredHere);
    session::DocumentPtr doc;
    if (status == BRELLOG_OK) status = registry::loadRegistry(session::location(), doc);
    if (status != BRELLOG_OK) return status;
    std::string path = registry::registryPath(session::location());
    // Both keys are written each time, so registering a known product again replaces its names and
    // its path.
    std::vector<text::KeyEdit> edits = {{"Names", text::quote(names)}, {"Path", text::quote(normal)}};
    return session::saveSection(path, registry::kRules, *doc, registry::productSection(productId), edits,
                                registry::kRegistryComment);
}

// Removes only the registry section; the configuration file stays on disk. Since brelLogDeleteFile
// accepts only registered paths, the file has to be deleted before the product is unregistered if
// both are wanted.
extern "C" int brelLogRemoveProductCfg(uint64_t productId) {
    int status = session::enter(session::Access::Change);
    session::DocumentPtr doc;
    if (status == BRELLOG_OK) status = registry::loadRegistry(session::location(), doc);
    if (status != BRELLOG_OK) return status;
    std::string path = registry::registryPath(session::location());
    status = session::saveWithout(path, registry::kRules, *doc, registry::productSection(productId));
    return status == BRELLOG_NO_RECORD ? BRELLOG_NO_PRODUCT : status;
}

extern "C" int GetProductCfgPath(const char *location, uint64_t productId, char **path) {
    if (!location || !path) return BRELLOG_INVALID_ARGUMENT;
    int status = session::enter(session::Access::Read);
    std::vector<Product> products;
    // Reads the registry in the directory the caller names, not the one at session::location().
    if (status == BRELLOG_OK) status = registry::list(location, products);
    if (status != BRELLOG_OK) return status;
    const Product *product = registry::findProduct(products, productId);
    if (!product) return BRELLOG_NO_PRODUCT;
    if (!product->path) return BRELLOG_NO_PATH;
    *path = static_cast<char *>(brelLogMalloc(product->path->size() + 1));
    // On success the caller owns the text, which comes from brelLogMalloc and includes the
    // terminator. The earlier error returns leave *path untouched; this one leaves it null.
    if (!*path) return BRELLOG_NO_MEMORY;
    memcpy(*path, product->path->c_str(), product->path->size() + 1);
    return BRELLOG_OK;
}

extern "C" int brelLogDeleteFile(const char *path) {
    std::string normal;
    if (!path) return BRELLOG_INVALID_ARGUMENT;
    if (!files::normalise(path, normal)) return BRELLOG_NOT_CONFIG_FILE;
    std::vector<Product> products;
    int status = registry::enterAndList(session::Access::Change, products);
    if (status != BRELLOG_OK) return status;
    // Deletion needs three things: a product registered with this path, a file that is not one of
    // the store's own, and contents that load as a configuration. The registry is not changed, so
    // the product keeps its path.
    bool registered = false;
    for (const Product &product : products)
        registered = registered || (product.path && registry::samePath(*product.path, normal));
    session::DocumentPtr doc;
    if (!registered || registry::isStoreFile(normal) || records::loadProductFile(normal, doc) != BRELLOG_OK)
        return BRELLOG_NOT_CONFIG_FILE;
    return files::removeFile(normal);
}

extern "C" uint64_t brelLogGetIdFromName(const char *name, int kind) {
    uint64_t id = 0;
    bool fits = false;
    if (!name) return BRELLOG_ID_NOT_FOUND;
    // A name in number form is answered without opening the store and whatever the kind, and the
    // id is not looked up. One too large for 64 bits is reported as not found instead of being
    // searched for as a name.
    if (registry::numberForm(name, id, fits)) return fits ? id : BRELLOG_ID_NOT_FOUND;
    std::vector<Product> products;
    if (registry::enterAndList(session::Access::Lookup, products) != BRELLOG_OK) return BRELLOG_ID_NOT_FOUND;
    if (kind == BRELLOG_KIND_PRODUCT) return registry::productByName(products, name);
    if (kind == BRELLOG_KIND_ORIGINATOR) return registry::originatorByName(products, name);
    return BRELLOG_ID_NOT_FOUND;
}
