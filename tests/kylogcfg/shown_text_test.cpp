/* What reaches a terminal of a text another user wrote: each class of hostile bytes
 * shown escaped in UTF-8 and in EUC-CN, every other character as stored, the shown text
 * giving the stored bytes back, the words the completion and the diff may show as they
 * are, a JSON document without a raw control that decodes to the same values, and a
 * message argument cut without splitting an escape.
 * SPDX-License-Identifier: MIT */
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unicode/ustring.h>

#include "messages.h"
#include "shown.h"
#include "support.h"

namespace {

// The stored bytes that a shown text stands for, read as a reader of the listing would:
// from the left, \\ is one backslash, \xHH one byte, any other backslash itself.
std::string unshown(const std::string &shown) {
    std::string text;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown.compare(i, 2, "\\\\") == 0) {
            text += '\\';
            ++i;
        } else if (shown.compare(i, 2, "\\x") == 0 && i + 3 < shown.size()) {
            text += static_cast<char>(std::strtol(shown.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            text += shown[i];
        }
    }
    return text;
}

// Runs the test in the codepage that a locale gave the run, and back to the default after it.
class InCodepage : public ::testing::Test {
protected:
    void TearDown() override { userCodepage = nullptr; }
};

struct Shown {
    const char *name;
    std::string stored;
    std::string inUtf8;
};

const std::vector<Shown> kUtf8Cases = {
    {"plain text", "billing log", "billing log"},
    {"C0 controls: tab, ESC, CR, newline", "a\tb\x1b[2K\r\n", "a\\x09b\\x1B[2K\\x0D\\x0A"},
    {"the terminal's own reply is no exception", "\x07\x08\x0c", "\\x07\\x08\\x0C"},
    {"NUL inside the text", std::string("a\0b", 3), "a\\x00b"},
    {"DEL", "x\x7fy", "x\\x7Fy"},
    {"CSI as UTF-8", "x\xc2\x9b" "2J", "x\\xC2\\x9B2J"},
    {"the first and last C1 controls", "\xc2\x80\xc2\x9f", "\\xC2\\x80\\xC2\\x9F"},
    {"a lone byte of the C1 range", "a\x9b" "b\x85", "a\\x9Bb\\x85"},
    {"U+202E, right-to-left override", "ab\xe2\x80\xae" "cd", "ab\\xE2\\x80\\xAEcd"},
    {"U+2066, left-to-right isolate, and U+2069, its pop", "\xe2\x81\xa6x\xe2\x81\xa9", "\\xE2\\x81\\xA6x\\xE2\\x81\\xA9"},
    {"U+202A and U+202D, embedding and override", "\xe2\x80\xaa\xe2\x80\xad", "\\xE2\\x80\\xAA\\xE2\\x80\\xAD"},
    {"U+FEFF, zero-width no-break space", "\xef\xbb\xbfkey", "\\xEF\\xBB\\xBFkey"},
    {"U+061C, Arabic letter mark", "a\xd8\x9c", "a\\xD8\\x9C"},
    {"U+200B and U+200F, zero-width space and right-to-left mark", "\xe2\x80\x8b\xe2\x80\x8f",
     "\\xE2\\x80\\x8B\\xE2\\x80\\x8F"},
    {"U+2060, word joiner", "\xe2\x81\xa0", "\\xE2\\x81\\xA0"},
    // Decided by the code point, not by bytes that look like a C1 control.
    {"U+201B, a quotation mark, whose last byte is 0x9B", "\xe2\x80\x9b" "x", "\xe2\x80\x9b" "x"},
    {"U+2010 and U+2070 beside the ranges", "\xe2\x80\x90\xe2\x81\xb0", "\xe2\x80\x90\xe2\x81\xb0"},
    {"U+00A0, U+00E9, U+0100, U+4E2D and U+1F600", "\xc2\xa0\xc3\xa9\xc4\x80\xe4\xb8\xad\xf0\x9f\x98\x80",
     "\xc2\xa0\xc3\xa9\xc4\x80\xe4\xb8\xad\xf0\x9f\x98\x80"},
    {"the overlong form of U+009B", "\xe0\x82\x9b", "\\xE0\\x82\\x9B"},
    {"the overlong form of NUL", "a\xc0\x80", "a\\xC0\\x80"},
    {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"a lead byte that UTF-8 never has", "\xf8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80"},
    {"a lead byte cut by the end", "a\xc2", "a\\xC2"},
    {"a sequence cut short by an ASCII byte", "\xe4\xb8z", "\\xE4\\xB8z"},
    {"EUC-CN bytes, which are no UTF-8", "\xd6\xd0\xce\xc4", "\\xD6\\xD0\\xCE\\xC4"},
    // A backslash is doubled only where an escape could be read at it.
    {"a backslash before a letter", "C:\\logs\\new", "C:\\logs\\new"},
    {"a backslash that would read as an escape", "\\x1B", "\\\\x1B"},
    {"two backslashes", "a\\\\b", "a\\\\\\b"},
    {"a backslash before an escaped byte", "\\\x1b", "\\\\\\x1B"},
    {"a backslash before an escaped character", "\\\xe2\x80\xae", "\\\\\\xE2\\x80\\xAE"},
    {"a backslash at the end", "end\\", "end\\"},
    {"empty", "", ""},
};

TEST_F(InCodepage, UnicodeIsShownByItsCodePointsAndBytesThatAreNoneOneByOne) {
    for (const Shown &c : kUtf8Cases) {
        EXPECT_EQ(ShownText(c.stored), c.inUtf8) << c.name;
        EXPECT_EQ(rawControlIn(ShownText(c.stored)), "") << c.name;
        EXPECT_EQ(unshown(ShownText(c.stored)), c.stored) << c.name;
    }
}

TEST_F(InCodepage, EucCnCharactersPassAndItsControlsAndWhatIsNoneOfItsCharactersAreEscaped) {
    userCodepage = "EUC-CN";
    const std::vector<Shown> cases = {
        {"Chinese in EUC-CN", "\xd6\xd0\xce\xc4 log", "\xd6\xd0\xce\xc4 log"},
        {"the ideographic space", "\xa1\xa1", "\xa1\xa1"},
        {"C0 controls and DEL", "a\x1b[2K\r\x7f", "a\\x1B[2K\\x0D\\x7F"},
        {"lone bytes of the C1 range, the codepage's C1 controls", "\x9b" "2J\x80", "\\x9B2J\\x80"},
        {"bytes that begin no character", "\xa0\xff", "\\xA0\\xFF"},
        {"a pair of a row without characters", "\xaa\xa1", "\\xAA\\xA1"},
        {"a lead byte before an ASCII byte, which stays a character", "\xd6" "A", "\\xD6A"},
        {"a lead byte cut by the end", "a\xd6", "a\\xD6"},
        {"CSI as UTF-8", "x\xc2\x9b", "x\\xC2\\x9B"},
        {"U+202E as UTF-8", "\xe2\x80\xae" "a", "\\xE2\\x80\\xAEa"},
        {"a backslash that would read as an escape", "\\x9B\\\x9b", "\\\\x9B\\\\\\x9B"},
    };
    for (const Shown &c : cases) {
        EXPECT_EQ(ShownText(c.stored), c.inUtf8) << c.name;
        EXPECT_EQ(rawControlIn(ShownText(c.stored), "EUC-CN"), "") << c.name;
        EXPECT_EQ(unshown(ShownText(c.stored)), c.stored) << c.name;
    }
}

// Any bytes at all, in either codepage: nothing obeyable is shown, and the stored bytes
// come back. The bytes are drawn from those that make escapes and characters ambiguous.
TEST_F(InCodepage, AnyBytesAreShownWithoutAControlAndGiveThemBack) {
    const std::string alphabet = std::string("\\x1BAaf\x1b\x7f\x9b\x80\xc2\xe2\x80\xae\xd6\xd0\xa1\xe0\xed\xf4\xff", 21) +
                                 std::string(1, '\0');
    std::mt19937 random(20261230);
    for (const char *codepage : {"UTF-8", "EUC-CN"}) {
        userCodepage = codepage;
        for (int round = 0; round < 2000; ++round) {
            std::string stored;
            for (size_t n = random() % 12; n > 0; --n) stored += alphabet[random() % alphabet.size()];
            std::string shown = ShownText(stored);
            ASSERT_EQ(rawControlIn(shown, codepage), "") << codepage << ": " << ::testing::PrintToString(stored);
            ASSERT_EQ(unshown(shown), stored) << codepage << ": " << ::testing::PrintToString(shown);
            if (stored.find('\\') == std::string::npos) {
                ASSERT_EQ(ShownAsIs(stored), shown == stored) << codepage;
            }
        }
    }
}

TEST_F(InCodepage, AsIsIsEveryCharacterThatPassesWhateverTheBackslashes) {
    for (const Shown &c : kUtf8Cases) {
        std::string withoutBackslashes;
        for (char byte : c.stored) {
            if (byte != '\\') withoutBackslashes += byte;
        }
        EXPECT_EQ(ShownAsIs(c.stored), ShownText(withoutBackslashes) == withoutBackslashes) << c.name;
    }
    EXPECT_TRUE(ShownAsIs("LogDirectory = \"C:\\\\logs\\x1B\""));  // a line as the library writes it
    EXPECT_FALSE(ShownAsIs("\xd6\xd0"));
    userCodepage = "EUC-CN";
    EXPECT_TRUE(ShownAsIs("\xd6\xd0"));
    EXPECT_FALSE(ShownAsIs("\x9b"));
}

/* ---- JSON ---- */

using Json = nlohmann::ordered_json;

// The document as the tool prints one: indented, with UTF-8 as it is.
std::string printed(const Json &document) {
    return ShownJson(document.dump(2, ' ', false, Json::error_handler_t::replace));
}

bool isUtf8(const std::string &text) {
    try {
        Json(text).dump();
        return true;
    } catch (const Json::type_error &) {
        return false;
    }
}

TEST(ShownJson, NoRawControlIsInTheDocumentAndItDecodesToTheSameValues) {
    Json values = Json::array();
    for (const Shown &c : kUtf8Cases) {
        if (isUtf8(c.stored)) values.push_back(c.stored);
    }
    ASSERT_GT(values.size(), 20u);
    Json document = {{"version", 1}, {"values", values}, {"\xe2\x80\xaekey\xc2\x9b", "as a key too"}};
    std::string text = printed(document);
    EXPECT_EQ(rawControlIn(text), "") << text;
    EXPECT_EQ(Json::parse(text), document);
    EXPECT_NE(text.find("x\\u009b2J"), std::string::npos) << text;
    EXPECT_NE(text.find("ab\\u202ecd"), std::string::npos) << text;
    EXPECT_NE(text.find("x\\u007fy"), std::string::npos) << text;
    EXPECT_NE(text.find("\xe2\x80\x9b"), std::string::npos) << "U+201B is no control: " << text;
}

// Bytes that are no UTF-8 cannot be a JSON string: each such sequence becomes U+FFFD.
TEST(ShownJson, BytesThatAreNoUtf8BecomeReplacementCharacters) {
    Json document = {{"overlong", "a\xe0\x82\x9b" "b"}, {"lone", "\x9b"}, {"euc", "\xd6\xd0"}};
    std::string text = printed(document);
    EXPECT_EQ(rawControlIn(text), "") << text;
    Json decoded = Json::parse(text);
    const std::string replacement = "\xef\xbf\xbd";
    EXPECT_EQ(decoded["overlong"], "a" + replacement + replacement + replacement + "b");
    EXPECT_EQ(decoded["lone"], replacement);
    EXPECT_EQ(decoded["euc"], replacement + replacement);
}

/* ---- message arguments ---- */

std::string utf8Of(const UChar *text) {
    char bytes[4 * MESSAGE_TEXT_UNITS + 1];
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(bytes, sizeof bytes, nullptr, text, -1, &status);
    return U_SUCCESS(status) ? bytes : "";
}

TEST(MessageText, IsShownAndCutNeverInsideAnEscapeOrACharacter) {
    struct Cut {
        const char *name;
        std::string word;
        std::string argument;
    };
    const std::string escapes = [] {
        std::string text;
        for (int i = 0; i < 25; ++i) text += "\\x1B";
        return text;
    }();
    const std::vector<Cut> cases = {
        {"a short word with controls", "X\x1b[2K\rThe store is sound.", "X\\x1B[2K\\x0DThe store is sound."},
        {"escapes that end on the limit", std::string(30, '\x1b'), escapes},
        {"an escape that would cross it", "a" + std::string(30, '\x1b'), "a" + escapes.substr(0, 96)},
        {"a doubled backslash that would cross it", std::string(99, 'a') + "\\\\", std::string(99, 'a')},
        {"a character of two UTF-16 units that would cross it", std::string(99, 'a') + "\xf0\x9f\x98\x80",
         std::string(99, 'a')},
    };
    for (const Cut &c : cases) {
        UChar text[MESSAGE_TEXT_UNITS + 1];
        CutToMessageText(c.word.c_str(), text);
        EXPECT_EQ(utf8Of(text), c.argument) << c.name;
    }
    UChar *whole = WholeMessageText("\xe2\x80\xae\x9b");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(utf8Of(whole), "\\xE2\\x80\\xAE\\x9B");
    free(whole);
}

}  // namespace
