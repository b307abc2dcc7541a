/* The enumeration calls of the C interface: a product's originators, log set names and records, the
 * registered products (with their names, and their paths), and the originator records of all products. Each counts what it
 * would deliver before it delivers anything: more than the caller's capacity is
 * BRELLOG_TOO_MANY_RECORDS and nothing delivered, and a call without an array learns the
 * number. What they deliver belongs to the library until brelLog_cleanup. And the walk
 * over a product's log set names in pieces, which holds one piece at a time.
 * SPDX-License-Identifier: MIT */
#include <algorithm>

#include "boundary.h"
#include "brellog.h"
#include "enumerations.h"
#include "owned.h"
#include "product_file.h"
#include "record_section.h"
#include "registry.h"

using namespace brellog;

namespace {

// Where an enumeration delivers: the caller's array (null to learn how many there are),
// its capacity and the count to set.
struct Delivery {
    const void *array;
    uint64_t capacity;
    uint64_t *count;
};

bool validDelivery(const Delivery &delivery) {
    return delivery.count && (delivery.array || delivery.capacity == 0);
}

// Whether the entries found are to be delivered: a call without an array is told their
// number instead, and one whose capacity they exceed is told that and gets none. A call
// with an array starts from a count of 0, which the delivery then raises.
int sized(uint64_t found, const Delivery &delivery, bool &toDeliver) {
    *delivery.count = delivery.array ? 0 : found;
    toDeliver = delivery.array && found <= delivery.capacity;
    return delivery.array && !toDeliver ? BRELLOG_TOO_MANY_RECORDS : BRELLOG_OK;
}

// The product's file, and whether the entries of it that found(file) counts are to be
// delivered, as sized tells; an invalid delivery is refused before anything is read.
template <typename Found>
int loadSized(uint64_t productId, const Delivery &delivery, session::DocumentPtr &doc, bool &toDeliver,
              Found found) {
    toDeliver = false;
    if (!validDelivery(delivery)) return BRELLOG_INVALID_ARGUMENT;
    *delivery.count = 0;
    session::File file;
    int status = registry::loadProductFile(session::Access::Read, productId, file);
    if (status == BRELLOG_OK) status = file.whole(doc);
    return status == BRELLOG_OK ? sized(found(*doc), delivery, toDeliver) : status;
}

// Delivers a library-owned record of the section into the caller's array.
int deliver(uint64_t productId, const text::Section &section, LogCfg **slot) {
    LogCfg *record = owned::keepRecord();
    if (!record) return BRELLOG_NO_MEMORY;
    *slot = record;
    char *name = section.id.kind == records::kLogSetKind ? owned::keepText(section.id.arg) : nullptr;
    return records::fromSection(productId, section, name, *record);
}

// Only originator records: the caller edits every originator of a product with them,
// and a log set must not receive an originator's settings.
int deliverOriginators(uint64_t productId, const text::Document &doc, LogCfg **records, uint64_t &count) {
    int status = BRELLOG_OK;
    doc.forEachSectionOf(records::kOriginatorKind, [&](const text::SectionKey &, size_t offset) {
        status = deliver(productId, doc.sectionAt(offset), &records[count++]);
        return status == BRELLOG_OK;
    });
    return status;
}

// The log set names of the document, copied one after another into one kept block: a
// product of a million log sets then costs the caller's array and their bytes alone.
int deliverLogSetNames(const text::Document &doc, size_t bytes, char **names, uint64_t &count) {
    char *next = owned::keepBlock(bytes);
    if (!next) return BRELLOG_NO_MEMORY;
    doc.forEachSectionOf(records::kLogSetKind, [&](const text::SectionKey &id, size_t) {
        names[count++] = next;
        next = std::copy(id.arg.begin(), id.arg.end(), next);
        *next++ = '\0';
        return true;
    });
    return BRELLOG_OK;
}

// A walk over one product's log set names, a piece at a time: the version of the file it
// started on (kept, so that every piece comes from it), the position of the name that comes
// next and where the walk goes on in the text, and the names of the piece handed out last,
// which the next piece replaces.
struct LogSetWalk {
    uint64_t productId = 0;
    session::DocumentPtr doc;
    uint64_t next = 0;
    size_t from = 0;
    std::vector<char> piece;
};

LogSetWalk &logSetWalk() {
    thread_local LogSetWalk instance;
    return instance;
}

// Starts the walk over the product's log set names on the version of its file read now.
int startWalk(uint64_t productId, LogSetWalk &walk) {
    walk = LogSetWalk();
    session::File file;
    session::DocumentPtr doc;
    int status = registry::loadProductFile(session::Access::Read, productId, file);
    if (status == BRELLOG_OK) status = file.whole(doc);
    if (status == BRELLOG_OK) walk = {productId, doc, 0, 0, {}};
    return status;
}

// Up to capacity names of the walk's version from position first, copied one after another
// into the walk's piece, which replaces the piece before it. A walk asked for the position
// where it stopped goes on from there; asked for any other, it counts from the start again.
void deliverPiece(LogSetWalk &walk, uint64_t first, char **names, uint64_t capacity, uint64_t &count) {
    if (first < walk.next) {
        walk.next = 0;
        walk.from = 0;
    }
    std::vector<size_t> starts;
    walk.piece.clear();
    uint64_t skip = first - walk.next;
    walk.from = walk.doc->forEachSectionOf(
        records::kLogSetKind,
        [&](const text::SectionKey &id, size_t) {
            if (skip > 0) {
                --skip;
                return true;
            }
            starts.push_back(walk.piece.size());
            walk.piece.insert(walk.piece.end(), id.arg.begin(), id.arg.end());
            walk.piece.push_back('\0');
            return starts.size() < capacity;
        },
        walk.from);
    walk.next = first - skip + starts.size();
    for (size_t start : starts) names[count++] = walk.piece.data() + start;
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
        session::File file;
        status = product_file::load(*product.path, file);
        if (status == BRELLOG_OK) status = file.whole(files.back().doc);
        if (status != BRELLOG_OK) return status;
        recordCount += files.back().doc->sectionsOf(records::kOriginatorKind);
    }
    return status;
}

}  // namespace

extern "C" int brelLogGetAllOriginators(uint64_t productId, uint64_t *ids, uint64_t capacity, uint64_t *count) {
    return boundary::guardedDelivery(count, [&] {
        session::DocumentPtr doc;
        bool toDeliver = false;
        int status = loadSized(productId, {ids, capacity, count}, doc, toDeliver,
                               [](const text::Document &file) { return file.sectionsOf(records::kOriginatorKind); });
        if (!toDeliver) return status;
        doc->forEachSectionOf(records::kOriginatorKind, [&](const text::SectionKey &id, size_t) {
            text::parseDecimal(id.arg, ids[(*count)++]);
            return true;
        });
        return status;
    });
}

extern "C" int brelLogGetAllLogSets(uint64_t productId, char **names, uint64_t capacity, uint64_t *count) {
    return boundary::guardedDelivery(count, [&] {
        session::DocumentPtr doc;
        bool toDeliver = false;
        size_t bytes = 0;
        uint64_t found = 0;
        int status = loadSized(productId, {names, capacity, count}, doc, toDeliver, [&](const text::Document &file) {
            return found = file.sectionsOf(records::kLogSetKind, &bytes);
        });
        if (!toDeliver || found == 0) return status;
        return deliverLogSetNames(*doc, bytes, names, *count);
    });
}

namespace brellog::enumerations {

void releaseWalk() { logSetWalk() = LogSetWalk(); }

}  // namespace brellog::enumerations

extern "C" int brelLogGetLogSetsFrom(uint64_t productId, uint64_t first, char **names, uint64_t capacity,
                                    uint64_t *count) {
    return boundary::guardedDelivery(count, [&] {
        if (!count || !names || capacity == 0) return BRELLOG_INVALID_ARGUMENT;
        *count = 0;
        LogSetWalk &walk = logSetWalk();
        if (first == 0 || !walk.doc || walk.productId != productId) {
            int status = startWalk(productId, walk);
            if (status != BRELLOG_OK) return status;
        }
        deliverPiece(walk, first, names, capacity, *count);
        return BRELLOG_OK;
    });
}

namespace {

// The registered products from one read of the registry: their ids, and where the caller
// gives the arrays, their names and their paths (null for none of either).
int deliverProducts(uint64_t *ids, uint64_t capacity, uint64_t *count, char **names, char **paths) {
    Delivery delivery{ids, capacity, count};
    if (!validDelivery(delivery)) return BRELLOG_INVALID_ARGUMENT;
    *count = 0;
    registry::LoadedRegistry registry;
    int status = registry::load(session::Access::Read, registry);
    if (status != BRELLOG_OK) return status;
    std::vector<registry::Product> products = registry.list();
    bool toDeliver = false;
    status = sized(products.size(), delivery, toDeliver);
    if (!toDeliver) return status;
    for (const registry::Product &product : products) {
        ids[*count] = product.id;
        if (names) names[*count] = product.names ? owned::keepText(*product.names) : nullptr;
        if (paths) paths[*count] = product.path ? owned::keepText(*product.path) : nullptr;
        ++*count;
    }
    return status;
}

}  // namespace

extern "C" int brelLogGetAllProductsEx(uint64_t *ids, uint64_t capacity, uint64_t *count, char **names) {
    return boundary::guardedDelivery(count, [&] { return deliverProducts(ids, capacity, count, names, nullptr); });
}

extern "C" int brelLogGetAllProductPaths(uint64_t *ids, uint64_t capacity, uint64_t *count, char **names,
                                         char **paths) {
    return boundary::guardedDelivery(count, [&] { return deliverProducts(ids, capacity, count, names, paths); });
}

extern "C" int brelLogReadProdIDCfg(void *, uint64_t productId, uint64_t capacity, LogCfg **records,
                                    uint64_t *count) {
    return boundary::guardedDelivery(count, [&] {
        session::DocumentPtr doc;
        bool toDeliver = false;
        int status = loadSized(productId, {records, capacity, count}, doc, toDeliver,
                               [](const text::Document &file) { return file.sectionCount(); });
        if (!toDeliver) return status;
        doc->forEachSection([&](const text::SectionKey &, size_t offset) {
            status = deliver(productId, doc->sectionAt(offset), &records[(*count)++]);
            return status == BRELLOG_OK;
        });
        return status;
    });
}

extern "C" int brelLogReadAllCfg(void *, uint64_t capacity, LogCfg **records, uint64_t *count) {
    return boundary::guardedDelivery(count, [&] {
        Delivery delivery{records, capacity, count};
        if (!validDelivery(delivery)) return BRELLOG_INVALID_ARGUMENT;
        *count = 0;
        std::vector<ProductFile> files;
        uint64_t total = 0;
        int status = loadAllProducts(files, total);
        bool toDeliver = false;
        if (status == BRELLOG_OK) status = sized(total, delivery, toDeliver);
        if (!toDeliver) return status;
        for (size_t i = 0; status == BRELLOG_OK && i < files.size(); ++i) {
            status = deliverOriginators(files[i].id, *files[i].doc, records, *count);
        }
        return status;
    });
}

extern "C" int IsDefaultOriginator(uint64_t originatorId) {
    return boundary::guardedValue(0, [&] { return originatorId == BRELLOG_DEFAULT_ORIGINATOR ? 1 : 0; });
}
