/* What root's terminal is shown of text a product's user wrote, end to end. The product
 * "svc" keeps its configuration under its service account's home (here: nobody's), in a
 * file that account owns and writes; a second product's file lies in a folder whose name
 * that account chose, and an install script of root's registered it there. The account
 * writes hostile bytes into its files (as nobody, through setpriv): into a value, a log
 * set's name and a key; root then lists, reads, checks, completes and previews an edit,
 * in text and in JSON. Root must see every byte shown as a visible escape, never one a
 * terminal would obey, and JSON must decode to the stored text.
 * SPDX-License-Identifier: MIT */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness.h"
#include "support.h"

namespace {

const uid_t kNobody = 65534;
const std::string added = "kylogcfg/messages/1\n";
const std::string kReplacement = "\xef\xbf\xbd";

struct Hostile {
    const char *name;
    std::string bytes;
    std::string shown;  // as the text outputs show it in a UTF-8 locale, before a letter
    bool asIs;          // nothing in it is escaped but backslashes: --diff and --complete show it as it is
};

void PrintTo(const Hostile &hostile, std::ostream *os) { *os << hostile.name; }

// Each byte as the library's quoting writes it, so that any bytes can be a log set's name.
std::string quotedEscapes(const std::string &bytes) {
    std::string text;
    for (unsigned char byte : bytes) {
        char escape[5];
        snprintf(escape, sizeof escape, "\\x%02X", byte);
        text += escape;
    }
    return text;
}

bool isUtf8(const std::string &text) {
    try {
        nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error &) {
        return false;
    }
}

class HostileText : public ::testing::TestWithParam<Hostile> {
protected:
    void SetUp() override {
        if (!e2e::runningAsRoot()) GTEST_SKIP() << "the attacks need root, setpriv and the user nobody";
        const Hostile &hostile = GetParam();
        ASSERT_EQ(chmod(store.root().c_str(), 0755), 0);  // nobody may reach its home
        home = store.path("home");
        ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
        ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
        productFile = home + "/p.cfg";
        otherFile = home + "/d" + hostile.bytes + "/p.cfg";
        shownOtherFile = home + "/d" + hostile.shown + "/p.cfg";
        diffOtherFile = home + "/d" + (hostile.asIs ? hostile.bytes : hostile.shown) + "/p.cfg";
        // The account's files as the service installs them; root registers both.
        attackerWrites(productFile, "[originator 7]\nDebugLevel = 1\n");
        give("name", hostile.bytes);
        ASSERT_EQ(e2e::asNobody("cd " + home + " && mkdir -m 0755 \"d$(cat " + store.path("name") + ")\""), 0);
        attackerWrites(otherFile, "[originator 7]\nDebugLevel = 1\n");
        ASSERT_EQ(store.run({"--add", "-p", "50", "-n", "svc", "-c", productFile}).out, added);
        ASSERT_EQ(store.run({"--add", "-p", "51", "-n", "other", "-c", otherFile}).out, added);
        // Then it writes the bytes into a value, a log set's name and an unknown key.
        attackerWrites(productFile, "[originator 7]\nSyslogIdent = a" + hostile.bytes + "b\nDebugLevel = 1\n[logset \"n" +
                                        quotedEscapes(hostile.bytes) + "m\"]\nFileName = a.log\nX" + hostile.bytes +
                                        " = 1\n");
        attackerWrites(otherFile, "[originator 7]\nDebugLevel = 1\nY = 1\n");
    }

    // A file of root's that nobody may read, then what nobody writes from it, by the path
    // that the file "name" completes.
    void give(const std::string &name, const std::string &content) {
        std::ofstream(store.path(name), std::ios::binary) << content;
        ASSERT_EQ(chmod(store.path(name).c_str(), 0644), 0);
    }
    void attackerWrites(const std::string &path, const std::string &content) {
        give("payload", content);
        give("name", GetParam().bytes);
        std::string named = path == productFile ? productFile : home + "/d\"$(cat " + store.path("name") + ")\"/p.cfg";
        ASSERT_EQ(e2e::asNobody("cat " + store.path("payload") + " > " + named), 0) << path;
        struct stat info;
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        ASSERT_EQ(info.st_uid, kNobody);
    }

    e2e::Store store;
    std::string home, productFile, otherFile, shownOtherFile, diffOtherFile;
};

// A line of the text the run printed.
bool hasLine(const std::string &text, const std::string &line) {
    for (const std::string &each : e2e::lines(text)) {
        if (each == line) return true;
    }
    return false;
}

TEST_P(HostileText, ReachesEveryTextOutputOnlyAsEscapes) {
    const Hostile &hostile = GetParam();
    const std::string name = "n" + hostile.bytes + "m";
    // A diff shows a line as it is when nothing in it is escaped, so that patch applies it.
    const std::string inDiff = hostile.asIs ? hostile.bytes : hostile.shown;
    struct Output {
        const char *what;
        std::vector<std::string> words;
        std::string line;  // a line the output must hold
    };
    const std::vector<Output> outputs = {
        {"the listing of a value", {"-l", "-p", "50", "-o", "7"}, "SyslogIdent = a" + hostile.shown + "b"},
        {"the listing of a log set's name", {"-l", "-p", "50"}, "n" + hostile.shown + "m"},
        {"--get", {"-l", "-p", "50", "-o", "7", "--get", "SyslogIdent"}, "a" + hostile.shown + "b"},
        {"a line of --diff", {"-a", "-p", "50", "-o", "7", "-s", "DebugLevel=2", "--dry-run", "--diff"},
         " SyslogIdent = a" + inDiff + "b"},
        {"a key line of --diff", {"-a", "-p", "50", "-o", "7", "-s", "DebugLevel=2", "--dry-run", "--diff"},
         " X" + inDiff + " = 1"},
        {"the header of --diff", {"-a", "-p", "51", "-o", "7", "-s", "DebugLevel=2", "--dry-run", "--diff"},
         "--- " + diffOtherFile},
        {"a key in --check", {"--check"},
         "kylogcfg/messages/11(" + productFile + ",6,kylogcfg/linefaults/5(X" + hostile.shown + "))"},
        {"a path in --check", {"--check"}, "kylogcfg/messages/11(" + shownOtherFile + ",3,kylogcfg/linefaults/5(Y))"},
        // A script of root's names a log set it read from the JSON listing.
        {"a message's argument", {"-l", "-p", "50", "-g", name}, "kylogcfg/messages/7(n" + hostile.shown + "m,50)"},
    };
    for (const Output &output : outputs) {
        SCOPED_TRACE(output.what);
        e2e::Result r = store.run(output.words);
        EXPECT_EQ(rawControlIn(r.out + r.err), "") << ::testing::PrintToString(r.out + r.err);
        EXPECT_TRUE(hasLine(r.out, output.line)) << "no line " << ::testing::PrintToString(output.line) << " in\n"
                                                 << ::testing::PrintToString(r.out);
    }
    // The completion offers a word only as it is: one that would be shown escaped is left out.
    e2e::Result words = store.run({"--complete", "logsets", "-p", "50"});
    EXPECT_EQ(words.status, 0);
    EXPECT_EQ(words.out, hostile.asIs ? name + "\n" : "");
}

TEST_P(HostileText, ReachesJsonAsEscapesThatDecodeToTheStoredText) {
    const Hostile &hostile = GetParam();
    struct Document {
        const char *what;
        std::vector<std::string> words;
        nlohmann::json::json_pointer member;
        std::string stored;
    };
    const std::vector<Document> documents = {
        {"a log set's name", {"-l", "-p", "50", "--json"}, nlohmann::json::json_pointer("/logSets/0"),
         "n" + hostile.bytes + "m"},
        {"a value", {"-l", "-p", "50", "-o", "7", "--json"}, nlohmann::json::json_pointer("/settings/SyslogIdent/value"),
         "a" + hostile.bytes + "b"},
        {"--get", {"-l", "-p", "50", "-o", "7", "--get", "SyslogIdent", "--json"},
         nlohmann::json::json_pointer("/settings/SyslogIdent/value"), "a" + hostile.bytes + "b"},
        {"a path in the products", {"-l", "--json"}, nlohmann::json::json_pointer("/products/1/path"), otherFile},
        {"a key in --check", {"--check", "--json"}, nlohmann::json::json_pointer("/problems/0/key"), "X" + hostile.bytes},
        {"a path in --check", {"--check", "--json"}, nlohmann::json::json_pointer("/problems/1/file"), otherFile},
    };
    for (const Document &document : documents) {
        SCOPED_TRACE(document.what);
        e2e::Result r = store.run(document.words);
        ASSERT_EQ(rawControlIn(r.out), "") << ::testing::PrintToString(r.out);
        EXPECT_EQ(r.err, "");
        nlohmann::json parsed = nlohmann::json::parse(r.out);
        ASSERT_TRUE(parsed.contains(document.member)) << r.out;
        std::string value = parsed.at(document.member).get<std::string>();
        if (isUtf8(document.stored)) {
            EXPECT_EQ(value, document.stored);
        } else {
            EXPECT_NE(value.find(kReplacement), std::string::npos) << "bytes that are no UTF-8 become U+FFFD";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, HostileText,
    ::testing::Values(
        // The key that erased root's line and showed it "The store is sound."
        Hostile{"EraseAndReturn", "\x1b[2K\rThe store is sound.", "\\x1B[2K\\x0DThe store is sound.", false},
        Hostile{"TabBellAndTitle", "\t\x07\x1b]0;T\x07", "\\x09\\x07\\x1B]0;T\\x07", false},
        Hostile{"Del", "\x7f", "\\x7F", false},
        Hostile{"CsiAsUtf8", "\xc2\x9b" "2J", "\\xC2\\x9B2J", false},
        Hostile{"LoneCsi", "\x9b" "2J", "\\x9B2J", false},
        // U+201B is a quotation mark whose UTF-8 ends in 0x9B: it is shown as it is.
        Hostile{"QuotationMarkU201B", "\xe2\x80\x9b", "\xe2\x80\x9b", true},
        Hostile{"OverlongCsi", "\xe0\x82\x9b", "\\xE0\\x82\\x9B", false},
        Hostile{"Surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80", false},
        Hostile{"InvalidBytes", "\xff\xfe", "\\xFF\\xFE", false},
        Hostile{"RightToLeftOverrideU202E", "\xe2\x80\xae", "\\xE2\\x80\\xAE", false},
        Hostile{"LeftToRightIsolateU2066", "\xe2\x81\xa6", "\\xE2\\x81\\xA6", false},
        Hostile{"ByteOrderMarkUFEFF", "\xef\xbb\xbf", "\\xEF\\xBB\\xBF", false},
        Hostile{"ArabicLetterMarkU061C", "\xd8\x9c", "\\xD8\\x9C", false},
        Hostile{"ZeroWidthSpaceU200B", "\xe2\x80\x8b", "\\xE2\\x80\\x8B", false},
        Hostile{"BackslashesThatReadAsEscapes", "\\x1B\\\\", "\\\\x1B\\\\\\", true}),
    [](const ::testing::TestParamInfo<Hostile> &info) { return std::string(info.param.name); });

/* ---- in EUC-CN ---- */

// In zh_CN.EUC the characters of EUC-CN are the locale's text and pass; its C1 bytes,
// the C0 controls and bytes that are no EUC-CN character are escaped, in the listing and
// in a message, whose argument the run converts into the codepage and back.
TEST(HostileTextInEucCn, ItsCharactersPassAndItsControlsAreEscaped) {
    if (!e2e::runningAsRoot()) GTEST_SKIP() << "the attacks need root, setpriv and the user nobody";
    e2e::Store store;
    ASSERT_EQ(chmod(store.root().c_str(), 0755), 0);
    std::string home = store.path("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
    std::string file = home + "/p.cfg";
    ASSERT_EQ(e2e::asNobody("printf '[originator 7]\\nDebugLevel = 1\\n' > " + file), 0);
    ASSERT_EQ(store.run({"--add", "-p", "50", "-n", "svc", "-c", file}).out, added);
    const std::string chinese = "\xd6\xd0\xce\xc4";  // 中文
    const std::string bytes = chinese + " \x9b" "2J\x1b[2K\r\xc2\x9b\xa0";
    const std::string shown = chinese + " \\x9B2J\\x1B[2K\\x0D\\xC2\\x9B\\xA0";
    std::ofstream(store.path("payload"), std::ios::binary)
        << "[originator 7]\nSyslogIdent = " + bytes + "\nX" + bytes + " = 1\n";
    ASSERT_EQ(chmod(store.path("payload").c_str(), 0644), 0);
    ASSERT_EQ(e2e::asNobody("cat " + store.path("payload") + " > " + file), 0);
    const std::vector<std::string> euc = {"LOCPATH=" TEST_LOCALES_DIR, "LANG=zh_CN.EUC"};

    e2e::Result listing = store.run({"-l", "-p", "50", "-o", "7"}, euc);
    EXPECT_EQ(rawControlIn(listing.out + listing.err, "EUC-CN"), "") << ::testing::PrintToString(listing.out);
    EXPECT_TRUE(hasLine(listing.out, "SyslogIdent = " + shown)) << ::testing::PrintToString(listing.out);
    e2e::Result check = store.run({"--check"}, euc);
    EXPECT_EQ(rawControlIn(check.out + check.err, "EUC-CN"), "") << ::testing::PrintToString(check.out);
    EXPECT_TRUE(hasLine(check.out, "kylogcfg/messages/11(" + file + ",3,kylogcfg/linefaults/5(X" + shown + "))"))
        << ::testing::PrintToString(check.out);
    // The same bytes in a UTF-8 locale: the EUC-CN characters are no UTF-8 and are escaped too.
    e2e::Result utf8 = store.run({"-l", "-p", "50", "-o", "7"});
    EXPECT_TRUE(hasLine(utf8.out, "SyslogIdent = \\xD6\\xD0\\xCE\\xC4 \\x9B2J\\x1B[2K\\x0D\\xC2\\x9B\\xA0"))
        << ::testing::PrintToString(utf8.out);
}

}  // namespace
