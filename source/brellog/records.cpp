/* Reading, writing and removing the record of one originator or log set in its
 * product's configuration file, and releasing what a record holds. */
#include <cstring>

#include "brellog.h"
#include "record_codec.h"

using namespace brellog;

namespace {

// Fills every member of the record: the stored settings, or the defaults with the
// identity of the originator or log set and a status saying why there are no others.
int readRecord(uint64_t productId, const text::SectionId &id, LogCfg &record) {
    records::initRecord(record, productId, id);
    std::string path;
    session::DocumentPtr doc;
    int status = records::loadProduct(session::Access::Read, productId, path, doc);
    if (status != BRELLOG_OK) return status;
    const text::Section *section = doc->find(id);
    if (!section) return BRELLOG_NO_RECORD;
    records::freePointers(record);
    return records::fromSection(productId, *section, record);
}

int writeRecord(uint64_t productId, const text::SectionId &id, const LogCfg &record) {
    std::string path;
    session::DocumentPtr doc;
    int status = records::loadProduct(session::Access::Change, productId, path, doc);
    std::vector<text::KeyEdit> edits;
    if (status == BRELLOG_OK) status = records::toEdits(record, doc->find(id), id, edits);
    if (status != BRELLOG_OK) return status;
    return session::saveSection(path, records::kProductFileRules, *doc, id, edits,
                                records::productFileComment(productId));
}

int removeRecord(uint64_t productId, const text::SectionId &id) {
    std::string path;
    session::DocumentPtr doc;
    int status = records::loadProduct(session::Access::Change, productId, path, doc);
    if (status != BRELLOG_OK) return status;
    return session::saveWithout(path, records::kProductFileRules, *doc, id);
}

bool namesLogSet(const LogCfg &record) { return record.isLogSet == 1 && record.logSetName && *record.logSetName; }

}  // namespace

extern "C" int brelLogReadCfg(uint64_t productId, uint64_t originatorId, LogCfg *record) {
    if (!record) return BRELLOG_INVALID_ARGUMENT;
    if (!records::validOriginator(originatorId)) {
        records::initRecord(*record, productId, records::originatorSection(originatorId));
        return BRELLOG_INVALID_ARGUMENT;
    }
    return readRecord(productId, records::originatorSection(originatorId), *record);
}

extern "C" int brelLogReadlogsetCfg(uint64_t productId, const char *logSetName, LogCfg *record) {
    if (!record) return BRELLOG_INVALID_ARGUMENT;
    if (!logSetName || !*logSetName) {
        records::initRecord(*record, productId, records::logSetSection(""));
        return BRELLOG_INVALID_ARGUMENT;
    }
    return readRecord(productId, records::logSetSection(logSetName), *record);
}

// The id argument names the target; when it is 0, a log set's record names its own.
extern "C" int brelLogWriteCfg(uint64_t productId, uint64_t originatorId, LogCfg *record) {
    if (!record) return BRELLOG_INVALID_ARGUMENT;
    if (originatorId == 0 && namesLogSet(*record))
        return writeRecord(productId, records::logSetSection(record->logSetName), *record);
    if (!records::validOriginator(originatorId)) return BRELLOG_INVALID_ARGUMENT;
    return writeRecord(productId, records::originatorSection(originatorId), *record);
}

// The name argument names the target; when it is null, an originator's record names its own.
extern "C" int brelLogWritelogSetCfg(uint64_t productId, const char *logSetName, LogCfg *record) {
    if (!record) return BRELLOG_INVALID_ARGUMENT;
    int status = BRELLOG_INVALID_ARGUMENT;
    if (logSetName && *logSetName) {
        status = writeRecord(productId, records::logSetSection(logSetName), *record);
    } else if (!logSetName && record->isLogSet == 0 && records::validOriginator(record->originatorId)) {
        status = writeRecord(productId, records::originatorSection(record->originatorId), *record);
    }
    return status == BRELLOG_OK ? BRELLOG_LOGSET_STORED : status;
}

extern "C" int brelLogRemoveCfg(uint64_t productId, uint64_t originatorId) {
    if (!records::validOriginator(originatorId)) return BRELLOG_INVALID_ARGUMENT;
    return removeRecord(productId, records::originatorSection(originatorId));
}

extern "C" int brelLogRemoveLogSetCfg(uint64_t productId, const char *logSetName) {
    if (!logSetName || !*logSetName) return BRELLOG_INVALID_ARGUMENT;
    return removeRecord(productId, records::logSetSection(logSetName));
}

extern "C" void brelLogFreeCfg(LogCfg *record) {
    if (record) records::freePointers(*record);
}
