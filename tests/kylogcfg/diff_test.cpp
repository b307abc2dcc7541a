/* The unified diff of one file: its exact form for a small change, creation and removal,
 * a path or line that holds a character a terminal could obey shown escaped while every
 * other stays as it is, and, for many edits of many shapes, of plain lines and of lines
 * as the library writes them (escapes, CR LF, UTF-8), that patch turns the old text into
 * the new one.
 * SPDX-License-Identifier: MIT */
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "operations.h"
#include "support.h"

namespace {

// A missing text goes in as a null pointer with size 0, while an empty one keeps a non-null
// pointer with size 0. The tests below rely on that difference to tell an absent file from an
// empty one.
std::string diffOf(const std::optional<std::string> &before, const std::optional<std::string> &after) {
    return UnifiedDiff("/etc/p.cfg", before ? before->data() : nullptr, before ? before->size() : 0,
                       after ? after->data() : nullptr, after ? after->size() : 0);
}

TEST(UnifiedDiff, AChangedLineWithItsContext) {
    std::string before = "a\nb\nc\nd\ne\nf\ng\nh\n";
    std::string after = "a\nb\nc\nd\nE\nf\ng\nh\n";
    EXPECT_EQ(diffOf(before, after),
              "--- /etc/p.cfg\n+++ /etc/p.cfg\n@@ -2,7 +2,7 @@\n b\n c\n d\n-e\n+E\n f\n g\n h\n");
}

TEST(UnifiedDiff, CreationAndRemovalAreAgainstDevNull) {
    EXPECT_EQ(diffOf(std::nullopt, "x\ny\n"), "--- /dev/null\n+++ /etc/p.cfg\n@@ -0,0 +1,2 @@\n+x\n+y\n");
    EXPECT_EQ(diffOf("x\n", std::nullopt), "--- /etc/p.cfg\n+++ /dev/null\n@@ -1,1 +0,0 @@\n-x\n");
    // An empty file that exists keeps its own name in the header, although its range is 0,0 as for
    // an absent one.
    EXPECT_EQ(diffOf("", "x"), "--- /etc/p.cfg\n+++ /etc/p.cfg\n@@ -0,0 +1,1 @@\n+x\n\\ No newline at end of file\n");
}

// The line's end (LF, or CR LF) stays as it is; the rest of a line is shown escaped only
// when it holds something to escape, backslashes included then, and as it is otherwise.
TEST(UnifiedDiff, APathOrLineThatHoldsAControlIsShownEscapedAndEveryOtherAsItIs) {
    std::string before = "[originator 7]\r\nName = \"C:\\\\x\\x1B\"\r\nbell\x07\\x07\r\nDebugLevel = 1\r\nc\rd\n"
                         "\xe2\x80\xae\xe4\xb8\xad";
    std::string after = "[originator 7]\r\nName = \"C:\\\\x\\x1B\"\r\nbell\x07\\x07\r\nDebugLevel = 2\r\nc\rd\n"
                        "\xe2\x80\xae\xe4\xb8\xad";
    std::string diff = UnifiedDiff("/home/svc/e\x1b]0;T\x07\nFAKE/p.cfg", before.data(), before.size(), after.data(),
                                   after.size());
    EXPECT_EQ(diff, "--- /home/svc/e\\x1B]0;T\\x07\\x0AFAKE/p.cfg\n"
                    "+++ /home/svc/e\\x1B]0;T\\x07\\x0AFAKE/p.cfg\n"
                    "@@ -1,6 +1,6 @@\n"
                    " [originator 7]\r\n"
                    " Name = \"C:\\\\x\\x1B\"\r\n"
                    " bell\\x07\\\\x07\r\n"
                    "-DebugLevel = 1\r\n"
                    "+DebugLevel = 2\r\n"
                    " c\\x0Dd\n"
                    " \\xE2\\x80\\xAE\xe4\xb8\xad\n\\ No newline at end of file\n");
    EXPECT_EQ(rawControlIn(diff, "UTF-8", U"\r\n"), "");
}

TEST(UnifiedDiff, NothingForTheSameTextAndNoFileEither) {
    EXPECT_EQ(diffOf("a\n", "a\n"), "");
    EXPECT_EQ(diffOf("", ""), "");
}

class Patched : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/kylogcfg-diff-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }
    // What patch makes of before with the diff.
    std::string patched(const std::string &before, const std::string &diff) {
        write(dir + "/old", before);
        write(dir + "/diff", diff);
        std::string command = "patch -s -o '" + dir + "/new' '" + dir + "/old' < '" + dir + "/diff' 2>&1";
        // patch exits with a non-zero status when a hunk does not apply. A fatal assertion cannot
        // be used here because the method returns a value.
        EXPECT_EQ(system(command.c_str()), 0) << diff;
        std::ifstream in(dir + "/new", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before patch is started.
    static void write(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
    std::string dir;
};

// Lines of a few distinct texts, repeated, as a file of records holds them.
std::vector<std::string> randomLines(std::mt19937 &random, size_t count) {
    std::vector<std::string> lines;
    // Twelve possible texts make repeats certain beyond 12 lines, so equal lines do not show which
    // old line belongs to which new one.
    for (size_t i = 0; i < count; ++i) lines.push_back("line " + std::to_string(random() % 12) + "\n");
    return lines;
}

// Lines inserted, deleted and changed anywhere, and sometimes no newline at the end.
std::string edited(std::mt19937 &random, std::vector<std::string> lines) {
    for (int edits = 1 + static_cast<int>(random() % 6); edits > 0; --edits) {
        // The position may be one past the last line, where insertion is the one edit possible;
        // this also covers an empty list.
        size_t at = random() % (lines.size() + 1);
        int kind = static_cast<int>(random() % 3);
        if (kind == 0 || at == lines.size()) {
            lines.insert(lines.begin() + static_cast<long>(at), "new " + std::to_string(random() % 100) + "\n");
        } else if (kind == 1) {
            lines.erase(lines.begin() + static_cast<long>(at));
        } else {
            lines[at] = "changed " + lines[at];
        }
    }
    std::string text;
    for (const std::string &line : lines) text += line;
    if (random() % 8 == 0 && !text.empty()) text.pop_back();
    return text;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) text += line;
    return text;
}

TEST_F(Patched, PatchTurnsTheOldTextIntoTheNewOne) {
    std::mt19937 random(20261222);
    for (int round = 0; round < 60; ++round) {
        std::vector<std::string> lines = randomLines(random, 1 + random() % 40);
        std::string before = joined(lines);
        std::string after = edited(random, lines);
        // Edits can cancel each other, as when an inserted line is deleted again.
        if (before == after) continue;
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(patched(before, diffOf(before, after)), after);
    }
}

// Lines as the library writes them: escapes in quoted texts, CR LF ends, UTF-8 (U+201B
// among it, whose last byte is that of a C1 control), all shown as they are.
TEST_F(Patched, PatchAppliesTheDiffOfLinesAsTheLibraryWritesThem) {
    const std::vector<std::string> kinds = {"LogDirectory = \"C:\\\\logs\"\n", "SyslogIdent = \"red\\x1B[0m\"\n",
                                            "Names = \"\xe4\xb8\xad\xe2\x80\x9b\"\r\n", "[logset \"a\\\\x41\"]\r\n",
                                            "# \\ \\\\ \\x\n"};
    std::mt19937 random(20261231);
    for (int round = 0; round < 60; ++round) {
        std::vector<std::string> lines;
        for (size_t n = 1 + random() % 30; n > 0; --n) lines.push_back(kinds[random() % kinds.size()]);
        std::string before = joined(lines);
        std::string after = edited(random, lines);
        if (before == after) continue;
        SCOPED_TRACE("round " + std::to_string(round));
        std::string diff = diffOf(before, after);
        EXPECT_EQ(rawControlIn(diff, "UTF-8", U"\r\n"), "") << diff;
        EXPECT_EQ(patched(before, diff), after);
    }
}

// A line another user could have written, far from the change, is in no hunk: the diff
// applies as it would to any file.
TEST_F(Patched, AHostileLineOutsideTheHunksLeavesTheDiffApplying) {
    std::string before = "# \x1b[2K\rThe store is sound.\xc2\x9b\n";
    for (int i = 0; i < 20; ++i) before += "[originator " + std::to_string(i) + "]\nDebugLevel = 1\n";
    std::string after = before;
    after.replace(after.rfind("DebugLevel = 1"), 14, "DebugLevel = 4");
    std::string diff = diffOf(before, after);
    EXPECT_EQ(rawControlIn(diff), "") << diff;
    EXPECT_EQ(patched(before, diff), after);
}

TEST_F(Patched, ASmallChangeOfALargeFileIsASmallDiff) {
    std::string before;
    for (int i = 0; i < 200000; ++i) before += "[originator " + std::to_string(i) + "]\nDebugLevel = 1\n";
    std::string after = before;
    // The search starts at the middle, which leaves long equal parts before and after the change.
    // The 14 is the length of the text replaced.
    after.replace(after.find("DebugLevel = 1", after.size() / 2), 14, "DebugLevel = 5");
    std::string diff = diffOf(before, after);
    EXPECT_LT(diff.size(), 300u) << diff;
    EXPECT_EQ(patched(before, diff), after);
}

}  // namespace
