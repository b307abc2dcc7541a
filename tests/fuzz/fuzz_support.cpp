/* What the fuzz targets share: failing loudly, whole-file reads and replacements, and a
 * private folder of their own that is removed at exit.
 * SPDX-License-Identifier: MIT */
#include "fuzz_support.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace fuzz {
namespace {

std::string gFolder;  // the private folder that exit removes

void removeFolder() { removeTree(gFolder); }

}  // namespace

void fail(const char *what) {
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    abort();
}

void check(bool holds, const char *what) {
    if (!holds) fail(what);
}

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void replaceWhole(const std::string &path, const void *data, size_t size) {
    std::string temporary = path + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0, "cannot create a file");
    check(write(fd, data, size) == static_cast<ssize_t>(size), "cannot write a file");
    close(fd);
    check(rename(temporary.c_str(), path.c_str()) == 0, "cannot replace a file");
}

std::string makePrivateFolder(const char *target) {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + target + "-XXXXXX";
    check(mkdtemp(&pattern[0]) != nullptr, "cannot make the private folder");
    gFolder = pattern;
    atexit(removeFolder);
    return gFolder;
}

void removeTree(const std::string &folder) {
    nftw(folder.c_str(), [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

}  // namespace fuzz
