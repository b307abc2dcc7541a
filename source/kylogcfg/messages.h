/* Everything the tool prints through the catalogue: PrintMessage, the one way a message
 * is printed (silent in quiet mode), the opening of the catalogue, the help and version
 * texts, and the few message shapes that the operations share.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_MESSAGES_H
#define KYLOGCFG_MESSAGES_H

#include <string>

#include "argdata.h"

/* Numbers of the "kylogcfg" "messages" table. */
#define MESSAGE_REMOVED 0
#define MESSAGE_ADDED 1
#define MESSAGE_PRODUCTS 2
#define MESSAGE_ORIGINATORS 3
#define MESSAGE_ORIGINATOR_SETTINGS 4
#define MESSAGE_HOST_WIDE 5
#define MESSAGE_DELETE_REFUSED 6
#define MESSAGE_LOG_SET_SETTINGS 7
#define MESSAGE_LOG_SETS 8
#define MESSAGE_STORE_SOUND 9
#define MESSAGE_PROBLEMS_FOUND 10
#define MESSAGE_PROBLEM_AT_LINE 11
#define MESSAGE_PROBLEM 12
#define MESSAGE_WOULD_ADD 13    /* the closing messages of a dry run */
#define MESSAGE_WOULD_REMOVE 14
#define MESSAGE_WOULD_DELETE 15
#define MESSAGE_NOTHING_WOULD_CHANGE 16
#define MESSAGE_FILE_SOUND 17  /* --check --config of a file without problems */
#define MESSAGE_MORE_PROBLEMS 18 /* --check: the problems of a file that the text leaves out */
/* --apply, from 40 on: a fault of the document at a place, the refusal, and the change report. */
#define MESSAGE_DOCUMENT_PROBLEM 40
#define MESSAGE_DOCUMENT_REFUSED 41
#define MESSAGE_REGISTERED 42
#define MESSAGE_REGISTERED_AGAIN 43
#define MESSAGE_UNREGISTERED 44
#define MESSAGE_ORIGINATOR_ADDED 45 /* 45 to 48 for an originator, 49 to 52 the same for a log set */
#define MESSAGE_ORIGINATOR_SET 46
#define MESSAGE_ORIGINATOR_UNSET 47
#define MESSAGE_ORIGINATOR_REMOVED 48
#define MESSAGE_LOG_SET_ADDED 49
#define MESSAGE_HOST_WIDE_SET 53
#define MESSAGE_HOST_WIDE_UNSET 54
#define MESSAGE_APPLIED 55
#define MESSAGE_ALREADY_HELD 56
#define MESSAGE_WOULD_APPLY 57
#define MESSAGE_WOULD_CHANGE_NOTHING 58
/* --export: the store changed at every attempt, or a product could not be read. */
#define MESSAGE_EXPORT_UNSTEADY 59
#define MESSAGE_EXPORT_STOPPED 60

/* What follows kinds in a call of PrintMessage: one letter for each argument, in order,
 * 't' a UTF-16 text (const UChar *) and 'n' an id (uint64_t). The library reads exactly
 * these, whatever a catalogue's text asks for. */
#define NO_ARGS ""
#define TEXT_ARG "t"
#define ID_ARG "n"
#define TWO_IDS "nn"
#define TEXT_AND_ID "tn"
#define TWO_TEXTS "tt"
#define TEXT_ID_TEXT "tnt"
#define THREE_TEXTS "ttt"
#define ID_AND_TEXT "nt"
#define TWO_IDS_TEXT "nnt"
#define ID_TWO_TEXTS "ntt"
#define TWO_TEXTS_AND_ID "ttn"

/* Returns code in every case. */
int PrintMessage(UFILE *stream, const char *bundleName, int code, const char *tableName, const char *kinds, ...);
int LoadResourceBundle(const char *programPath);
void DisplayArgs(int level, unsigned char withBanner);
void DisplayVersion(void);

/* A user's text (a path, key, value or name, from the command line or from a file) as a
 * message argument: as ShownText shows it (shown.h), in UTF-16, cut to its first
 * MESSAGE_TEXT_UNITS code units without splitting a character or an escape. */
void CutToMessageText(const char *word, UChar (&text)[MESSAGE_TEXT_UNITS + 1]);
/* A user's word of any length as a message argument, shown as ShownText shows it; release
 * it with free. */
UChar *WholeMessageText(const char *word);

/* The text of a library status as a message argument; release it with free. */
UChar *LibraryStatusText(int status);
/* Why a line of a store file is bad (a BRELLOG_FAULT_*), naming its key where it has
 * one, from the "kylogcfg" "linefaults" table, as a message argument; release it with free. */
UChar *LineFaultText(int fault, const char *key);
/* Why a place of a state document is refused (a FAULT_* of state_document.h), with its
 * detail, from the "kylogcfg" "documentfaults" table, as a message argument; release it with free. */
UChar *DocumentFaultText(int fault, const char *detail);
/* Why a call of the library failed, as brelLogLastFailure told it right after the call:
 * the file or folder (path empty when it said nothing), a BRELLOG_REASON_* and its detail. */
typedef struct LibraryFailure {
    std::string path;
    int reason;
    uint64_t detail;
} LibraryFailure;
/* What the library says of the failure of its last call; ask before any other call, since
 * each call (a message printed through the catalogue too) clears it. */
LibraryFailure LastLibraryFailure(void);
/* The line that says which file or folder a failure was about and why, from the "kylogcfg"
 * "failures" table, as ssh's StrictModes says it ("bad ownership or modes for /home/svc/conf:
 * writable by group staff"); nothing when the failure names no path. Its path, and the
 * user and group names, are shown escaped. */
void PrintFailure(UFILE *stream, const LibraryFailure &failure);
/* A library status, from the "brellog" "errorcodes" table; after it the line that names the
 * file or folder the library's last call failed on, where it names one, and the tool's advice
 * on it from the "kylogcfg" "statusadvice" table when that has the status; returns the status. */
int PrintLibraryStatus(UFILE *stream, int status);
/* The same for a status met earlier in the run, with what the library said of it then. */
int PrintLibraryStatusOf(UFILE *stream, int status, const LibraryFailure &failure);
/* A tool error without arguments; returns its number. */
int PrintToolCode(UFILE *stream, int code);
/* A tool error on standard output whose one argument is a setting's key. */
void PrintKeyMessage(int code, const char *key);
/* A message of the "messages" table without arguments, on standard output. */
void PrintHeading(int number);
/* Keeps the reason when the last write of standard output or standard error failed; the
 * first reason of each is the one FinishOutput tells. */
void NoteOutputFailure(FILE *stream);
/* The end of the run's output, as GNU tools' close_stdout does it: both streams flushed
 * and closed, and a failed write or close of either made the run's failure. The status
 * stays as it is when it already is one, else (0, or an apply's KYLOG_STATUS_CHANGED)
 * becomes KYLOG_ERR_OUTPUT_FAILED. */
int FinishOutput(int status);
/* 0x80010 with the whole originator name that followed --orgid (oName). */
void PrintUnknownOriginator(void);

#endif
