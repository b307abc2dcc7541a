/* The attacker's side of the race tests: an unprivileged user who changes names in a
 * folder it owns (or may write) as fast as the kernel lets it, while root runs the tool.
 *
 *   race_attacker exchange FOLDER A B      swaps the entries A and B of FOLDER, atomically
 *                                          (renameat2 RENAME_EXCHANGE), over and over
 *   race_attacker plant FOLDER NAME TARGET makes NAME a link to TARGET and removes it
 *                                          again, over and over
 *   race_attacker lease FOLDER NAME        holds a write lease on its own file NAME and
 *                                          never lets it go when another process opens it
 *
 * It writes "ready" to standard output once its first change has happened, so that the
 * test starts root's runs only when the race is on, and it never stops by itself: the test
 * ends it by its pid, and it dies with its parent.
 * SPDX-License-Identifier: MIT */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

static void sayReady(void) {
    if (write(STDOUT_FILENO, "ready\n", 6) != 6) _exit(3);
    close(STDOUT_FILENO);
}

static int exchange(int folder, const char *first, const char *second) {
    for (unsigned long long swaps = 0;; ++swaps) {
        if (renameat2(folder, first, folder, second, RENAME_EXCHANGE) != 0) {
            perror("renameat2");
            return 1;
        }
        if (swaps == 0) sayReady();
    }
}

static _Noreturn void plant(int folder, const char *name, const char *target) {
    for (int planted = 0;;) {
        if (symlinkat(target, folder, name) == 0) {
            if (!planted) sayReady();
            planted = 1;
        }
        unlinkat(folder, name, 0);  /* fails, as it should, on a file of root's in a sticky folder */
    }
}

/* A write lease makes every other open of the file wait for the holder (or, non-blocking,
 * fail at once) until the holder lets go; the kernel tells the holder with SIGIO, which is
 * ignored, and breaks the lease itself only after /proc/sys/fs/lease-break-time. */
static int lease(int folder, const char *name) {
    int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    signal(SIGIO, SIG_IGN);
    if (fd < 0 || fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
        perror("lease");
        return 1;
    }
    sayReady();
    for (;;) pause();
}

int main(int argc, char **argv) {
    /* The credentials changed before this program started, so the death signal set here holds. */
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 2;
    int leasing = argc == 4 && strcmp(argv[1], "lease") == 0;
    if (!leasing && (argc != 5 || (strcmp(argv[1], "exchange") != 0 && strcmp(argv[1], "plant") != 0))) {
        fprintf(stderr, "usage: %s exchange FOLDER A B | plant FOLDER NAME TARGET | lease FOLDER NAME\n", argv[0]);
        return 2;
    }
    int folder = open(argv[2], O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        perror(argv[2]);
        return 1;
    }
    if (leasing) return lease(folder, argv[3]);
    if (strcmp(argv[1], "exchange") == 0) return exchange(folder, argv[3], argv[4]);
    plant(folder, argv[3], argv[4]);
}
