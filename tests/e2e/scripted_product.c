/* A product as the end-to-end tests drive it: linked against the library, it reads one
 * command a line from standard input and answers each with one line on standard output,
 * so that a test decides what it does and when while other processes work on the store.
 * Between two commands it only waits: it never calls brelLog_cleanup unless told.
 *   read P O       -> "read STATUS DEBUG DIAG"  (the record is kept for the next write)
 *   write P O D    -> "write STATUS"  the record last read, with DebugLevel D
 *   begin          -> "begin STATUS"  brelLogBeginChanges
 *   commit         -> "commit STATUS" brelLogCommitChanges
 *   cleanup        -> "cleanup STATUS"
 * It ends at the end of its input, exit 0 (2 for a line it does not know).
 * SPDX-License-Identifier: MIT */
#include <stdio.h>
#include <string.h>

#include <brellog.h>

int main(void) {
    LogCfg record;
    char line[256];
    memset(&record, 0, sizeof record);
    setvbuf(stdout, NULL, _IOLBF, 0);
    while (fgets(line, sizeof line, stdin) != NULL) {
        unsigned long long product = 0, originator = 0;
        int level = 0;
        if (sscanf(line, "read %llu %llu", &product, &originator) == 2) {
            brelLogFreeCfg(&record);
            int status = brelLogReadCfg(product, originator, &record);
            printf("read %d %d %d\n", status, record.debugLevel, record.diagnosticLevel);
        } else if (sscanf(line, "write %llu %llu %d", &product, &originator, &level) == 3) {
            int status = brelLogCfgSetDebugLevel(&record, level);
            if (status == BRELLOG_OK) status = brelLogWriteCfg(product, originator, &record);
            printf("write %d\n", status);
        } else if (strcmp(line, "begin\n") == 0) {
            printf("begin %d\n", brelLogBeginChanges());
        } else if (strcmp(line, "commit\n") == 0) {
            printf("commit %d\n", brelLogCommitChanges());
        } else if (strcmp(line, "cleanup\n") == 0) {
            printf("cleanup %d\n", brelLog_cleanup(0));
        } else {
            return 2;
        }
    }
    brelLogFreeCfg(&record);
    return 0;
}
