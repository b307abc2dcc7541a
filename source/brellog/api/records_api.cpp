/* The record calls of the C interface: reading, writing and removing the record of one
 * originator or log set in its product's configuration file, and releasing what a
 * record holds. A log set's name in a delivered record belongs to the library.
 * SPDX-License-Identifier: MIT */
#include <functional>

#include "boundary.h"
#include "brellog.h"
#include "owned.h"
#include "product_file.h"
#include "record_section.h"
#include "registry.h"

using namespace brellog;

namespace {

// A log set's name for a record the library fills: a caller does not release a record
// whose read failed, so the library keeps the name until brelLog_cleanup.
char *nameFor(const text::SectionId &id) { return id.kind == "logset" ? owned::keepText(id.arg) : nullptr; }

// Fills every member of the record: the stored settings, or the defaults with the
// identity of the originator or log set and a status saying why there are no others.
int readRecord(uint64_t productId, const text::SectionId &id, LogCfg &record) {
    char *name = nameFor(id);
    records::initRecord(record, productId, id, name);
    session::File file;
    int status = registry::loadProductFile(session::Access::Read, productId, file);
    if (status != BRELLOG_OK) return status;
    session::DocumentPtr holder;
    const std::optional<text::Section> &section = file.find(id, holder);
    if (!section) return BRELLOG_NO_RECORD;
    return records::settingsFrom(*section, record);
}

// The record is written over the version of the file that this process read last: when the
// file is another by the commit, the write is refused (BRELLOG_FILE_CHANGED) and that
// version let go, so that the caller reads the new one and decides again.
int writeRecord(uint64_t productId, const text::SectionId &id, const LogCfg &record) {
    auto body = [&] {
        session::File file;
        int status = registry::loadProductFile(session::Access::Change, productId, file, session::Reuse::AsRead);
        std::vector<text::KeyEdit> edits;
        session::DocumentPtr holder;
        if (status == BRELLOG_OK) {
            const std::optional<text::Section> &existing = file.find(id, holder);
            status = records::toEdits(record, existing ? &*existing : nullptr, id, edits);
        }
        if (status != BRELLOG_OK) return status;
        return session::setSection(file, id, edits, product_file::comment(productId));
    };
    // Handed on by reference, the body fits in the std::function itself: no write allocates it.
    return session::changing(std::ref(body));
}

int removeRecord(uint64_t productId, const text::SectionId &id) {
    return session::changing([&] {
        session::File file;
        int status = registry::loadProductFile(session::Access::Change, productId, file);
        if (status != BRELLOG_OK) return status;
        return session::removeSection(file, id);
    });
}

bool namesLogSet(const LogCfg &record) { return record.isLogSet == 1 && record.logSetName && *record.logSetName; }

}  // namespace

extern "C" int brelLogReadCfg(uint64_t productId, uint64_t originatorId, LogCfg *record) {
    return boundary::guarded([&] {
        if (!record) return BRELLOG_INVALID_ARGUMENT;
        if (!records::validOriginator(originatorId)) {
            records::initRecord(*record, productId, records::originatorSection(originatorId), nullptr);
            return BRELLOG_INVALID_ARGUMENT;
        }
        return readRecord(productId, records::originatorSection(originatorId), *record);
    });
}

extern "C" int brelLogReadlogsetCfg(uint64_t productId, const char *logSetName, LogCfg *record) {
    return boundary::guarded([&] {
        if (!record) return BRELLOG_INVALID_ARGUMENT;
        if (!logSetName || !*logSetName) {
            records::initRecord(*record, productId, records::logSetSection(""), owned::keepText(""));
            return BRELLOG_INVALID_ARGUMENT;
        }
        return readRecord(productId, records::logSetSection(logSetName), *record);
    });
}

// The id argument names the target; when it is 0, a log set's record names its own.
extern "C" int brelLogWriteCfg(uint64_t productId, uint64_t originatorId, LogCfg *record) {
    return boundary::guarded([&] {
        if (!record) return BRELLOG_INVALID_ARGUMENT;
        if (originatorId == 0 && namesLogSet(*record))
            return writeRecord(productId, records::logSetSection(record->logSetName), *record);
        if (!records::validOriginator(originatorId)) return BRELLOG_INVALID_ARGUMENT;
        return writeRecord(productId, records::originatorSection(originatorId), *record);
    });
}

// The name argument names the target; when it is null, an originator's record names its own.
extern "C" int brelLogWritelogSetCfg(uint64_t productId, const char *logSetName, LogCfg *record) {
    return boundary::guarded([&] {
        if (!record) return BRELLOG_INVALID_ARGUMENT;
        int status = BRELLOG_INVALID_ARGUMENT;
        if (logSetName && *logSetName) {
            status = writeRecord(productId, records::logSetSection(logSetName), *record);
        } else if (!logSetName && record->isLogSet == 0 && records::validOriginator(record->originatorId)) {
            status = writeRecord(productId, records::originatorSection(record->originatorId), *record);
        }
        return status == BRELLOG_OK ? BRELLOG_LOGSET_STORED : status;
    });
}

extern "C" int brelLogRemoveCfg(uint64_t productId, uint64_t originatorId) {
    return boundary::guarded([&] {
        if (!records::validOriginator(originatorId)) return BRELLOG_INVALID_ARGUMENT;
        return removeRecord(productId, records::originatorSection(originatorId));
    });
}

extern "C" int brelLogRemoveLogSetCfg(uint64_t productId, const char *logSetName) {
    return boundary::guarded([&] {
        if (!logSetName || !*logSetName) return BRELLOG_INVALID_ARGUMENT;
        return removeRecord(productId, records::logSetSection(logSetName));
    });
}

extern "C" void brelLogFreeCfg(LogCfg *record) {
    boundary::guardedVoid([&] {
        if (record) records::freePointers(*record);
    });
}
