/* The whole store's check, file by file: the store's folder by the trust rule, the
 * registry and the host-wide file line by line, then each registered product's file,
 * with the files that two products share and the originator names that two products use.
 * SPDX-License-Identifier: MIT */
#include "check.h"

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "brellog.h"
#include "files.h"
#include "host_file.h"
#include "product_file.h"
#include "record_section.h"
#include "registry.h"
#include "session.h"

namespace brellog::check {
namespace {

struct Registered {
    registry::Product product;
    size_t pathLine = 0;    // the line of its Path, or of its header when it has none
};

// The whole text of a file and its stamp, or the problem that keeps it from being read,
// with why, as the read noted it: a folder, a FIFO or a device in its place is no regular
// file. A store file that does not exist is an empty one; a product's file must exist.
std::optional<std::string> readChecked(const std::string &path, files::Owner owner, std::vector<Problem> &problems,
                                       files::Stamp &stamp) {
    std::string content;
    bool exists = false;
    failure::clear();  // what an earlier file's read noted is not this one's
    int status = files::readFile(path, owner, content, exists, stamp);
    if (status == BRELLOG_OK && !exists && owner == files::Owner::Product) status = BRELLOG_FILE_MISSING;
    if (status == BRELLOG_OK) return content;
    const failure::Failure &why = failure::last();
    if (status == BRELLOG_READ_FAILED && why.reason == BRELLOG_REASON_NOT_REGULAR) status = BRELLOG_NOT_REGULAR_FILE;
    problems.push_back({status, path, 0, text::Fault::None, {}, why});
    return std::nullopt;
}

int statusOf(text::Fault fault) { return fault == text::Fault::UnknownKey ? BRELLOG_UNKNOWN_SETTING : BRELLOG_CORRUPT_FILE; }

void report(const std::string &path, const std::vector<text::LineProblem> &lines, std::vector<Problem> &problems) {
    for (const text::LineProblem &line : lines) problems.push_back({statusOf(line.fault), path, line.line, line.fault, line.key});
}

// The registry's products with the lines the check names for them: its sections that
// read, each once, as a load finds them.
std::vector<Registered> registeredIn(const text::Document &doc, const std::vector<registry::Product> &products,
                                     const std::string &path, std::vector<Problem> &problems) {
    std::vector<Registered> registered;
    text::LineCounter lines(doc.content());  // the products come in file order
    for (const registry::Product &product : products) {
        std::optional<text::Section> section = doc.find({"product", std::to_string(product.id)});
        size_t line = section ? lines.lineAt(section->start) : 0;
        for (const text::Entry &entry : section ? section->entries : std::vector<text::Entry>()) {
            if (entry.key != "Path") continue;
            line = lines.lineAt(entry.start);
            break;  // a second one is a bad line of its own
        }
        if (!product.path) problems.push_back({BRELLOG_NO_PATH, path, line});
        registered.push_back({product, line});
    }
    return registered;
}

std::vector<Registered> checkRegistry(std::vector<Problem> &problems) {
    std::string path = session::storeFile(session::kRegistryFile);
    files::Stamp stamp;
    std::optional<std::string> content = readChecked(path, files::Owner::Store, problems, stamp);
    if (!content) return {};
    text::Document doc;
    std::vector<text::LineProblem> lines;
    std::vector<registry::Product> products;
    registry::checkedParse(std::move(*content), doc, lines, products);
    report(path, lines, problems);
    return registeredIn(doc, products, path, problems);
}

void checkHostFile(std::vector<Problem> &problems) {
    std::string path = session::storeFile(session::kHostFile);
    files::Stamp stamp;
    std::optional<std::string> content = readChecked(path, files::Owner::Store, problems, stamp);
    if (!content) return;
    std::vector<text::LineProblem> lines;
    host_file::checkedParse(std::move(*content), lines);
    report(path, lines, problems);
}

// An originator name that another product's originator also has: a lookup by that name
// finds one of them only.
void checkOriginatorNames(const text::Document &doc, const Registered &registered,
                          std::unordered_map<std::string, uint64_t> &owners, std::vector<Problem> &problems) {
    const registry::Product &product = registered.product;
    text::LineCounter lines(doc.content());
    doc.forEachSectionOf(records::kOriginatorKind, [&](const text::SectionKey &, size_t offset) {
        std::string value;
        for (const text::Entry &entry : doc.sectionAt(offset).entries) {
            if (entry.key != "OIDNames" || !text::decode(entry.raw, value)) continue;
            for (std::string_view name : registry::namesOf(value)) {
                if (name.empty()) continue;
                auto owner = owners.try_emplace(std::string(name), product.id).first;
                if (owner->second != product.id) {
                    problems.push_back({BRELLOG_SHARED_NAME, *product.path, lines.lineAt(entry.start)});
                }
            }
        }
        return true;
    });
}

// The files already checked, known by their normal path and, once read, by their device
// and inode, so that a second name of one file is found without comparing every pair.
struct FileHash {
    size_t operator()(const std::pair<dev_t, ino_t> &file) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(file.second) * 0x9e3779b97f4a7c15ull ^ file.first);
    }
};
struct Seen {
    std::unordered_set<std::string> paths;
    std::unordered_set<std::pair<dev_t, ino_t>, FileHash> files;
};

// The parsed file of one product, or nullopt when it is not read; a file that an earlier
// product has is reported at the registry's line of the later one.
std::optional<text::Document> readOnce(const Registered &registered, Seen &seen, std::vector<Problem> &problems) {
    const std::string &path = *registered.product.path;
    std::string normal;
    bool normalised = files::normalise(path, normal);
    Problem shared = {BRELLOG_PATH_IN_USE, session::storeFile(session::kRegistryFile), registered.pathLine};
    if (normalised && !seen.paths.insert(normal).second) {
        problems.push_back(shared);
        return std::nullopt;
    }
    files::Stamp stamp;
    std::optional<std::string> content = readChecked(path, files::Owner::Product, problems, stamp);
    if (!content) return std::nullopt;
    if (!seen.files.insert({stamp.device, stamp.inode}).second) {
        problems.push_back(shared);
        return std::nullopt;
    }
    text::Document doc;
    std::vector<text::LineProblem> lines;
    product_file::checkedParse(std::move(*content), doc, lines);
    report(path, lines, problems);
    return doc;
}

void checkProducts(const std::vector<Registered> &registered, std::vector<Problem> &problems) {
    std::unordered_map<std::string, uint64_t> owners;
    Seen seen;
    owners.reserve(registered.size() * 8);  // a few names per product, without a rehash
    seen.paths.reserve(registered.size());
    seen.files.reserve(registered.size());
    for (const Registered &one : registered) {
        if (!one.product.path) continue;
        std::optional<text::Document> doc = readOnce(one, seen, problems);
        if (doc) checkOriginatorNames(*doc, one, owners, problems);
    }
}

}  // namespace

std::vector<Problem> store(uint64_t &products) {
    std::vector<Problem> problems;
    products = 0;
    int status = session::enter(session::Access::Read);
    if (status != BRELLOG_OK) return {{status, session::location(), 0, text::Fault::None, {}, failure::last()}};
    if (!files::isDirectory(session::location())) return problems;  // no store yet: nothing to be wrong
    std::vector<Registered> registered = checkRegistry(problems);
    checkHostFile(problems);
    checkProducts(registered, problems);
    products = registered.size();
    return problems;
}

std::vector<Problem> productFile(const std::string &path) {
    std::vector<Problem> problems;
    files::Stamp stamp;
    std::string normal;  // a relative path is taken from the current folder, as a registration takes it
    std::optional<std::string> content =
        readChecked(files::normalise(path, normal) ? normal : path, files::Owner::Product, problems, stamp);
    for (Problem &problem : problems) problem.path = path;  // named as the caller named it
    if (!content) return problems;
    text::Document doc;
    std::vector<text::LineProblem> lines;
    product_file::checkedParse(std::move(*content), doc, lines);
    report(path, lines, problems);
    return problems;
}

}  // namespace brellog::check
