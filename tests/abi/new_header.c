/* A product built against today's header, using what it adds since 3.4: the version
 * macros and calls, brelLogCheckStore's problems with their fault and key (and the count of
 * a file's problems left out of the list), and
 * brelLogStatusText. It prints the text of status 38 for its caller to compare.
 * Usage: new_header <folder of this user, mode 0700>
 * SPDX-License-Identifier: MIT */
#include <brellog.h>

#include "scenario.h"

#if !defined(BRELLOG_VERSION_NUMBER) || BRELLOG_VERSION_NUMBER < 30500
#error "built against a header older than 3.5"
#endif
/* scenario.h writes 1000 and 10 as plain numbers because it must also compile against the 3.4
   header; if today's header gives other values, the build stops here. */
_Static_assert(BRELLOG_CHECK_KEPT_PER_FILE == LISTED_OF_A_FILE && BRELLOG_FAULT_LEFT_OUT == 10,
               "the scenario's count of the problems listed of a file");

/* Failed checks so far; a failure is counted and the run goes on, so one run reports them all. */
static int faults = 0;

static void expect(int holds, const char *what) {
    if (holds) return;
    printf("wrong: %s\n", what);
    faults++;
}

static void versions(void) {
    char text[64];
    snprintf(text, sizeof text, "%d.%d.%d", BRELLOG_VERSION_MAJOR, BRELLOG_VERSION_MINOR, BRELLOG_VERSION_PATCH);
    expect(BRELLOG_VERSION_NUMBER ==
               BRELLOG_VERSION_MAJOR * 10000 + BRELLOG_VERSION_MINOR * 100 + BRELLOG_VERSION_PATCH,
           "BRELLOG_VERSION_NUMBER is major, minor and patch");
    /* The macro was fixed when this program was compiled, while the call answers for the library
       it runs with, so the two checks from here fail if those differ in version. */
    expect(brelLogVersionNumber() == BRELLOG_VERSION_NUMBER, "brelLogVersionNumber() is the header's number");
    expect(strcmp(brelLogVersion(), text) == 0, "brelLogVersion() is the header's version");
    printf("version %s\n", brelLogVersion());
}

static void problemsWithTheirFaults(void) {
    const BrelLogProblem *problems = NULL;
    uint64_t count = 0, products = 0;
    int status = brelLogCheckStore(&problems, &count, &products);
    /* The count is 5 + 1000 + 1 = 1006: the first two files' problems, those listed of the third,
       and the entry for its remainder. The product whose file is gone still counts among the 3. */
    expect(status == BRELLOG_OK && products == 3 && count == EXPECTED_WITH_COUNT,
           "the check lists the problems and counts those left out");
    /* The first bound keeps within the list received, the second within the places that have an
       expectation of their own. */
    for (size_t at = 0; at < count && at < EXPECTED_WITH_COUNT; at++) {
        struct Expected wanted = expectedAt(at);
        const struct Expected *expected = &wanted;
        faults += differs(at, problems[at].status, problems[at].path, problems[at].line);
        /* The expected key may lie in expectedAt's static buffer, which each call rewrites. It
           still holds here because differs asks for the same place: at 5, both calls write
           "Unknown0". */
        int sameKey = expected->key == NULL ? problems[at].key == NULL
                                            : problems[at].key != NULL && strcmp(problems[at].key, expected->key) == 0;
        if (problems[at].fault != expected->fault || !sameKey) {
            printf("problem %zu: fault %d, key %s; expected %d, %s\n", at, problems[at].fault,
                   problems[at].key != NULL ? problems[at].key : "(null)", expected->fault,
                   expected->key != NULL ? expected->key : "(null)");
            faults++;
        }
    }
}

static void statusTexts(void) {
    const char *missing = brelLogStatusText(BRELLOG_FILE_MISSING);
    expect(missing != NULL && *missing != '\0', "status 38 has a text");
    /* Compares pointers, not characters: a repeated call must return the very same string. */
    expect(brelLogStatusText(BRELLOG_FILE_MISSING) == missing, "a status's text is the same at every call");
    expect(strcmp(missing, brelLogStatusText(BRELLOG_CORRUPT_FILE)) != 0, "two statuses have two texts");
    const char *success = brelLogStatusText(BRELLOG_OK);
    expect(success != NULL && *success != '\0', "status 0 has a text");
    const char *unknown = brelLogStatusText(12345);
    expect(unknown != NULL && strstr(unknown, "12345") != NULL, "an unknown number's text names it");
    expect(brelLogStatusText(12345) == unknown, "an unknown number's text is the same at every call");
    expect(strstr(brelLogStatusText(-7), "-7") != NULL, "a negative number's text names it");
    /* The characters are copied before the cleanup, so that a text changed in place would show as
       well as one that moved. */
    char kept[4096];
    snprintf(kept, sizeof kept, "%s", missing);
    brelLog_cleanup(1);
    expect(strcmp(missing, kept) == 0 && brelLogStatusText(BRELLOG_FILE_MISSING) == missing,
           "a text outlives brelLog_cleanup");
    printf("text 38: %s\n", missing);
}

/* Exits with 2 on a wrong argument count, 1 if the store could not be made or a check failed,
   otherwise 0. */
int main(int argc, char **argv) {
    if (argc != 2) return 2;
    int step = makeScenario(argv[1]);
    if (step != 0) {
        printf("the scenario's store could not be made (step %d)\n", step);
        return 1;
    }
    versions();
    problemsWithTheirFaults();
    statusTexts();
    printf("%d wrong\n", faults);
    return faults == 0 ? 0 : 1;
}
