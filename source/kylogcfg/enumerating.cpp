/* The library's enumerations read whole: a product's originator ids, log set names and
 * records, and the registered products (with their paths); and the walk over a product's
 * log set names in pieces. Each whole one is asked first
 * with room for 200 entries, which holds all of them for most products in one call; when
 * they do not fit, the library is asked how many there are and then for exactly that many,
 * so that no listing or walk over every record ever works on a part taken for the whole.
 * SPDX-License-Identifier: MIT */
#include "operations.h"

namespace {

/* The room of the first call: the 200 originators that the validation asks for. */
const uint64_t FIRST_CAPACITY = 200;

/* How often the tool asks again when another process added entries between the count and
 * the delivery; past that it reports the library's status. */
const int REPEATS_AFTER_GROWTH = 3;

/* Calls the enumeration with room for FIRST_CAPACITY entries; when more are found, without
 * an array to learn the count and then with an array of exactly that size. entries holds
 * what it delivered on success and nothing otherwise. */
template <typename Entry, typename Enumeration>
int ReadWhole(std::vector<Entry> &entries, Enumeration enumerate) {
    entries.assign(FIRST_CAPACITY, Entry());
    uint64_t count = 0;
    int status = enumerate(entries.data(), FIRST_CAPACITY, &count);
    for (int attempt = 0; attempt <= REPEATS_AFTER_GROWTH && status == BRELLOG_TOO_MANY_RECORDS; attempt++) {
        entries.clear();
        status = enumerate(nullptr, 0, &count);
        if (status != 0 || count == 0) break;
        entries.assign(count, Entry());
        status = enumerate(entries.data(), count, &count);
    }
    entries.resize(status == 0 ? count : 0);
    return status;
}

}  // namespace

int ReadOriginatorIds(uint64_t productId, std::vector<uint64_t> &ids) {
    return ReadWhole(ids, [productId](uint64_t *slots, uint64_t capacity, uint64_t *count) {
        return brelLogGetAllOriginators(productId, slots, capacity, count);
    });
}

int ReadLogSetNames(uint64_t productId, std::vector<char *> &names) {
    return ReadWhole(names, [productId](char **slots, uint64_t capacity, uint64_t *count) {
        return brelLogGetAllLogSets(productId, slots, capacity, count);
    });
}

int FirstLogSets(uint64_t productId, LogSetPiece *piece) {
    piece->productId = productId;
    piece->first = 0;
    piece->count = 0;
    piece->names.assign(LOG_SET_PIECE, nullptr);
    return brelLogGetLogSetsFrom(productId, 0, piece->names.data(), LOG_SET_PIECE, &piece->count);
}

int NextLogSets(LogSetPiece *piece) {
    piece->first += piece->count;
    return brelLogGetLogSetsFrom(piece->productId, piece->first, piece->names.data(), LOG_SET_PIECE, &piece->count);
}

bool IsLastLogSetPiece(const LogSetPiece *piece) { return piece->count < LOG_SET_PIECE; }

int ReadProducts(std::vector<uint64_t> &ids, std::vector<char *> &names) {
    int status = ReadWhole(ids, [&names](uint64_t *slots, uint64_t capacity, uint64_t *count) {
        names.assign(capacity, nullptr);
        return brelLogGetAllProductsEx(slots, capacity, count, slots ? names.data() : nullptr);
    });
    names.resize(ids.size());
    return status;
}

int ReadProductPaths(std::vector<uint64_t> &ids, std::vector<char *> &names, std::vector<char *> &paths) {
    int status = ReadWhole(ids, [&names, &paths](uint64_t *slots, uint64_t capacity, uint64_t *count) {
        names.assign(capacity, nullptr);
        paths.assign(capacity, nullptr);
        return brelLogGetAllProductPaths(slots, capacity, count, slots ? names.data() : nullptr,
                                         slots ? paths.data() : nullptr);
    });
    names.resize(ids.size());
    paths.resize(ids.size());
    return status;
}

int ReadProductRecords(uint64_t productId, std::vector<LogCfg *> &records) {
    return ReadWhole(records, [productId](LogCfg **slots, uint64_t capacity, uint64_t *count) {
        return brelLogReadProdIDCfg(nullptr, productId, capacity, slots, count);
    });
}
