/* The operations behind the command line, one family to a file: dispatch, applying
 * settings to a record, adding, removing, deleting, the host-wide settings, listings and
 * setting reports. Only what another file calls is declared here.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_OPERATIONS_H
#define KYLOGCFG_OPERATIONS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "argdata.h"

/* dispatch.cpp: runs the operation that the validation selected; returns its status. */
int ConfigureSettings(void);
/* True for the operations that the dispatcher runs in a unit of changes: the additions,
 * removals, deletion and host-wide changes (--apply runs its own). */
bool ChangesTheStore(int operation);
/* Begins the unit of changes of a command that will change the store, before the parse
 * reads anything of it (the change mode set first); a failure is printed when the
 * operation runs. */
void BeginChangesEarly(void);
/* The exit status that a run's status becomes. */
int ExitStatusOf(int status);
/* Commits the operation's changes, then prints the success message on status 0; returns the
 * status (a failed commit's when the operation succeeded). */
int SucceedsWith(int status, int message);

/* applying.cpp: applies the settings to the record in memory; accepted counts those applied. */
int addSettingsToConfiguration(LogCfg *record, const SettingData *settings, int count, int *accepted);
void PrintErrorInvalidValueForSetting(const char *key);
/* Outcomes of ApplySettingValue besides 0 (applied) and a library status (a setter's refusal). */
#define VALUE_REJECTED -1       /* the value breaks its key's rule */
#define VALUE_NOT_FOR_RECORD -2 /* OIDNames for a log set, FileName for an originator */
#define VALUE_UNKNOWN_KEY -3    /* a key outside the setting table */
#define VALUE_HOST_WIDE -4      /* JVMPath or LoggingTools.L10nResourceDir: no member of a record */
/* Applies one setting that has a value to the record by its key's rule, printing nothing. */
int ApplySettingValue(LogCfg *record, const SettingData *setting);
/* The key as the user typed it, or the table's text for a key of the table. */
const char *SettingKey(const SettingData *setting);

/* adding.cpp */
int InstallConfig(void);
/* Stores a changed record (as a log set's when asLogSet); true when the library stored it. */
bool StoreRecord(LogCfg *record, bool asLogSet);

/* removing.cpp */
int UnInstallConfig(void);
int RemoveProduct(uint64_t productId);

/* deleting.cpp: OP_DELETE, refused while the product has originators. */
int DeleteProduct(void);

/* hostwide.cpp: OP_ADD_GLOBAL_SETTINGS (adding true) and OP_REMOVE_GLOBAL_SETTINGS. */
int HostWideRequest(bool adding);

/* listing.cpp */
int ListConfiguration(void);
/* Both host-wide settings as malloc texts, null where not set; a failed read is printed
 * and nothing is kept. */
int ReadHostWideSettings(char **jvmPath, char **toolsResDir);
/* The same, printing nothing: the library's status is returned. */
int ReadHostWideValues(char **jvmPath, char **toolsResDir);

/* enumerating.cpp: the library's enumerations, whole; each returns the library's status
 * and prints nothing. Records and names belong to the library until brelLog_cleanup. */
int ReadOriginatorIds(uint64_t productId, std::vector<uint64_t> &ids);
int ReadLogSetNames(uint64_t productId, std::vector<char *> &names);
/* A walk over a product's log set names, LOG_SET_PIECE of them at a time, however many the
 * product has: every piece comes from the version of the file that the first was read from.
 * names holds the piece's count names (the library's until the next piece); a piece shorter
 * than LOG_SET_PIECE is the last. FirstLogSets reads the first piece, NextLogSets the one
 * after the piece held; each returns the library's status and prints nothing. */
const uint64_t LOG_SET_PIECE = 4096;
typedef struct LogSetPiece {
    uint64_t productId;
    uint64_t first; /* the position of names[0] among the product's log sets */
    uint64_t count;
    std::vector<char *> names;
} LogSetPiece;
int FirstLogSets(uint64_t productId, LogSetPiece *piece);
int NextLogSets(LogSetPiece *piece);
bool IsLastLogSetPiece(const LogSetPiece *piece);
int ReadProducts(std::vector<uint64_t> &ids, std::vector<char *> &names);
/* The same with each product's path (null for none), from one read of the registry. */
int ReadProductPaths(std::vector<uint64_t> &ids, std::vector<char *> &names, std::vector<char *> &paths);
int ReadProductRecords(uint64_t productId, std::vector<LogCfg *> &records);

/* json_listing.cpp: the listings as one JSON document on stdout, for --json. */
int ListConfigurationJson(void);

/* getting.cpp: the values of the keys of --get alone, one line each, or as JSON. */
int ListValues(void);

/* completing.cpp: OP_COMPLETE, the words of one kind that the completion offers, one a line. */
int CompleteWords(void);
/* The names of a list such as --names or OIDNames: split at commas, blanks around each
 * trimmed, empty ones left out. */
std::vector<std::string> NamesOf(const char *names);

/* exporting.cpp: OP_EXPORT, the stored state as one document on standard output. */
int ExportState(void);
/* state_apply.cpp: OP_APPLY, the store made to hold a state document, in one unit of work;
 * 0 when it already did, KYLOG_STATUS_CHANGED when it changed (in a dry run: would). */
int ApplyState(void);

/* check.cpp: OP_CHECK, every problem of the store reported; 1 when there is one. */
int CheckStore(void);

/* change_report.cpp: each copy that the run's commits made (--backup), one message each; and
 * the JSON change report of a change (--json) on standard output. */
void PrintBackups(void);
void PrintChangeReport(void);

/* diff.cpp: the unified diff of every file the run changed (or would change), on stdout. */
void PrintChanges(void);
/* The unified diff of one file's text; before or after null where the file does not exist. */
std::string UnifiedDiff(const char *path, const char *before, size_t beforeLength, const char *after,
                        size_t afterLength);

/* report.cpp: one line of a setting report. */
typedef struct ReportLine {
    int settingId;
    std::string value; /* as stored, or as the report words it; ShownText shows it */
    bool present;      /* false for a text setting that has no value at all */
    bool stored;       /* the record holds the setting; otherwise it shows the default */
} ReportLine;
/* One setting of a record as its report line shows it; the value is one that --setting takes. */
ReportLine SettingLine(const LogCfg *record, int settingId);
/* Every setting that a record of the kind can hold, in the order of its report. */
const std::vector<int> &RecordSettings(bool logSet);
/* The report lines of a record; a failed read is printed. A log set not stored yet gives
 * its defaults with BRELLOG_NO_RECORD. */
int ReadOriginatorReport(uint64_t productId, uint64_t originatorId, std::vector<ReportLine> &lines);
int ReadLogSetReport(uint64_t productId, const char *logSetName, std::vector<ReportLine> &lines);
int ListCfg(uint64_t productId, uint64_t originatorId);
int ListLogSetCfg(uint64_t productId, const char *logSetName);
/* json_listing.cpp: the lines that --get selected as one JSON document on stdout. */
void PrintValuesJson(const std::vector<ReportLine> &lines);

#endif
