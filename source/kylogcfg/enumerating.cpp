/* The library's enumerations read whole: a product's originator ids and records, the
 * registered products and the records of every product. Each call starts with the
 * capacity of its kind and is made again with more room until everything fits, so that no
 * listing or walk over every record ever works on a part taken for the whole.
 * SPDX-License-Identifier: MIT */
#include "operations.h"

namespace {

/* Past this many entries the tool stops asking for more room and reports the library's status. */
const uint64_t LARGEST_CAPACITY = uint64_t(1) << 22;

/* The capacity of the next try; 0 when this one is final. A buffer filled to the last
 * entry may have been cut, so it is tried again too. The library's count, where it is
 * larger than the capacity, says how many there are. */
uint64_t NextCapacity(int status, uint64_t capacity, uint64_t count) {
    bool cut = status == BRELLOG_TOO_MANY_RECORDS || (status == 0 && count == capacity);
    if (!cut || capacity >= LARGEST_CAPACITY) return 0;
    return count > capacity ? count : capacity * 2;
}

/* Calls the enumeration with a capacity that grows until its answer is final; entries
 * holds what it delivered on success and nothing otherwise. */
template <typename Entry, typename Enumeration>
int ReadWhole(uint64_t capacity, std::vector<Entry> &entries, Enumeration enumerate) {
    for (;;) {
        entries.assign(capacity, Entry());
        uint64_t count = 0;
        int status = enumerate(entries.data(), capacity, &count);
        uint64_t next = NextCapacity(status, capacity, count);
        if (next == 0) {
            entries.resize(status == 0 ? count : 0);
            return status;
        }
        capacity = next;
    }
}

}  // namespace

int ReadOriginatorIds(uint64_t productId, std::vector<uint64_t> &ids) {
    return ReadWhole(ORIGINATOR_CAPACITY, ids, [productId](uint64_t *slots, uint64_t capacity, uint64_t *count) {
        return brelLogGetAllOriginators(productId, slots, capacity, count);
    });
}

int ReadProducts(std::vector<uint64_t> &ids, std::vector<char *> &names) {
    int status = ReadWhole(PRODUCT_CAPACITY, ids, [&names](uint64_t *slots, uint64_t capacity, uint64_t *count) {
        names.assign(capacity, nullptr);
        return brelLogGetAllProductsEx(slots, capacity, count, names.data());
    });
    names.resize(ids.size());
    return status;
}

int ReadProductRecords(uint64_t productId, std::vector<LogCfg *> &records) {
    return ReadWhole(RECORD_CAPACITY, records, [productId](LogCfg **slots, uint64_t capacity, uint64_t *count) {
        return brelLogReadProdIDCfg(nullptr, productId, capacity, slots, count);
    });
}

int ReadAllRecords(std::vector<LogCfg *> &records) {
    return ReadWhole(ALL_RECORDS_CAPACITY, records, [](LogCfg **slots, uint64_t capacity, uint64_t *count) {
        return brelLogReadAllCfg(nullptr, capacity, slots, count);
    });
}
