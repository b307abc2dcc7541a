/* A product built against the header of 3.4 (include-3.4/, as the library of 2026-12-24
 * shipped it), and linked as it was then: every call at BRELLOG_3. Run against the library
 * of today, it walks brelLogCheckStore's list with the stride of its own BrelLogProblem
 * (24 bytes) and must read each problem's status, path and line as they are: the problems
 * listed alone, without the entry that counts those left out, which its header cannot tell.
 * Usage: old_header <folder of this user, mode 0700>
 * SPDX-License-Identifier: MIT */
#include <brellog.h>

#include "scenario.h"

_Static_assert(sizeof(BrelLogProblem) == 24, "built against the header of 3.4");

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    int step = makeScenario(argv[1]);
    if (step != 0) {
        printf("the scenario's store could not be made (step %d)\n", step);
        return 1;
    }
    const BrelLogProblem *problems = NULL;
    uint64_t count = 0, products = 0;
    int status = brelLogCheckStore(&problems, &count, &products);
    if (status != BRELLOG_OK || products != 3 || count != EXPECTED_PROBLEMS) {
        printf("the check gave status %d, %llu problems of %llu products\n", status, (unsigned long long)count,
               (unsigned long long)products);
        return 1;
    }
    int faults = 0;
    for (size_t at = 0; at < count; at++) faults += differs(at, problems[at].status, problems[at].path, problems[at].line);
    brelLog_cleanup(1);
    printf("%llu problems read with the layout of 3.4, %d wrong\n", (unsigned long long)count, faults);
    return faults == 0 ? 0 : 1;
}
