/* A product's configuration file as the store keeps it: parsed and checked as a file of
 * records, the comment that opens a file the library creates, and how a file is told
 * to be a configuration before the library adopts or deletes it.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_PRODUCT_FILE_H
#define BRELLOG_STORE_PRODUCT_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "session.h"

namespace brellog::product_file {

// Loads a product's configuration file, every record checked; a missing file is an empty one.
int load(const std::string &path, session::File &file, session::Reuse reuse = session::Reuse::Checked);

// Parses a product file's text for a check: every bad line is listed, the rest is kept.
void checkedParse(std::string content, text::Document &doc, text::LineProblems &problems);

// The comment that opens a configuration file the library creates; the text holds until
// the next call.
const std::string &comment(uint64_t productId);

// True when an existing file that holds no record still shows itself as a configuration by
// the comment this library writes: an empty file, or one of comments alone, may belong to
// anything else, and would be deleted with the product.
bool showsItselfAsConfiguration(const text::Document &doc);

}  // namespace brellog::product_file

#endif
