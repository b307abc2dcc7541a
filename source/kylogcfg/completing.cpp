/* The words that the shell's completion offers, one to a line on standard output: the
 * registered products (ids and names), or a product's originators (ids, Default and their
 * OIDNames) or log sets. The run reads without the lock and refuses every change, so a
 * completion never waits for another run and never writes. A word that ShownText would
 * show escaped (a control, a bidirectional or invisible character, a byte of no
 * character) is left out: offered as it is it would reach the terminal, and offered
 * escaped it would name nothing.
 * SPDX-License-Identifier: MIT */
#include <cstdio>
#include <cstring>

#include "messages.h"
#include "operations.h"
#include "shown.h"

namespace {

void offer(const std::string &word) {
    if (ShownAsIs(word)) printf("%s\n", word.c_str());
}

void offerNames(const char *names) {
    for (const std::string &name : NamesOf(names)) offer(name);
}

int offerProducts(void) {
    std::vector<uint64_t> ids;
    std::vector<char *> names;
    int status = ReadProducts(ids, names);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    for (size_t i = 0; i < ids.size(); i++) {
        offer(std::to_string(ids[i]));
        offerNames(names[i]);
    }
    return 0;
}

/* The names alone: a record for each log set would cost far more than the words. */
int offerLogSets(void) {
    LogSetPiece piece;
    int status = FirstLogSets(gArgData.productId, &piece);
    for (; status == 0; status = NextLogSets(&piece)) {
        for (uint64_t i = 0; i < piece.count; i++) offer(piece.names[i]);
        if (IsLastLogSetPiece(&piece)) return 0;
    }
    return PrintLibraryStatus(hresource.err, status);
}

/* The records, since an originator's OIDNames are words too. */
int offerOriginators(void) {
    std::vector<LogCfg *> records;
    int status = ReadProductRecords(gArgData.productId, records);
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    for (const LogCfg *record : records) {
        if (record->originatorId == 0) continue;
        offer(IsDefaultOriginator(record->originatorId) ? "Default" : std::to_string(record->originatorId));
        offerNames(record->oidNames);
    }
    return 0;
}

}  // namespace

std::vector<std::string> NamesOf(const char *names) {
    std::vector<std::string> list;
    std::string all = names ? names : "";
    for (size_t start = 0; names && start <= all.size();) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        std::string name = all.substr(start, comma - start);
        size_t first = name.find_first_not_of(" \t\r");
        size_t last = name.find_last_not_of(" \t\r");
        if (first != std::string::npos) list.push_back(name.substr(first, last - first + 1));
        start = comma + 1;
    }
    return list;
}

int CompleteWords(void) {
    if (strcmp(gArgData.completing, "products") == 0) return offerProducts();
    return strcmp(gArgData.completing, "logsets") == 0 ? offerLogSets() : offerOriginators();
}
