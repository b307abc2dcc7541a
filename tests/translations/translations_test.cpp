/* The translated catalogues (de, zh_CN) of the kylogcfg and brellog bundles checked
 * against their English root: every key, the same arguments in every text, and the
 * zh_CN texts printable in EUC-CN.  SPDX-License-Identifier: MIT */
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/messagepattern.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>

#ifndef CATALOGUE_DIR
#error "CATALOGUE_DIR must name the folder that holds the compiled kylogcfg/ and brellog/ bundles"
#endif

namespace {

// Compares translated resource bundles with their English root, one bundle and locale per test
// case. readBundle opens a compiled bundle and collect flattens it into a map from path to text,
// so that two bundles can be compared by key. argumentsOf then reduces each text to the set of
// arguments it takes, which must be equal in both languages. The Chinese texts are also run
// through an EUC-CN converter that stops at what it cannot map. Checks inside the loops do not end
// the test, so one run reports every text that fails.
struct Case {
    const char *bundle;
    const char *locale;
};

const Case allTranslations[] = {
    {"kylogcfg", "de"},
    {"kylogcfg", "zh_CN"},
    {"brellog", "de"},
    {"brellog", "zh_CN"},
};

// A separate list, because the EUC-CN check applies to the Chinese texts alone.
const Case chineseTranslations[] = {
    {"kylogcfg", "zh_CN"},
    {"brellog", "zh_CN"},
};

// Shown in the names and failure lines of the tests as "kylogcfg/de".
void PrintTo(const Case &c, std::ostream *out) { *out << c.bundle << "/" << c.locale; }

// Test names may hold only letters, digits and underscores, so the parts are joined by an
// underscore, as in "kylogcfg_zh_CN", and not by the slash that PrintTo writes.
std::string caseName(const testing::TestParamInfo<Case> &info) {
    return std::string(info.param.bundle) + "_" + info.param.locale;
}

std::string utf8(const icu::UnicodeString &text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Every string of a bundle by its path: "errorcodes/524288" for key 524288 of the
// table errorcodes (a string at the top level would be just its key).
using Texts = std::map<std::string, icu::UnicodeString>;

// Walks the resource tree depth first and adds to texts without clearing it. The resource passed
// in stays the caller's to close; only the children opened here are closed here.
void collect(UResourceBundle *resource, const std::string &path, Texts &texts) {
    UErrorCode status = U_ZERO_ERROR;
    switch (ures_getType(resource)) {
    case URES_STRING: {
        int32_t length = 0;
        const UChar *text = ures_getString(resource, &length, &status);
        // This constructor copies the characters, so the text stays valid after the bundle is
        // closed.
        if (U_SUCCESS(status)) texts[path] = icu::UnicodeString(text, length);
        else ADD_FAILURE() << path << ": " << u_errorName(status);
        return;
    }
    case URES_TABLE:
    case URES_ARRAY: {
        ures_resetIterator(resource);
        int32_t index = 0;
        while (ures_hasNext(resource)) {
            UErrorCode next = U_ZERO_ERROR;
            // With no bundle to fill in, ICU allocates a new one for each child, hence the
            // ures_close after the recursion.
            UResourceBundle *child = ures_getNextResource(resource, nullptr, &next);
            if (U_FAILURE(next)) {
                ADD_FAILURE() << path << ": " << u_errorName(next);
                return;
            }
            const char *key = ures_getKey(child);
            // Array items have no key and take their position instead: the third string of an
            // array "a" gets the path "a/2".
            std::string name = key != nullptr ? key : std::to_string(index);
            collect(child, path.empty() ? name : path + "/" + name, texts);
            ures_close(child);
            ++index;
        }
        return;
    }
    default:
        // The marked path differs from that of a string, so a key that is a string in one bundle
        // and something else in the other shows up as both lacking and surplus.
        texts[path + " (not a string)"] = icu::UnicodeString();
    }
}

// Opens <CATALOGUE_DIR>/<bundle>/<locale>.res alone (no fallback to another locale)
// and returns its strings; fails the test when it cannot be opened.
Texts readBundle(const char *bundle, const char *locale) {
    std::string dir = std::string(CATALOGUE_DIR) + "/" + bundle + "/";
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle *resource = ures_openDirect(dir.c_str(), locale, &status);
    Texts texts;
    if (U_FAILURE(status)) {
        // The empty map returned here also trips the callers' assertions that there is text.
        ADD_FAILURE() << "cannot open " << dir << locale << ".res: " << u_errorName(status);
        return texts;
    }
    collect(resource, "", texts);
    ures_close(resource);
    return texts;
}

std::string describe(const std::string &path) {
    size_t slash = path.find('/');
    if (slash == std::string::npos) return "key " + path;
    return "table " + path.substr(0, slash) + ", key " + path.substr(slash + 1);
}

// The arguments of a MessageFormat pattern (apostrophe mode DOUBLE_OPTIONAL) as
// "{index,type}": type "text" for a plain {n}, "number" for {n,number}, and the
// type written for any other; false with the reason when the pattern does not parse.
bool argumentsOf(const icu::UnicodeString &text, std::set<std::string> &arguments,
                 std::string &error) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MessagePattern pattern(UMSGPAT_APOS_DOUBLE_OPTIONAL, status);
    UParseError where{};
    pattern.parse(text, &where, status);
    if (U_FAILURE(status)) {
        error = std::string(u_errorName(status)) + " at offset " + std::to_string(where.offset);
        return false;
    }
    // The parts form a flat list that includes arguments nested in the branches of a plural or
    // select, so this one loop finds those too.
    for (int32_t i = 0; i < pattern.countParts(); ++i) {
        const icu::MessagePattern::Part &start = pattern.getPart(i);
        if (start.getType() != UMSGPAT_PART_TYPE_ARG_START) continue;
        // The part after an argument's start is its number or its name.
        const icu::MessagePattern::Part &id = pattern.getPart(i + 1);
        std::string index = id.getType() == UMSGPAT_PART_TYPE_ARG_NUMBER
                                ? std::to_string(id.getValue())
                                : utf8(pattern.getSubstring(id));
        std::string type;
        switch (start.getArgType()) {
        case UMSGPAT_ARG_TYPE_NONE: type = "text"; break;
        // A simple argument's type name is the part after its number. A style that follows is not
        // looked at, so {0,number,integer} counts as "{0,number}".
        case UMSGPAT_ARG_TYPE_SIMPLE: type = utf8(pattern.getSubstring(pattern.getPart(i + 2))); break;
        case UMSGPAT_ARG_TYPE_CHOICE: type = "choice"; break;
        case UMSGPAT_ARG_TYPE_PLURAL: type = "plural"; break;
        case UMSGPAT_ARG_TYPE_SELECT: type = "select"; break;
        case UMSGPAT_ARG_TYPE_SELECTORDINAL: type = "selectordinal"; break;
        }
        // Being a set, it ignores order and repetition: a translation may move {1} before {0} or
        // use {0} twice.
        arguments.insert("{" + index + "," + type + "}");
    }
    return true;
}

// The set is sorted, so equal sets give equal strings; comparing strings keeps the failure output
// readable.
std::string join(const std::set<std::string> &arguments) {
    if (arguments.empty()) return "none";
    std::string out;
    for (const std::string &argument : arguments) out += (out.empty() ? "" : " ") + argument;
    return out;
}

class Translation : public testing::TestWithParam<Case> {
protected:
    // Runs before each test. A failed assertion here keeps the test body from running, so an empty
    // map cannot pass its loop unnoticed.
    void SetUp() override {
        root_ = readBundle(GetParam().bundle, "root");
        translated_ = readBundle(GetParam().bundle, GetParam().locale);
        ASSERT_FALSE(root_.empty()) << "the English bundle holds no text";
        ASSERT_FALSE(translated_.empty()) << "the translation holds no text";
    }
    Texts root_;
    Texts translated_;
};

TEST_P(Translation, HasEveryKeyOfTheEnglishBundle) {
    for (const auto &[path, english] : root_) {
        EXPECT_TRUE(translated_.count(path))
            << GetParam().locale << " lacks " << describe(path) << " (\"" << utf8(english) << "\")";
    }
}

TEST_P(Translation, HasNoKeyThatTheEnglishBundleLacks) {
    for (const auto &[path, text] : translated_) {
        EXPECT_TRUE(root_.count(path))
            << GetParam().locale << " has " << describe(path) << ", which the English bundle lacks";
    }
}

TEST_P(Translation, KeepsTheArgumentsOfEveryText) {
    for (const auto &[path, english] : root_) {
        std::set<std::string> expected;
        std::string error;
        EXPECT_TRUE(argumentsOf(english, expected, error))
            << "the English " << describe(path) << " does not parse: " << error;
        auto found = translated_.find(path);
        if (found == translated_.end()) continue;  // reported by HasEveryKeyOfTheEnglishBundle
        std::set<std::string> actual;
        if (!argumentsOf(found->second, actual, error)) {
            ADD_FAILURE() << GetParam().locale << ", " << describe(path) << " does not parse: "
                          << error << "\n  " << utf8(found->second);
            continue;
        }
        EXPECT_EQ(join(actual), join(expected))
            << GetParam().locale << ", " << describe(path) << " takes other arguments than the English"
            << "\n  English:     " << utf8(english) << "\n  translation: " << utf8(found->second);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, Translation, testing::ValuesIn(allTranslations), caseName);

// The zh_CN texts are printed in EUC-CN under the locale zh_CN.EUC: each must convert
// without a substitution, so the converter stops at the first unmappable character.
class ChineseTranslation : public testing::TestWithParam<Case> {};

TEST_P(ChineseTranslation, EveryTextConvertsToEucCn) {
    Texts texts = readBundle(GetParam().bundle, GetParam().locale);
    ASSERT_FALSE(texts.empty()) << "the translation holds no text";
    UErrorCode status = U_ZERO_ERROR;
    // The deleter closes the converter on every way out of the test, including a failed assertion.
    std::unique_ptr<UConverter, void (*)(UConverter *)> converter(ucnv_open("EUC-CN", &status),
                                                                  ucnv_close);
    ASSERT_TRUE(U_SUCCESS(status)) << "no EUC-CN converter: " << u_errorName(status);
    // By default ICU writes a substitution character and reports success, which would hide the
    // very characters sought here.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // Guards against a translation left in English, whose plain ASCII would convert without any
    // failure.
    bool sawChinese = false;
    for (const auto &[path, text] : texts) {
        ucnv_reset(converter.get());
        // Sized for the worst case plus a terminating zero, so that a failure points to a
        // character and not to a full buffer.
        std::vector<char> bytes(UCNV_GET_MAX_BYTES_FOR_STRING(text.length(),
                                                              ucnv_getMaxCharSize(converter.get())) + 1);
        UErrorCode result = U_ZERO_ERROR;
        int32_t length = ucnv_fromUChars(converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                                         text.getBuffer(), text.length(), &result);
        if (U_SUCCESS(result)) {
            // ASCII characters become single bytes below 0x80 in EUC-CN; higher bytes come only
            // from other characters.
            for (int32_t i = 0; i < length; ++i) sawChinese |= static_cast<unsigned char>(bytes[i]) >= 0x80;
            continue;
        }
        UChar bad[4] = {};
        // Capacity on the way in, number of UTF-16 units on the way out; a surrogate pair needs
        // two.
        int8_t badLength = 4;
        UErrorCode ignored = U_ZERO_ERROR;
        ucnv_getInvalidUChars(converter.get(), bad, &badLength, &ignored);
        icu::UnicodeString character(bad, badLength);
        // The line of the text that holds the character, to find it in a long help text.
        int32_t at = text.indexOf(character);
        // With no line break before the character lastIndexOf gives -1, and adding 1 starts at 0.
        // In "ab\ncXd" with X at 4, the break at 2 gives begin 3, no break follows, so end becomes
        // 6 and "cXd" is shown.
        int32_t begin = at < 0 ? 0 : text.lastIndexOf(u'\n', 0, at) + 1;
        int32_t end = at < 0 ? text.length() : text.indexOf(u'\n', at);
        if (end < 0) end = text.length();
        ADD_FAILURE() << describe(path) << " cannot be printed in EUC-CN (" << u_errorName(result)
                      << "): the character \"" << utf8(character) << "\" (U+" << std::hex
                      << std::uppercase << character.char32At(0) << std::dec
                      << ") has no EUC-CN form, in\n  " << utf8(text.tempSubStringBetween(begin, end));
    }
    EXPECT_TRUE(sawChinese) << "no text of the translation converted to a Chinese character";
}

INSTANTIATE_TEST_SUITE_P(Catalogues, ChineseTranslation, testing::ValuesIn(chineseTranslations),
                         caseName);

}  // namespace
