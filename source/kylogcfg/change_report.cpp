/* What a change tells of the files it changed, besides the diff: each copy that --backup
 * had made, named by a message, and for --json the change report, one document with every
 * file that the run changed (in a dry run: would change), what happened to it, its copy
 * and, with --diff, its diff. Paths reach the output as ShownText and ShownJson show them.
 * SPDX-License-Identifier: MIT */
#include <cstdlib>
#include <cstring>

#include "json_document.h"
#include "messages.h"
#include "operations.h"

namespace {

/* The copy that the run made of the file at path, null when it made none. */
const char *backupOf(const char *path, const BrelLogBackup *backups, uint64_t count) {
    const char *made = nullptr;
    for (uint64_t i = 0; i < count; i++) {
        if (strcmp(backups[i].path, path) == 0) made = backups[i].backup;
    }
    return made;
}

const char *changeOf(const BrelLogFileChange &change) {
    if (!change.before) return "created";
    return change.after ? "changed" : "removed";
}

}  // namespace

void PrintBackups(void) {
    const BrelLogBackup *backups = nullptr;
    uint64_t count = 0;
    if (brelLogGetBackups(&backups, &count) != 0) return;
    for (uint64_t i = 0; i < count; i++) {
        UChar *file = WholeMessageText(backups[i].path);
        UChar *copy = WholeMessageText(backups[i].backup);
        PrintMessage(hresource.out, "kylogcfg", MESSAGE_BACKUP_KEPT, "messages", TWO_TEXTS, file, copy);
        free(file);
        free(copy);
    }
}

Json ChangedFilesJson(bool withChange) {
    Json files = Json::array();
    const BrelLogFileChange *changes = nullptr;
    uint64_t count = 0;
    if (brelLogGetChanges(&changes, &count) != 0) return files;
    const BrelLogBackup *backups = nullptr;
    uint64_t backupCount = 0;
    if (brelLogGetBackups(&backups, &backupCount) != 0) backupCount = 0;
    for (uint64_t i = 0; i < count; i++) {
        const BrelLogFileChange &change = changes[i];
        Json entry = {{"path", change.path}};
        if (withChange) entry["change"] = changeOf(change);
        const char *backup = backupOf(change.path, backups, backupCount);
        entry["backup"] = backup ? Json(backup) : Json(nullptr);
        if (gArgData.showDiff) {
            entry["diff"] = UnifiedDiff(change.path, change.before, change.beforeLength, change.after, change.afterLength);
        }
        files.push_back(std::move(entry));
    }
    return files;
}

void PrintChangeReport(void) {
    Json report = JsonDocumentStart();
    report["format"] = "kylogcfg-change-report";
    report["dryRun"] = gArgData.dryRun != 0;
    Json files = ChangedFilesJson(true);
    report["changed"] = !files.empty();
    report["files"] = std::move(files);
    PrintJsonDocument(report);
}
