/* The store's host.cfg: one [host] section whose keys are the host-wide settings, each
 * at most once; keys of others are kept as they are.
 * SPDX-License-Identifier: MIT */
#include "host_file.h"

#include "brellog.h"
#include "schema.h"

namespace brellog::host_file {
namespace {

// Reads, sets and removes single host-wide settings, with nothing cached here between calls. Each
// operation enters the session with the access it needs, loads the file through a fresh checker,
// then looks up or edits one section. Setting ids are turned into keys through the schema, which
// also decides which keys the checker accepts. A check of given text uses the same rules and
// checker, but neither session nor file.
const text::Rules kRules = {{"host", text::ArgKind::None}};
const text::SectionId kHost = {"host", ""};
const char kComment[] = "# Settings of the logging framework that hold for the whole host.\n";

std::string hostPath() { return session::storeFile(session::kHostFile); }

bool isHostWideKey(std::string_view key) {
    const schema::Setting *setting = schema::byKey(key);
    return setting && setting->holder == schema::Holder::Host;
}

// Each host-wide setting is held at most once, in a form that decodes; other keys are
// told as unknown, and kept.
class Checker : public text::Checker {
public:
    text::Fault section(const text::SectionKey &) override {
        // Duplicates are counted per section, so a key seen under an earlier header does not count
        // here.
        seen_ = 0;
        return text::Fault::None;
    }
    text::Fault entry(std::string_view key, std::string_view raw) override {
        if (!isHostWideKey(key)) return text::Fault::UnknownKey;
        // Ids serve as bit masks, so host-wide ids must not share bits: with ids 1 and 2, seen_
        // goes 0, 1, 3, and a second 1 gives KeyTwice.
        int32_t bit = schema::byKey(key)->id;
        if (seen_ & bit) return text::Fault::KeyTwice;
        seen_ |= bit;
        return text::decode(raw, value_) ? text::Fault::None : text::Fault::BadQuoting;
    }

private:
    int32_t seen_ = 0;
    std::string value_;
};

std::shared_ptr<text::Checker> makeChecker() { return std::make_shared<Checker>(); }

int load(session::Access access, session::File &file) {
    int status = session::enter(access);
    if (status != BRELLOG_OK) return status;
    return session::load(hostPath(), files::Owner::Store, kRules, makeChecker, file);
}

// The id must be one the schema knows, as the result of byId is dereferenced unchecked.
const char *keyOf(int32_t settingId) { return schema::byId(settingId)->key; }

int valueOf(const session::File &file, const char *key, std::string &value) {
    // Must outlive the loop: the section's keys and raw values are views into the document it
    // holds.
    session::DocumentPtr holder;
    std::optional<text::Section> host = file.find(kHost, holder);
    if (!host) return BRELLOG_NOT_SET;
    for (const text::Entry &entry : host->entries) {
        if (entry.key == key && text::decode(entry.raw, value)) return BRELLOG_OK;  // checked when parsed
    }
    return BRELLOG_NOT_SET;
}

}  // namespace

int get(int32_t settingId, session::Access access, std::string &value) {
    session::File file;
    int status = load(access, file);
    return status == BRELLOG_OK ? valueOf(file, keyOf(settingId), value) : status;
}

int set(int32_t settingId, const char *value) {
    if (!value || !*value) return BRELLOG_INVALID_ARGUMENT;
    session::File file;
    int status = load(session::Access::Create, file);
    if (status != BRELLOG_OK) return status;
    return session::setSection(file, kHost, {{keyOf(settingId), text::quote(value)}}, kComment);
}

int remove(int32_t settingId) {
    session::File file;
    std::string old;
    int status = load(session::Access::Change, file);
    // Looked up first so that an unset key returns BRELLOG_NOT_SET before any edit; the old value
    // itself is not used.
    if (status == BRELLOG_OK) status = valueOf(file, keyOf(settingId), old);
    if (status != BRELLOG_OK) return status;
    // An edit with nullopt in place of a value drops the key.
    return session::setSection(file, kHost, {{keyOf(settingId), std::nullopt}}, kComment);
}

void checkedParse(std::string content, text::LineProblems &problems) {
    Checker checker;
    text::Document doc;
    text::parse(std::move(content), kRules, &checker, doc, &problems);
}

}  // namespace brellog::host_file
