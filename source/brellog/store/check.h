/* The whole store's check: the registry, the host-wide file and every registered
 * product's file read as they are on disk, without the lock and without changing
 * anything, and every problem found named with its file and, where it can be, its line.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_CHECK_H
#define BRELLOG_STORE_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace brellog::check {

struct Problem {
    int status;        // what is wrong, as a library status
    std::string path;  // the file or folder it concerns
    uint64_t line;     // its line in that file; 0 where none can be named
};

// Every problem of the store, in the order met; products counts the registered products.
std::vector<Problem> store(uint64_t &products);

}  // namespace brellog::check

#endif
