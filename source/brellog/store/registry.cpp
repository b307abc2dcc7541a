/* The product registry ([product N] sections with Names and Path in the store's
 * products.cfg): its check while it is parsed, which also notes every product, the
 * lookups of product and originator ids by name, and the registrations it writes.
 * SPDX-License-Identifier: MIT */
#include "registry.h"

#include <cctype>
#include <cstring>
#include <unordered_map>

#include "brellog.h"
#include "failure.h"
#include "files.h"
#include "numbers.h"
#include "product_file.h"
#include "record_section.h"

namespace brellog::registry {

namespace {

const text::Rules kRules = {{"product", text::ArgKind::Number}};

const char kComment[] =
    "# Products registered with the logging framework: one [product ID] section each,\n"
    "# with the names given at registration and the path of its configuration file.\n";

constexpr std::string_view kNames = "Names";
constexpr std::string_view kPath = "Path";

text::SectionId productSection(uint64_t productId) { return {"product", std::to_string(productId)}; }

std::string registryPath() { return session::storeFile(session::kRegistryFile); }

}  // namespace

std::vector<std::string_view> namesOf(std::string_view list) {
    std::vector<std::string_view> names;
    for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        names.push_back(text::trim(list.substr(start, comma - start)));
        start = comma + 1;
    }
    return names;
}

namespace {

bool isNameIn(std::string_view list, std::string_view name) {
    for (std::string_view part : namesOf(list)) {
        if (!part.empty() && part == name) return true;
    }
    return false;
}

bool holdsControl(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return false;
}

}  // namespace

// Checks each product while the registry is parsed (Names and Path at most once, in a
// form that decodes, and an id that can be reached: all bits set is the lookup's "not
// found"), and notes it, its values as they stand in the text that the parse kept, with
// where each id was noted first: a caller that asks for every product's path one call at
// a time then finds each at once instead of scanning the registry from its start.
class Checker : public text::Checker {
public:
    struct Noted {
        uint64_t id = 0;
        std::optional<std::string_view> names;  // raw values
        std::optional<std::string_view> path;
    };

    text::Fault section(const text::SectionKey &key) override {
        uint64_t id = 0;
        if (!text::parseDecimal(key.arg, id) || id == BRELLOG_ID_NOT_FOUND) return text::Fault::BadHeader;
        at_.try_emplace(id, noted_.size());
        noted_.push_back({id, {}, {}});
        return text::Fault::None;
    }

    text::Fault entry(std::string_view key, std::string_view raw) override {
        std::optional<std::string_view> *field = key == kNames ? &noted_.back().names
                                                 : key == kPath ? &noted_.back().path
                                                                : nullptr;
        std::string_view value;
        if (!field) return text::Fault::UnknownKey;
        if (*field) return text::Fault::KeyTwice;
        if (!text::decodeView(raw, scratch_, value)) return text::Fault::BadQuoting;
        *field = raw;
        return text::Fault::None;
    }

    const std::vector<Noted> &noted() const { return noted_; }
    // The product noted first with the id; null when none has it.
    const Noted *find(uint64_t id) const {
        auto found = at_.find(id);
        return found == at_.end() ? nullptr : &noted_[found->second];
    }

private:
    std::vector<Noted> noted_;
    std::unordered_map<uint64_t, size_t> at_;
    std::string scratch_;
};

namespace {

Product productOf(const Checker::Noted &noted) {
    Product product;
    product.id = noted.id;
    std::string value;
    if (noted.names && text::decode(*noted.names, value)) product.names = value;  // checked when parsed
    if (noted.path && text::decode(*noted.path, value) && !value.empty()) product.path = value;
    return product;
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
    doc.forEachSectionOf(records::kOriginatorKind, [&](const text::SectionKey &id, size_t offset) {
        if (!isNameIn(valueOf(doc.sectionAt(offset), "OIDNames"), name)) return true;
        text::parseDecimal(id.arg, found);
        return false;
    });
    return found;
}

}  // namespace

void checkedParse(std::string content, text::Document &doc, text::LineProblems &problems,
                  std::vector<Product> &products) {
    Checker checker;
    text::parse(std::move(content), kRules, &checker, doc, &problems);
    for (const Checker::Noted &noted : checker.noted()) products.push_back(productOf(noted));
}

namespace {

std::shared_ptr<text::Checker> makeChecker() { return std::make_shared<Checker>(); }

}  // namespace

int loadFile(const std::string &path, LoadedRegistry &registry) {
    session::CheckerPtr kept;
    int status = session::load(path, files::Owner::Store, kRules, makeChecker, registry.file_);
    if (status == BRELLOG_OK) status = registry.file_.whole(registry.doc_, &kept);
    registry.products_ = std::static_pointer_cast<const Checker>(kept);  // these rules are parsed by this checker only
    return status;
}

namespace {

// The section that starts at offset, up to the next header (or the end).
std::string_view sectionFrom(std::string_view text, size_t start) {
    size_t at = start;
    text::SkimmedLine line;
    text::skimNext(text, at, "", line);  // its own header
    bool another = text::skimNext(text, at, "", line);
    return text.substr(start, (another ? line.start : text.size()) - start);
}

// A read of one product looks it up once per call of the library; while the registry
// stays the same, so does where the product is. Only a product found is remembered, and
// always whole: which text, which product, and where its section starts.
struct LastFound {
    session::TextPtr text;
    uint64_t id = 0;
    size_t start = 0;
};

std::optional<LastFound> &lastFound() {
    static std::optional<LastFound> last;
    return last;
}

// The product file that this thread's last lookup of each kind of access found, while the
// store's files are as they were then: a walk over every record of a product, in one unit,
// asks for the product's file twice for each record, and would look it up in the registry
// each time.
struct FoundFile {
    bool valid = false;
    session::StoreView view;
    uint64_t productId = 0;
    session::Reuse reuse = session::Reuse::Checked;
    session::File file;
};

FoundFile &foundFile(session::Access access) {
    thread_local FoundFile found[3];
    return found[static_cast<int>(access)];
}

// Where each product's header, as the library writes it, first starts in a registry's text.
// The first lookup in a text searches for its own header alone; a second one indexes every
// header once, so that a run that reads many products one call at a time (an export, say)
// finds each at once instead of searching the text from its start for each.
struct WrittenHeaders {
    session::TextPtr text;
    unsigned lookups = 0;
    std::optional<std::unordered_map<uint64_t, size_t>> at;
};

WrittenHeaders &writtenHeaders() {
    static WrittenHeaders headers;
    return headers;
}

// The id of a header line written as "[product N]", N in canonical form.
std::optional<uint64_t> writtenId(std::string_view header) {
    constexpr std::string_view kOpening = "[product ";
    if (header.size() < kOpening.size() + 2 || header.substr(0, kOpening.size()) != kOpening || header.back() != ']')
        return std::nullopt;
    std::string_view digits = header.substr(kOpening.size(), header.size() - kOpening.size() - 1);
    uint64_t id = 0;
    if (!text::parseDecimal(digits, id) || std::to_string(id) != digits) return std::nullopt;
    return id;
}

std::unordered_map<uint64_t, size_t> indexOfWrittenHeaders(std::string_view text) {
    std::unordered_map<uint64_t, size_t> at;
    text::SkimmedLine line;
    for (size_t from = 0; text::skimNext(text, from, "", line);) {
        if (!line.header) continue;
        if (std::optional<uint64_t> id = writtenId(line.text)) at.try_emplace(*id, line.start);
    }
    return at;
}

// The start of the first line of text that is the header written; npos when none is.
size_t searchWrittenHeader(std::string_view text, const std::string &written) {
    text::SkimmedLine line;
    for (size_t from = 0;;) {
        const void *hit = memmem(text.data() + from, text.size() - from, written.data(), written.size());
        if (!hit) return std::string::npos;
        from = static_cast<size_t>(static_cast<const char *>(hit) - text.data()) + 1;
        size_t start = text::lineStartOf(text, from - 1), at = start;
        if (text::skimNext(text, at, "", line) && line.start == start && line.text == written) return start;
    }
}

// The originator that one of the files' products has under the name. A file that cannot be
// read or parsed is passed over, so that one product's file never keeps the names of the
// others from being found. Only when no other file has the name may it have been in the one
// passed over: then the lookup fails with the status of the first such file, named as its
// read named it, instead of answering that nothing has the name.
int originatorAmong(const std::vector<std::string> &files, std::string_view name, uint64_t &id) {
    id = BRELLOG_ID_NOT_FOUND;
    int skipped = BRELLOG_OK;
    failure::Failure why;
    for (size_t i = 0; i < files.size() && id == BRELLOG_ID_NOT_FOUND; ++i) {
        session::File file;
        session::DocumentPtr doc;
        int status = product_file::load(files[i], file);
        if (status == BRELLOG_OK) status = file.whole(doc);
        if (status == BRELLOG_NO_MEMORY) return status;  // not the file's fault
        if (status != BRELLOG_OK && skipped == BRELLOG_OK) {
            skipped = status;
            why = failure::last();
        }
        if (status == BRELLOG_OK) id = originatorIn(*doc, name);
    }
    if (id != BRELLOG_ID_NOT_FOUND || skipped == BRELLOG_OK) return BRELLOG_OK;
    failure::note(why);
    return skipped;
}

}  // namespace

int skim(session::Access access, SkimmedRegistry &registry) {
    int status = session::enter(access);
    return status == BRELLOG_OK ? session::loadText(registryPath(), files::Owner::Store, registry.text_) : status;
}

void release() {
    lastFound().reset();
    for (session::Access access : {session::Access::Read, session::Access::Change, session::Access::Create})
        foundFile(access) = FoundFile();
    writtenHeaders() = WrittenHeaders();
}

std::vector<Product> LoadedRegistry::list() const {
    std::vector<Product> products;
    for (const Checker::Noted &noted : products_->noted()) products.push_back(productOf(noted));
    return products;
}

int LoadedRegistry::find(uint64_t productId, std::optional<Product> &product) const {
    product.reset();
    if (const Checker::Noted *noted = products_->find(productId)) product = productOf(*noted);
    return BRELLOG_OK;
}

int LoadedRegistry::productByName(std::string_view name, uint64_t &id) const {
    id = BRELLOG_ID_NOT_FOUND;
    std::string scratch;
    std::string_view names;
    for (const Checker::Noted &noted : products_->noted()) {
        if (noted.names && text::decodeView(*noted.names, scratch, names) && isNameIn(names, name)) {
            id = noted.id;
            break;
        }
    }
    return BRELLOG_OK;
}

// The product of the skimmed section that starts there, checked as a parse of the whole
// registry checks it.
int SkimmedRegistry::checkedAt(size_t start, Product &product) const {
    auto checker = std::make_shared<Checker>();
    text::Document section;
    std::string_view text = text_->view();
    std::string part(sectionFrom(text, start));
    if (size_t bad = text::parse(std::move(part), kRules, checker.get(), section); bad != 0) {
        // The section's first line is counted only now, when it is told: a skim counts none.
        size_t first = text::LineCounter(text).lineAt(start);
        failure::note(registryPath(), BRELLOG_REASON_DAMAGED, first + bad - 1);
        return BRELLOG_CORRUPT_FILE;
    }
    product = productOf(checker->noted().front());
    return BRELLOG_OK;
}

int SkimmedRegistry::find(uint64_t productId, std::optional<Product> &product) const {
    product.reset();
    std::optional<LastFound> &last = lastFound();
    size_t start = 0;
    if (last && last->text == text_ && last->id == productId) {
        start = last->start;
    } else {
        int status = startOf(productId, start);
        if (status != BRELLOG_OK || start == std::string::npos) return status;
        last = LastFound{text_, productId, start};
    }
    product.emplace();
    return checkedAt(start, *product);
}

// Where the section of the product starts (npos when there is none). Its header as the
// library writes it is searched for first; failing that, every header is read.
int SkimmedRegistry::startOf(uint64_t productId, size_t &start) const {
    std::string_view text = text_->view();
    start = std::string::npos;
    if (text.empty()) return BRELLOG_OK;  // no registry: nothing to search
    WrittenHeaders &headers = writtenHeaders();
    if (headers.text != text_) headers = WrittenHeaders{text_, 0, std::nullopt};
    if (++headers.lookups > 1 && !headers.at) headers.at = indexOfWrittenHeaders(text);
    if (headers.at) {
        auto found = headers.at->find(productId);
        if (found != headers.at->end()) start = found->second;
    } else {
        start = searchWrittenHeader(text, "[product " + std::to_string(productId) + "]");
    }
    if (start != std::string::npos) return BRELLOG_OK;
    text::SkimmedLine line;
    std::string wanted = std::to_string(productId), scratch;
    text::SectionKey key;
    for (size_t at = 0; text::skimNext(text, at, "", line);) {
        if (!line.header) continue;
        if (!text::readKey(line.text, kRules, scratch, key)) return BRELLOG_CORRUPT_FILE;
        if (key.arg != wanted) continue;
        if (start != std::string::npos) return BRELLOG_CORRUPT_FILE;  // the product twice
        start = line.start;
    }
    return BRELLOG_OK;
}

int SkimmedRegistry::productByName(std::string_view name, uint64_t &id) const {
    id = BRELLOG_ID_NOT_FOUND;
    if (name.empty()) return BRELLOG_OK;  // no name is empty
    std::optional<size_t> section;
    int status = namesSectionOf(name, section);
    if (status != BRELLOG_OK || !section) return status;
    Product product;
    status = checkedAt(*section, product);
    if (status != BRELLOG_OK) return status;
    id = product.id;
    lastFound() = LastFound{text_, id, *section};
    return BRELLOG_OK;
}

// Whether the line that starts at `start` is a Names line that holds the name; its section.
int namesLineHolds(std::string_view text, size_t start, std::string_view name, std::optional<size_t> &section) {
    std::string scratch;
    std::string_view names;
    text::SkimmedLine line;
    size_t at = start;
    if (!text::skimNext(text, at, kNames, line) || line.header || line.start != start) return BRELLOG_OK;
    if (!text::decodeView(line.text, scratch, names)) return BRELLOG_CORRUPT_FILE;
    if (!isNameIn(names, name)) return BRELLOG_OK;
    section = text::headerBefore(text, start);
    return section ? BRELLOG_OK : BRELLOG_CORRUPT_FILE;  // a key outside any section
}

// The skimmed section whose Names hold the name. Where the registry holds no backslash,
// no value is escaped, so every Names value that holds the name holds its bytes: a search
// for them finds the lines to read. Otherwise every Names line is read.
int SkimmedRegistry::namesSectionOf(std::string_view name, std::optional<size_t> &section) const {
    std::string_view text = text_->view();
    int status = BRELLOG_OK;
    if (text.empty()) return status;  // no registry: nothing to search
    if (memchr(text.data(), '\\', text.size()) == nullptr) {
        for (size_t from = 0; status == BRELLOG_OK && !section;) {
            const void *hit = memmem(text.data() + from, text.size() - from, name.data(), name.size());
            if (!hit) break;
            from = static_cast<size_t>(static_cast<const char *>(hit) - text.data()) + 1;
            status = namesLineHolds(text, text::lineStartOf(text, from - 1), name, section);
        }
        return status;
    }
    text::SkimmedLine line;
    for (size_t at = 0; status == BRELLOG_OK && !section && text::skimNext(text, at, kNames, line);) {
        if (!line.header) status = namesLineHolds(text, line.start, name, section);
    }
    return status;
}

int SkimmedRegistry::paths(std::vector<std::string> &paths) const {
    text::SkimmedLine line;
    for (size_t at = 0; text::skimNext(text_->view(), at, "", line);) {
        Product product;
        int status = line.header ? checkedAt(line.start, product) : BRELLOG_OK;
        if (status != BRELLOG_OK) return status;
        if (product.path) paths.push_back(*product.path);
    }
    return BRELLOG_OK;
}

int SkimmedRegistry::originatorByName(std::string_view name, uint64_t &id) const {
    id = BRELLOG_ID_NOT_FOUND;
    std::vector<std::string> files;
    int status = paths(files);
    return status == BRELLOG_OK ? originatorAmong(files, name, id) : status;
}

int load(session::Access access, LoadedRegistry &registry) {
    int status = session::enter(access);
    return status == BRELLOG_OK ? loadFile(registryPath(), registry) : status;
}

int loadAt(const std::string &dir, LoadedRegistry &registry) { return loadFile(dir + "/" + session::kRegistryFile, registry); }

namespace {

// The registered product's configuration file.
template <typename Registry>
int productFileIn(const Registry &registry, uint64_t productId, std::string &path, session::File &file,
                  session::Reuse reuse) {
    std::optional<Product> product;
    int status = registry.find(productId, product);
    if (status != BRELLOG_OK) return status;
    if (!product) return BRELLOG_NO_PRODUCT;
    if (!product->path) return BRELLOG_NO_PATH;
    path = *product->path;
    return product_file::load(path, file, reuse);
}

// True when both paths reach one place or one file, through what their walks of this run hold.
bool samePlace(const std::string &first, files::Owner firstOwner, const std::string &second) {
    resolve::Place one, other;
    return session::placeOf(first, firstOwner, one) == BRELLOG_OK &&
           session::placeOf(second, files::Owner::Product, other) == BRELLOG_OK && files::samePlaceOrFile(one, other);
}

}  // namespace

namespace {

int lookUpProductFile(session::Access access, uint64_t productId, std::string &path, session::File &file,
                      session::Reuse reuse) {
    // A change loads the registry whole before it writes; a read needs this product alone.
    if (access == session::Access::Read) {
        SkimmedRegistry registry;
        int status = skim(access, registry);
        return status == BRELLOG_OK ? productFileIn(registry, productId, path, file, reuse) : status;
    }
    LoadedRegistry registry;
    int status = load(access, registry);
    return status == BRELLOG_OK ? productFileIn(registry, productId, path, file, reuse) : status;
}

}  // namespace

int loadProductFile(session::Access access, uint64_t productId, session::File &file, session::Reuse reuse) {
    FoundFile &found = foundFile(access);
    if (found.valid && found.productId == productId && found.reuse == reuse && found.view == session::storeView() &&
        session::loaded(found.file)) {
        int status = session::enter(access);
        if (status != BRELLOG_OK) return status;
        file = found.file;
        return BRELLOG_OK;
    }
    found.valid = false;
    std::string path;
    int status = lookUpProductFile(access, productId, path, file, reuse);
    if (status == BRELLOG_OK) found = {true, session::storeView(), productId, reuse, file};
    return status;
}

bool samePath(const std::string &registered, const std::string &normal) {
    std::string other;
    return (files::normalise(registered, other) && other == normal) || samePlace(registered, files::Owner::Product, normal);
}

// The store's files are named in the store's folder that this run holds (their names are
// in normal form already): the store's path is not walked again for them.
bool isStoreFile(const std::string &normal) {
    for (const char *name : {session::kRegistryFile, session::kHostFile, session::kLockFile}) {
        std::string file = session::storeFile(name);
        if (file == normal || samePlace(file, files::Owner::Store, normal)) return true;
    }
    return false;
}

// Whether the file exists is what its read found, so that nothing can change between the
// two; a file created meanwhile is not replaced by the new one (the save creates only).
int adoptOrCreate(const std::string &normal, uint64_t productId, bool registeredHere) {
    session::File file;
    session::DocumentPtr doc;
    int status = product_file::load(normal, file);
    if (status == BRELLOG_OK) status = file.whole(doc);
    if (status == BRELLOG_UNSAFE_PATH) return status;
    if (status != BRELLOG_OK) return BRELLOG_NOT_CONFIG_FILE;
    if (file.exists()) {
        return registeredHere || product_file::showsItselfAsConfiguration(*doc) ? BRELLOG_OK : BRELLOG_NOT_CONFIG_FILE;
    }
    return session::createFile(file, product_file::comment(productId));
}

bool numberForm(std::string_view name, uint64_t &id, bool &fits) {
    bool hex = name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X');
    numbers::Read read = numbers::readUnsigned(hex ? name.substr(2) : name, hex ? 16 : 10, id);
    fits = read == numbers::Read::Number;
    return read != numbers::Read::NotANumber;
}

int checkNameForms(std::string_view names) {
    if (holdsControl(names)) return BRELLOG_BAD_NAME;
    for (std::string_view name : namesOf(names)) {
        uint64_t id = 0;
        bool fits = false;
        if (name.empty() || numberForm(name, id, fits)) return BRELLOG_BAD_NAME;
    }
    return BRELLOG_OK;
}

int checkNamesFree(const LoadedRegistry &registry, uint64_t productId, std::string_view names) {
    for (std::string_view name : namesOf(names)) {
        uint64_t owner = BRELLOG_ID_NOT_FOUND;
        int status = registry.productByName(name, owner);
        if (status != BRELLOG_OK) return status;
        if (owner != BRELLOG_ID_NOT_FOUND && owner != productId) return BRELLOG_NAME_IN_USE;
    }
    return BRELLOG_OK;
}

int saveProduct(LoadedRegistry &registry, uint64_t productId, const std::string &names, const std::string &path) {
    std::vector<text::KeyEdit> edits = {{std::string(kNames), text::quote(names)}, {std::string(kPath), text::quote(path)}};
    return session::setSection(registry.file_, productSection(productId), edits, kComment);
}

int removeProduct(LoadedRegistry &registry, uint64_t productId) {
    int status = session::removeSection(registry.file_, productSection(productId));
    return status == BRELLOG_NO_RECORD ? BRELLOG_NO_PRODUCT : status;
}

}  // namespace brellog::registry
