/* The program's entry: locale and streams, the parse, the one operation, and the
 * release of the argument record, the catalogue and the library. Kept apart from the
 * logic so that the unit tests can link that logic without an entry of its own.
 * SPDX-License-Identifier: MIT */
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <unicode/putil.h>
#include <unicode/ucnv.h>
#include <unicode/udata.h>

#include "frontend.h"
#include "messages.h"
#include "operations.h"

/* EUC-encoded Simplified Chinese is named differently by the C library and by ICU. An ICU
 * built with UTF-8 as its fixed default (as on Linux) ignores the new default name, so the
 * codepage is also named to the streams and to the conversion of the user's words. */
static void ChooseConverter(void) {
    setlocale(LC_ALL, "");
    const char *locale = setlocale(LC_ALL, NULL);
    if (locale != NULL && strcmp(locale, "zh_CN.EUC") == 0) {
        ucnv_setDefaultName("EUC-CN");
        userCodepage = "EUC-CN";
    }
}

/* ICU would take its data, and files named like the catalogues' bundles, from folders that
 * the environment names (ICU_DATA, ICU_TIMEZONE_FILES_DIR), which a caller of a root run may
 * have set. Before ICU's first call it is kept to the data linked into it and to the
 * packages that the library hands it from memory. */
static void KeepIcuToItsOwnData(void) {
    UErrorCode status = U_ZERO_ERROR;
    unsetenv("ICU_TIMEZONE_FILES_DIR");
    u_setDataDirectory("");
    udata_setFileAccess(UDATA_PACKAGES_FIRST, &status);
}

int main(int argc, char **argv) {
    KeepIcuToItsOwnData();
    ChooseConverter();
    memset(&gArgData, 0, sizeof gArgData);
    hresource.out = u_finit(stdout, NULL, userCodepage);
    hresource.err = u_finit(stderr, NULL, userCodepage);
    int status = ParseArgs(argc, argv) == 0 ? ConfigureSettings() : KYLOG_STATUS_FAILED;
    status = FinishOutput(status);
    FreeArgumentList();
    if (hresource.bundle != NULL) brelLogResCloseResourceBundle(hresource.bundle);
    brelLog_cleanup(1);
    return ExitStatusOf(status);
}
