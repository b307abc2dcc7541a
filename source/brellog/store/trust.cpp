/* The trust rule: who may have written a file, and who may change the folders that lead
 * to it. Each check looks at what lstat shows, folder by folder from the root down.
 * SPDX-License-Identifier: MIT */
#include "trust.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace brellog::trust {
namespace {

bool isRootOrMe(uid_t owner) { return owner == 0 || owner == geteuid(); }

bool writableByOthers(const struct stat &info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// The folders of an absolute path, outermost first ("/", "/a", "/a/b" for "/a/b/c"), and the
// entries the way takes below each ("a", "b", "c").
void wayOf(const std::string &path, std::vector<std::string> &folders, std::vector<std::string> &below) {
    folders.push_back("/");
    size_t start = 1;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        below.push_back(path.substr(0, slash));
        if (slash < path.size()) folders.push_back(path.substr(0, slash));
        start = slash + 1;
    }
}

// A folder of the way may be written only by its owner (and root), or be sticky with the
// entry below it belonging to root or this user, who alone can then rename or remove it.
bool safeFolder(const std::string &folder, const std::string &entryBelow) {
    struct stat info, entry;
    if (lstat(folder.c_str(), &info) != 0) return false;
    if (!writableByOthers(info)) return true;
    if (!(info.st_mode & S_ISVTX)) return false;
    return lstat(entryBelow.c_str(), &entry) != 0 || isRootOrMe(entry.st_uid);
}

// The way as the path is written: stops at the first folder that does not exist yet.
bool safeWrittenWay(const std::string &path) {
    std::vector<std::string> folders, below;
    wayOf(path, folders, below);
    for (size_t i = 0; i < folders.size(); ++i) {
        struct stat info;
        if (lstat(folders[i].c_str(), &info) != 0) return true;  // nothing below exists yet
        // A link's own mode means nothing: who may change it is its folder's matter, checked
        // one step up, and where it leads is the resolved way's.
        if (S_ISLNK(info.st_mode)) continue;
        if (!safeFolder(folders[i], below[i])) return false;
    }
    return true;
}

// The deepest folder of path's way that exists, with its links resolved.
std::string resolvedFolder(const std::string &path) {
    std::string folder = path.substr(0, path.rfind('/'));
    while (!folder.empty()) {
        char *real = realpath(folder.c_str(), nullptr);
        if (real) {
            std::string resolved = real;
            free(real);
            return resolved;
        }
        folder = folder.substr(0, folder.rfind('/'));
    }
    return "/";
}

}  // namespace

bool ownedSafely(const struct stat &info) { return !writableByOthers(info) && isRootOrMe(info.st_uid); }

bool safeWay(const std::string &path) {
    if (path.empty() || path[0] != '/') return false;
    std::string resolved = resolvedFolder(path);
    return safeWrittenWay(path) && safeWrittenWay(resolved == "/" ? "/x" : resolved + "/x");
}


}  // namespace brellog::trust
