/* The one reader of numbers: whole texts only, each base's digits alone, 64 bits told
 * from more, and fractions with "." whatever the process's locale says.
 * SPDX-License-Identifier: MIT */
#include <clocale>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "numbers.h"

namespace {

using brellog::numbers::Read;

struct UnsignedCase {
    const char *text;
    int base;
    Read read;
    uint64_t value;  // when read is Number
};

TEST(Numbers, UnsignedTextsAreReadWholeInTheirBase) {
    const UnsignedCase cases[] = {
        {"0", 10, Read::Number, 0},
        {"007", 10, Read::Number, 7},
        {"18446744073709551615", 10, Read::Number, UINT64_MAX},
        {"18446744073709551616", 10, Read::TooLarge, 0},
        {"99999999999999999999999", 10, Read::TooLarge, 0},
        {"644", 8, Read::Number, 0644},
        {"8", 8, Read::NotANumber, 0},
        {"ffFF", 16, Read::Number, 0xffff},
        {"0x10", 16, Read::NotANumber, 0},  // the prefix is the caller's to strip
        {"", 10, Read::NotANumber, 0},
        {"-1", 10, Read::NotANumber, 0},
        {"+1", 10, Read::NotANumber, 0},
        {" 1", 10, Read::NotANumber, 0},
        {"1 ", 10, Read::NotANumber, 0},
        {"12a", 10, Read::NotANumber, 0},
    };
    for (const UnsignedCase &c : cases) {
        uint64_t value = 12345;
        EXPECT_EQ(brellog::numbers::readUnsigned(c.text, c.base, value), c.read) << c.text;
        EXPECT_EQ(value, c.read == Read::Number ? c.value : 12345u) << c.text;  // untouched unless read
    }
}

// The digits at a text's start, as the tool reads atoi's and strtol's syntax with them.
TEST(Numbers, DigitsAreReadUpToTheFirstOtherCharacter) {
    struct {
        const char *text;
        int base;
        Read read;
        uint64_t value;
        size_t length;
    } cases[] = {
        {"12abc", 10, Read::Number, 12, 2},
        {"0644 ", 8, Read::Number, 0644, 4},
        {"6449", 8, Read::Number, 0644, 3},
        {"ff:", 16, Read::Number, 0xff, 2},
        {"x1", 10, Read::NotANumber, 0, 0},
        {"-1", 10, Read::NotANumber, 0, 0},
        {"", 10, Read::NotANumber, 0, 0},
        {"184467440737095516150:", 10, Read::TooLarge, 0, 21},
    };
    for (const auto &c : cases) {
        uint64_t value = 0;
        size_t length = 99;
        EXPECT_EQ(brellog::numbers::readDigits(c.text, c.base, value, length), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST(Numbers, FractionsTakeAPointInEveryLocale) {
    // Where the process has a German locale, its decimal point is ","; the reader ignores it.
    const char *old = setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    bool german = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    struct {
        const char *text;
        bool read;
        double value;
    } cases[] = {{"0.5", true, 0.5}, {"10", true, 10}, {"2.5e1", true, 25}, {"0,5", false, 0},
                 {"", false, 0},     {"0.5s", false, 0}, {" 1", false, 0}};
    for (const auto &c : cases) {
        double value = -7;
        EXPECT_EQ(brellog::numbers::readFraction(c.text, value), c.read) << c.text << (german ? " (de_DE)" : "");
        EXPECT_EQ(value, c.read ? c.value : -7) << c.text;
    }
    setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
