/* The moment between root's walk and its write, for the attack tests: a library that the
 * test preloads (LD_PRELOAD) into root's run of the tool. The first futimens of the
 * process, which the store's library makes when a commit begins to write (it marks the
 * store's generation on the lock file), runs the shell command in KYLOG_AT_COMMIT once and
 * waits for it, then goes on. By then the run has walked and read every file it changes;
 * no file has been copied or written, and each is still checked against the version read
 * before its copy and its rename.
 * The command runs without the preload, so that it is the attacker's alone.
 * SPDX-License-Identifier: MIT */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char **environ;

static void runOnce(void) {
    const char *given = getenv("KYLOG_AT_COMMIT");
    if (!given) return;
    char *command = strdup(given);
    unsetenv("KYLOG_AT_COMMIT");
    unsetenv("LD_PRELOAD");
    char *argv[] = {"/bin/sh", "-c", command, NULL};
    pid_t child;
    if (command && posix_spawn(&child, "/bin/sh", NULL, NULL, argv, environ) == 0) {
        int status;
        waitpid(child, &status, 0);
    }
    free(command);
}

int futimens(int fd, const struct timespec times[2]) {
    static int (*next)(int, const struct timespec[2]);
    if (!next) *(void **)&next = dlsym(RTLD_NEXT, "futimens");
    runOnce();
    return next(fd, times);
}
