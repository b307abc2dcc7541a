/* Private to the configuration store: whole-file reads, atomic and durable
 * replacement of a file, creation of the store's folder, and path handling. */
#ifndef BRELLOG_SOURCE_STORE_FILES_H
#define BRELLOG_SOURCE_STORE_FILES_H

#include <string>

namespace brellog::files {

// Reads a whole regular file. BRELLOG_OK with exists false when there is no file.
int readFile(const std::string &path, std::string &content, bool &exists);

// Replaces path (or creates it, mode 0644) through a synced temporary file in the same
// folder that is renamed over it; an existing file keeps its mode and owner, and a
// symbolic link keeps pointing at the file it names.
int replaceFile(const std::string &path, const std::string &content);

// Deletes a file and syncs its folder.
int removeFile(const std::string &path);

// Creates the folder and any missing parents with mode 0755.
int makeDirs(const std::string &dir);

bool isDirectory(const std::string &path);
bool exists(const std::string &path);

// The absolute, lexically normal form of path (a relative one is taken from the
// current folder). False for an empty path or one that names a folder.
bool normalise(const std::string &path, std::string &normal);

// True when both paths name one existing file.
bool sameFile(const std::string &first, const std::string &second);

}  // namespace brellog::files

#endif
