/* The whole store's check: the registry, the host-wide file and every registered
 * product's file read as they are on disk, without the lock and without changing
 * anything, and every problem found named with its file, its line where it has one, and
 * why that line is wrong; and the same check of one product's file that is not registered.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_CHECK_H
#define BRELLOG_STORE_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include "brellog.h"
#include "failure.h"
#include "text.h"

namespace brellog::check {

// At most this many problems of one file are listed (brellog.h says so to products).
constexpr size_t kKeptPerFile = BRELLOG_CHECK_KEPT_PER_FILE;

struct Problem {
    int status;        // what is wrong, as a library status
    std::string path;  // the file or folder it concerns
    uint64_t line;     // its line in that file; 0 where none can be named
    text::Fault fault = text::Fault::None;  // why the line is bad, for a bad line
    std::string key = {};  // the key a bad key line names
    failure::Failure why = {};  // for a file that could not be read, why: its read noted it
    // No problem of its own: line is how many problems of the file were left out, status
    // that of the first of them.
    bool leftOut = false;
};

// Every problem of the store, in the order met, at most kKeptPerFile of each file and then,
// after all of them, for each file that had more, one that is leftOut; products counts the
// registered products.
// Runs in time linear in the store's size: each product's file is read once, and a file
// registered twice is known by its device and inode.
std::vector<Problem> store(uint64_t &products);

// Every problem of a product's configuration file at path, registered or not, read as
// the library would read it for a product.
std::vector<Problem> productFile(const std::string &path);

}  // namespace brellog::check

#endif
