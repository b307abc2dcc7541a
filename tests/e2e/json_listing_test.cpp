/* End to end, the JSON listings: what each document holds, stored values told from
 * defaults, and a standard output that holds one valid document or nothing at all.
 * SPDX-License-Identifier: MIT */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness.h"

namespace {

using Json = nlohmann::json;

const std::string added = "kylogcfg/messages/1\n";

class JsonListing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(store.run({"-a", "-p", "5", "-n", " billing , bill", "-c", store.path("billing.cfg")}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "6", "-n", "audit", "-c", store.path("audit.cfg")}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=2", "-s", "SyslogIdent=red\x1b[0m"}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "Default", "-s", "LogToStdout=true"}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "5", "-g", "audit", "-s", "FileName=audit.log"}).out, added);
        ASSERT_EQ(store.run({"-a", "-s", "JVMPath=/opt/java"}).out, added);
    }
    // The document a listing prints; the run must succeed and say nothing else.
    Json listed(const std::vector<std::string> &words, int status = 0) {
        std::vector<std::string> args = {"--list", "--json"};
        args.insert(args.end(), words.begin(), words.end());
        e2e::Result r = store.run(args);
        EXPECT_EQ(r.status, status) << r.err;
        EXPECT_EQ(r.err, "");
        return Json::parse(r.out);
    }
    e2e::Store store;
};

TEST_F(JsonListing, ProductsWithTheirNamesAndFilesAndTheHostWideSettings) {
    Json document = listed({});
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(document["products"], Json::parse(R"([{"id":5,"names":["billing","bill"],"path":")" +
                                                 store.path("billing.cfg") + R"("},{"id":6,"names":["audit"],"path":")" +
                                                 store.path("audit.cfg") + R"("}])"));
    EXPECT_EQ(document["hostWide"]["JVMPath"], Json::parse(R"({"value":"/opt/java","stored":true})"));
    EXPECT_EQ(document["hostWide"]["LoggingTools.L10nResourceDir"]["stored"], true);
}

TEST_F(JsonListing, AProductsOriginatorsAndLogSets) {
    EXPECT_EQ(listed({"-p", "billing"}),
              Json::parse(R"({"version":1,"product":5,"originators":[7,112],"logSets":["audit"]})"));
    EXPECT_EQ(listed({"-p", "6"}), Json::parse(R"({"version":1,"product":6,"originators":[],"logSets":[]})"));
}

TEST_F(JsonListing, ARecordsSettingsSayWhichAreStored) {
    Json originator = listed({"-p", "5", "-o", "7"});
    EXPECT_EQ(originator["originator"], 7);
    const Json &settings = originator["settings"];
    EXPECT_EQ(settings["DebugLevel"], Json::parse(R"({"value":"2","stored":true})"));
    EXPECT_EQ(settings["SyslogIdent"]["value"], "red\x1b[0m") << "JSON escapes control characters itself";
    EXPECT_EQ(settings["DiagnosticLevel"], Json::parse(R"({"value":"0","stored":false})"));
    EXPECT_EQ(settings["L10nLib"], Json::parse(R"({"value":null,"stored":false})"));
    // A member for each line of the text report, and for the texts without a value that it
    // leaves out.
    e2e::Result text = store.run({"-l", "-q", "-p", "5", "-o", "7"});
    std::vector<std::string> keys;
    for (const auto &member : settings.items()) keys.push_back(member.key());
    std::vector<std::string> textKeys = {"L10nLib", "L10nResource", "L10nResourceDir"};
    for (const std::string &line : e2e::lines(text.out)) textKeys.push_back(line.substr(0, line.find(" = ")));
    std::sort(keys.begin(), keys.end());
    std::sort(textKeys.begin(), textKeys.end());
    EXPECT_EQ(keys, textKeys) << settings.dump();

    Json logSet = listed({"-p", "5", "-g", "audit"});
    EXPECT_EQ(logSet["logSet"], "audit");
    EXPECT_EQ(logSet["settings"]["FileName"], Json::parse(R"({"value":"audit.log","stored":true})"));
    EXPECT_FALSE(logSet["settings"].contains("OIDNames"));

    // A log set not stored yet lists its defaults with the read's status, as the text does.
    Json missing = listed({"-p", "5", "-g", "other"}, 6);
    EXPECT_EQ(missing["settings"]["FileName"], Json::parse(R"({"value":null,"stored":false})"));
}

TEST_F(JsonListing, FailuresLeaveStandardOutputEmpty) {
    const std::vector<std::vector<std::string>> runs = {
        {"--list", "--json", "-p", "9"},          // not registered
        {"--list", "--json", "-p", "5", "-o", "ALL"},
        {"--list", "--json", "--bogus"},          // the usage goes to standard error too
        {"--list", "--json", "-p"},
        {"--complete", "products", "--json"},   // --json goes with no completion
    };
    for (const std::vector<std::string> &words : runs) {
        e2e::Result r = store.run(words);
        EXPECT_NE(r.status, 0) << words.back();
        EXPECT_EQ(r.out, "") << words.back();
        EXPECT_NE(r.err, "") << words.back();
    }
    EXPECT_EQ(store.run({"--complete", "products", "--json"}).err, "kylogcfg/errorcodes/524306\n");
}

}  // namespace
