/* A product's view of the library's catalogue: prints the text of one of the library's
 * statuses as the installed libbrellog gives it, for the package test to run where only
 * the library's packages are installed.
 * Usage: status_text <status>
 * SPDX-License-Identifier: MIT */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <brellog.h>

static int formatted(BrelLogResHandle bundle, long status, char **text, ...) {
    va_list none;
    va_start(none, text);
    int result = brelLogResFormatMessage3(bundle, "brellog", "errorcodes", status, "", text, none);
    va_end(none);
    return result;
}

int main(int argc, char **argv) {
    BrelLogResHandle bundle = NULL;
    char *text = NULL;
    if (argc != 2 || brelLogResOpenULResourceBundle(NULL, argv[0], &bundle) != BRELLOG_OK) return 2;
    int result = formatted(bundle, strtol(argv[1], NULL, 10), &text);
    if (text != NULL) puts(text);
    brelLogResFreeErrorMessage(text);
    brelLogResCloseResourceBundle(bundle);
    return result == BRELLOG_OK ? 0 : 1;
}
