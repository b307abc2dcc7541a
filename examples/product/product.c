/* A product's own use of the logging framework's library: it registers itself (a
 * registration that is already there stays as it is), then reads the settings of each
 * of its originators through the library and prints them. A failure is told with the
 * library's own text of its status (brelLogStatusText), in the user's language where the
 * library's catalogue has it and in English where no catalogue is installed.
 * SPDX-License-Identifier: MIT */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <brellog.h>

#if BRELLOG_VERSION_NUMBER < 30500
#error "the example needs libbrellog 3.5 (brelLogStatusText)"
#endif

#define EXAMPLE_PRODUCT 4711
#define MOST_ORIGINATORS 64

static void reportFailure(const char *what, int status) {
    fprintf(stderr, "example: %s failed with status %d: %s\n", what, status, brelLogStatusText(status));
}

static int printOriginator(uint64_t originatorId) {
    LogCfg record;
    memset(&record, 0, sizeof record);
    int status = brelLogReadCfg(EXAMPLE_PRODUCT, originatorId, &record);
    if (status != BRELLOG_OK) return status;
    printf("originator %llu: LogDirectory=%s DebugLevel=%d LogToStdout=%s\n", (unsigned long long)originatorId,
           record.logDirectory, record.debugLevel, (record.outputFlags & LOGCFG_OUT_STDOUT) ? "true" : "false");
    brelLogFreeCfg(&record);
    return BRELLOG_OK;
}

int main(int argc, char **argv) {
    const char *configPath = argc > 1 ? argv[1] : "/etc/example/logging.cfg";
    uint64_t ids[MOST_ORIGINATORS];
    uint64_t count = 0;
    int status = brelLogAddProductCfg(EXAMPLE_PRODUCT, "example", configPath);
    if (status != BRELLOG_OK) reportFailure("the registration", status);
    if (status == BRELLOG_OK) {
        status = brelLogGetAllOriginators(EXAMPLE_PRODUCT, ids, MOST_ORIGINATORS, &count);
        for (uint64_t i = 0; status == BRELLOG_OK && i < count; i++) status = printOriginator(ids[i]);
        if (status != BRELLOG_OK) reportFailure("reading the settings", status);
    }
    brelLog_cleanup(1);
    return status == BRELLOG_OK ? EXIT_SUCCESS : EXIT_FAILURE;
}
