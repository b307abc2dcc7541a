/* The whole store's check, file by file: the store's folder by the trust rule, the
 * registry and the host-wide file line by line, then each registered product's file,
 * with the files that two products share and the originator names that two products use.
 * SPDX-License-Identifier: MIT */
#include "check.h"

#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <unordered_map>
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

constexpr std::string_view kOidNames = "OIDNames";

struct Registered {
    registry::Product product;
    size_t pathLine = 0;    // the line of its Path, or of its header when it has none
};

// The problems found, in the order met, at most kKeptPerFile of each file: of a file that
// has more, the rest are only counted, and after every problem kept comes one that says how
// many of that file's were left out. A file that another user writes may hold millions of
// bad lines, and a list of them all would cost more than the file.
class Found {
public:
    void add(Problem problem) {
        PerFile &file = files_[problem.path];
        if (file.kept < kKeptPerFile) {
            ++file.kept;
            problems_.push_back(std::move(problem));
        } else {
            leftOut(problem.path, file, 1, problem.status);
        }
    }
    // A list for a parse of the file at path, with the room that the file has left.
    text::LineProblems linesFor(const std::string &path) const {
        auto file = files_.find(path);
        text::LineProblems lines;
        lines.room = kKeptPerFile - (file == files_.end() ? 0 : file->second.kept);
        return lines;
    }
    // The bad lines of the file at path that the parse listed, and those it left out.
    void addLines(const std::string &path, const text::LineProblems &lines) {
        for (const text::LineProblem &line : lines.kept) add({statusOf(line.fault), path, line.line, line.fault, line.key});
        if (lines.leftOut > 0) leftOut(path, files_[path], lines.leftOut, statusOf(lines.firstLeftOut));
    }
    std::vector<Problem> take() {
        for (const std::string &path : cut_) {
            const PerFile &file = files_[path];
            problems_.push_back({file.firstLeftOut, path, file.leftOut, text::Fault::None, {}, {}, true});
        }
        return std::move(problems_);
    }

private:
    struct PerFile {
        size_t kept = 0;
        uint64_t leftOut = 0;
        int firstLeftOut = BRELLOG_OK;  // the status of the first left out
    };
    static int statusOf(text::Fault fault) {
        return fault == text::Fault::UnknownKey ? BRELLOG_UNKNOWN_SETTING : BRELLOG_CORRUPT_FILE;
    }
    void leftOut(const std::string &path, PerFile &file, uint64_t count, int status) {
        if (file.leftOut == 0) {
            file.firstLeftOut = status;
            cut_.push_back(path);
        }
        file.leftOut += count;
    }
    std::vector<Problem> problems_;
    std::unordered_map<std::string, PerFile> files_;
    std::vector<std::string> cut_;  // the files with problems left out, in the order of the first
};

// The whole text of a file and its stamp, or the problem that keeps it from being read,
// with why, as the read noted it (named as shown): a folder, a FIFO or a device in its
// place is no regular file. A store file that does not exist is an empty one; a product's
// file must exist.
std::optional<std::string> readChecked(const std::string &path, const std::string &shown, files::Owner owner,
                                       Found &found, files::Stamp &stamp) {
    std::string content;
    bool exists = false;
    failure::clear();  // what an earlier file's read noted is not this one's
    int status = files::readFile(path, owner, content, exists, stamp);
    if (status == BRELLOG_OK && !exists && owner == files::Owner::Product) status = BRELLOG_FILE_MISSING;
    if (status == BRELLOG_OK) return content;
    const failure::Failure &why = failure::last();
    if (status == BRELLOG_READ_FAILED && why.reason == BRELLOG_REASON_NOT_REGULAR) status = BRELLOG_NOT_REGULAR_FILE;
    found.add({status, shown, 0, text::Fault::None, {}, why});
    return std::nullopt;
}

// The registry's products with the lines the check names for them: its sections that
// read, each once, as a load finds them.
std::vector<Registered> registeredIn(const text::Document &doc, const std::vector<registry::Product> &products,
                                     const std::string &path, Found &found) {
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
        if (!product.path) found.add({BRELLOG_NO_PATH, path, line});
        registered.push_back({product, line});
    }
    return registered;
}

std::vector<Registered> checkRegistry(Found &found) {
    std::string path = session::storeFile(session::kRegistryFile);
    files::Stamp stamp;
    std::optional<std::string> content = readChecked(path, path, files::Owner::Store, found, stamp);
    if (!content) return {};
    text::Document doc;
    text::LineProblems lines = found.linesFor(path);
    std::vector<registry::Product> products;
    registry::checkedParse(std::move(*content), doc, lines, products);
    found.addLines(path, lines);
    return registeredIn(doc, products, path, found);
}

void checkHostFile(Found &found) {
    std::string path = session::storeFile(session::kHostFile);
    files::Stamp stamp;
    std::optional<std::string> content = readChecked(path, path, files::Owner::Store, found, stamp);
    if (!content) return;
    text::LineProblems lines = found.linesFor(path);
    host_file::checkedParse(std::move(*content), lines);
    found.addLines(path, lines);
}

// Which owner claimed each text first: the texts' bytes one after another, and a table of
// 8-byte slots probed from each text's keyed hash (a part of the hash, which tells most
// other texts apart without reading them, and which text it is). A store of a hundred
// thousand originator names stays in the processor's caches far longer than a table of one
// node per name did, whose misses made the check of 4000 products cost 5.5 times that of
// 1000; and the hash keeps names and paths that another user writes from being chosen to
// collide.
class FirstClaims {
public:
    explicit FirstClaims(size_t expected) { slots_.resize(slotsFor(expected)); }
    // The owner that claimed the text first: this one, when it is new.
    uint64_t claim(std::string_view text, uint64_t owner) {
        uint64_t hash = text::keyedHash(text);
        for (size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            const Slot &slot = slots_[at];
            if (slot.claim == 0) break;
            if (slot.tag != tagOf(hash)) continue;
            const Claim &met = claims_[slot.claim - 1];
            if (std::string_view(bytes_).substr(met.at, met.size) == text) return met.owner;
        }
        claims_.push_back({hash, bytes_.size(), text.size(), owner});
        bytes_ += text;
        if (slotsFor(claims_.size()) > slots_.size()) {
            slots_.assign(slotsFor(claims_.size()), Slot());
            for (size_t i = 0; i < claims_.size(); ++i) place(i);
        } else {
            place(claims_.size() - 1);
        }
        return owner;
    }

private:
    struct Slot {
        uint32_t tag = 0;
        uint32_t claim = 0;  // 1 + the claim's place in claims_; 0 in a free slot
    };
    struct Claim {
        uint64_t hash;
        size_t at, size;
        uint64_t owner;
    };
    // A power of two at least a third larger than the claims: at most three quarters full.
    static size_t slotsFor(size_t claims) {
        size_t slots = 16;
        while (slots * 3 < claims * 4) slots *= 2;
        return slots;
    }
    static uint32_t tagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
    void place(size_t index) {
        uint64_t hash = claims_[index].hash;
        size_t at = hash & (slots_.size() - 1);
        while (slots_[at].claim != 0) at = (at + 1) & (slots_.size() - 1);
        slots_[at] = {tagOf(hash), static_cast<uint32_t>(index + 1)};
    }
    std::vector<Slot> slots_;
    std::vector<Claim> claims_;
    std::string bytes_;
};

// An originator name that another product's originator also has: a lookup by that name
// finds one of them only.
void checkOriginatorNames(const text::Document &doc, const Registered &registered, FirstClaims &owners,
                          Found &found) {
    const registry::Product &product = registered.product;
    text::LineCounter lines(doc.content());
    std::string scratch;
    std::string_view value;
    text::SkimmedLine line;
    doc.forEachSectionOf(records::kOriginatorKind, [&](const text::SectionKey &, size_t offset) {
        // Its OIDNames lines alone, up to the next header: a section of millions of lines
        // that another user wrote costs no list of them.
        size_t at = offset;
        text::skimNext(doc.content(), at, "", line);  // its own header
        while (text::skimNext(doc.content(), at, kOidNames, line) && !line.header) {
            if (!text::decodeView(line.text, scratch, value)) continue;
            for (std::string_view name : registry::namesOf(value)) {
                if (!name.empty() && owners.claim(name, product.id) != product.id) {
                    found.add({BRELLOG_SHARED_NAME, *product.path, lines.lineAt(line.start)});
                }
            }
        }
        return true;
    });
}

// The files already checked, claimed by the product that named them first: by their normal
// path and, once read, by their device and inode, so that a second name of one file is
// found without comparing every pair.
struct Seen {
    explicit Seen(size_t products) : paths(products), files(products) {}
    FirstClaims paths;
    FirstClaims files;
};

// The bytes that tell a file from every other: its device and inode.
std::string_view identityOf(const files::Stamp &stamp, char (&bytes)[2 * sizeof(uint64_t)]) {
    uint64_t parts[2] = {static_cast<uint64_t>(stamp.device), static_cast<uint64_t>(stamp.inode)};
    memcpy(bytes, parts, sizeof bytes);
    return {bytes, sizeof bytes};
}

// The parsed file of one product, or nullopt when it is not read; a file that an earlier
// product has is reported at the registry's line of the later one.
std::optional<text::Document> readOnce(const Registered &registered, Seen &seen, Found &found) {
    const std::string &path = *registered.product.path;
    std::string normal;
    bool normalised = files::normalise(path, normal);
    Problem shared = {BRELLOG_PATH_IN_USE, session::storeFile(session::kRegistryFile), registered.pathLine};
    uint64_t id = registered.product.id;
    if (normalised && seen.paths.claim(normal, id) != id) {
        found.add(shared);
        return std::nullopt;
    }
    files::Stamp stamp;
    std::optional<std::string> content = readChecked(path, path, files::Owner::Product, found, stamp);
    if (!content) return std::nullopt;
    char identity[2 * sizeof(uint64_t)];
    if (seen.files.claim(identityOf(stamp, identity), id) != id) {
        found.add(shared);
        return std::nullopt;
    }
    text::Document doc;
    text::LineProblems lines = found.linesFor(path);
    product_file::checkedParse(std::move(*content), doc, lines);
    found.addLines(path, lines);
    return doc;
}

void checkProducts(const std::vector<Registered> &registered, Found &found) {
    FirstClaims owners(registered.size() * 4);  // a few names per product
    Seen seen(registered.size());
    for (const Registered &one : registered) {
        if (!one.product.path) continue;
        std::optional<text::Document> doc = readOnce(one, seen, found);
        if (doc) checkOriginatorNames(*doc, one, owners, found);
    }
}

}  // namespace

std::vector<Problem> store(uint64_t &products) {
    products = 0;
    int status = session::enter(session::Access::Read);
    if (status != BRELLOG_OK) return {{status, session::location(), 0, text::Fault::None, {}, failure::last()}};
    if (!files::isDirectory(session::location())) return {};  // no store yet: nothing to be wrong
    Found found;
    std::vector<Registered> registered = checkRegistry(found);
    checkHostFile(found);
    checkProducts(registered, found);
    products = registered.size();
    return found.take();
}

std::vector<Problem> productFile(const std::string &path) {
    Found found;
    files::Stamp stamp;
    std::string normal;  // a relative path is taken from the current folder, as a registration takes it
    std::optional<std::string> content =
        readChecked(files::normalise(path, normal) ? normal : path, path, files::Owner::Product, found, stamp);
    if (!content) return found.take();  // named as the caller named it
    text::Document doc;
    text::LineProblems lines = found.linesFor(path);
    product_file::checkedParse(std::move(*content), doc, lines);
    found.addLines(path, lines);
    return found.take();
}

}  // namespace brellog::check
