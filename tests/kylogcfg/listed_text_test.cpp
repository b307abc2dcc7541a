/* How a listing shows a stored text: control bytes of both ranges escaped, every other
 * character as stored, whether the text is UTF-8, broken UTF-8 or EUC-CN.
 * SPDX-License-Identifier: MIT */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "operations.h"

namespace {

struct Shown {
    const char *name;
    std::string stored;
    std::string listed;
};

TEST(ListedText, EscapesC0AndC1ControlsAndKeepsEveryOtherCharacter)
{
    const std::vector<Shown> cases = {
        {"plain text", "billing log", "billing log"},
        {"C0 controls, tab and DEL", "a\tb\x1b[2J\x7f\n", "a\\x09b\\x1B[2J\\x7F\\x0A"},
        {"CSI as UTF-8", "x\xc2\x9b" "2J", "x\\xC2\\x9B2J"},
        {"the first and last C1 controls", "\xc2\x80\xc2\x9f", "\\xC2\\x80\\xC2\\x9F"},
        {"U+00A0 and U+00E9 are no controls", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
        {"continuation bytes of 0x80 to 0x9F inside characters", "\xc4\x80\xe4\xb8\x80\xf0\x9f\x98\x80",
         "\xc4\x80\xe4\xb8\x80\xf0\x9f\x98\x80"},
        {"a lone byte of the C1 range", "a\x9b" "b\x85", "a\\x9Bb\\x85"},
        {"a lead byte cut by the end", "a\xc2", "a\xc2"},
        {"a sequence cut short before a byte of the C1 range", "\xe4\x9b", "\xe4\\x9B"},
        {"EUC-CN stays as it is", "\xd6\xd0\xce\xc4", "\xd6\xd0\xce\xc4"},
        {"a lead byte that UTF-8 never has", "\xf8\x88\x80\x80\x80", "\xf8\\x88\\x80\\x80\\x80"},
        {"empty", "", ""},
    };
    for (const Shown &c : cases) {
        EXPECT_EQ(ListedText(c.stored.c_str()), c.listed) << c.name;
    }
}

}  // namespace
