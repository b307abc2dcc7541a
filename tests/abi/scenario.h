/* The store that the programs built against each header check: two registered products,
 * the first with a file of four bad lines, the second with its file gone, so that the
 * check's list holds five problems of three statuses, two files and five lines; and what
 * each of them must read. Included after the brellog.h that the program is built against.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_TESTS_ABI_SCENARIO_H
#define KYLOGCFG_TESTS_ABI_SCENARIO_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct Expected {
    int status;
    const char *file; /* the file's name in the scenario's folder */
    uint64_t line;
    int fault; /* what the header of 3.5 adds: 0 where none */
    const char *key;
};

static const struct Expected expectedProblems[] = {
    {27, "one.cfg", 3, 2, NULL},           /* not a key line */
    {31, "one.cfg", 4, 5, "NoSuchKey"},    /* an unknown key */
    {27, "one.cfg", 5, 6, "DebugLevel"},   /* a key twice */
    {27, "one.cfg", 6, 7, "SyslogFacility"}, /* a bad value */
    {38, "two.cfg", 0, 0, NULL},           /* a registered file that is missing */
};
#define EXPECTED_PROBLEMS (sizeof expectedProblems / sizeof expectedProblems[0])

static char scenarioPaths[3][4096];

/* The store in folder/store (folder: this user's, mode 0700) with the scenario's files;
 * 0, or the step that failed. */
static int makeScenario(const char *folder) {
    snprintf(scenarioPaths[0], sizeof scenarioPaths[0], "%s/store", folder);
    snprintf(scenarioPaths[1], sizeof scenarioPaths[1], "%s/one.cfg", folder);
    snprintf(scenarioPaths[2], sizeof scenarioPaths[2], "%s/two.cfg", folder);
    setenv("BRELLOG_CONFIG_DIR", scenarioPaths[0], 1);
    if (brelLogAddProductCfg(1, "one", scenarioPaths[1]) != BRELLOG_OK) return 1;
    if (brelLogAddProductCfg(2, "two", scenarioPaths[2]) != BRELLOG_OK) return 2;
    brelLog_cleanup(1);
    FILE *one = fopen(scenarioPaths[1], "w");
    if (one == NULL) return 3;
    fputs("[originator 7]\nDebugLevel = 3\nthis is no key line\nNoSuchKey = 1\nDebugLevel = 4\nSyslogFacility = 7\n",
          one);
    if (fclose(one) != 0) return 4;
    return unlink(scenarioPaths[2]) == 0 ? 0 : 5;
}

/* The path the expected problem names. */
static const char *expectedPath(const struct Expected *expected) {
    return strcmp(expected->file, "one.cfg") == 0 ? scenarioPaths[1] : scenarioPaths[2];
}

/* Compares what a problem read with what it should; prints and counts a difference. */
static int differs(size_t at, int status, const char *path, uint64_t line) {
    const struct Expected *expected = &expectedProblems[at];
    if (status == expected->status && path != NULL && strcmp(path, expectedPath(expected)) == 0 &&
        line == expected->line)
        return 0;
    printf("problem %zu: status %d, path %s, line %llu; expected %d, %s, %llu\n", at, status,
           path != NULL ? path : "(null)", (unsigned long long)line, expected->status, expectedPath(expected),
           (unsigned long long)expected->line);
    return 1;
}

#endif
