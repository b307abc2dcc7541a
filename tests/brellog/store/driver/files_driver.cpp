/* A small program that makes one call of the files layer on a product's file, so that the
 * tests can watch its system calls (strace) and make them fail. Prints the status.
 *   files_driver replace PATH TEXT   reads PATH, then replaces it with TEXT
 *   files_driver remove PATH         reads PATH, then removes it
 *   files_driver store PATH          makes the store's folder PATH and those missing above it
 * SPDX-License-Identifier: MIT */
#include <cstdio>
#include <cstring>
#include <string>

#include "files.h"

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    using brellog::files::Owner;
    std::string path = argv[2], content;
    if (strcmp(argv[1], "store") == 0) {
        printf("%d\n", brellog::files::storeFolder(path, true));
        return 0;
    }
    bool exists = false;
    brellog::files::Stamp stamp;
    int status = brellog::files::readFile(path, Owner::Product, content, exists, stamp);
    if (status == 0 && strcmp(argv[1], "replace") == 0 && argc == 4) {
        status = brellog::files::replaceFile(path, Owner::Product, {argv[3]}, exists ? &stamp : nullptr);
    } else if (status == 0 && strcmp(argv[1], "remove") == 0) {
        status = brellog::files::removeFile(path, Owner::Product, exists ? &stamp : nullptr);
    }
    printf("%d\n", status);
    return 0;
}
