/* End to end through the command front end: every stop of the parser, every refusal
 * of the validation, quiet mode, help and version, with the exact streams and exit
 * status of the real program; and the real English catalogue's help texts.
 * SPDX-License-Identifier: MIT */
#include <stdint.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// A message of the test catalogue as the program prints it: its coordinates, and the
// arguments in brackets for a message that takes any.
std::string message(const std::string &bundle, const std::string &table, int64_t code) {
    return bundle + "/" + table + "/" + std::to_string(code) + "\n";
}

std::string message(const std::string &bundle, const std::string &table, int64_t code, const std::string &args) {
    return bundle + "/" + table + "/" + std::to_string(code) + "(" + args + ")\n";
}

std::string tool(int64_t code) { return message("kylogcfg", "errorcodes", code); }
std::string tool(int64_t code, const std::string &args) { return message("kylogcfg", "errorcodes", code, args); }
std::string help(const char *table) { return message("kylogcfg", table, 0); }

const std::string banner = message("kylogcfg", "versioninfo", 0, "3.4.0.9") +
                           message("brellog", "companyname", 0) + message("brellog", "copyright", 0);
const std::string noArguments = banner + help("toolname") + help("usage");
const std::string fullHelp = noArguments + help("help_options");
std::string unknownOption(const std::string &word) {
    return tool(0x80005, word) + "\n" + help("usage") + help("help_options");
}

struct Case {
    std::vector<std::string> words;
    std::string out;
    std::string err;
};

void expectRefused(const e2e::Store &store, const Case &c) {
    std::string line;
    for (const std::string &word : c.words) line += "[" + word + "] ";
    SCOPED_TRACE(line);
    e2e::Result r = store.run(c.words);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
}

TEST(FrontEnd, AnswersHelpVersionAndNoArgumentsWithoutRunningAnything) {
    e2e::Store store;
    const Case cases[] = {
        {{}, noArguments, ""},
        {{"--help"}, fullHelp, ""},
        {{"-h"}, fullHelp, ""},
        {{"?"}, fullHelp, ""},
        {{"--version"}, banner, ""},
        {{"-v"}, banner, ""},
        // A complete operation before them does not run.
        {{"--add", "-s", "JVMPath=/opt/jvm", "--version"}, banner, ""},
        {{"--add", "-s", "JVMPath=/opt/jvm", "-h", "--bogus"}, fullHelp, ""},
        // Help ends the parse before a later name is looked up.
        {{"--help", "-p", "no-such-product"}, fullHelp, ""},
    };
    for (const Case &c : cases) expectRefused(store, c);
    // The host-wide setting given before --version was not stored.
    e2e::Result list = store.run({"--list"});
    EXPECT_EQ(list.out.find("/opt/jvm"), std::string::npos) << list.out;
}

TEST(FrontEnd, StopsAtAnUnknownOptionWithTheUsage) {
    e2e::Store store;
    const std::string longWord = "--" + std::string(150, 'x');
    const std::string word100 = "--" + std::string(98, 'x');
    // The cut counts UTF-16 code units, not bytes: 100 two-byte letters, none split; a
    // character outside the BMP (two units) that would straddle the cut is left out whole.
    std::string accented;
    for (int i = 0; i < 150; ++i) accented += "\xc3\xa9";
    const std::string clef = "\xf0\x9d\x84\x9e";  // U+1D11E, a surrogate pair
    const std::string straddling = "--" + std::string(97, 'x') + clef + "tail";
    const Case cases[] = {
        {{"--bogus"}, unknownOption("--bogus"), ""},
        {{"--add", "-p", "5", "-x", "--version"}, unknownOption("-x"), ""},
        {{""}, unknownOption(""), ""},
        {{"-?x"}, unknownOption("-?x"), ""},
        {{"--Add"}, unknownOption("--Add"), ""},
        {{"--help=all"}, unknownOption("--help=all"), ""},
        {{longWord}, unknownOption(longWord.substr(0, 100)), ""},
        {{word100}, unknownOption(word100), ""},
        {{word100 + "y"}, unknownOption(word100), ""},
        {{accented}, unknownOption(accented.substr(0, 200)), ""},
        {{straddling}, unknownOption(straddling.substr(0, 99)), ""},
    };
    for (const Case &c : cases) expectRefused(store, c);
}

TEST(FrontEnd, StopsWhenAnOptionLacksItsValue) {
    e2e::Store store;
    std::vector<Case> cases;
    for (const char *option : {"-c", "--config", "-n", "--names", "-p", "--prodid", "-o", "--orgid", "-g",
                               "--logset", "-s", "--setting"}) {
        cases.push_back({{"--add", option}, "", tool(0x80006, option)});
    }
    cases.push_back({{"--delete", "-p"}, "", tool(0x80006, "-p")});
    cases.push_back({{"--delete", "--prodid"}, "", tool(0x80006, "--prodid")});
    for (const Case &c : cases) expectRefused(store, c);
}

TEST(FrontEnd, StopsAtAnUnknownProductOrOriginatorName) {
    e2e::Store store;
    const std::string longName(300, 'o');
    const Case cases[] = {
        {{"--add", "-p", "no-such-product"}, "", tool(0x80000)},
        {{"--delete", "-p", "no-such-product"}, "", tool(0x80000)},
        {{"-p", "no-such-product", "--help"}, "", tool(0x80000)},
        {{"-l", "-p", "5", "-o", "no-such-originator", "-v"}, "", tool(0x80010, "no-such-originator")},
        // The originator's name is shown whole, however long.
        {{"-l", "-o", longName}, "", tool(0x80010, longName)},
    };
    for (const Case &c : cases) expectRefused(store, c);
}

TEST(FrontEnd, RefusesOptionsThatDoNotMakeAnOperation) {
    e2e::Store store;
    const std::string path = store.path("product.cfg");
    const Case cases[] = {
        {{"-p", "5"}, "", tool(0x80001)},
        {{"--add"}, "", tool(0x80002)},
        {{"--delete"}, "", tool(0x80002)},
        {{"-p", "5", "--delete", "-c", path}, "", tool(0x80002)},
        {{"--remove", "-o", "Default", "-s", "DebugLevel"}, "", tool(0x80002)},
        {{"--list", "-o", "7"}, "", tool(0x80002)},
        {{"--add", "-p", "5", "-n", "names"}, "", tool(0x80003)},
        {{"--add", "-p", "5", "-c", "", "-n", "names"}, "", tool(0x80003)},
        {{"--add", "-p", "5", "-c", path}, tool(0x80004), ""},
        {{"--add", "-p", "5", "-c", path, "-n", ""}, tool(0x80004), ""},
        {{"--add", "-p", "5", "-o", "7", "-c", path, "-n", "names"}, tool(0x8000a) + tool(0x8000b), tool(0x80007)},
        {{"--add", "-p", "5", "-g", "Default"}, "", tool(0x80007)},
        {{"--add", "-p", "5", "-s", "DebugLevel=3"}, "", tool(0x80000)},
        {{"--remove", "-p", "5", "-s", "DebugLevel"}, "", tool(0x80000)},
    };
    for (const Case &c : cases) expectRefused(store, c);
}

// Two listings that validation lets through with a message of their own: an originator
// whose id is 0 lists the product's originators after warning 0x80010, and a product
// whose id is 0 is told with the library's message 6 and lists nothing.
TEST(FrontEnd, ListingsWithAZeroIdAreWarnedAbout) {
    e2e::Store store;
    ASSERT_EQ(store.run({"--add", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}).status, 0);
    ASSERT_EQ(store.run({"--add", "-p", "5", "-o", "7", "-s", "DebugLevel=1"}).status, 0);
    e2e::Result r = store.run({"--list", "-p", "5", "-o", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, tool(0x80010, "0"));
    EXPECT_EQ(r.out, message("kylogcfg", "messages", 3, "5") + "7\n");
    r = store.run({"--list", "-p", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message("brellog", "errorcodes", 6));
}

TEST(FrontEnd, QuietModeSilencesMessagesFromWhereItIsGiven) {
    e2e::Store store;
    const Case cases[] = {
        {{"-q"}, "", ""},
        {{"-q", "--add"}, "", ""},
        {{"--add", "--quiet", "-p", "no-such-product"}, "", ""},
        {{"-q", "--add", "-p"}, "", ""},
        {{"-q", "-l", "-o", "no-such-originator"}, "", ""},
        // The bare line after an unknown option is no catalogued message.
        {{"-q", "--bogus"}, "\n", ""},
        {{"-q", "--help"}, "", ""},
        // What comes before the option is still shown.
        {{"-p", "no-such-product", "-q"}, "", tool(0x80000)},
        {{"--bogus", "-q"}, unknownOption("--bogus"), ""},
        // The validation runs after the last word, so a final -q silences it too.
        {{"--add", "-p", "5", "-o", "7", "-c", "x", "-q"}, "", ""},
    };
    for (const Case &c : cases) expectRefused(store, c);
}

// what(1) and ident-style tools find the version in the program file itself.
// Builds a locale named exactly zh_CN.EUC (GB2312 under the codeset name EUC) in folder;
// false where the machine has no locale sources to build it from.
bool buildEucLocale(const std::string &folder) {
    std::string charmap = folder + "/EUC.charmap";
    std::string commands = "mkdir -p '" + folder + "' && zcat /usr/share/i18n/charmaps/GB2312.gz 2>/dev/null" +
                           " | sed 's/^<code_set_name> .*/<code_set_name> EUC/' > '" + charmap +
                           "' && localedef -i zh_CN -f '" + charmap + "' '" + folder + "/zh_CN.EUC' >/dev/null 2>&1";
    return std::system(commands.c_str()) == 0;
}

// Under zh_CN.EUC the user's words are read, and the messages written, in EUC-CN.
TEST(FrontEnd, TheEucLocaleKeepsTheUsersChineseText) {
    e2e::Store store;
    std::string locales = store.path("locales");
    if (!buildEucLocale(locales)) GTEST_SKIP() << "no zh_CN locale source to build zh_CN.EUC from";
    const std::string chinese = "--\xd6\xd0\xce\xc4";  // "--" and two Chinese characters in EUC-CN
    e2e::Result r = store.run({chinese}, {"LOCPATH=" + locales, "LC_ALL=zh_CN.EUC"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, unknownOption(chinese));
}

TEST(FrontEnd, ProgramFileCarriesItsIdentification) {
    EXPECT_NE(e2e::readFile(e2e::binary).find(std::string("@(#)brellog kylogcfg 3.4.0.9") + '\0'), std::string::npos);
}

// The English texts, as a user sees them from a fresh build.
TEST(FrontEnd, RealCatalogueShowsEnglishHelp) {
    e2e::Store store(false);
    e2e::Result none = store.run({});
    e2e::Result full = store.run({"--help"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(none.err, "");
    EXPECT_EQ(full.err, "");
    for (const std::string *out : {&none.out, &full.out}) {
        EXPECT_EQ(out->rfind("kylogcfg version 3.4.0.9\n", 0), 0u) << *out;
        EXPECT_NE(out->find("Usage: kylogcfg"), std::string::npos) << *out;
        EXPECT_EQ(out->find("kylogcfg/"), std::string::npos) << *out;
        EXPECT_EQ(out->find('{'), std::string::npos) << *out;
    }
    EXPECT_EQ(full.out.compare(0, none.out.size(), none.out), 0);
    for (const char *option : {"-a, --add", "-r, --remove", "-d, --delete", "-l, --list", "-p, --prodid",
                               "-o, --orgid", "-g, --logset", "-s, --setting", "-c, --config", "-n, --names",
                               "-q, --quiet", "-v, --version", "-h, --help"}) {
        EXPECT_NE(full.out.find(option), std::string::npos) << option;
        EXPECT_EQ(none.out.find(option), std::string::npos) << option;
    }
}

TEST(FrontEnd, RealCatalogueExplainsARefusal) {
    e2e::Store store(false);
    e2e::Result r = store.run({"--add", "-p", "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("--config"), std::string::npos) << r.err;
    e2e::Result unknown = store.run({"--frobnicate"});
    EXPECT_EQ(unknown.out.rfind("Unknown option \"--frobnicate\".\n\nUsage: kylogcfg", 0), 0u) << unknown.out;
}

}  // namespace
