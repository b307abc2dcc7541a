/* brelLogStatusText as a product calls it, in whatever language the suite runs: every
 * status that brellog.h defines has a text of its own, a number that is no status of the
 * library (a tool's among them) has a text that names it, and every text is the same at
 * each call, from any thread, and outlives brelLog_cleanup.
 * SPDX-License-Identifier: MIT */
#include <climits>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "brellog.h"

namespace {

// The statuses that brellog.h defines, by name and number.
std::vector<std::pair<std::string, int>> definedStatuses() {
    std::ifstream header(BRELLOG_HEADER);
    std::string text((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    size_t from = text.find("/* Statuses."), to = text.find("/* Kinds of brelLogGetIdFromName");
    std::vector<std::pair<std::string, int>> found;
    if (from == std::string::npos || to == std::string::npos) return found;
    std::string block = text.substr(from, to - from);
    std::regex define("#define (BRELLOG_[A-Z_]+) ([0-9]+)");
    for (std::sregex_iterator at(block.begin(), block.end(), define), end; at != end; ++at)
        found.emplace_back((*at)[1].str(), std::stoi((*at)[2].str()));
    return found;
}

// The text that a number which is no status gets: that of 12345, with its digits replaced.
std::string unknownText(int number) {
    std::string text = brelLogStatusText(12345);
    size_t at = text.find("12345");
    return at == std::string::npos ? text : text.replace(at, 5, std::to_string(number));
}

TEST(StatusText, EveryStatusOfTheHeaderHasATextOfItsOwn) {
    std::vector<std::pair<std::string, int>> statuses = definedStatuses();
    ASSERT_GE(statuses.size(), 20u) << "the statuses of " BRELLOG_HEADER " were not read";
    std::set<std::string> texts;
    for (const auto &[name, number] : statuses) {
        const char *text = brelLogStatusText(number);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_STRNE(text, "") << name;
        EXPECT_NE(text, unknownText(number)) << name << " has no text of its own";
        EXPECT_TRUE(texts.insert(text).second) << name << " has the text of another status: " << text;
    }
}

TEST(StatusText, ANumberThatIsNoStatusGetsATextNamingIt) {
    const char *unknown = brelLogStatusText(12345);
    ASSERT_NE(std::string(unknown).find("12345"), std::string::npos) << unknown;
    // A tool's number (0x8000f is in the library's catalogue for kylogcfg to print) is none
    // of the library's statuses either.
    for (int number : {-1, 1, 7, 1000, 0x80000, 0x8000f, INT_MIN, INT_MAX})
        EXPECT_EQ(brelLogStatusText(number), unknownText(number)) << number;
}

TEST(StatusText, ATextIsTheSameAtEveryCallAndOutlivesTheCleanup) {
    const char *corrupt = brelLogStatusText(BRELLOG_CORRUPT_FILE);
    const char *unknown = brelLogStatusText(777001);
    std::string corruptText = corrupt, unknownWords = unknown;
    for (int call = 0; call < 1000; ++call) {
        ASSERT_EQ(brelLogStatusText(BRELLOG_CORRUPT_FILE), corrupt);
        ASSERT_EQ(brelLogStatusText(777001), unknown);
    }
    brelLog_cleanup(1);
    EXPECT_EQ(corrupt, corruptText);
    EXPECT_EQ(unknown, unknownWords);
    EXPECT_EQ(brelLogStatusText(777001), unknown);
}

// Threads that ask at once for numbers not asked before each get the one text of a number.
TEST(StatusText, ThreadsAskingAtOnceShareOneTextPerNumber) {
    constexpr int kThreads = 8, kNumbers = 50;
    std::vector<std::vector<const char *>> seen(kThreads, std::vector<const char *>(kNumbers));
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&seen, thread] {
            for (int number = 0; number < kNumbers; ++number)
                seen[thread][number] = brelLogStatusText(900000 + number);
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (int number = 0; number < kNumbers; ++number) {
        for (int thread = 1; thread < kThreads; ++thread) EXPECT_EQ(seen[thread][number], seen[0][number]) << number;
        EXPECT_EQ(seen[0][number], unknownText(900000 + number));
    }
}

}  // namespace
