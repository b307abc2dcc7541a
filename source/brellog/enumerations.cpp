/* The enumerations: a product's originators and records, the registered products,
 * and the originator records of all products. None delivers more than the caller's capacity;
 * what they deliver belongs to the library until brelLog_cleanup. */
#include "brellog.h"
#include "record_codec.h"
#include "registry.h"

using namespace brellog;

namespace {

// The path that loadProduct reports is dropped here, as the enumerations read the document alone.
// On a failure the caller must not touch doc, which may still be null.
int loadProductRecords(uint64_t productId, session::DocumentPtr &doc) {
    std::string path;
    return records::loadProduct(session::Access::Read, productId, path, doc);
}

// Delivers a library-owned record of the section into the caller's array.
int deliver(uint64_t productId, const text::Section &section, LogCfg **slot) {
    // The slot is set before the section is converted, so it points at a kept record even when
    // fromSection fails. Callers that report a failure therefore put their count back to 0.
    LogCfg *record = session::keepRecord();
    if (!record) return BRELLOG_NO_MEMORY;
    *slot = record;
    return records::fromSection(productId, section, *record);
}

// Counting and delivering share this test, so the total checked against the capacity equals the
// number of slots written.
bool isOriginator(const text::Section &section) { return section.id.kind == "originator"; }

uint64_t originatorCount(const text::Document &doc) {
    uint64_t count = 0;
    for (const text::Section &section : doc.sections) count += isOriginator(section) ? 1 : 0;
    return count;
}

// Only originator records: the caller edits every originator of a product with them,
// and a log set must not receive an originator's settings.
int deliverOriginators(uint64_t productId, const text::Document &doc, LogCfg **records, uint64_t &count) {
    // The count is both the next free index and the running total over several products: after a
    // first product with 2 originators, the second one starts at records[2]. Nothing here checks
    // the capacity, so the caller must have compared the total with it beforehand.
    for (const text::Section &section : doc.sections) {
        if (!isOriginator(section)) continue;
        int status = deliver(productId, section, &records[count++]);
        if (status != BRELLOG_OK) return status;
    }
    return BRELLOG_OK;
}

struct ProductFile {
    uint64_t id;
    session::DocumentPtr doc;
};

// The configuration files of every registered product that has one, and how many
// originator records they hold.
int loadAllProducts(std::vector<ProductFile> &files, uint64_t &recordCount) {
    std::vector<registry::Product> products;
    int status = registry::enterAndList(session::Access::Read, products);
    recordCount = 0;
    for (size_t i = 0; status == BRELLOG_OK && i < products.size(); ++i) {
        // A product registered without a path has no file to read and is passed over, which is no
        // error.
        if (!products[i].path) continue;
        // The entry goes in first so that the document is loaded straight into it. The first file
        // that fails to load ends the loop, and the count is then partial.
        files.push_back({products[i].id, nullptr});
        status = records::loadProductFile(*products[i].path, files.back().doc);
        if (status == BRELLOG_OK) recordCount += originatorCount(*files.back().doc);
    }
    return status;
}

}  // namespace

extern "C" int brelLogGetAllOriginators(uint64_t productId, uint64_t *ids, uint64_t capacity, uint64_t *count) {
    // A null array is accepted with capacity 0: the loop then never runs and the count stays 0.
    if (!count || (!ids && capacity > 0)) return BRELLOG_INVALID_ARGUMENT;
    *count = 0;
    session::DocumentPtr doc;
    int status = loadProductRecords(productId, doc);
    // A full array ends the loop without an error: 5 originators with capacity 3 give 3 ids and
    // BRELLOG_OK.
    for (size_t i = 0; status == BRELLOG_OK && i < doc->sections.size() && *count < capacity; ++i) {
        const text::Section &section = doc->sections[i];
        if (isOriginator(section)) text::parseDecimal(section.id.arg, ids[(*count)++]);
    }
    return status;
}

extern "C" int brelLogGetAllProductsEx(uint64_t *ids, uint64_t capacity, uint64_t *count, char **names) {
    if (!count || (!ids && capacity > 0)) return BRELLOG_INVALID_ARGUMENT;
    *count = 0;
    std::vector<registry::Product> products;
    int status = registry::enterAndList(session::Access::Read, products);
    for (size_t i = 0; status == BRELLOG_OK && i < products.size() && *count < capacity; ++i) {
        ids[*count] = products[i].id;
        // The names array is optional; a product without names gets a null entry, so that names[i]
        // still belongs to ids[i].
        if (names) names[*count] = products[i].names ? session::keepText(*products[i].names) : nullptr;
        ++*count;
    }
    return status;
}

extern "C" int brelLogReadProdIDCfg(void *, uint64_t productId, uint64_t capacity, LogCfg **records,
                                    uint64_t *count) {
    if (!count || (!records && capacity > 0)) return BRELLOG_INVALID_ARGUMENT;
    *count = 0;
    session::DocumentPtr doc;
    int status = loadProductRecords(productId, doc);
    // Every section is delivered here, log sets included, unlike in brelLogReadAllCfg, and a full
    // array again just ends the loop.
    for (size_t i = 0; status == BRELLOG_OK && i < doc->sections.size() && *count < capacity; ++i) {
        status = deliver(productId, doc->sections[i], &records[(*count)++]);
    }
    // Slots filled before the failure keep their pointers, but a count of 0 tells the caller to
    // use none of them.
    if (status != BRELLOG_OK) *count = 0;
    return status;
}

extern "C" int brelLogReadAllCfg(void *, uint64_t capacity, LogCfg **records, uint64_t *count) {
    if (!count || (!records && capacity > 0)) return BRELLOG_INVALID_ARGUMENT;
    *count = 0;
    std::vector<ProductFile> files;
    uint64_t total = 0;
    // All files are loaded and counted before the first record is delivered. Products with 2 and 3
    // originators against capacity 4 thus give BRELLOG_TOO_MANY_RECORDS with the array untouched
    // and the count 0, not a partial list.
    int status = loadAllProducts(files, total);
    if (status != BRELLOG_OK) return status;
    if (total > capacity) return BRELLOG_TOO_MANY_RECORDS;
    for (size_t i = 0; status == BRELLOG_OK && i < files.size(); ++i) {
        status = deliverOriginators(files[i].id, *files[i].doc, records, *count);
    }
    if (status != BRELLOG_OK) *count = 0;
    return status;
}

extern "C" int IsDefaultOriginator(uint64_t originatorId) { return originatorId == BRELLOG_DEFAULT_ORIGINATOR; }
