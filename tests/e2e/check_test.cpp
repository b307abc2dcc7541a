/* End to end, the whole store's check: every problem of a store reported with its file
 * and line, a sound store passing, and the check neither waiting for the lock nor
 * changing anything.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "brellog.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

const std::string added = "kylogcfg/messages/1\n";

void append(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::app | std::ios::binary) << text; }

std::string problem(const std::string &path, int status) {
    return "kylogcfg/messages/12(" + path + ",brellog/errorcodes/" + std::to_string(status) + ")";
}
std::string problemAt(const std::string &path, int line, int status) {
    return "kylogcfg/messages/11(" + path + "," + std::to_string(line) + ",brellog/errorcodes/" + std::to_string(status) + ")";
}
// A bad line, with why it is bad: the number of its fault and the key it names, if any.
std::string faultAt(const std::string &path, int line, int fault, const std::string &key = "") {
    std::string why = "kylogcfg/linefaults/" + std::to_string(fault) + (key.empty() ? "" : "(" + key + ")");
    return "kylogcfg/messages/11(" + path + "," + std::to_string(line) + "," + why + ")";
}
// The line after a problem that says why its file could not be read.
std::string cause(int reason, const std::string &args) {
    return "kylogcfg/failures/" + std::to_string(reason) + "(" + args + ")";
}
const int kOutsideSection = 1, kNotAKeyLine = 2, kBadHeader = 3, kSectionTwice = 4, kUnknownKey = 5, kKeyTwice = 6,
          kBadValue = 7, kBadQuoting = 8;

class Check : public ::testing::Test {
protected:
    void SetUp() override {
        for (int id : {5, 6}) {
            std::string name = id == 5 ? "billing" : "audit";
            ASSERT_EQ(store.run({"-a", "-p", std::to_string(id), "-n", name, "-c", store.path(name + ".cfg")}).out, added);
        }
        ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "OIDNames=scheduler,queue"}).out, added);
    }
    std::string registry() const { return store.dir() + "/products.cfg"; }
    e2e::Store store;
};

TEST_F(Check, ASoundStorePassesWithoutTakingTheLockOrChangingAFile) {
    int lock = open((store.dir() + "/store.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    std::string before = e2e::readFile(registry()) + e2e::readFile(store.path("billing.cfg"));
    e2e::Result r = store.run({"--check"}, {"BRELLOG_LOCK_TIMEOUT=0"});
    close(lock);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "kylogcfg/messages/9(2)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(e2e::readFile(registry()) + e2e::readFile(store.path("billing.cfg")), before);
}

TEST_F(Check, EveryProblemIsNamedWithItsFileAndLine) {
    // Two bad lines in one product's file: both are told, and the other files still read.
    append(store.path("billing.cfg"), "no key here\n[originator 8]\nOIDNames = \"queue\"\n[originator 7]\n");
    ASSERT_EQ(store.run({"-a", "-p", "6", "-o", "3", "-s", "OIDNames=scheduler"}).out, added);
    // Hand-made registrations: a file registered twice, a folder, a missing file, a FIFO,
    // one without a path.
    std::string folder = store.path("folder.cfg");
    ASSERT_TRUE(fs::create_directory(folder));
    std::string fifo = store.path("fifo.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    append(registry(), "[product 7]\nNames = \"twice\"\nPath = \"" + store.path("audit.cfg") + "\"\n"
                       "[product 8]\nNames = \"dir\"\nPath = \"" + folder + "\"\n"
                       "[product 9]\nNames = \"gone\"\nPath = \"" + store.path("gone.cfg") + "\"\n"
                       "[product 10]\nNames = \"pipe\"\nPath = \"" + fifo + "\"\n"
                       "[product 11]\nNames = \"nowhere\"\n");
    std::string audit = store.path("audit.cfg");
    std::string billing = store.path("billing.cfg");
    int auditLine = 0;
    for (const std::string &line : e2e::lines(e2e::readFile(audit))) {
        ++auditLine;
        if (line.rfind("OIDNames", 0) == 0) break;
    }

    e2e::Result r = store.run({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::lines(r.out), (std::vector<std::string>{
                                     problemAt(registry(), 22, 34),
                                     faultAt(billing, 6, kNotAKeyLine),
                                     faultAt(billing, 9, kSectionTwice),
                                     problemAt(audit, auditLine, 40),
                                     problemAt(registry(), 12, 33),
                                     problem(folder, 39),
                                     cause(BRELLOG_REASON_NOT_REGULAR, folder),
                                     problem(store.path("gone.cfg"), 38),
                                     problem(fifo, 39),
                                     cause(BRELLOG_REASON_NOT_REGULAR, fifo),
                                     "kylogcfg/messages/10(8)",
                                 }))
        << r.out;
    EXPECT_EQ(r.err, "");
}

// The registry's line that holds the path of a product's file.
int pathLine(const std::string &registry, const std::string &path) {
    int number = 0;
    for (const std::string &line : e2e::lines(e2e::readFile(registry))) {
        ++number;
        if (line == "Path = \"" + path + "\"") return number;
    }
    return 0;
}

// A second registered path that reaches the file of the first by a link made after both
// were registered is the same file, known by its device and inode: the second product is
// told at its registry line, and the file is read once.
TEST_F(Check, APathThatALinkMadeTheFileOfAnotherProductIsNamed) {
    struct Link {
        const char *name;
        int (*make)(const char *, const char *);
    };
    std::string billing = store.path("billing.cfg");
    std::string audit = store.path("audit.cfg");
    int line = pathLine(registry(), audit);
    ASSERT_NE(line, 0) << e2e::readFile(registry());
    std::string auditText = e2e::readFile(audit);
    for (const Link &link : {Link{"a hard link", link}, Link{"a symbolic link", symlink}}) {
        SCOPED_TRACE(link.name);
        ASSERT_EQ(unlink(audit.c_str()), 0);
        ASSERT_EQ(link.make(billing.c_str(), audit.c_str()), 0);
        e2e::Result r = store.run({"--check"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(e2e::lines(r.out), (std::vector<std::string>{problemAt(registry(), line, 33), "kylogcfg/messages/10(1)"}))
            << r.out;
        ASSERT_EQ(unlink(audit.c_str()), 0);
        std::ofstream(audit, std::ios::binary) << auditText;
    }
}

// A file of many bad lines shows a screenful of them and how many more there are; the
// other files' problems are all shown, the closing line counts every one, and JSON has them all.
TEST_F(Check, TheTextShowsAtMostTwentyProblemsOfAFileAndCountsTheRest) {
    std::string billing = store.path("billing.cfg");
    std::string audit = store.path("audit.cfg");
    int first = static_cast<int>(e2e::lines(e2e::readFile(billing)).size()) + 2;
    std::string unknown = "[originator 9]\n";
    for (int i = 0; i < 25; ++i) unknown += "Unknown" + std::to_string(i) + " = 1\n";
    append(billing, unknown);
    int auditFirst = static_cast<int>(e2e::lines(e2e::readFile(audit)).size()) + 2;
    append(audit, "[originator 4]\nOdd = 1\nOdder = 2\n");
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) expected.push_back(faultAt(billing, first + i, kUnknownKey, "Unknown" + std::to_string(i)));
    expected.push_back(faultAt(audit, auditFirst, kUnknownKey, "Odd"));
    expected.push_back(faultAt(audit, auditFirst + 1, kUnknownKey, "Odder"));
    expected.push_back("kylogcfg/messages/18(" + billing + ",5)");
    expected.push_back("kylogcfg/messages/10(27)");
    e2e::Result r = store.run({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::lines(r.out), expected) << r.out;
    nlohmann::json document = nlohmann::json::parse(store.run({"--check", "--json"}).out);
    ASSERT_EQ(document.at("problems").size(), 27u);
    EXPECT_EQ(document.at("problems").at(24).at("key"), "Unknown24");
}

// A file of more problems than the library lists of one file (1000): the text shows its
// first twenty and counts all the others, those the library left out too, and so does the
// closing line; JSON lists the thousand and says how many of that file were left out; the
// check of that file alone does the same; and the other files' problems are all there.
TEST_F(Check, AFileOfMoreProblemsThanTheLibraryListsIsCountedWhole) {
    std::string billing = store.path("billing.cfg");
    std::string audit = store.path("audit.cfg");
    int first = static_cast<int>(e2e::lines(e2e::readFile(billing)).size()) + 2;
    std::string unknown = "[originator 9]\n";
    for (int i = 0; i < 2500; ++i) unknown += "Unknown" + std::to_string(i) + " = 1\n";
    append(billing, unknown + "broken line\n");
    append(audit, "[originator 4]\nOdd = 1\n");

    e2e::Result text = store.run({"--check"});
    EXPECT_EQ(text.status, 1);
    std::vector<std::string> shown = e2e::lines(text.out);
    ASSERT_EQ(shown.size(), 23u) << text.out.substr(0, 3000);
    EXPECT_EQ(shown[19], faultAt(billing, first + 19, kUnknownKey, "Unknown19"));
    EXPECT_EQ(shown[20], faultAt(audit, static_cast<int>(e2e::lines(e2e::readFile(audit)).size()), kUnknownKey, "Odd"));
    EXPECT_EQ(shown[21], "kylogcfg/messages/18(" + billing + ",2481)");
    EXPECT_EQ(shown[22], "kylogcfg/messages/10(2502)");

    struct Run {
        std::vector<std::string> words;
        size_t others;  // problems of other files
    };
    for (const Run &run : {Run{{"--check", "--json"}, 1}, Run{{"--check", "--json", "--config", billing}, 0}}) {
        SCOPED_TRACE(run.words.back());
        e2e::Result r = store.run(run.words);
        EXPECT_EQ(r.status, 1);
        nlohmann::json document = nlohmann::json::parse(r.out);
        const nlohmann::json &problems = document.at("problems");
        ASSERT_EQ(problems.size(), BRELLOG_CHECK_KEPT_PER_FILE + run.others);
        EXPECT_EQ(problems.at(BRELLOG_CHECK_KEPT_PER_FILE - 1).at("key"), "Unknown999");
        EXPECT_EQ(problems.at(BRELLOG_CHECK_KEPT_PER_FILE - 1).at("line"), first + 999);
        if (run.others) {
            EXPECT_EQ(problems.back().at("file"), audit);
        }
        EXPECT_EQ(document.at("leftOut"), nlohmann::json::parse(R"([{"file": ")" + billing + R"(", "problems": 1501}])"));
        EXPECT_EQ(document.at("sound"), false);
    }
}

// The library's list, as a product gets it: the first thousand problems of the file, then
// after every other file's problems one entry that counts the rest, with the status of the
// first of them (a bad line here, where the first thousand were unknown keys).
TEST_F(Check, TheLibrarysListCountsTheProblemsOfAFileItLeftOut) {
    std::string billing = store.path("billing.cfg");
    std::string unknown = "[originator 9]\n";
    for (int i = 0; i < 1000; ++i) unknown += "Unknown" + std::to_string(i) + " = 1\n";
    append(billing, unknown + "broken line\nUnknownAgain = 2\n");
    append(store.path("audit.cfg"), "[originator 4]\nOdd = 1\n");
    ASSERT_EQ(setenv("BRELLOG_CONFIG_DIR", store.dir().c_str(), 1), 0);
    brelLog_cleanup(1);
    const BrelLogProblem *problems = nullptr;
    uint64_t count = 0, products = 0;
    ASSERT_EQ(brelLogCheckStore(&problems, &count, &products), BRELLOG_OK);
    ASSERT_EQ(count, BRELLOG_CHECK_KEPT_PER_FILE + 2);
    EXPECT_EQ(problems[BRELLOG_CHECK_KEPT_PER_FILE - 1].fault, BRELLOG_FAULT_UNKNOWN_KEY);
    EXPECT_STREQ(problems[BRELLOG_CHECK_KEPT_PER_FILE].path, store.path("audit.cfg").c_str());
    const BrelLogProblem &last = problems[count - 1];
    EXPECT_EQ(last.fault, BRELLOG_FAULT_LEFT_OUT);
    EXPECT_STREQ(last.path, billing.c_str());
    EXPECT_EQ(last.line, 2u);
    EXPECT_EQ(last.status, BRELLOG_CORRUPT_FILE);
    EXPECT_EQ(last.key, nullptr);
    const char *why = "";
    int reason = -1;
    uint64_t detail = 1;
    ASSERT_EQ(brelLogProblemFailure(count - 1, &why, &reason, &detail), BRELLOG_OK);
    EXPECT_EQ(why, nullptr);
    EXPECT_EQ(reason, BRELLOG_REASON_NONE);
    brelLog_cleanup(1);
}

// A host file that cannot be read cannot name the test catalogue: the shipped one speaks.
TEST_F(Check, ADamagedHostFileIsNamedWithItsLine) {
    std::string host = store.dir() + "/host.cfg";
    append(host, "JVMPath\n");
    e2e::Result r = store.run({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::lines(r.out).at(0), host + ", line 4: a line that is neither a section header, a comment nor Key = Value");
    EXPECT_EQ(e2e::lines(r.out).at(1), "Problems found in the store: 1. Nothing was changed.");
}

TEST_F(Check, FilesTheTrustRuleRefusesAreProblemsToo) {
    if (!e2e::runningAsRoot()) GTEST_SKIP() << "needs root and the user nobody";
    std::string open = store.path("open");
    ASSERT_TRUE(fs::create_directory(open));
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    std::string planted = open + "/planted.cfg";
    append(planted, "[originator 1]\n");
    append(registry(), "[product 12]\nNames = \"planted\"\nPath = \"" + planted + "\"\n");
    e2e::Result r = store.run({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::lines(r.out), (std::vector<std::string>{problem(planted, 35),
                                                           cause(BRELLOG_REASON_OTHERS_WRITABLE, open),
                                                           "kylogcfg/messages/10(1)"}));
}

TEST(CheckWithoutStore, AStoreNotMadeYetIsSound) {
    e2e::Store store(false);
    e2e::Result r = store.run({"--check"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "The store is sound. Registered products checked with their files: 0.\n");
    EXPECT_FALSE(fs::exists(store.dir()));
}

/* ---- why a line is bad ---- */

// Which file of the store a case writes, and how.
enum class Target { ProductFile, Registry, HostFile };

struct CauseCase {
    const char *name;
    Target target;
    std::string text;  // the product file's whole text, or what is appended to a store file;
                       // {files} stands for the folder of the product files
    int line;          // the bad line: in the product file, or counted from the appended text's start
    int fault;
    std::string key;
};

void PrintTo(const CauseCase &c, std::ostream *os) { *os << c.name; }

class Cause : public Check, public ::testing::WithParamInterface<CauseCase> {};

// Each cause is named at its line with the key it concerns, and it alone: a header that
// is bad brings no problem of its own section's lines, and a second Path is never read.
TEST_P(Cause, IsNamedAtItsLine) {
    const CauseCase &c = GetParam();
    std::string path = c.target == Target::ProductFile ? store.path("billing.cfg")
                       : c.target == Target::Registry  ? registry()
                                                       : store.dir() + "/host.cfg";
    int before = c.target == Target::ProductFile ? 0 : static_cast<int>(e2e::lines(e2e::readFile(path)).size());
    std::string text = c.text;
    if (text.find("{files}") != std::string::npos) text.replace(text.find("{files}"), 7, fs::path(store.path("x")).parent_path());
    append(store.path("seven.cfg"), "");  // a sound file that a case may register
    if (c.target == Target::ProductFile) std::ofstream(path, std::ios::trunc | std::ios::binary) << text;
    else append(path, text);
    e2e::Result r = store.run({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::lines(r.out), (std::vector<std::string>{faultAt(path, before + c.line, c.fault, c.key),
                                                           "kylogcfg/messages/10(1)"}))
        << r.out;
    EXPECT_EQ(r.err, "");
}

const std::string kPasswd = "/etc/passwd";

INSTANTIATE_TEST_SUITE_P(
    Lines, Cause,
    ::testing::Values(
        CauseCase{"KeyOutsideASection", Target::ProductFile, "DebugLevel = 3\n[originator 7]\n", 1, kOutsideSection, ""},
        CauseCase{"UnknownKey", Target::ProductFile, "[originator 7]\nDebugLvl = 3\n", 2, kUnknownKey, "DebugLvl"},
        CauseCase{"KeyTwice", Target::ProductFile, "[originator 7]\nDebugLevel = 3\nDebugLevel = 4\n", 3, kKeyTwice,
                  "DebugLevel"},
        CauseCase{"NoBoolean", Target::ProductFile, "[originator 7]\nLogToStdout = yes\n", 2, kBadValue, "LogToStdout"},
        CauseCase{"TimeAsHoursAndMinutes", Target::ProductFile, "[originator 7]\nRolloverAtLocalTime = 2:30\n", 2,
                  kBadValue, "RolloverAtLocalTime"},
        CauseCase{"TextAfterTheClosingQuote", Target::ProductFile, "[originator 7]\nLogDirectory = \"/var/log\"junk\n", 2,
                  kBadQuoting, "LogDirectory"},
        CauseCase{"SectionTwice", Target::ProductFile, "[originator 7]\n\n[originator 07]\n", 3, kSectionTwice, ""},
        CauseCase{"BadOriginatorHeader", Target::ProductFile, "[originator x]\nDebugLevel = 99\n", 1, kBadHeader, ""},
        CauseCase{"ProductHeaderThatIsNoNumber", Target::Registry, "[product x]\nPath = \"" + kPasswd + "\"\n", 1,
                  kBadHeader, ""},
        CauseCase{"ProductRegisteredTwice", Target::Registry, "[product 5]\nNames = \"again\"\nPath = \"" + kPasswd + "\"\n",
                  1, kSectionTwice, ""},
        CauseCase{"SecondPathOfAProduct", Target::Registry,
                  "[product 7]\nNames = \"seven\"\nPath = \"{files}/seven.cfg\"\nPath = \"" + kPasswd + "\"\n", 4,
                  kKeyTwice, "Path"},
        CauseCase{"UnknownKeyOfTheRegistry", Target::Registry, "Owner = root\n", 1, kUnknownKey, "Owner"},
        CauseCase{"UnknownHostWideKey", Target::HostFile, "Colour = blue\n", 1, kUnknownKey, "Colour"}),
    [](const ::testing::TestParamInfo<CauseCase> &info) { return std::string(info.param.name); });

/* ---- the check for scripts, and of a file not registered ---- */

// The problems as one JSON document on standard output, and a sound store as one too.
TEST_F(Check, JsonHoldsEveryProblemWithItsCause) {
    e2e::Result sound = store.run({"--check", "--json"});
    EXPECT_EQ(sound.status, 0) << sound.err;
    nlohmann::json document = nlohmann::json::parse(sound.out);
    EXPECT_EQ(document, nlohmann::json::parse(R"({"version": 1, "checked": "store", "products": 2, "sound": true,
                                                 "problems": [], "leftOut": []})"));
    std::string billing = store.path("billing.cfg");
    append(billing, "[originator 9]\nDebugLvl = 3\nMaxLogFileSizeKB = -1\n");
    std::filesystem::remove(store.path("audit.cfg"));
    e2e::Result r = store.run({"--check", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    int line = static_cast<int>(e2e::lines(e2e::readFile(billing)).size()) - 1;
    nlohmann::json expected = {
        {"version", 1}, {"checked", "store"}, {"products", 2}, {"sound", false},
        {"problems",
         {{{"file", billing}, {"line", line}, {"status", 31}, {"fault", "unknown-key"}, {"key", "DebugLvl"}, {"cause", nullptr}},
          {{"file", billing}, {"line", line + 1}, {"status", 27}, {"fault", "bad-value"}, {"key", "MaxLogFileSizeKB"},
           {"cause", nullptr}},
          {{"file", store.path("audit.cfg")}, {"line", nullptr}, {"status", 38}, {"fault", nullptr}, {"key", nullptr},
           {"cause", nullptr}}}},
        {"leftOut", nlohmann::json::array()}};
    EXPECT_EQ(nlohmann::json::parse(r.out), expected) << r.out;
}

// A file that is not registered is checked as a product's file would be, and the store
// is left out; without its own problems the file is sound.
TEST_F(Check, ACandidateFileIsCheckedAlone) {
    append(registry(), "broken line\n");  // the store's own problems are not this check's
    std::string candidate = store.path("candidate.cfg");
    append(candidate, "# a new file\n[originator 3]\nDebugLevel = 2\n[logset \"audit\"]\nFileName = \"a.log\"\n");
    e2e::Result sound = store.run({"--check", "--config", candidate});
    EXPECT_EQ(sound.status, 0) << sound.out << sound.err;
    EXPECT_EQ(sound.out, "kylogcfg/messages/17(" + candidate + ")\n");
    append(candidate, "OIDNames = x\nFileName = \"b.log\"\n");
    e2e::Result r = store.run({"--check", "-c", candidate});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::lines(r.out), (std::vector<std::string>{faultAt(candidate, 6, kUnknownKey, "OIDNames"),
                                                           faultAt(candidate, 7, kKeyTwice, "FileName"),
                                                           "kylogcfg/messages/10(2)"}));
    nlohmann::json document = nlohmann::json::parse(store.run({"--check", "--json", "-c", candidate}).out);
    EXPECT_EQ(document.at("checked"), "file");
    EXPECT_EQ(document.at("file"), candidate);
    EXPECT_EQ(document.at("problems").size(), 2u);
    EXPECT_FALSE(document.contains("products"));
}

// What keeps a candidate file from being read at all is its one problem.
TEST_F(Check, ACandidateFileThatCannotBeTrustedOrFoundIsAProblem) {
    std::string open = store.path("open.cfg");
    append(open, "[originator 3]\n");
    ASSERT_EQ(chmod(open.c_str(), 0666), 0);  // every user may write it
    std::string missing = store.path("missing.cfg");
    struct Case {
        std::string path;
        int status;
        std::vector<std::string> causes;
    };
    for (const Case &c : {Case{open, 35, {cause(BRELLOG_REASON_OTHERS_WRITABLE, open)}}, Case{missing, 38, {}}}) {
        e2e::Result r = store.run({"--check", "--config", c.path});
        EXPECT_EQ(r.status, 1) << c.path;
        std::vector<std::string> expected = {problem(c.path, c.status)};
        expected.insert(expected.end(), c.causes.begin(), c.causes.end());
        expected.push_back("kylogcfg/messages/10(1)");
        EXPECT_EQ(e2e::lines(r.out), expected);
    }
}

// A store of more products than the run may hold descriptors is checked whole: no file's
// folder stays open after its file was read.
TEST(CheckOfManyProducts, NeedsNoDescriptorPerProduct) {
    e2e::Store store;
    const int kProducts = 300;
    std::string registry = e2e::readFile(store.dir() + "/products.cfg");
    for (int p = 1; p <= kProducts; ++p) {
        std::string path = store.path("p" + std::to_string(p) + ".cfg");
        registry += "[product " + std::to_string(p) + "]\nNames = \"n" + std::to_string(p) + "\"\nPath = \"" + path + "\"\n";
        std::ofstream(path) << "[originator 1]\nDebugLevel = 3\n";
    }
    std::ofstream(store.dir() + "/products.cfg", std::ios::trunc) << registry;
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit few = before;
    few.rlim_cur = 128;  // the run inherits it
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    e2e::Result r = store.run({"--check"});
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 500);
    EXPECT_EQ(r.out, "kylogcfg/messages/9(" + std::to_string(kProducts) + ")\n");
}

// In a store of many products, each with originators of names of its own, the check names
// exactly the names and the files that two products share: the one name a later product
// takes from an earlier one, a registered path that names another product's file, and
// nothing for names that differ from another only in their last byte.
TEST(CheckOfManyProducts, NamesExactlyWhatTwoProductsShare) {
    e2e::Store store;
    const int kProducts = 400;
    std::string registry = e2e::readFile(store.dir() + "/products.cfg");
    int sharedLine = 0, pathInUseLine = 0, registryLines = static_cast<int>(e2e::lines(registry).size());
    for (int p = 1; p <= kProducts; ++p) {
        // Product 399 names product 7's file; the others each have their own.
        std::string path = store.path("p" + std::to_string(p == 399 ? 7 : p) + ".cfg");
        registry += "[product " + std::to_string(p) + "]\nNames = \"n" + std::to_string(p) + "\"\nPath = \"" + path + "\"\n";
        registryLines += 3;
        if (p == 399) pathInUseLine = registryLines;
        if (p == 399) continue;
        std::string file = "# product\n";
        for (int o = 1; o <= 6; ++o) {
            // Names alike but for their ends, among them one of product 3's taken by product 390 (after the tables grew).
            std::string name = "worker-" + std::to_string(p) + "-" + std::to_string(o);
            std::string first = p == 390 && o == 6 ? "worker-3-2" : name;
            file += "[originator " + std::to_string(o) + "]\nOIDNames = \"" + first + ", " + name + "x\"\n";
            if (p == 390 && o == 6) sharedLine = 2 * o + 1;
        }
        std::ofstream(path) << file;
    }
    std::ofstream(store.dir() + "/products.cfg", std::ios::trunc) << registry;
    e2e::Result r = store.run({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::lines(r.out), (std::vector<std::string>{problemAt(store.path("p390.cfg"), sharedLine, 40),
                                                            problemAt(store.dir() + "/products.cfg", pathInUseLine, 33),
                                                            "kylogcfg/messages/10(2)"}))
        << r.out.substr(0, 2000);
}

}  // namespace
