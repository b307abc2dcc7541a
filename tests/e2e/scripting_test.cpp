/* End to end, the tool in scripts: one value with --get, a store chosen for one run with
 * --store, failed writes of the output taken for failures, listings and walks that hold
 * every record however many there are, and the words of the shell's completion read
 * without the lock and without a write.
 * SPDX-License-Identifier: MIT */
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Words = std::vector<std::string>;

// Expected answers are message keys with their arguments in parentheses, not sentences: the
// fixture's store names the test catalogue, whose texts are the keys. A test that switches to a
// store without that setting must expect English instead.
const std::string added = "kylogcfg/messages/1\n";
// Kept without parentheses or line end, because the tests append the refused key themselves, as in
// unknownKey + "(Colour)\n".
const std::string unknownKey = "kylogcfg/errorcodes/524300";
// Ends at the open parenthesis: the system's reason for the failed write follows, then the closing
// one.
const std::string outputFailed = "kylogcfg/errorcodes/524308(";

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the content is complete on disk before the next run of the tool starts.
void write(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Every file below the folder with its content; the harness's captured streams left out.
std::map<std::string, std::string> snapshot(const std::string &folder) {
    // A map sorts by path, so two snapshots compare equal whatever order the directory iteration
    // returns its entries in.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // Left in, these two would differ between snapshots merely because the tool ran in
        // between. The match is on the bare name, at whatever depth the file lies.
        if (name == "stdout" || name == "stderr") continue;
        // Folders get a marker in place of content, so that a folder newly made, even an empty
        // one, also makes two snapshots differ.
        files[entry.path().string()] = entry.is_regular_file() ? e2e::readFile(entry.path().string()) : "<folder>";
    }
    return files;
}

// Gives each test a store of its own, since googletest builds a new fixture object per test.
// Product 5 (billing, bill) holds originator 7 (web, front) and log set audit, product 6 has no
// records, and JVMPath is set host-wide. The word audit names both product 6 and a log set of
// product 5; the option before it decides which is meant.
class Scripting : public ::testing::Test {
protected:
    // The assertions are fatal on purpose: after a failure here googletest does not run the test
    // body, so no test works on a half-filled store.
    void SetUp() override {
        ASSERT_EQ(store.run({"-a", "-p", "5", "-n", "billing,bill", "-c", store.path("billing.cfg")}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "6", "-n", "audit", "-c", store.path("audit.cfg")}).out, added);
        // SyslogIdent carries a raw escape byte, which GetPrintsEachValueAlone expects back as the
        // four characters \x1B. OIDNames holds two names, which the lookups by "front" and the
        // completion words depend on.
        ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=3", "-s", "SyslogIdent=bill\x1b[2J",
                             "-s", "OIDNames=web, front"})
                      .out,
                  added);
        ASSERT_EQ(store.run({"-a", "-p", "5", "-g", "audit", "-s", "FileName=audit.log"}).out, added);
        // Without -p the setting belongs to the host and not to a product.
        ASSERT_EQ(store.run({"-a", "-s", "JVMPath=/opt/java"}).out, added);
    }
    // Holds the folder that all runs of one test share, so what one run stores is what the next
    // one reads.
    e2e::Store store;
};

// One command line and the whole standard output expected from it, line ends included.
struct GetCase {
    Words words;
    std::string out;
};

// Compares the full output, so an extra heading or key name beside a value would fail. In the log
// set case, FileName, DebugLevel, FileName must give "audit.log", "0", "audit.log": a key asked
// twice is printed twice, and DebugLevel, not set there, shows its default 0.
TEST_F(Scripting, GetPrintsEachValueAloneAsTheListingShowsItInTheOrderAsked) {
    const std::vector<GetCase> cases = {
        {{"-l", "-p", "5", "-o", "7", "--get", "DebugLevel"}, "3\n"},
        // by names, several keys, a text without a value as an empty line, a control escaped
        {{"-l", "-p", "bill", "-o", "front", "--get", "SyslogIdent", "--get", "LogDirectory", "--get", "DebugLevel"},
         "bill\\x1B[2J\n\n3\n"},
        {{"-l", "-p", "5", "-g", "audit", "--get", "FileName", "--get", "DebugLevel", "--get", "FileName"},
         "audit.log\n0\naudit.log\n"},
        {{"--get", "OIDNames", "-l", "-p", "5", "-o", "7"}, "web, front\n"},
        {{"-l", "--get", "JVMPath"}, "/opt/java\n"},
        {{"-l", "--get", "LoggingTools.L10nResourceDir", "--get", "JVMPath"},
         std::string(e2e::testCatalogue) + "\n/opt/java\n"},
        // quiet mode silences messages, never values
        {{"-q", "-l", "-p", "5", "-o", "7", "--get", "DebugLevel"}, "3\n"},
    };
    for (const GetCase &c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words.back());
        e2e::Result r = store.run(c.words);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// The keys a record can hold depend on its kind: FileName is refused for an originator though a
// log set has it, OIDNames the other way round, and JVMPath is refused anywhere but host-wide.
TEST_F(Scripting, GetRefusesAKeyThatTheRecordCannotHoldAndPrintsNoValue) {
    // The last case is the strictest. DebugLevel is valid and comes first, yet its value must not
    // appear, because debuglevel differs in case and is unknown. So the keys have to be checked
    // before the first value is printed.
    const std::vector<std::pair<Words, std::string>> cases = {
        {{"-l", "-p", "5", "-o", "7", "--get", "FileName"}, "FileName"},
        {{"-l", "-p", "5", "-g", "audit", "--get", "OIDNames"}, "OIDNames"},
        {{"-l", "--get", "DebugLevel"}, "DebugLevel"},
        {{"-l", "-p", "5", "-o", "7", "--get", "JVMPath"}, "JVMPath"},
        {{"-l", "-p", "5", "-o", "7", "--get", "DebugLevel", "--get", "debuglevel"}, "debuglevel"},
    };
    for (const auto &[words, key] : cases) {
        SCOPED_TRACE(key);
        e2e::Result r = store.run(words);
        EXPECT_EQ(r.status, 0x0c);
        EXPECT_EQ(r.out, "") << "no value at all, so that no line can be taken for another key's";
        EXPECT_EQ(r.err, unknownKey + "(" + key + ")\n");
    }
}

// Takes the plain listing as the yardstick instead of fixed numbers: adding --get must change
// neither the status nor the error text.
TEST_F(Scripting, GetFailsAsTheListingDoesForWhatDoesNotExist) {
    const std::vector<Words> listings = {
        {"-l", "-p", "9", "-o", "7"},       // no such product
        {"-l", "-p", "5", "-o", "8"},       // not an originator of the product
        {"-l", "-p", "6", "-o", "7"},       // an originator of another product
        {"-l", "-p", "5", "-g", "nosuch"},  // a log set not stored: its defaults, with the read's status
        {"-l", "-p", "5", "-o", "ALL"},
    };
    // Copied by value because the words are extended below; the plain listing has to run before
    // that.
    for (Words words : listings) {
        SCOPED_TRACE(words[2] + " " + words[4]);
        e2e::Result listing = store.run(words);
        words.insert(words.end(), {"--get", "DebugLevel"});
        e2e::Result got = store.run(words);
        // Needed beside the comparison: if both runs wrongly succeeded, their statuses would still
        // be equal.
        EXPECT_NE(got.status, 0);
        EXPECT_EQ(got.status, listing.status);
        EXPECT_EQ(got.err, listing.err);
        // A listing that printed something despite its status, as the log set that is not stored
        // does with its defaults, must yield the default 0 here; one that printed nothing must
        // yield nothing.
        EXPECT_EQ(got.out, listing.out.empty() ? "" : "0\n");
    }
}

TEST_F(Scripting, GetGoesWithAListingOfOneRecordOrOfTheHostOnly) {
    // These are a listing of a product's many records, a change, and a check. In none of them
    // would a bare value say which record it came from, so --get is refused with status 1.
    for (const Words &words : std::vector<Words>{{"-l", "-p", "5", "--get", "DebugLevel"},
                                                  {"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=2", "--get", "DebugLevel"},
                                                  {"--check", "--get", "DebugLevel"}}) {
        SCOPED_TRACE(words[0]);
        e2e::Result r = store.run(words);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kylogcfg/errorcodes/524307\n");
    }
    // The refused change asked for DebugLevel=2. Finding the 3 from SetUp shows that it was turned
    // down before anything was stored.
    EXPECT_NE(e2e::readFile(store.path("billing.cfg")).find("DebugLevel = 3\n"), std::string::npos);
}

// The JSON form separates what the plain text cannot: a default "0" and a stored "0" look alike
// there, while "stored" tells them apart here. Numbers are given as strings. The comparison is of
// parsed documents, so the order of keys within an object does not matter.
TEST_F(Scripting, GetWithJsonTellsEachValueAndWhetherItIsStored) {
    e2e::Result r = store.run({"-l", "-p", "5", "-o", "7", "--json", "--get", "DebugLevel", "--get", "LogDirectory",
                               "--get", "DiagnosticLevel"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Json document = Json::parse(r.out);
    EXPECT_EQ(document, Json::parse(R"({"version": 1, "product": 5, "originator": 7, "settings": {
        "DebugLevel": {"value": "3", "stored": true},
        "LogDirectory": {"value": "", "stored": false},
        "DiagnosticLevel": {"value": "0", "stored": false}}})"));
    r = store.run({"-l", "--json", "--get", "JVMPath"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out), Json::parse(R"({"version": 1, "hostWide": {"JVMPath": {"value": "/opt/java", "stored": true}}})"));
    // With --json too, a refused key leaves standard output empty, so a script cannot take a
    // partial document for a good one.
    r = store.run({"-l", "--json", "-p", "5", "-g", "audit", "--get", "Colour"});
    EXPECT_EQ(r.status, 0x0c);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, unknownKey + "(Colour)\n");
}

TEST_F(Scripting, StoreNamesTheStoreOfOneRunAheadOfTheEnvironment) {
    // Not created here: the first addition below has to make the folder itself.
    std::string other = store.root() + "/other";
    // The environment names the fixture's store; --store wins, wherever it stands. The
    // other store names no catalogue folder, so the shipped English one speaks.
    const std::string addedInEnglish = "The configuration was added.\n";
    ASSERT_EQ(store.run({"--store", other, "-a", "-p", "8", "-n", "payroll", "-c", store.path("payroll.cfg")}).out,
              addedInEnglish);
    // Here --store comes last, after the name payroll, which is registered in the other store
    // alone. The run succeeds only if the store is chosen before the name is looked up.
    ASSERT_EQ(store.run({"-a", "-p", "payroll", "-o", "3", "-s", "DebugLevel=5", "--store", other}).out, addedInEnglish);
    EXPECT_TRUE(fs::exists(other + "/products.cfg"));
    EXPECT_EQ(store.run({"-l", "-p", "8", "-o", "3", "--get", "DebugLevel", "--store", other}).out, "5\n");
    // The environment names a folder that does not exist, and the answer must stay the same: the
    // option replaces the variable.
    EXPECT_EQ(store.run({"-l", "-p", "8", "-o", "3", "--get", "DebugLevel", "--store", other},
                        {"BRELLOG_CONFIG_DIR=" + store.root() + "/nowhere"})
                  .out,
              "5\n");
    // The last --store counts, and a value that looks like an option is the value.
    EXPECT_EQ(store.run({"--store", store.dir(), "-l", "-p", "5", "-o", "7", "--get", "DebugLevel", "--store", other})
                  .status,
              0x15) << "product 5 is not registered in the other store";
    // A name "--store" is the value of --names, not a store.
    ASSERT_EQ(store.run({"-a", "-p", "9", "-n", "--store", "-c", store.path("nine.cfg"), "--store", other}).out,
              addedInEnglish);
    // The words come as id, then names, for one product after the other. The last word proves that
    // "--store" was kept as a name of product 9.
    EXPECT_EQ(store.run({"--store", other, "--complete", "products"}).out, "8\npayroll\n9\n--store\n");
    EXPECT_EQ(store.run({"-l", "--get", "JVMPath"}).out, "/opt/java\n") << "the environment's store is unchanged";
    e2e::Result inOther = store.run({"-l", "--store", other});
    EXPECT_EQ(inOther.status, 0) << inOther.err;
    EXPECT_NE(inOther.out.find("8\t\t payroll\n"), std::string::npos) << inOther.out;
    EXPECT_EQ(inOther.out.find("billing"), std::string::npos) << inOther.out;
}

// Runs the same words twice, naming the same folder once by the variable and once by the option,
// and compares the two outcomes.
TEST_F(Scripting, StoreIsHeldToTheTrustRuleOfTheEnvironmentsStore) {
    std::string open = store.root() + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // The mode given to mkdir is cut down by the umask, so a separate chmod is needed to make the
    // folder writable for everyone.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    // The store itself does not exist; it is its parent that everyone may write.
    std::string planted = open + "/store";
    // Whatever the rule says of each run, it says the same of the folder named either way.
    for (const Words &words : std::vector<Words>{{"-l"}, {"-a", "-s", "JVMPath=/x"}}) {
        SCOPED_TRACE(words[0]);
        e2e::Result byEnvironment = store.run(words, {"BRELLOG_CONFIG_DIR=" + planted});
        Words withStore = words;
        withStore.insert(withStore.end(), {"--store", planted});
        // The variable names the fixture's good store here, so a refusal can come from the
        // option's folder alone.
        e2e::Result byOption = store.run(withStore, {"BRELLOG_CONFIG_DIR=" + store.dir()});
        // Only the change is required to fail. For the listing the test asks no more than that
        // both ways agree.
        if (words[0] == "-a") {
            EXPECT_NE(byOption.status, 0) << "nothing is made inside an open folder";
        }
        EXPECT_EQ(byOption.status, byEnvironment.status);
        EXPECT_EQ(byOption.err, byEnvironment.err);
    }
    EXPECT_FALSE(fs::exists(planted)) << "nothing is created inside an open folder";
    e2e::Result empty = store.run({"-l", "--store", ""});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "kylogcfg/errorcodes/524294(--store)\n");
    e2e::Result missing = store.run({"-l", "--store"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kylogcfg/errorcodes/524294(--store)\n");
}

// On /dev/full each write fails with ENOSPC. Output is usually buffered, so such a failure may
// show only when the buffer is flushed, and a run that did not look then would end with 0.
TEST_F(Scripting, AFailedWriteOfTheOutputFailsTheRunAndIsSaidOnStandardError) {
    // One entry per kind of output, text and JSON alike. The list is run a second time below,
    // expecting success, so its entries must be repeatable: DebugLevel=3, for instance, is the
    // value SetUp already stored.
    const std::vector<Words> runs = {
        {"-l"},
        {"-l", "--json"},
        {"-l", "-p", "5"},
        {"-l", "-p", "5", "--json"},
        {"-l", "-p", "5", "-o", "7"},
        {"-l", "-p", "5", "-o", "7", "--json"},
        {"-l", "-p", "5", "-g", "audit"},
        {"-l", "-p", "5", "-g", "audit", "--json"},
        {"-l", "-p", "5", "-o", "7", "--get", "DebugLevel"},
        {"-l", "--get", "JVMPath", "--json"},
        {"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=4", "-N", "--diff"},
        {"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=3"},
        {"--check"},
        {"--complete", "products"},
    };
    for (const Words &words : runs) {
        SCOPED_TRACE(words[0] + " " + words.back());
        e2e::Result r = store.runWithOutputTo("/dev/full", words);
        EXPECT_EQ(r.status, 0x14);
        EXPECT_EQ(r.err, outputFailed + std::string(strerror(ENOSPC)) + ")\n") << "the reason is the full device";
        // The failure is to be said once, not again for each line that could not be written.
        EXPECT_EQ(e2e::lines(r.err).size(), 1u) << r.err;
    }
    // The same runs on a file that takes the output succeed; in quiet mode the failure
    // is not said, but it is still the run's.
    for (const Words &words : runs) EXPECT_EQ(store.run(words).status, 0) << words[0] << " " << words.back();
    // Quiet mode takes away the message but leaves the status, the one sign a script still has.
    e2e::Result quiet = store.runWithOutputTo("/dev/full", {"-q", "-l", "-p", "5", "-o", "7"});
    EXPECT_EQ(quiet.status, 0x14);
    EXPECT_EQ(quiet.err, "");
}

// A product file with this many originators, each holding DebugLevel, and one log set.
std::string manyOriginators(int count) {
    // The ids run from 1 to count without a gap. The log set holds no DebugLevel, so a later
    // search for that key meets originators alone.
    std::string text = "# Logging configuration of product 5.\n";
    for (int id = 1; id <= count; ++id) text += "[originator " + std::to_string(id) + "]\nDebugLevel = 1\n\n";
    return text + "[logset \"audit\"]\nFileName = \"audit.log\"\n";
}

TEST_F(Scripting, ListingsAndWalksHoldEveryRecordOfAProductWithMany) {
    const int count = 250;  // more than the room the tool first gives a product's or the products' list
    // Overwrites the file from SetUp: originator 7 is still there but without its names and
    // idents. Product 5 stays registered, since the registry is another file.
    write(store.path("billing.cfg"), manyOriginators(count));
    std::vector<std::string> expected = {"kylogcfg/messages/3(5)"};
    Json ids = Json::array();
    for (int id = 1; id <= count; ++id) {
        // The text listing shows originator 112 as "Default", while the JSON list keeps the
        // number; hence the two expectations are built side by side.
        expected.push_back(id == 112 ? "Default" : std::to_string(id));  // the default originator
        ids.push_back(id);
    }
    expected.insert(expected.end(), {"kylogcfg/messages/8(5)", "audit"});
    e2e::Result text = store.run({"-l", "-p", "5"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(e2e::lines(text.out), expected);
    e2e::Result json = store.run({"-l", "-p", "5", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(Json::parse(json.out)["originators"], ids);
    // Asks for the highest id, which would be missing if the list had been cut short.
    EXPECT_EQ(store.run({"-l", "-p", "5", "-o", std::to_string(count), "--get", "DebugLevel"}).out, "1\n");

    // One answer for the whole walk, not one per originator.
    ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "ALL", "-s", "DiagnosticLevel=2"}).out, added);
    ASSERT_EQ(store.run({"-r", "-p", "5", "-o", "ALL", "-s", "DebugLevel"}).status, 0);
    std::string file = e2e::readFile(store.path("billing.cfg"));
    EXPECT_EQ(file.find("DebugLevel"), std::string::npos) << "every originator lost its DebugLevel";
    size_t changed = 0;
    // The line end is part of the search, so that a value such as 20 would not count. The total
    // must be 250 and not 251: ALL means the originators and leaves the log set alone.
    for (size_t at = file.find("DiagnosticLevel = 2\n"); at != std::string::npos; at = file.find("DiagnosticLevel = 2\n", at + 1)) {
        ++changed;
    }
    EXPECT_EQ(changed, static_cast<size_t>(count)) << "every originator got DiagnosticLevel";
    e2e::Result refused = store.run({"--delete", "-p", "5"});
    EXPECT_EQ(refused.out, "kylogcfg/messages/6\n");
}

TEST_F(Scripting, TheProductListingHoldsEveryProductOfAStoreWithMany) {
    const int count = 250;  // more than the room the tool first gives a product's or the products' list
    std::string registry = "# Products registered with the logging framework.\n";
    std::vector<std::string> expected = {"kylogcfg/messages/2"};
    for (int id = 1; id <= count; ++id) {
        // For id 2 this gives the names "p2" and a path ending in p2.cfg. None of these product
        // files is made, and the listing must still end with 0.
        registry += "[product " + std::to_string(id) + "]\nNames = \"p" + std::to_string(id) + "\"\nPath = \"" +
                    store.path("p" + std::to_string(id) + ".cfg") + "\"\n\n";
        expected.push_back(std::to_string(id) + "\t\t p" + std::to_string(id));
    }
    // Replaces the registry from SetUp, so product 5 is now p5 and no longer billing.
    write(store.dir() + "/products.cfg", registry);
    e2e::Result text = store.run({"-l"});
    EXPECT_EQ(text.status, 0) << text.err;
    std::vector<std::string> listed = e2e::lines(text.out);
    // Fatal, because the comparison below takes the first 251 lines, the heading and 250 products,
    // and would run past the end of a shorter list. Only the head is compared, as host-wide
    // settings follow it.
    ASSERT_GE(listed.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + static_cast<long>(expected.size())), expected);
    e2e::Result json = store.run({"-l", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(Json::parse(json.out)["products"].size(), static_cast<size_t>(count));
    EXPECT_EQ(Json::parse(json.out)["products"].back()["names"], Json::array({"p" + std::to_string(count)}));
}

// Each word stands on its own line, an id before its names. A product without originators gives no
// words and still status 0, so a shell shows nothing instead of an error.
TEST_F(Scripting, CompletionWordsComeFromTheStore) {
    const std::vector<std::pair<Words, std::string>> cases = {
        {{"--complete", "products"}, "5\nbilling\nbill\n6\naudit\n"},
        {{"--complete", "originators", "-p", "bill"}, "7\nweb\nfront\n"},
        {{"--complete", "logsets", "-p", "5"}, "audit\n"},
        {{"--complete", "originators", "-p", "6"}, ""},
    };
    for (const auto &[words, out] : cases) {
        SCOPED_TRACE(words[1]);
        e2e::Result r = store.run(words);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(store.run({"--complete", "originators"}).err, "kylogcfg/errorcodes/524290\n");
    EXPECT_EQ(store.run({"--complete", "keys"}).err, "kylogcfg/errorcodes/524293(keys)\n");
}

TEST_F(Scripting, CompletionNeitherWaitsForTheLockNorWrites) {
    // Opened without O_CREAT: the file must be there from the changes in SetUp. O_CLOEXEC keeps
    // the descriptor out of the tool's processes, where an inherited copy could hold the lock
    // beyond the close below.
    int lock = open((store.dir() + "/store.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    // The counter-check: with a timeout of 0 a change gives up with status 24. Without it, the
    // completion's success would not show that the lock was really held.
    e2e::Result held = store.run({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=1", "-N"}, {"BRELLOG_LOCK_TIMEOUT=0"});
    EXPECT_EQ(held.status, 24) << "a change takes the lock";
    e2e::Result words = store.run({"--complete", "originators", "-p", "5"}, {"BRELLOG_LOCK_TIMEOUT=0"});
    close(lock);
    EXPECT_EQ(words.status, 0) << words.err;
    EXPECT_EQ(words.out, "7\nweb\nfront\n");

    // Without a lock file, none is made; no file changes.
    ASSERT_TRUE(fs::remove(store.dir() + "/store.lock"));
    // Taken after the lock file is removed, so a run that made it anew would add an entry and fail
    // the comparison.
    std::map<std::string, std::string> before = snapshot(store.root());
    // The last entry is a complete change followed by --complete, as when a user asks for words in
    // the middle of typing one. It must only print words and not store DebugLevel=1.
    for (const Words &run : std::vector<Words>{{"--complete", "products"},
                                               {"--complete", "logsets", "-p", "billing"},
                                               {"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=1", "--complete", "originators"}}) {
        EXPECT_EQ(store.run(run).status, 0) << run.back();
    }
    EXPECT_EQ(snapshot(store.root()), before);
}

}  // namespace
