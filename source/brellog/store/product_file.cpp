/* A product's configuration file: its [originator N] and [logset "NAME"] records,
 * checked while the file is parsed, and the comment that marks the files the library
 * creates.
 * SPDX-License-Identifier: MIT */
#include "product_file.h"

#include "record_section.h"

namespace brellog::product_file {
namespace {

const char kCommentStart[] = "# Logging configuration of product ";

std::shared_ptr<text::Checker> makeChecker() { return std::make_shared<records::FileChecker>(); }

}  // namespace

int load(const std::string &path, session::File &file, session::Reuse reuse) {
    return session::load(path, files::Owner::Product, records::kProductFileRules, makeChecker, file, reuse);
}

void checkedParse(std::string content, text::Document &doc, text::LineProblems &problems) {
    records::FileChecker checker;
    text::parse(std::move(content), records::kProductFileRules, &checker, doc, &problems);
}

const std::string &comment(uint64_t productId) {
    // Every write of a record hands it on, and few need it: made once for each product in
    // turn. The library's calls run one at a time (boundary.h), so one text serves them all.
    static uint64_t madeFor = 0;
    static std::string made;
    if (made.empty() || madeFor != productId) {
        made = kCommentStart + std::to_string(productId) +
               ": one [originator ID] section per originator and one\n"
               "# [logset \"NAME\"] section per log set.\n";
        madeFor = productId;
    }
    return made;
}

bool showsItselfAsConfiguration(const text::Document &doc) {
    return doc.sectionCount() > 0 || doc.content().rfind(kCommentStart, 0) == 0;
}

}  // namespace brellog::product_file
