/* The message formatter on its own: text and 64-bit number arguments, their order,
 * MessageFormat's apostrophe quoting, and the patterns it refuses, among them every
 * pattern that asks for an argument the caller did not pass.
 * SPDX-License-Identifier: MIT */
#include <stdarg.h>
#include <stdint.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "catalogue.h"

namespace {

// The caller's kinds: 't' a text, 'n' a number, one letter each.
brellog::catalogue::Kinds kindsOf(const char *letters) {
    brellog::catalogue::Kinds kinds;
    for (const char *letter = letters; *letter; ++letter) {
        kinds.push_back(*letter == 't' ? brellog::catalogue::ArgKind::Text : brellog::catalogue::ArgKind::Number);
    }
    return kinds;
}

// The formatted text as UTF-8, or nothing when the pattern is refused.
std::optional<std::string> formatted(const char16_t *pattern, const char *kinds, ...) {
    va_list args;
    va_start(args, kinds);
    icu::UnicodeString text;
    bool ok = brellog::catalogue::formatPattern(icu::UnicodeString(pattern), kindsOf(kinds), args, text);
    va_end(args);
    if (!ok) return std::nullopt;
    std::string utf8;
    return text.toUTF8String(utf8);
}

struct TextCase {
    const char16_t *pattern;
    const char *expected;  // with the arguments u"alpha" and u"βeta"
};

TEST(FormatPattern, PutsTextArgumentsInAnyOrder) {
    const TextCase cases[] = {
        {u"{0} and {1}", "alpha and βeta"},
        {u"{1} before {0}", "βeta before alpha"},
        {u"{0}/{0}", "alpha/alpha"},
        {u"only {1}", "only βeta"},  // index 0 unused: its argument is stepped over
        {u"no arguments", "no arguments"},
    };
    for (const TextCase &c : cases) {
        EXPECT_EQ(formatted(c.pattern, "tt", u"alpha", u"βeta"), c.expected) << c.expected;
    }
}

struct NumberCase {
    const char16_t *pattern;
    uint64_t first, second;
    const char *expected;
};

TEST(FormatPattern, PrintsNumbersInPlainDecimalWithAll64Bits) {
    const NumberCase cases[] = {
        {u"{0,number}", UINT64_MAX, 0, "18446744073709551615"},
        {u"{0,number}", 4294967296u, 0, "4294967296"},
        {u"{0,number}", 1234567, 0, "1234567"},
        {u"{0, number, integer}", 1234567, 0, "1234567"},
        {u"{1,number} of {0,number}", 17, UINT64_MAX, "18446744073709551615 of 17"},
        {u"{0,number}", 0, 0, "0"},
    };
    for (const NumberCase &c : cases) {
        EXPECT_EQ(formatted(c.pattern, "nn", c.first, c.second), c.expected) << c.expected;
    }
}

TEST(FormatPattern, ReadsMixedArgumentsInIndexOrder) {
    EXPECT_EQ(formatted(u"{0} of {1,number}", "tn", u"set", uint64_t{42}), "set of 42");
    EXPECT_EQ(formatted(u"{1,number} holds {0}", "tn", u"set", UINT64_MAX),
              "18446744073709551615 holds set");
}

struct QuotingCase {
    const char16_t *pattern;
    const char *kinds;  // "t" for the argument u"x", "" for none
    const char *expected;
};

TEST(FormatPattern, QuotesLikeMessageFormat) {
    const QuotingCase cases[] = {
        {u"don't {0}", "t", "don't x"},
        {u"It''s {0}", "t", "It's x"},
        {u"'{0}' is {0}", "t", "{0} is x"},
        {u"'{'{0}'}'", "t", "{x}"},
        {u"can't quote '{' here", "t", "can't quote { here"},
        {u"It''s", "", "It's"},
        {u"'{'braces'}'", "", "{braces}"},
        {u"{0} stays", "", "{0} stays"},
        {u"{1,number} stays too", "", "{1,number} stays too"},
    };
    for (const QuotingCase &c : cases) {
        EXPECT_EQ(formatted(c.pattern, c.kinds, u"x"), c.expected) << c.expected;
    }
}

TEST(FormatPattern, RefusesWhatItCannotFormat) {
    const char16_t *const refused[] = {
        u"{0",                           // unbalanced
        u"{name}",                       // named argument
        u"{0,date}",                     // another kind of argument
        u"{0,plural,one{a}other{b}}",    // a complex argument
        u"{0} and {0,number}",           // one index used as both kinds
        u"{10}",                         // past any message's arguments
        u"{2}",                          // an argument the caller did not pass
        u"{0,number}",                   // a number where the caller passed a text
        u"{0} {1} {2} {3} {4} {5} {6} {7} {8} {9}",
    };
    for (const char16_t *pattern : refused) {
        EXPECT_EQ(formatted(pattern, "tt", u"x", u"y"), std::nullopt) << testing::PrintToString(std::u16string(pattern));
    }
    EXPECT_EQ(formatted(u"{0}", "n", uint64_t{7}), std::nullopt) << "a text where the caller passed a number";
}

}  // namespace
