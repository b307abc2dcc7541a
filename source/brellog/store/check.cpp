/* The whole store's check, file by file: the store's folder by the trust rule, the
 * registry and the host-wide file line by line, then each registered product's file,
 * with the paths that two products share and the originator names that two products use.
 * SPDX-License-Identifier: MIT */
#include "check.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <optional>

#include "brellog.h"
#include "files.h"
#include "host_file.h"
#include "product_file.h"
#include "registry.h"
#include "session.h"

namespace brellog::check {
namespace {

struct Registered {
    uint64_t id = 0;
    std::optional<std::string> path;
    size_t pathLine = 0;
};

// The whole text of a file, or the problem that keeps it from being read. A store file
// that does not exist is an empty one; a product's file must exist.
std::optional<std::string> readChecked(const std::string &path, files::Owner owner, std::vector<Problem> &problems) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        bool missing = errno == ENOENT;
        if (!missing || owner == files::Owner::Product) {
            problems.push_back({missing ? BRELLOG_FILE_MISSING : BRELLOG_READ_FAILED, path, 0});
            return std::nullopt;
        }
        return std::string();
    }
    if (!S_ISREG(info.st_mode)) {
        problems.push_back({BRELLOG_NOT_REGULAR_FILE, path, 0});
        return std::nullopt;
    }
    std::string content;
    bool exists = false;
    files::Stamp stamp;
    int status = files::readFile(path, owner, content, exists, stamp);
    if (status == BRELLOG_OK) return content;
    problems.push_back({status, path, 0});
    return std::nullopt;
}

void reportBadLines(const std::string &path, const std::vector<size_t> &badLines, std::vector<Problem> &problems) {
    for (size_t line : badLines) problems.push_back({BRELLOG_CORRUPT_FILE, path, line});
}

// The products of the registry's good sections, with the line of each one's path.
std::vector<Registered> productsOf(const text::Document &doc, const std::string &path, std::vector<Problem> &problems) {
    std::vector<Registered> products;
    doc.forEachSection([&](const text::SectionId &id, size_t offset) {
        Registered product;
        text::parseDecimal(id.arg, product.id);
        std::string value;
        for (const text::Entry &entry : doc.sectionAt(offset).entries) {
            if (entry.key != "Path" || !text::decode(entry.raw, value) || value.empty()) continue;
            product.path = value;
            product.pathLine = text::lineNumberAt(doc.content(), entry.start);
        }
        if (!product.path) problems.push_back({BRELLOG_NO_PATH, path, text::lineNumberAt(doc.content(), offset)});
        products.push_back(product);
        return true;
    });
    return products;
}

std::vector<Registered> checkRegistry(std::vector<Problem> &problems) {
    std::string path = session::storeFile(session::kRegistryFile);
    std::optional<std::string> content = readChecked(path, files::Owner::Store, problems);
    if (!content) return {};
    text::Document doc;
    std::vector<size_t> badLines;
    registry::checkedParse(std::move(*content), doc, badLines);
    reportBadLines(path, badLines, problems);
    return productsOf(doc, path, problems);
}

void checkHostFile(std::vector<Problem> &problems) {
    std::string path = session::storeFile(session::kHostFile);
    std::optional<std::string> content = readChecked(path, files::Owner::Store, problems);
    if (!content) return;
    std::vector<size_t> badLines;
    host_file::checkedParse(std::move(*content), badLines);
    reportBadLines(path, badLines, problems);
}

// True when an earlier product has the same file; that is reported at the later one's path.
bool registeredBefore(const std::vector<Registered> &products, size_t index) {
    std::string normal;
    if (!files::normalise(*products[index].path, normal)) return false;
    for (size_t i = 0; i < index; ++i) {
        if (products[i].path && registry::samePath(*products[i].path, normal)) return true;
    }
    return false;
}

// An originator name that another product's originator also has: a lookup by that name
// finds one of them only.
void checkOriginatorNames(const text::Document &doc, const Registered &product,
                          std::map<std::string, uint64_t, std::less<>> &owners, std::vector<Problem> &problems) {
    doc.forEachSection([&](const text::SectionId &id, size_t offset) {
        if (id.kind != "originator") return true;
        std::string value;
        for (const text::Entry &entry : doc.sectionAt(offset).entries) {
            if (entry.key != "OIDNames" || !text::decode(entry.raw, value)) continue;
            for (std::string_view name : registry::namesOf(value)) {
                if (name.empty()) continue;
                auto owner = owners.try_emplace(std::string(name), product.id).first;
                if (owner->second != product.id) {
                    problems.push_back({BRELLOG_SHARED_NAME, *product.path, text::lineNumberAt(doc.content(), entry.start)});
                }
            }
        }
        return true;
    });
}

void checkProducts(const std::vector<Registered> &products, std::vector<Problem> &problems) {
    std::string registryPath = session::storeFile(session::kRegistryFile);
    std::map<std::string, uint64_t, std::less<>> owners;
    for (size_t i = 0; i < products.size(); ++i) {
        const Registered &product = products[i];
        if (!product.path) continue;
        if (registeredBefore(products, i)) {
            problems.push_back({BRELLOG_PATH_IN_USE, registryPath, product.pathLine});
            continue;
        }
        std::optional<std::string> content = readChecked(*product.path, files::Owner::Product, problems);
        if (!content) continue;
        text::Document doc;
        std::vector<size_t> badLines;
        product_file::checkedParse(std::move(*content), doc, badLines);
        reportBadLines(*product.path, badLines, problems);
        checkOriginatorNames(doc, product, owners, problems);
    }
}

}  // namespace

std::vector<Problem> store(uint64_t &products) {
    std::vector<Problem> problems;
    products = 0;
    int status = session::enter(session::Access::Lookup);
    if (status != BRELLOG_OK) return {{status, session::location(), 0}};
    if (!files::isDirectory(session::location())) return problems;  // no store yet: nothing to be wrong
    std::vector<Registered> registered = checkRegistry(problems);
    checkHostFile(problems);
    checkProducts(registered, problems);
    products = registered.size();
    return problems;
}

}  // namespace brellog::check
