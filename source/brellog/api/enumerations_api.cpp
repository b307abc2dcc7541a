/* The enumeration calls of the C interface: a product's originators and records, the
 * registered products, and the originator records of all products. None delivers more
 * than the caller's capacity; what they deliver belongs to the library until brelLog_cleanup.
 * SPDX-License-Identifier: MIT */
#include "brellog.h"
#include "owned.h"
#include "product_file.h"
#include "record_section.h"
#include "registry.h"

using namespace brellog;

namespace {

int loadProductRecords(uint64_t productId, session::DocumentPtr &doc) {
    std::string path;
    return registry::loadProductFile(session::Access::Read, productId, path, doc);
}

// Delivers a library-owned record of the section into the caller's array.
int deliver(uint64_t productId, const text::Section &section, LogCfg **slot) {
    LogCfg *record = owned::keepRecord();
    if (!record) return BRELLOG_NO_MEMORY;
    *slot = record;
    char *name = section.id.kind == "logset" ? owned::keepText(section.id.arg) : nullptr;
    return records::fromSection(productId, section, name, *record);
}

uint64_t originatorCount(const text::Document &doc) {
    uint64_t count = 0;
    doc.forEachSection([&count](const text::SectionId &id, size_t) {
        count += records::isOriginator(id);
        return true;
    });
    return count;
}

// Only originator records: the caller edits every originator of a product with them,
// and a log set must not receive an originator's settings.
int deliverOriginators(uint64_t productId, const text::Document &doc, LogCfg **records, uint64_t &count) {
    int status = BRELLOG_OK;
    doc.forEachSection([&](const text::SectionId &id, size_t offset) {
        if (records::isOriginator(id)) status = deliver(productId, doc.sectionAt(offset), &records[count++]);
        return status == BRELLOG_OK;
    });
    return status;
}

struct ProductFile {
    uint64_t id;
    session::DocumentPtr doc;
};

// The configuration files of every registered product that has one, and how many
// originator records they hold.
int loadAllProducts(std::vector<ProductFile> &files, uint64_t &recordCount) {
    registry::LoadedRegistry registry;
    int status = registry::load(session::Access::Read, registry);
    recordCount = 0;
    if (status != BRELLOG_OK) return status;
    for (const registry::Product &product : registry.list()) {
        if (!product.path) continue;
        files.push_back({product.id, nullptr});
        status = product_file::load(*product.path, files.back().doc);
        if (status != BRELLOG_OK) return status;
        recordCount += originatorCount(*files.back().doc);
    }
    return status;
}

}  // namespace

extern "C" int brelLogGetAllOriginators(uint64_t productId, uint64_t *ids, uint64_t capacity, uint64_t *count) {
    if (!count || (!ids && capacity > 0)) return BRELLOG_INVALID_ARGUMENT;
    *count = 0;
    session::DocumentPtr doc;
    int status = loadProductRecords(productId, doc);
    if (status != BRELLOG_OK) return status;
    doc->forEachSection([&](const text::SectionId &id, size_t) {
        if (*count == capacity) return false;
        if (records::isOriginator(id)) text::parseDecimal(id.arg, ids[(*count)++]);
        return true;
    });
    return status;
}

extern "C" int brelLogGetAllProductsEx(uint64_t *ids, uint64_t capacity, uint64_t *count, char **names) {
    if (!count || (!ids && capacity > 0)) return BRELLOG_INVALID_ARGUMENT;
    *count = 0;
    registry::LoadedRegistry registry;
    int status = registry::load(session::Access::Read, registry);
    if (status != BRELLOG_OK) return status;
    for (const registry::Product &product : registry.list()) {
        if (*count == capacity) break;
        ids[*count] = product.id;
        if (names) names[*count] = product.names ? owned::keepText(*product.names) : nullptr;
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
    if (status != BRELLOG_OK) return status;
    doc->forEachSection([&](const text::SectionId &, size_t offset) {
        if (*count == capacity) return false;
        status = deliver(productId, doc->sectionAt(offset), &records[(*count)++]);
        return status == BRELLOG_OK;
    });
    if (status != BRELLOG_OK) *count = 0;
    return status;
}

extern "C" int brelLogReadAllCfg(void *, uint64_t capacity, LogCfg **records, uint64_t *count) {
    if (!count || (!records && capacity > 0)) return BRELLOG_INVALID_ARGUMENT;
    *count = 0;
    std::vector<ProductFile> files;
    uint64_t total = 0;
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
