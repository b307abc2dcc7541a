/* Which catalogue folders may be opened at all: the trust rule for the folders and the
 * compiled files, and a check of each file's whole structure before ICU reads it, so that
 * a truncated or crafted file is passed over instead of crashing.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "files.h"
#include "trust.h"

namespace brellog::catalogue {
namespace {

// More than any catalogue of this tool will ever be.
constexpr off_t kLargestBundle = 16 * 1024 * 1024;

const char *const kBundles[] = {"kylogcfg", "brellog"};

// A compiled bundle file that the trust rule accepts and whose structure holds.
bool usableFile(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info;
    bool usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestBundle &&
                  !(info.st_mode & (S_IWGRP | S_IWOTH));
    close(fd);
    std::string data;
    bool exists = false;
    files::Stamp stamp;
    return usable && files::readFile(path, files::Owner::Product, data, exists, stamp) == 0 && exists &&
           data.size() == static_cast<size_t>(info.st_size) && wellFormedBundle(data);
}

bool isBundleFile(const char *name) {
    size_t length = strlen(name);
    return length > 4 && strcmp(name + length - 4, ".res") == 0;
}

// A catalogue's folder: it holds root.res, and every compiled file in it is usable.
bool usableBundle(const std::string &folder) {
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    if (!dir || !trust::safeWay(folder + "/root.res")) return false;
    bool hasRoot = false;
    for (struct dirent *entry; (entry = readdir(dir.get()));) {
        if (!isBundleFile(entry->d_name)) continue;
        if (!usableFile(folder + "/" + entry->d_name)) return false;
        hasRoot = hasRoot || strcmp(entry->d_name, "root.res") == 0;
    }
    return hasRoot;
}

}  // namespace

bool usableFolder(const std::string &dir) {
    if (dir.empty() || dir[0] != '/') return false;
    for (const char *bundle : kBundles) {
        if (!usableBundle(dir + "/" + bundle)) return false;
    }
    return true;
}

}  // namespace brellog::catalogue
