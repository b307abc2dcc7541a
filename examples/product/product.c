/* A product's own use of the logging framework's library: it registers itself (a
 * registration that is already there stays as it is), then reads the settings of each
 * of its originators through the library and prints them. A failure is told with the
 * library's own text of its status, from the library's catalogue (a product needs no more
 * than that catalogue).
 * SPDX-License-Identifier: MIT */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <brellog.h>

#define EXAMPLE_PRODUCT 4711
#define MOST_ORIGINATORS 64

/* The library's text of a status, or null; the formatter takes its (here no) arguments as a va_list. */
static char *statusText(BrelLogResHandle catalogue, int status, ...) {
    char *text = NULL;
    va_list none;
    va_start(none, status);
    brelLogResFormatMessage3(catalogue, "brellog", "errorcodes", status, "", &text, none);
    va_end(none);
    return text;
}

static void reportFailure(const char *programPath, const char *what, int status) {
    BrelLogResHandle catalogue = NULL;
    char *text = NULL;
    if (brelLogResOpenULResourceBundle(NULL, programPath, &catalogue) == BRELLOG_OK) {
        text = statusText(catalogue, status);
        brelLogResCloseResourceBundle(catalogue);
    }
    fprintf(stderr, "example: %s failed with status %d: %s\n", what, status, text != NULL ? text : "(no catalogue)");
    brelLogResFreeErrorMessage(text);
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
    if (status != BRELLOG_OK) reportFailure(argv[0], "the registration", status);
    if (status == BRELLOG_OK) {
        status = brelLogGetAllOriginators(EXAMPLE_PRODUCT, ids, MOST_ORIGINATORS, &count);
        for (uint64_t i = 0; status == BRELLOG_OK && i < count; i++) status = printOriginator(ids[i]);
        if (status != BRELLOG_OK) reportFailure(argv[0], "reading the settings", status);
    }
    brelLog_cleanup(1);
    return status == BRELLOG_OK ? EXIT_SUCCESS : EXIT_FAILURE;
}
