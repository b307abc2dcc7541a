/* What the fuzz targets share: failing loudly, whole-file reads and replacements, and a
 * private folder of their own that is removed at exit.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_TESTS_FUZZ_SUPPORT_H
#define KYLOGCFG_TESTS_FUZZ_SUPPORT_H

#include <cstddef>
#include <string>

namespace fuzz {

// Ends the run with a message naming the target, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char *what);
void check(bool holds, const char *what);

std::string slurp(const std::string &path);
// Replaces the file whole (a new inode), mode 0600, so that nothing still mapped changes under it.
void replaceWhole(const std::string &path, const void *data, size_t size);

// A new private folder (0700) under $TMPDIR, named after the target; it and all inside are
// removed at exit.
std::string makePrivateFolder(const char *target);
// Removes the folder and everything in it, links not followed.
void removeTree(const std::string &folder);

}  // namespace fuzz

#endif
