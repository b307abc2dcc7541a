/* The tool's globals: the argument record, the handles and the words kept from the
 * command line, and the release of what the record owns.
 * SPDX-License-Identifier: MIT */
#include "argdata.h"

#include <stdlib.h>

ArgData gArgData;
ResourceHandles hresource;
char *exeName;
char *pName;
char *oName;
const char *userCodepage;

void FreeArgumentList(void) {
    free(gArgData.configPath);
    free(gArgData.names);
    free(gArgData.settings);
    free(gArgData.getKeys);
    free(gArgData.productIds);
}
