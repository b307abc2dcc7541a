/* Where the message catalogues are looked for: the host-wide resource directory, then
 * the folder that the build tree and the installed tree both place beside the program
 * (<program dir>/../share/brellog/resources), then the installed data folder.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#include <string.h>

#include <algorithm>

#include "brellog.h"
#include "host_file.h"

namespace brellog::catalogue {
namespace {

// The canonical path (symbolic links resolved), or "" when it does not exist.
std::string resolved(const std::string &path) {
    char *real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string result = real;
    free(real);
    return result;
}

// The running executable's path, which the kernel keeps canonical.
std::string runningExecutable() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 && static_cast<size_t>(length) < sizeof path ? std::string(path, static_cast<size_t>(length))
                                                                     : std::string();
}

// The folder part of a path that holds a "/".
std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The program's folders: that of the resolved program (an installed tree reached
// through a link), then that of the path as given when it differs (a link placed
// inside a tree of its own).
std::vector<std::string> programDirs(const char *programPath) {
    bool hasFolder = programPath != nullptr && strchr(programPath, '/') != nullptr;
    std::string real = hasFolder ? resolved(programPath) : runningExecutable();
    std::vector<std::string> dirs;
    if (!real.empty()) dirs.push_back(folderOf(real));
    if (hasFolder && (dirs.empty() || dirs[0] != folderOf(programPath))) {
        dirs.push_back(folderOf(programPath));
    }
    return dirs;
}

}  // namespace

std::vector<std::string> builtInDirs(const char *programPath) {
    std::vector<std::string> dirs;
    // The same folder reached twice is found out by the walk that opens it.
    auto add = [&dirs](const std::string &dir) {
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
    };
    for (const std::string &programDir : programDirs(programPath)) add(programDir + "/../" BRELLOG_RESOURCE_SUBDIR);
    add(BRELLOG_INSTALLED_RESOURCE_DIR);
    return dirs;
}

std::string hostWideDir() {
    std::string dir;
    host_file::get(BRELLOG_SETTING_TOOLS_RESOURCE_DIR, session::Access::Lookup, dir);
    return dir;
}

}  // namespace brellog::catalogue
