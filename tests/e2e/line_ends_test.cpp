/* End to end, line ends: a product file written with CR LF keeps CR LF on every line,
 * those the tool changes or adds included, and no CR is read into a value.
 * SPDX-License-Identifier: MIT */
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The text with every LF preceded by CR.
std::string withCrLf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(LineEnds, ACrLfFileGetsCrLfLinesFromEveryEdit) {
    e2e::Store store;
    std::string path = store.path("billing.cfg");
    std::ofstream(path, std::ios::binary) << withCrLf("# Edited on another system.\n[originator 7]\nDebugLevel = 1\n");
    ASSERT_EQ(store.run({"-a", "-p", "5", "-n", "billing", "-c", path}).status, 0);
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=3", "-s", "LogToStdout=true"},
          std::vector<std::string>{"-a", "-p", "5", "-o", "8", "-s", "SyslogIdent=b"}}) {
        e2e::Result r = store.run(words);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    EXPECT_EQ(e2e::readFile(path), withCrLf("# Edited on another system.\n[originator 7]\nDebugLevel = 3\n"
                                            "LogToStdout = true\n\n[originator 8]\nSyslogIdent = \"b\"\n"));
    e2e::Result listed = store.run({"-l", "-p", "5", "-o", "7"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("DebugLevel = 3\n"), std::string::npos) << "no CR read into a value";
}

}  // namespace
