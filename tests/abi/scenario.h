/* The store that the programs built against each header check: three registered products,
 * the first with a file of four bad lines, the second with its file gone, the third with a
 * file of more unknown keys than the check lists of one file (1000), so that the check's
 * list holds problems of three statuses, three files and many lines, and (for a program
 * built against today's header alone) one last entry that counts the third file's problems
 * left out; and what each of them must read. Included after the brellog.h that the program
 * is built against.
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
#define FIRST_PROBLEMS (sizeof expectedProblems / sizeof expectedProblems[0])
/* The third file's unknown keys, from line 2, and how many of them the check lists. */
#define THIRD_FILE_KEYS 1003
#define LISTED_OF_A_FILE 1000
/* The problems listed, which a program built against the header of 3.4 gets all of; today's
 * header's list has one more, the count of the third file's left out (fault 10). */
#define EXPECTED_PROBLEMS (FIRST_PROBLEMS + LISTED_OF_A_FILE)
#define EXPECTED_WITH_COUNT (EXPECTED_PROBLEMS + 1)

static char scenarioPaths[4][4096];

/* The problem expected at the place in the list. */
static struct Expected expectedAt(size_t at) {
    static char key[32];
    if (at < FIRST_PROBLEMS) return expectedProblems[at];
    if (at < EXPECTED_PROBLEMS) {
        snprintf(key, sizeof key, "Unknown%zu", at - FIRST_PROBLEMS);
        return (struct Expected){31, "three.cfg", 2 + at - FIRST_PROBLEMS, 5, key};
    }
    return (struct Expected){31, "three.cfg", THIRD_FILE_KEYS - LISTED_OF_A_FILE, 10, NULL};
}

/* The store in folder/store (folder: this user's, mode 0700) with the scenario's files;
 * 0, or the step that failed. */
static int makeScenario(const char *folder) {
    snprintf(scenarioPaths[0], sizeof scenarioPaths[0], "%s/store", folder);
    snprintf(scenarioPaths[1], sizeof scenarioPaths[1], "%s/one.cfg", folder);
    snprintf(scenarioPaths[2], sizeof scenarioPaths[2], "%s/two.cfg", folder);
    snprintf(scenarioPaths[3], sizeof scenarioPaths[3], "%s/three.cfg", folder);
    setenv("BRELLOG_CONFIG_DIR", scenarioPaths[0], 1);
    if (brelLogAddProductCfg(1, "one", scenarioPaths[1]) != BRELLOG_OK) return 1;
    if (brelLogAddProductCfg(2, "two", scenarioPaths[2]) != BRELLOG_OK) return 2;
    if (brelLogAddProductCfg(3, "three", scenarioPaths[3]) != BRELLOG_OK) return 3;
    brelLog_cleanup(1);
    FILE *one = fopen(scenarioPaths[1], "w");
    if (one == NULL) return 4;
    fputs("[originator 7]\nDebugLevel = 3\nthis is no key line\nNoSuchKey = 1\nDebugLevel = 4\nSyslogFacility = 7\n",
          one);
    if (fclose(one) != 0) return 5;
    FILE *three = fopen(scenarioPaths[3], "w");
    if (three == NULL) return 6;
    fputs("[originator 7]\n", three);
    for (int key = 0; key < THIRD_FILE_KEYS; key++) fprintf(three, "Unknown%d = 1\n", key);
    if (fclose(three) != 0) return 7;
    return unlink(scenarioPaths[2]) == 0 ? 0 : 8;
}

/* The path the expected problem names. */
static const char *expectedPath(const struct Expected *expected) {
    if (strcmp(expected->file, "one.cfg") == 0) return scenarioPaths[1];
    return strcmp(expected->file, "two.cfg") == 0 ? scenarioPaths[2] : scenarioPaths[3];
}

/* Compares what a problem read with what it should; prints and counts a difference. */
static int differs(size_t at, int status, const char *path, uint64_t line) {
    struct Expected wanted = expectedAt(at);
    const struct Expected *expected = &wanted;
    if (status == expected->status && path != NULL && strcmp(path, expectedPath(expected)) == 0 &&
        line == expected->line)
        return 0;
    printf("problem %zu: status %d, path %s, line %llu; expected %d, %s, %llu\n", at, status,
           path != NULL ? path : "(null)", (unsigned long long)line, expected->status, expectedPath(expected),
           (unsigned long long)expected->line);
    return 1;
}

#endif
