/* The dispatcher: runs the one operation that the validation selected (one that changes the
 * store within a unit of changes, written at its end, each file once), prints the closing
 * success message of additions and removals (in a dry run, what would happen) and the diff
 * of what changed, and turns a run's status into the exit status.
 * SPDX-License-Identifier: MIT */
#include "messages.h"
#include "operations.h"

/* Whether a unit of changes is open: the operation's changes are kept by the library until
 * CommitChanges writes them; and why the unit begun before the parse could not begin. */
static bool unitOpen = false;
static int earlyRefusal = 0;
static LibraryFailure earlyFailure;

static bool ChangesTheStore(int operation) {
    switch (operation) {
    case OP_ADD_PRODUCT:
    case OP_ADD_SETTINGS:
    case OP_REMOVE_PRODUCT:
    case OP_REMOVE_SETTINGS:
    case OP_DELETE:
    case OP_ADD_GLOBAL_SETTINGS:
    case OP_REMOVE_GLOBAL_SETTINGS: return true;
    default: return false;
    }
}

void BeginChangesEarly(void) {
    int status = brelLogBeginChanges();
    unitOpen = status == 0;
    earlyRefusal = status;
    if (status != 0) earlyFailure = LastLibraryFailure();  /* told with the refusal, later */
}

/* Takes the store for the operation: what it reads, decides and changes is one unit. One
 * begun before the parse stands; one refused then is not asked again (it would wait again). */
static int BeginChanges(void) {
    if (unitOpen) return 0;
    if (earlyRefusal != 0) return PrintLibraryStatusOf(hresource.err, earlyRefusal, earlyFailure);
    int status = brelLogBeginChanges();
    if (status != 0) return PrintLibraryStatus(hresource.err, status);
    unitOpen = true;
    return 0;
}

/* Writes what the operation changed, also after a failure part of the way (what was done
 * before it stands, as it would with a write for each record); a failed write is the
 * operation's failure. */
static int CommitChanges(int status) {
    if (!unitOpen) return status;
    unitOpen = false;
    int committed = brelLogCommitChanges();
    if (committed != 0) PrintLibraryStatus(hresource.err, committed);
    return status != 0 ? status : committed;
}

static int RunChosen(void) {
    switch (gArgData.operation) {
    case OP_ADD_PRODUCT:
    case OP_ADD_SETTINGS: return SucceedsWith(InstallConfig(), MESSAGE_ADDED);
    case OP_REMOVE_PRODUCT:
    case OP_REMOVE_SETTINGS: return SucceedsWith(UnInstallConfig(), MESSAGE_REMOVED);
    case OP_DELETE: return DeleteProduct();
    case OP_LIST_PRODUCTS:
    case OP_LIST_ORIGINATORS:
    case OP_LIST_SETTINGS: return ListConfiguration();
    case OP_ADD_GLOBAL_SETTINGS: return HostWideRequest(true);
    case OP_REMOVE_GLOBAL_SETTINGS: return HostWideRequest(false);
    case OP_CHECK: return CheckStore();
    case OP_COMPLETE: return CompleteWords();
    case OP_EXPORT: return ExportState();
    case OP_APPLY: return ApplyState();
    default: return 0; /* OP_LIST left standing: its message is already printed */
    }
}

static int RunOperation(void) {
    if (ChangesTheStore(gArgData.operation)) {
        int status = BeginChanges();
        if (status != 0) return status;
    }
    return CommitChanges(RunChosen());
}

/* The diff follows the messages, also after a failure: what was changed before it is shown.
 * An apply's JSON report holds its diff itself, and a refused apply changed nothing. */
int ConfigureSettings(void) {
    int status = RunOperation();
    bool applyWithoutDiff = gArgData.operation == OP_APPLY && (gArgData.json || status == KYLOG_STATUS_FAILED);
    if (gArgData.showDiff && !applyWithoutDiff) PrintChanges();
    return status;
}

/* A dry run's closing message says what would happen, or that no file would change. */
static int PreviewMessageOf(int message) {
    const BrelLogFileChange *changes = nullptr;
    uint64_t count = 0;
    if (brelLogGetChanges(&changes, &count) == 0 && count == 0) return MESSAGE_NOTHING_WOULD_CHANGE;
    if (message == MESSAGE_ADDED) return MESSAGE_WOULD_ADD;
    return gArgData.operation == OP_DELETE ? MESSAGE_WOULD_DELETE : MESSAGE_WOULD_REMOVE;
}

int SucceedsWith(int status, int message) {
    status = CommitChanges(status);
    if (status == 0) PrintHeading(gArgData.dryRun ? PreviewMessageOf(message) : message);
    return status;
}

/* The parent sees only the low eight bits of an exit status. A library status (below 256)
 * and a tool error 0x80000 + n (as n) pass through that as they are; a status whose low
 * eight bits are all zero would read as success, so it leaves as KYLOG_STATUS_FAILED.
 * KYLOG_STATUS_CHANGED leaves as 2: no library status is 2, and the one tool error
 * numbered 2 (0x80002) is a refusal of the command line, which always exits 1. */
int ExitStatusOf(int status) {
    if (status == 0) return 0;
    int low = status & 0xff;
    return low != 0 ? low : KYLOG_STATUS_FAILED;
}
