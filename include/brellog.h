/* The logging framework's C interface: the configuration store, the product
 * registry, the host-wide settings and the message catalogues. Every call
 * returns an int status (BRELLOG_OK is success) unless its comment says otherwise.
 *
 * No call throws or aborts its caller: a fault inside the library is returned as
 * BRELLOG_INTERNAL_ERROR, and running out of memory as BRELLOG_NO_MEMORY.
 *
 * Who frees what. Each call below that hands out a pointer says which of these it is:
 *  - the caller's, to be freed with the partner the call names (brelLogFree for a
 *    brelLogMalloc block, free for a malloc block, brelLogResFreeErrorMessage for a
 *    message, brelLogResCloseResourceBundle for a catalogue handle);
 *  - the library's until brelLog_cleanup (or, where said, until the next call of the
 *    same kind): the caller never frees it and does not use it after that;
 *  - a record's pointer members: allocated by the library inside a record, released
 *    with brelLogFreeCfg once the caller is done with the record.
 * brelLog_cleanup is the last call of a run: afterwards no pointer of the second kind is
 * valid, while the caller's own blocks stay the caller's.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_BRELLOG_H
#define BRELLOG_BRELLOG_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "logcfg.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version. A product built against this header may test what it has at build
 * time (#if BRELLOG_VERSION_NUMBER >= 30500) and what the library it runs with has with
 * brelLogVersionNumber(): every call and layout of a version stays in each later one of the
 * same major version, the number of libbrellog.so's SONAME. */
#define BRELLOG_VERSION_MAJOR 3
#define BRELLOG_VERSION_MINOR 5
#define BRELLOG_VERSION_PATCH 0
#define BRELLOG_VERSION_NUMBER (BRELLOG_VERSION_MAJOR * 10000 + BRELLOG_VERSION_MINOR * 100 + BRELLOG_VERSION_PATCH)
/* The version of the library running: BRELLOG_VERSION_NUMBER as it was built, and its text
 * ("3.5.0"), the library's for the whole process. Since 3.5. */
int brelLogVersionNumber(void);
const char *brelLogVersion(void);

/* Statuses. None of them falls in 0x80000..0x8ffff, which belongs to the tools. */
#define BRELLOG_OK 0
#define BRELLOG_NO_RECORD 6          /* no record stored yet: defaults delivered */
#define BRELLOG_NO_CATALOGUE 8       /* no message catalogue could be opened */
#define BRELLOG_INVALID_ARGUMENT 20  /* null pointer, empty name, bad id */
#define BRELLOG_NO_PRODUCT 21        /* the product is not registered */
#define BRELLOG_TOO_LONG 22          /* a text exceeds the capacity of its member */
#define BRELLOG_BAD_VALUE 23         /* a value the store cannot hold */
#define BRELLOG_STORE_LOCKED 24      /* another process holds the store */
#define BRELLOG_READ_FAILED 25       /* a store file could not be read */
#define BRELLOG_WRITE_FAILED 26      /* a store file could not be written */
#define BRELLOG_CORRUPT_FILE 27      /* a store file cannot be parsed */
#define BRELLOG_NOT_CONFIG_FILE 28   /* an existing file is not a configuration file */
#define BRELLOG_TOO_MANY_RECORDS 29  /* more records than the caller's capacity */
#define BRELLOG_NO_MEMORY 30
#define BRELLOG_UNKNOWN_SETTING 31   /* a setting id the record cannot hold */
#define BRELLOG_READ_ONLY 32         /* the store may only be read by this user */
#define BRELLOG_PATH_IN_USE 33       /* the path is registered for another product */
#define BRELLOG_NO_PATH 34           /* the product has no configuration path */
#define BRELLOG_UNSAFE_PATH 35       /* a user other than root and this one could change the file */
#define BRELLOG_BAD_NAME 36          /* a product name that is empty, a number or holds a control character */
#define BRELLOG_NAME_IN_USE 37       /* a product name that another product has */
#define BRELLOG_FILE_MISSING 38      /* a registered configuration file does not exist */
#define BRELLOG_NOT_REGULAR_FILE 39  /* a path names a folder, a device or another non-file */
#define BRELLOG_SHARED_NAME 40       /* an originator name that another product's originator has */
#define BRELLOG_FILE_CHANGED 41      /* a file changed while the library worked with it: nothing was written */
#define BRELLOG_NOT_DURABLE 42       /* a file was replaced, but whether the change survives a crash is not known */
#define BRELLOG_INTERNAL_ERROR 43    /* the library met a fault of its own; nothing is known to have changed */
#define BRELLOG_TOO_LARGE 44         /* a file is larger than BRELLOG_MAX_FILE_SIZE (256 MiB by default): not read */
#define BRELLOG_NOT_SET 55           /* the host-wide setting is not set */
#define BRELLOG_LOGSET_STORED 61     /* 0x3d: brelLogWritelogSetCfg stored the record */

/* The text of a status in the process's language, for a product to show: what happened
 * and what to do, from the library's own catalogue ("brellog", found as
 * brelLogResOpenULResourceBundle finds it, in the locale of the environment; ICU's default
 * locale) and in ICU's default codepage; the English text built into the library when no
 * catalogue can be opened. The first call reads the catalogue and makes every status's
 * text; the caller sets up nothing. Any int is taken: 0 has a text, and a number that is
 * no status of the library gets one that names it. The text is the library's for the
 * whole process (brelLog_cleanup does not end it) and the same at every call; it has no
 * length limit. Like every call that uses the catalogues, the first one fixes the store's
 * folder (see brelLogSetStoreFolder). Since 3.5. */
const char *brelLogStatusText(int status);

/* Kinds of brelLogGetIdFromName. */
#define BRELLOG_KIND_PRODUCT 263
#define BRELLOG_KIND_ORIGINATOR 264
#define BRELLOG_ID_NOT_FOUND UINT64_MAX

#define BRELLOG_DEFAULT_ORIGINATOR 112

/* Capacity in bytes that RolloverModeEnumToSettingString may write. */
#define BRELLOG_ROLLOVER_TEXT_SIZE 256

/* ---- why a file or folder was refused ----
 * After a call of this thread that failed, brelLogLastFailure tells which file or folder
 * the failure was about and why, where the step that failed knew it: the walk of a path
 * (the component it refused), the read of a file, its parse, or the write of a file.
 * Every call clears it as it starts (brelLogLastFailure itself excepted), and a call that
 * succeeds leaves nothing, so ask right after the call that failed: a message printed
 * through the catalogue calls is a call too.
 *
 *   int status = brelLogReadCfg(product, originator, &record);
 *   const char *path; int reason; uint64_t detail;
 *   if (status != BRELLOG_OK && brelLogLastFailure(&path, &reason, &detail) == BRELLOG_OK && path)
 *       ... copy path before the next call ...
 *
 * The path names the component as the walk reached it, links replaced by their targets:
 * its bytes may come from another user's names, so show it escaped. The reasons, and what
 * *detail holds for each: */
#define BRELLOG_REASON_NONE 0            /* nothing to say: *path is null */
#define BRELLOG_REASON_OWNER 1           /* it belongs to a user the rule does not allow there: the uid */
#define BRELLOG_REASON_GROUP_WRITABLE 2  /* its group may write it: the gid */
#define BRELLOG_REASON_OTHERS_WRITABLE 3 /* every user may write it */
#define BRELLOG_REASON_HARD_LINKS 4      /* a file with more than one link in a folder that another user
                                            owns or may write (it may be someone else's file): the count */
#define BRELLOG_REASON_LINK_BACK 5       /* a way that passed into another user's things leads on to
                                            things of someone else (root's, say): that owner's uid */
#define BRELLOG_REASON_TOO_MANY_LINKS 6  /* more symbolic links on the way than the limit: the limit (40) */
#define BRELLOG_REASON_NOT_FOLDER 7      /* a component that must be a folder is none */
#define BRELLOG_REASON_MISSING 8         /* it, or a folder on the way to it, does not exist */
#define BRELLOG_REASON_NOT_REGULAR 9     /* a folder, FIFO, device or socket where a regular file belongs */
#define BRELLOG_REASON_LEASED 10         /* another process holds a lease on it: it cannot be opened
                                            without waiting, and the library never waits on a file */
#define BRELLOG_REASON_TOO_LARGE 11      /* larger than the limit: the limit in bytes */
#define BRELLOG_REASON_SYSTEM 12         /* the system refused an operation on it: the errno */
#define BRELLOG_REASON_DAMAGED 13        /* its text cannot be parsed: the first bad line */
/* BRELLOG_OK always (BRELLOG_INVALID_ARGUMENT for a null pointer); *path is null and
 * *reason BRELLOG_REASON_NONE when there is nothing to say. The path is the library's until
 * the next call of this thread. */
int brelLogLastFailure(const char **path, int *reason, uint64_t *detail);

/* ---- catalogue ---- */
typedef struct BrelLogResBundle *BrelLogResHandle;

/* locale: null for the environment's; programPath: the program's own path.
 * Opens the "kylogcfg" and the "brellog" bundle, each taken with its root.res from the
 * first of these folders where that root passes: the host-wide
 * "LoggingTools.L10nResourceDir" when it is set, then <program dir>/../share/brellog3/resources,
 * then the installed data folder. The folders are walked in this order, each once and only
 * while a bundle still lacks its root. A folder counts for a bundle only when it, every
 * folder on the way to it and that bundle's folder belong to root or the running user and
 * no one else may write them, and the root is a regular file of root or the running user
 * that no one else may write and whose structure holds; a folder that fails is passed
 * over for that bundle, so a bad setting never shuts the administrator out. When a bundle
 * comes from the host-wide folder, its root in the first shipped folder where it passes is
 * read too (it says what every message takes). A bundle's translations of the locale (and
 * its parents) are read at its first message, from the folder its root came from and under
 * the same rule; when one fails, that bundle speaks from its root. ICU reads the checked
 * bytes from memory and never opens a catalogue file itself; to that end the call makes
 * ICU look in its data packages before single files (udata_setFileAccess(UDATA_PACKAGES_FIRST)).
 * The open needs only the library's own bundle, so a product installed without the tool
 * finds its texts: BRELLOG_NO_CATALOGUE when no folder's "brellog" root passes; without a
 * "kylogcfg" root its messages are ones the handle lacks. *bundle is written on success
 * only; the handle is the caller's until brelLogResCloseResourceBundle. Never takes the
 * store's lock. */
int brelLogResOpenULResourceBundle(const char *locale, const char *programPath,
                                   BrelLogResHandle *bundle);
/* Sets *text to a text in ICU's default codepage that the caller frees with
 * brelLogResFreeErrorMessage; it is set with BRELLOG_OK and BRELLOG_NO_CATALOGUE, and
 * null with every other status. kinds names
 * the arguments that follow in args, one letter each, in order: 't' a const UChar * text
 * (UTF-16, zero-terminated) for a {n} placeholder, 'n' a uint64_t for {n,number}; null or
 * "" for none (the placeholders then stay as written). The arguments are read as the
 * caller names them, never as the text asks: a text that asks for others is not used.
 * The shipped English catalogue is the reference for every message: another catalogue's
 * text (a translation, a host-wide folder) is used only when each of its placeholders is
 * one of the reference's. BRELLOG_NO_CATALOGUE with a null bundle (the text is bundleName
 * itself), a message the catalogue lacks or one that cannot be formatted (the text names
 * bundle, table and number); BRELLOG_INVALID_ARGUMENT for a kind other than 't' and 'n'.
 * With a null text nothing is formatted and nothing read, not even a translation: BRELLOG_OK
 * when the root of bundleName that the handle opened has the message, BRELLOG_NO_CATALOGUE
 * when it does not (a null bundle included). */
int brelLogResFormatMessage3(BrelLogResHandle bundle, const char *bundleName, const char *tableName,
                             int64_t code, const char *kinds, char **text, va_list args);
/* The same for a caller that does not name its arguments (hasArgs 1): they are read as the
 * shipped English message takes them; with hasArgs 0, or with no shipped message, nothing
 * is read and the placeholders stay as written. */
int brelLogResFormatMessage2(BrelLogResHandle bundle, const char *bundleName,
                             const char *tableName, int64_t code, int hasArgs,
                             char **text, va_list args);
/* Frees a text of brelLogResFormatMessage2 or 3; null is ignored. */
void brelLogResFreeErrorMessage(char *text);
/* Frees the handle; every text formatted with it stays valid until it is freed itself. */
int brelLogResCloseResourceBundle(BrelLogResHandle bundle);

/* ---- end of use: releases everything the library handed out to the calling thread ----
 * and ends a unit that this thread left open, without writing it. When no other thread is
 * using the library, it also lets go of every file it holds, the store's location and the
 * change mode, so that the next call starts afresh. A thread that ends without it is
 * treated as if it had called it. */
int brelLog_cleanup(int flags);

/* ---- threads, locks, units and snapshots ----
 * Every call may be made from any thread; the library runs them one at a time, under one
 * mutex of the process. A thread uses the library from its first call until its
 * brelLog_cleanup or its exit (which counts as its brelLog_cleanup and, like a call, waits
 * for a unit of another thread to end).
 *  - What a call hands out "until brelLog_cleanup" (records, names, texts, lists, the piece
 *    of a log set walk) belongs to the calling thread: it stays valid until that thread's
 *    brelLog_cleanup or exit, whatever other threads do, and "the next call of the same
 *    kind" means the next of that thread.
 *  - What holds for the process (the store's location, the change mode and the changes it
 *    keeps, the verdicts of the paths' walks, the files held) holds until the
 *    brelLog_cleanup of the last thread that uses the library.
 *  - A unit belongs to the thread that began it: until its commit, or that thread's
 *    brelLog_cleanup or exit (which end it unwritten), every call of another thread waits.
 *  - A snapshot belongs to its thread; a commit by another thread of the process ends it as
 *    one by another process does.
 *  - A change outside a unit is checked against the version that the process read last,
 *    by whichever thread: threads that read and write the same record decide in a unit.
 *
 * Reads take no lock: the library replaces every file whole, so a read sees one whole
 * version of each file, and a commit writes a product's file before the registration that
 * names it and removes it after that registration is gone. A process that only reads never
 * makes another wait, however long it goes without brelLog_cleanup. A file read in one call
 * is looked at again in the next and read anew when it changed.
 *
 * Without a unit every change stands alone: it takes the store's exclusive lock (waiting up
 * to BRELLOG_LOCK_TIMEOUT seconds, default 10, then BRELLOG_STORE_LOCKED) for that call
 * only and is on disk when the call returns. A record write (brelLogWriteCfg,
 * brelLogWritelogSetCfg) is written over the version of the product's file that this
 * process read last: when the file is no longer that version, the write is refused with
 * BRELLOG_FILE_CHANGED and that version is let go, so that the caller reads the record
 * again, decides again and repeats the write. The other changes (registration, removals,
 * host-wide settings) read what they change under the lock within their call. */

/* Begins a unit of changes: takes the store's exclusive lock for this process (waiting as
 * above) and holds it until brelLogCommitChanges or brelLog_cleanup. In the unit every file
 * is looked at on disk at its first use and then held; every change is kept in memory, and
 * every later read sees it. A unit belongs to the thread that began it: other threads'
 * calls wait until it ends. BRELLOG_INVALID_ARGUMENT when this thread has one open;
 * BRELLOG_READ_ONLY when this user may not take the lock or the change mode refuses
 * changes. After BRELLOG_STORE_LOCKED, every change of this thread fails at once with it
 * until its brelLog_cleanup (other threads' changes are not refused so); reads go on. */
int brelLogBeginChanges(void);
/* Commits the unit: checks that every changed file is still the version read (else
 * BRELLOG_FILE_CHANGED, and nothing is written), then writes each changed file once,
 * atomically and durably, in this order: product files created or changed, the registry,
 * the host-wide file, then the removals of product files; and ends the unit, releasing the
 * lock. A file that the changes leave as it was is not written. With
 * BRELLOG_CHANGES_DRY_RUN nothing is written (brelLogGetChanges shows what would be); with
 * BRELLOG_CHANGES_RECORD the texts before and after are kept. Returns the first failure:
 * files written before it stay written, nothing after it is written (a file replaced whose
 * folder could not be synced, BRELLOG_NOT_DURABLE, counts as written and the rest follow).
 * BRELLOG_INVALID_ARGUMENT when this thread has no unit open. */
int brelLogCommitChanges(void);
/* A snapshot: every read of this thread between the two calls sees one committed state of
 * the whole store, without any lock. The beginning waits while a commit is in progress
 * (bounded by the lock timeout: BRELLOG_STORE_LOCKED); the end returns BRELLOG_FILE_CHANGED
 * when a commit landed meanwhile, and the caller reads again. BRELLOG_INVALID_ARGUMENT for a
 * second beginning, an end without one, and a snapshot within this thread's unit. The
 * store's lock file must lie on a file system that keeps nanosecond times (ext4, xfs,
 * btrfs, tmpfs). */
int brelLogBeginSnapshot(void);
int brelLogEndSnapshot(void);

/* ---- previews: what the changes of a run do with the files ---- */
#define BRELLOG_CHANGES_WRITE 0   /* write them (the default) */
#define BRELLOG_CHANGES_RECORD 1  /* write them, and keep each file's text before and after */
#define BRELLOG_CHANGES_DRY_RUN 2 /* keep the texts and write, create and remove nothing; later
                                     calls read a changed file as it would have been written */
#define BRELLOG_CHANGES_REFUSED 3 /* refuse every change with BRELLOG_READ_ONLY, so that the run
                                     can neither write nor wait */
/* Holds for the whole process, every thread's changes, until the brelLog_cleanup of the last
 * thread that uses the library; BRELLOG_INVALID_ARGUMENT for any other mode. A change made
 * without a unit is a unit of its own, committed by the same rules. */
int brelLogSetChangeMode(int mode);
/* One file that the run changed (or, in a dry run, would change). */
typedef struct BrelLogFileChange {
    const char *path;
    const char *before;  /* null when the file did not exist */
    size_t beforeLength;
    const char *after;   /* null when the file is removed */
    size_t afterLength;
} BrelLogFileChange;
/* The files that the process's commits wrote (in a dry run: would write) since the mode was
 * set to keep them, in the order first changed, each with its text before the run's first change and
 * after its last; a file changed back to what it was is left out. The list and every text it points to are
 * the library's until the next brelLogGetChanges or brelLog_cleanup. */
int brelLogGetChanges(const BrelLogFileChange **changes, uint64_t *count);

/* ---- backups: a copy of each file before a commit replaces or removes it ---- */
/* With on 1, every commit of this run first copies the version read of each file that it
 * replaces or removes (product files, the registry and the host-wide file) into a new file
 * beside it, and only then replaces or removes the file; on 0 stops it. The copy is made in
 * the folder that the library's walk of the file's path reached and holds, never by a path:
 * a folder swapped for a link after the walk gets no copy and no write. It is created with
 * O_CREAT|O_EXCL|O_NOFOLLOW, written from the text the library read (the file is not read
 * again), given the file's owner, group and mode, and synced; the folder's sync after the
 * rename makes both lasting. Its name is ".NAME.YYYYMMDDTHHMMSS.NNNNNN.brellog-backup": NAME
 * the file's name, then the time of the copy in UTC to the second and its microseconds,
 * counted on while a name is taken, so that no copy is made over another and the copies of
 * one file sort by time; the library never removes one. A file that did not exist gets no
 * copy, nor does a file that the commit does not write, and a dry run
 * (BRELLOG_CHANGES_DRY_RUN) makes none. When a copy cannot be made, the commit stops there
 * with its status (BRELLOG_WRITE_FAILED, BRELLOG_READ_ONLY, or BRELLOG_FILE_CHANGED for a
 * file that is no longer the version read) and that file is not touched, as with any
 * failed write. Holds until brelLog_cleanup; BRELLOG_INVALID_ARGUMENT for another value of
 * on, and for a change of the setting while this thread has a unit open (asking for what
 * is set already is no change). */
int brelLogSetBackups(int on);
/* One copy made: the file's path as brelLogGetChanges names it, and the copy's path (the
 * file's folder as the walk named it, and the copy's name there). */
typedef struct BrelLogBackup {
    const char *path;
    const char *backup;
} BrelLogBackup;
/* The copies that this run's commits made, in the order made. The list and its texts are
 * the library's until the next brelLogGetBackups or brelLog_cleanup. */
int brelLogGetBackups(const BrelLogBackup **backups, uint64_t *count);

/* ---- the whole store's check ---- */
/* Why a line of a file is bad (BrelLogProblem.fault); 0 for a problem of no one line. */
#define BRELLOG_FAULT_OUTSIDE_SECTION 1 /* a key line before any section's header */
#define BRELLOG_FAULT_NOT_A_KEY_LINE 2  /* neither blank, comment, header nor Key = Value */
#define BRELLOG_FAULT_BAD_HEADER 3      /* a header of no kind the file holds, or a bad id or name */
#define BRELLOG_FAULT_SECTION_TWICE 4   /* a second section of one record */
#define BRELLOG_FAULT_UNKNOWN_KEY 5     /* a key the section does not have (the file still reads) */
#define BRELLOG_FAULT_KEY_TWICE 6       /* a key given twice in one section */
#define BRELLOG_FAULT_BAD_VALUE 7       /* a value its key cannot take */
#define BRELLOG_FAULT_BAD_QUOTING 8     /* a quoted value that does not decode, or text after its quote */
#define BRELLOG_FAULT_NUL_BYTE 9        /* a NUL byte in the line */
/* No bad line: the problems of a file past the first BRELLOG_CHECK_KEPT_PER_FILE were left
 * out of the list; line is how many, status that of the first of them. */
#define BRELLOG_FAULT_LEFT_OUT 10
/* At most this many problems of one file are listed. A file that another user writes may
 * hold millions of bad lines, and a list of them all would cost more than the file. */
#define BRELLOG_CHECK_KEPT_PER_FILE 1000
typedef struct BrelLogProblem {
    int status;       /* what is wrong, as a status of the "brellog" catalogue */
    const char *path; /* the file or folder it concerns */
    uint64_t line;    /* its line in that file; 0 where none can be named */
    int fault;        /* for a bad line, why (BRELLOG_FAULT_*); else 0 */
    const char *key;  /* the key that a bad key line names; null for others */
} BrelLogProblem;
/* Reads the registry, the host-wide file and every registered product's file as they are
 * on disk, without the lock, and changes nothing: each bad line with its fault (status
 * BRELLOG_CORRUPT_FILE, or BRELLOG_UNKNOWN_SETTING for an unknown key), a file that is
 * missing, unreadable, not a regular file or refused by the trust rule, a file registered
 * for two products, and an originator name that two products use, in the order found. Of
 * each file the first BRELLOG_CHECK_KEPT_PER_FILE problems are listed; after all of them
 * comes, for each file that has more, one problem of fault BRELLOG_FAULT_LEFT_OUT that says
 * how many were left out (a program built against the header of 3.4 gets the problems
 * listed alone). *products is the number of registered products. The list and every path
 * and key in it belong to the library until the next check or brelLog_cleanup; the caller
 * frees none of them. */
int brelLogCheckStore(const BrelLogProblem **problems, uint64_t *count, uint64_t *products);
/* The same check of one product's configuration file, registered or not, read as the
 * library reads a product's file (the trust rule included); nothing is locked or changed.
 * The list is owned as brelLogCheckStore's is, and replaces it. */
int brelLogCheckProductFile(const char *path, const BrelLogProblem **problems, uint64_t *count);

/* Why the file of the problem at index of this thread's last check's list could not be read,
 * as brelLogLastFailure tells it for a call: BRELLOG_OK, with *path null and *reason
 * BRELLOG_REASON_NONE for a problem of no such kind (a bad line, a file registered twice);
 * BRELLOG_INVALID_ARGUMENT for a null pointer or an index past the list. The path is the
 * library's as the list is. */
int brelLogProblemFailure(uint64_t index, const char **path, int *reason, uint64_t *detail);

/* ---- numbers ---- */
/* Reads the digits of base 8, 10 or 16 at the start of text, up to the first other
 * character, as the library reads the numbers of its files: no blank, sign or prefix, and
 * whatever the locale. *value is their number and *end points past them. BRELLOG_OK;
 * BRELLOG_BAD_VALUE when text starts with no digit (*end is text); BRELLOG_TOO_LONG when
 * the digits exceed 64 bits; BRELLOG_INVALID_ARGUMENT for another base or a null pointer. */
int brelLogReadDigits(const char *text, int base, uint64_t *value, const char **end);

/* ---- names, memory ---- */
/* The id of a product (kind BRELLOG_KIND_PRODUCT) or originator (BRELLOG_KIND_ORIGINATOR)
 * named by a number or by a name; BRELLOG_ID_NOT_FOUND when nothing has the name, and
 * when the lookup fails (brelLogLookUpId tells why). Never takes the lock. */
uint64_t brelLogGetIdFromName(const char *name, int kind);
/* The same, with the status of the lookup: *id is BRELLOG_ID_NOT_FOUND when the name names
 * nothing (status 0), and a status such as BRELLOG_CORRUPT_FILE when the lookup met a
 * registry or a product file it cannot read. */
int brelLogLookUpId(const char *name, int kind, uint64_t *id);
/* A block the caller owns and frees with brelLogFree; null when memory runs out. A size
 * of 0 still gives a block. */
void *brelLogMalloc(size_t size);
/* Frees a brelLogMalloc block, or a block that a call says is one; null is ignored. */
void brelLogFree(void *pointer);

/* ---- enumerations ----
 * Each fills the caller's array of the capacity given and sets *count to the number it
 * stored, never more than capacity. All of them answer for capacity the same way:
 *  - everything it finds fits: all of it is delivered, BRELLOG_OK;
 *  - it finds more than capacity: BRELLOG_TOO_MANY_RECORDS, *count is 0 and nothing is
 *    written to the array;
 *  - the array is null (capacity must then be 0): nothing is delivered, and *count is the
 *    number that a call with enough capacity would deliver now, BRELLOG_OK. Another
 *    process may add to the store before the call that follows, which then answers
 *    BRELLOG_TOO_MANY_RECORDS again.
 * With any other failure, *count is 0. */
/* The ids of the product's originators, in the order of its file. */
int brelLogGetAllOriginators(uint64_t productId, uint64_t *ids, uint64_t capacity,
                             uint64_t *count);
/* The names of the product's log sets, in the order of its file; they are the library's
 * until brelLog_cleanup. Cheaper than the records when only the names are needed. */
int brelLogGetAllLogSets(uint64_t productId, char **names, uint64_t capacity, uint64_t *count);
/* The registered products' ids, and (when names is not null, an array of the same
 * capacity) their registered names, each null when the product has none. The names are
 * the library's until brelLog_cleanup. */
int brelLogGetAllProductsEx(uint64_t *ids, uint64_t capacity, uint64_t *count,
                            char **names);
/* The same, and (when paths is not null, an array of the same capacity) each product's
 * configuration path, null for a registration without one; names may be null. Ids, names and
 * paths come from one read of the registry, so a listing of every product with its file
 * costs one enumeration instead of one GetProductCfgPath each. The texts are the library's
 * until brelLog_cleanup. Since 3.5. */
int brelLogGetAllProductPaths(uint64_t *ids, uint64_t capacity, uint64_t *count, char **names,
                              char **paths);
/* Pointers to the product's records, originators and log sets, in the order of its file.
 * The records, their pointer members and their log set names are the library's until
 * brelLog_cleanup: the caller neither frees a record nor needs to release it. */
int brelLogReadProdIDCfg(void *reserved, uint64_t productId, uint64_t capacity,
                         LogCfg **records, uint64_t *count);
/* Pointers to the originator records of every product (never a log set's). Each record
 * is the library's until brelLog_cleanup; the caller may release its pointer members
 * with brelLogFreeCfg when done with it, and never frees the record itself. */
int brelLogReadAllCfg(void *reserved, uint64_t capacity, LogCfg **records,
                      uint64_t *count);
/* Unlike the enumerations above, the names of the product's log sets in pieces, for a
 * listing that holds one piece at a time however many there are: at most capacity names (capacity > 0) from position first,
 * 0 being the first in the order of its file; *count is how many were stored, fewer than
 * capacity only when the last name is among them (0 when first is past it). A walk that
 * starts at 0 reads the file; each piece that goes on from where the one before ended
 * comes from that same version of it, even when another process replaces the file
 * meanwhile, so the pieces together list one version. The names are the library's until
 * the next call of brelLogGetLogSetsFrom (whose piece replaces them) or brelLog_cleanup.
 * It fails as the others do, with *count 0; BRELLOG_INVALID_ARGUMENT without an array. */
int brelLogGetLogSetsFrom(uint64_t productId, uint64_t first, char **names, uint64_t capacity,
                          uint64_t *count);
int IsDefaultOriginator(uint64_t originatorId);

/* ---- records ----
 * A read fills every member of the caller's record, also when it fails after the
 * arguments were checked (BRELLOG_NO_RECORD delivers the defaults). The pointer members it
 * sets (l10nLib, l10nResource, l10nResourceDir, fileName and the oid...Logging texts) are
 * the library's allocations: the caller releases them with brelLogFreeCfg after the
 * record's last use, and never frees or replaces one itself. A log set record's
 * logSetName is the library's until brelLog_cleanup and is not released by brelLogFreeCfg. */
int brelLogReadCfg(uint64_t productId, uint64_t originatorId, LogCfg *record);
int brelLogReadlogsetCfg(uint64_t productId, const char *logSetName, LogCfg *record);
int brelLogWriteCfg(uint64_t productId, uint64_t originatorId, LogCfg *record);
/* Returns BRELLOG_LOGSET_STORED when the record is stored. */
int brelLogWritelogSetCfg(uint64_t productId, const char *logSetName, LogCfg *record);
/* Releases the pointer members that the library allocated in the record and sets them to
 * null; the record's storage stays the caller's. Safe to call twice, and with null. */
void brelLogFreeCfg(LogCfg *record);

/* ---- per-setting operations ----
 * The record must come from a read (or be cleared to zero). A text given is copied: the
 * caller keeps its own. A text stored in a pointer member frees the one it replaces, and
 * brelLogFreeCfg releases it. */
int brelLogCfgSetDirectory(LogCfg *record, const char *directory, const char *reserved);
int brelLogCfgSetOIDNames(LogCfg *record, const char *names);
int brelLogCfgSetL10nLib(LogCfg *record, const char *library);
int brelLogCfgSetL10nResource(LogCfg *record, const char *resource);
int brelLogCfgSetL10nResourceDir(LogCfg *record, const char *directory);
int brelLogCfgSetDebugLevel(LogCfg *record, int level);
int brelLogCfgSetDiagLevel(LogCfg *record, int level);
int brelLogCfgSetDynaSetting(LogCfg *record, int seconds);
int brelLogCfgEnableLogToStdout(LogCfg *record);
int brelLogCfgDisableLogToStdout(LogCfg *record);
int brelLogCfgEnableLogToStderr(LogCfg *record);
int brelLogCfgDisableLogToStderr(LogCfg *record);
int brelLogCfgEnableLogToOslog(LogCfg *record);
int brelLogCfgDisableLogToOslog(LogCfg *record);
int brelLogCfgSetRolloverMode(LogCfg *record, int mode);
int brelLogCfgSetMaxFileSize(LogCfg *record, uint64_t sizeKB);
int brelLogCfgSetRolloverTime(LogCfg *record, int64_t secondsAfterMidnight);
int brelLogCfgSetRolloverPeriod(LogCfg *record, uint64_t seconds);
int brelLogCfgSetNumberOfLogFiles(LogCfg *record, uint64_t number);
int brelLogCfgSetSyslogIdent(LogCfg *record, const char *ident);
int brelLogCfgSetSyslogOpt(LogCfg *record, int options);
int brelLogCfgSetSyslogFacility(LogCfg *record, int facility);
int brelLogCfgSetLogFilePermissions(LogCfg *record, int64_t mode);
int brelLogCfgEnableLogRecycling(LogCfg *record);
int brelLogCfgDisableLogRecycling(LogCfg *record);
int brelLogCfgEnableAppMsgLogging(LogCfg *record);
int brelLogCfgDisableAppMsgLogging(LogCfg *record);
int brelLogCfgSetLogsetOIDappMsgLogging(LogCfg *record, const char *value);
int brelLogCfgSetLogsetOIDDebugLogging(LogCfg *record, const char *value);
int brelLogCfgSetLogsetOIDDiagLogging(LogCfg *record, const char *value);
int brelLogCfgSetLogsetFilename(LogCfg *record, const char *fileName);
/* Returns the setting to its default; BRELLOG_UNKNOWN_SETTING for an id the record cannot hold. */
int brelLogCfgRemoveSettings(LogCfg *record, int settingId);
/* 1 when the record holds the setting explicitly (as read, or set since), 0 when it has
 * the setting's default. */
int brelLogCfgIsStored(const LogCfg *record, int32_t settingId);

/* ---- setting keys (never touch the store) ---- */
/* The key text of a setting id ("DebugLevel" for BRELLOG_SETTING_DEBUG_LEVEL), owned by
 * the library for the whole process; null for a number that is no setting's id. */
const char *brelLogSettingKey(int32_t settingId);
/* The id of a key, compared exactly; BRELLOG_SETTING_UNKNOWN for any other text. */
int32_t brelLogSettingId(const char *key);

/* ---- conversions ---- */
int SettingStringToRolloverModeEnum(const char *text); /* 0 for "None" and unknown texts */
int strToFacility(const char *name);
/* Writes at most BRELLOG_ROLLOVER_TEXT_SIZE bytes, terminator included. */
int RolloverModeEnumToSettingString(int mode, char *buffer);
/* A text for every int, the library's for the whole process: a known facility's name, or
 * "unknown (N)", the same text at every call with that number. */
const char *facilityToStr(int facility);

/* ---- registry ---- */
int brelLogAddProductCfg(uint64_t productId, const char *names, const char *configPath);
int brelLogRemoveProductCfg(uint64_t productId);
int brelLogRemoveCfg(uint64_t productId, uint64_t originatorId);
int brelLogRemoveLogSetCfg(uint64_t productId, const char *logSetName);
/* The store's folder for this process, ahead of BRELLOG_CONFIG_DIR and under the same trust
 * rule; it holds until the brelLog_cleanup of the last thread that uses the library. Call
 * it before any call that uses the store or the catalogues: BRELLOG_INVALID_ARGUMENT for a
 * null or empty folder, and once the location is fixed. */
int brelLogSetStoreFolder(const char *folder);
/* The store's directory, the library's until brelLog_cleanup; null only when the library
 * could not make it (out of memory). The caller neither frees nor changes it. */
char *GetBrelLogCfgLoc(void);
/* Sets *path to a copy of the product's configuration path that the caller frees with
 * brelLogFree; *path is left as it was when the call fails. */
int GetProductCfgPath(const char *location, uint64_t productId, char **path);
int brelLogDeleteFile(const char *path);

/* ---- host-wide settings ---- */
int brelLogAddJVMPathSetting(const char *path);
int brelLogRemoveJVMPathSetting(void);
/* *buffer is null or a malloc block. On success the call frees it and sets *buffer to a
 * malloc copy of the value, which the caller frees with free; on failure *buffer is left
 * as it was. brelLogCfgGetToolsResDir takes its buffer the same way. */
int brelLogGetJVMPathSetting(char **buffer);
int brelLogCfgSetToolsResDir(const char *directory);
int brelLogCfgRemoveToolsResDir(void);
int brelLogCfgGetToolsResDir(char **buffer);

#ifdef __cplusplus
}
#endif

#endif
