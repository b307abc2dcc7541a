/* The product registry ([product N] sections with Names and Path in the store's
 * products.cfg): its check while it is parsed, the products it lists, the lookups of
 * product and originator ids by name, and the registrations it writes.
 * SPDX-License-Identifier: MIT */
#include "registry.h"

#include "brellog.h"
#include "files.h"
#include "product_file.h"

namespace brellog::registry {
namespace {

const text::Rules kRules = {{"product", text::ArgKind::Number}};

const char kComment[] =
    "# Products registered with the logging framework: one [product ID] section each,\n"
    "# with the names given at registration and the path of its configuration file.\n";

const char kNames[] = "Names";
const char kPath[] = "Path";

text::SectionId productSection(uint64_t productId) { return {"product", std::to_string(productId)}; }

std::string registryPath() { return session::storeFile(session::kRegistryFile); }


// Each product holds Names and Path at most once, in a form that decodes, and an id
// that can be reached (all bits set is the lookup's "not found").
class Checker : public text::Checker {
public:
    bool section(const text::SectionId &id) override {
        names_ = path_ = false;
        uint64_t productId = 0;
        return text::parseDecimal(id.arg, productId) && productId != BRELLOG_ID_NOT_FOUND;
    }
    bool entry(std::string_view key, std::string_view raw) override {
        bool *seen = key == kNames ? &names_ : key == kPath ? &path_ : nullptr;
        if (!seen) return true;
        if (*seen) return false;
        *seen = true;
        return text::decode(raw, value_);
    }

private:
    bool names_ = false;
    bool path_ = false;
    std::string value_;
};

int loadFile(const std::string &path, session::DocumentPtr &doc) {
    Checker checker;
    return session::load(path, kRules, &checker, doc);
}

Product productOf(const text::Section &section) {
    Product product;
    text::parseDecimal(section.id.arg, product.id);
    std::string value;
    for (const text::Entry &entry : section.entries) {
        std::optional<std::string> *field = entry.key == kNames ? &product.names : entry.key == kPath ? &product.path : nullptr;
        if (field && text::decode(entry.raw, value)) *field = value;  // checked when the registry was parsed
    }
    if (product.path && product.path->empty()) product.path.reset();
    return product;
}

bool isNameIn(std::string_view list, std::string_view name) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view part = text::trim(list.substr(start, comma - start));
        if (!part.empty() && part == name) return true;
        start = comma + 1;
    }
    return false;
}

// The value of one key of a section, decoded; empty when the section does not hold it.
std::string valueOf(const text::Section &section, std::string_view key) {
    std::string value;
    for (const text::Entry &entry : section.entries) {
        if (entry.key == key && text::decode(entry.raw, value)) return value;
    }
    return "";
}

uint64_t originatorIn(const text::Document &doc, std::string_view name) {
    uint64_t found = BRELLOG_ID_NOT_FOUND;
    doc.forEachSection([&](const text::SectionId &id, size_t offset) {
        if (id.kind != "originator" || !isNameIn(valueOf(doc.sectionAt(offset), "OIDNames"), name)) return true;
        text::parseDecimal(id.arg, found);
        return false;
    });
    return found;
}

}  // namespace

int load(session::Access access, session::DocumentPtr &doc) {
    int status = session::enter(access);
    return status == BRELLOG_OK ? loadFile(registryPath(), doc) : status;
}

int loadAt(const std::string &dir, session::DocumentPtr &doc) {
    return loadFile(dir + "/" + session::kRegistryFile, doc);
}

std::vector<Product> list(const text::Document &doc) {
    std::vector<Product> products;
    doc.forEachSection([&](const text::SectionId &, size_t offset) {
        products.push_back(productOf(doc.sectionAt(offset)));
        return true;
    });
    return products;
}

std::optional<Product> find(const text::Document &doc, uint64_t productId) {
    std::optional<text::Section> section = doc.find(productSection(productId));
    if (!section) return std::nullopt;
    return productOf(*section);
}

int loadProductFile(session::Access access, uint64_t productId, std::string &path, session::DocumentPtr &doc) {
    session::DocumentPtr registry;
    int status = load(access, registry);
    if (status != BRELLOG_OK) return status;
    std::optional<Product> product = find(*registry, productId);
    if (!product) return BRELLOG_NO_PRODUCT;
    if (!product->path) return BRELLOG_NO_PATH;
    path = *product->path;
    return product_file::load(path, doc);
}

uint64_t productByName(const text::Document &doc, std::string_view name) {
    uint64_t found = BRELLOG_ID_NOT_FOUND;
    doc.forEachSection([&](const text::SectionId &id, size_t offset) {
        if (!isNameIn(valueOf(doc.sectionAt(offset), kNames), name)) return true;
        text::parseDecimal(id.arg, found);
        return false;
    });
    return found;
}

uint64_t originatorByName(const text::Document &doc, std::string_view name) {
    for (const Product &product : list(doc)) {
        session::DocumentPtr file;
        if (!product.path || product_file::load(*product.path, file) != BRELLOG_OK) continue;
        uint64_t id = originatorIn(*file, name);
        if (id != BRELLOG_ID_NOT_FOUND) return id;
    }
    return BRELLOG_ID_NOT_FOUND;
}

bool samePath(const std::string &registered, const std::string &normal) {
    std::string other;
    return (files::normalise(registered, other) && other == normal) || files::sameFile(registered, normal);
}

bool isStoreFile(const std::string &normal) {
    for (const char *name : {session::kRegistryFile, session::kHostFile, session::kLockFile}) {
        if (samePath(session::storeFile(name), normal)) return true;
    }
    return false;
}

int adoptOrCreate(const std::string &normal, uint64_t productId, bool registeredHere) {
    session::DocumentPtr doc;
    bool existed = files::exists(normal);
    if (product_file::load(normal, doc) != BRELLOG_OK) return BRELLOG_NOT_CONFIG_FILE;
    if (existed) {
        return registeredHere || product_file::showsItselfAsConfiguration(*doc) ? BRELLOG_OK : BRELLOG_NOT_CONFIG_FILE;
    }
    return session::save(normal, *doc, {0, 0, product_file::comment(productId)});
}

int saveProduct(const text::Document &doc, uint64_t productId, const std::string &names, const std::string &path) {
    std::vector<text::KeyEdit> edits = {{kNames, text::quote(names)}, {kPath, text::quote(path)}};
    return session::saveSection(registryPath(), kRules, doc, productSection(productId), edits, kComment);
}

int removeProduct(const text::Document &doc, uint64_t productId) {
    int status = session::saveWithout(registryPath(), doc, productSection(productId));
    return status == BRELLOG_NO_RECORD ? BRELLOG_NO_PRODUCT : status;
}

}  // namespace brellog::registry
