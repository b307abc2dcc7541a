/* End to end, the languages: in generated locales the tool speaks German, Chinese in
 * UTF-8 and Chinese in EUC-CN (its bytes converted back to prove the codepage as well as
 * the catalogue), and English where it has no catalogue.
 * SPDX-License-Identifier: MIT */
#include <iconv.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The text in the codepage given, converted to UTF-8; empty when it does not convert.
std::string toUtf8(const std::string &text, const char *codepage) {
    iconv_t converter = iconv_open("UTF-8", codepage);
    std::string in = text;
    std::string out(text.size() * 4 + 4, '\0');
    char *from = &in[0];
    char *to = &out[0];
    size_t left = in.size();
    size_t room = out.size();
    bool ok = converter != reinterpret_cast<iconv_t>(-1) && iconv(converter, &from, &left, &to, &room) != static_cast<size_t>(-1);
    if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
    return ok ? out.substr(0, out.size() - room) : "";
}

class Languages : public ::testing::Test {
protected:
    // A run in the locale, with the shipped catalogue beside the program.
    e2e::Result runIn(const std::string &locale, const std::vector<std::string> &words) {
        return store.run(words, {"LOCPATH=" TEST_LOCALES_DIR, "LANG=" + locale});
    }
    e2e::Store store{false};
};

struct Spoken {
    const char *locale;
    const char *notRegistered;  // status 21
    const char *missingValue;   // 0x80006 for -p
};

// A library status is the library's own words, then the tool's advice in its own terms, in
// the language of the locale.
TEST_F(Languages, ALibraryStatusIsFollowedByTheToolsAdvice) {
    const std::pair<const char *, std::pair<const char *, const char *>> languages[] = {
        {"C.UTF-8", {"The product is not registered. Register it first, or check its id.",
                     "Check the product name or id with --list."}},
        {"de_DE.UTF-8", {"Das Produkt ist nicht registriert. Registrieren Sie es zuerst, oder pr\xc3\xbc" "fen Sie seine ID.",
                         "Pr\xc3\xbc" "fen Sie den Produktnamen oder die ID mit --list."}},
    };
    for (const auto &[locale, told] : languages) {
        SCOPED_TRACE(locale);
        e2e::Result unknown = runIn(locale, {"-l", "-p", "99"});
        EXPECT_EQ(unknown.status, 21);
        EXPECT_EQ(e2e::lines(unknown.err), (std::vector<std::string>{told.first, told.second}));
    }
}

TEST_F(Languages, EachLocaleGetsItsLanguage) {
    const Spoken languages[] = {
        {"de_DE.UTF-8", "Das Produkt ist nicht registriert.", "Auf die Option -p muss ein Wert folgen."},
        {"zh_CN.UTF-8", "\xe8\xaf\xa5\xe4\xba\xa7\xe5\x93\x81\xe6\x9c\xaa\xe6\xb3\xa8\xe5\x86\x8c",
         "\xe9\x80\x89\xe9\xa1\xb9 -p \xe5\x90\x8e\xe9\x9d\xa2"},
        {"fr_FR.UTF-8", "The product is not registered.", "The option -p needs a value after it."},
    };
    for (const Spoken &language : languages) {
        SCOPED_TRACE(language.locale);
        e2e::Result unknown = runIn(language.locale, {"-l", "-p", "99"});
        EXPECT_EQ(unknown.status, 21);
        EXPECT_EQ(unknown.err.rfind(language.notRegistered, 0), 0u) << unknown.err;
        e2e::Result missing = runIn(language.locale, {"-p"});
        EXPECT_NE(missing.err.find(language.missingValue), std::string::npos) << missing.err;
    }
}

TEST_F(Languages, ChineseInEucCnIsTheSameTextInTheOtherCodepage) {
    e2e::Result utf8 = runIn("zh_CN.UTF-8", {"-l", "-p", "99"});
    e2e::Result euc = runIn("zh_CN.EUC", {"-l", "-p", "99"});
    EXPECT_EQ(euc.status, 21);
    EXPECT_NE(euc.err, utf8.err) << "the bytes must be EUC-CN, not UTF-8";
    EXPECT_EQ(toUtf8(euc.err, "EUC-CN"), utf8.err);
    // A message with an argument, which the codepage must carry too.
    e2e::Result utf8Option = runIn("zh_CN.UTF-8", {"--bogus"});
    e2e::Result eucOption = runIn("zh_CN.EUC", {"--bogus"});
    EXPECT_EQ(toUtf8(eucOption.out, "EUC-CN"), utf8Option.out);
    EXPECT_NE(utf8Option.out.find("--bogus"), std::string::npos);
}

}  // namespace
