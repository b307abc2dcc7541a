/* Where the message catalogues are looked for: the host-wide resource directory, then
 * the folder that the build tree and the installed tree both place beside the program
 * (<program dir>/../share/brellog3/resources), then the installed data folder; and the walk
 * that reaches each of them.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "brellog.h"
#include "host_file.h"

namespace brellog::catalogue {
namespace {

// The running executable's path, as the kernel's link names it (links resolved).
std::string runningExecutable() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 && static_cast<size_t>(length) < sizeof path ? std::string(path, static_cast<size_t>(length))
                                                                     : std::string();
}

// The path as given, from "/": a relative one starts at the working folder.
std::string fromRoot(const char *path) {
    if (path[0] == '/') return path;
    char *working = getcwd(nullptr, 0);
    if (working == nullptr) return "";
    std::string whole = std::string(working) + "/" + path;
    free(working);
    return whole;
}

// The folder part of a path that holds a "/".
std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

constexpr const char *kBesideProgram = "../" BRELLOG_RESOURCE_SUBDIR;

}  // namespace

std::vector<Candidate> candidates(const char *programPath) {
    std::vector<Candidate> found;
    std::string hostWide;
    host_file::get(BRELLOG_SETTING_TOOLS_RESOURCE_DIR, session::Access::Read, hostWide);
    if (!hostWide.empty()) found.push_back({hostWide, false, false});
    if (programPath != nullptr && strchr(programPath, '/') != nullptr) {
        // The program with its links followed (an installed tree reached through a link), then
        // the folder of the path as called (a link placed inside a tree of its own).
        std::string program = fromRoot(programPath);
        if (!program.empty()) {
            found.push_back({program, true, true});
            found.push_back({folderOf(program) + "/" + kBesideProgram, false, true});
        }
    } else {
        // The kernel's link names the file itself, links resolved: its folder is walked as it is.
        std::string program = runningExecutable();
        if (!program.empty()) found.push_back({folderOf(program) + "/" + kBesideProgram, false, true});
    }
    found.push_back({BRELLOG_INSTALLED_RESOURCE_DIR, false, true});
    return found;
}

int openCandidate(const Candidate &candidate, resolve::Folder &folder) {
    if (candidate.path.empty() || candidate.path[0] != '/') return BRELLOG_NO_CATALOGUE;
    return candidate.besideProgram
               ? resolve::openFolderBeside(candidate.path, kBesideProgram, resolve::Reach::Own, folder)
               : resolve::openFolder(candidate.path, resolve::Reach::Own, false, folder);
}

}  // namespace brellog::catalogue
