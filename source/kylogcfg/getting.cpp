/* The values of single settings (--get): each key asked for, in order, from the report of
 * one originator or log set or from the host-wide settings, printed alone on its line as
 * the listing shows it, or with --json as one document that tells stored values from
 * defaults. A key that the record cannot hold prints nothing at all.
 * SPDX-License-Identifier: MIT */
#include <cstdio>
#include <cstdlib>

#include "messages.h"
#include "operations.h"
#include "shown.h"

namespace {

/* A host-wide setting is stored exactly when it has a value. */
void addHostWideLine(std::vector<ReportLine> &lines, int settingId, char *value) {
    lines.push_back({settingId, value ? value : "", value != nullptr, value != nullptr});
    free(value);
}

int readHostWideReport(std::vector<ReportLine> &lines) {
    char *jvmPath = nullptr;
    char *toolsResDir = nullptr;
    int status = ReadHostWideSettings(&jvmPath, &toolsResDir);
    if (status != 0) return status;
    addHostWideLine(lines, BRELLOG_SETTING_JVM_PATH, jvmPath);
    addHostWideLine(lines, BRELLOG_SETTING_TOOLS_RESOURCE_DIR, toolsResDir);
    return 0;
}

/* The lines of the listing that --get reads from; a log set not stored yet gives its
 * defaults with BRELLOG_NO_RECORD, as its listing does. */
int readReport(std::vector<ReportLine> &lines) {
    if (gArgData.operation == OP_LIST_PRODUCTS) return readHostWideReport(lines);
    if (gArgData.logSetName) return ReadLogSetReport(gArgData.productId, gArgData.logSetName, lines);
    return ReadOriginatorReport(gArgData.productId, gArgData.originatorId, lines);
}

/* The report's line of a key; null for a key that the record (or the host) cannot hold.
 * Standard output keeps the values alone, so the refusal goes to standard error. */
const ReportLine *lineOf(const std::vector<ReportLine> &lines, const char *key) {
    int32_t settingId = brelLogSettingId(key);
    for (const ReportLine &line : lines) {
        if (settingId != BRELLOG_SETTING_UNKNOWN && line.settingId == settingId) return &line;
    }
    UChar text[MESSAGE_TEXT_UNITS + 1];
    CutToMessageText(key, text);
    PrintMessage(hresource.err, "kylogcfg", KYLOG_ERR_UNKNOWN_SETTING, "errorcodes", TEXT_ARG, text);
    return nullptr;
}

}  // namespace

/* A text setting without a value prints an empty line, so that the n-th line of the output
 * always belongs to the n-th --get. */
int ListValues(void) {
    std::vector<ReportLine> lines;
    int status = readReport(lines);
    if (lines.empty()) return status;
    std::vector<ReportLine> asked;
    for (int i = 0; i < gArgData.getCount; i++) {
        const ReportLine *line = lineOf(lines, gArgData.getKeys[i]);
        if (!line) return KYLOG_ERR_UNKNOWN_SETTING;
        asked.push_back(*line);
    }
    if (gArgData.json) {
        PrintValuesJson(asked);
        return status;
    }
    for (const ReportLine &line : asked) printf("%s\n", line.present ? ShownText(line.value).c_str() : "");
    return status;
}
