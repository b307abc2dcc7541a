/* End to end, the whole store as one document: --export holds only what is stored and
 * --apply of it changes nothing and rewrites no file; applied to an empty store on
 * "another host" it gives the same export and the same listings, byte for byte; a second
 * apply changes nothing; merge and exclusive; previews and the JSON change report; every
 * kind of bad document refused with its place named and no file touched, an attacker's
 * path among them; and the properties of one unit of work (each file written once, a
 * refusal inside the unit writes nothing, a reader never sees half of an apply).
 * SPDX-License-Identifier: MIT */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Every file and folder under root but the harness's captured streams and the documents:
// content, modification time and inode.
using Snapshot = std::map<std::string, std::tuple<std::string, int64_t, int64_t, uint64_t>>;

Snapshot snapshot(const std::string &root) {
    Snapshot files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
        std::string path = entry.path().string();
        if (path.rfind(root + "/std", 0) == 0 || path.rfind(root + "/docs", 0) == 0) continue;
        struct stat info;
        lstat(path.c_str(), &info);
        std::string content = entry.is_regular_file() ? e2e::readFile(path) : "";
        files[path] = {content, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ino};
    }
    return files;
}

std::string write(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The lines of a problem of the document at pointer (message 18), or of the whole document (12).
std::string problem(const std::string &doc, const std::string &pointer, const std::string &why) {
    if (pointer.empty()) return "kylogcfg/messages/12(" + doc + "," + why + ")\n";
    return "kylogcfg/messages/40(" + doc + "," + pointer + "," + why + ")\n";
}
std::string fault(int number, const std::string &detail = "") {
    return "kylogcfg/documentfaults/" + std::to_string(number) + (detail.empty() ? "" : "(" + detail + ")");
}
std::string refusedBy(int status) { return "brellog/errorcodes/" + std::to_string(status); }

const std::string kAdded = "kylogcfg/messages/1\n";
const std::string kAlreadyHeld = "kylogcfg/messages/56\n";

// A store of two products with every kind of value, texts with a tab and non-ASCII among them.
class State : public ::testing::Test {
protected:
    void fill(const e2e::Store &on) {
        const std::vector<std::vector<std::string>> commands = {
            {"-a", "-p", "1001", "-n", "billing,bill", "-c", on.path("billing.cfg")},
            {"-a", "-p", "1002", "-n", "audit", "-c", on.path("audit.cfg")},
            {"-a", "-p", "1001", "-o", "7", "-s", "DebugLevel=3", "-s", "LogToStdout=true", "-s", "RolloverAtLocalTime=23:30",
             "-s", "LogFilePermissions=0640", "-s", "RolloverMode=SizeOrTime", "-s", "SyslogFacility=LOCAL3", "-s",
             "SyslogIdent=bill\tling", "-s", "LogDirectory=/var/log/b\xc3\xafll"},
            {"-a", "-p", "1001", "-o", "Default", "-s", "LogDirectory=/var/log/billing", "-s", "AppMsgLogging=on", "-s",
             "OIDNames=front,back", "-s", "MaxLogFileSizeKB=2048"},
            {"-a", "-p", "1001", "-o", "9", "-s", "OIDDebugLogging=7,9", "-s", "NumberOfLogFiles=4"},
            {"-a", "-p", "1001", "-g", "audit", "-s", "FileName=audit.log", "-s", "MaxLogFileSizeKB=4096", "-s",
             "LogRecycle=True"},
            {"-a", "-s", "JVMPath=/usr/lib/jvm/java-17/bin/java"},
        };
        for (const auto &command : commands) ASSERT_EQ(on.run(command).out, kAdded);
    }
    void SetUp() override { fill(store); }
    std::string doc(const std::string &name, const std::string &text) const {
        return write(store.root() + "/docs/" + name, text);
    }
    e2e::Result apply(const e2e::Store &on, const std::string &path, const std::vector<std::string> &more = {}) const {
        std::vector<std::string> args = {"--apply", path};
        args.insert(args.end(), more.begin(), more.end());
        return on.run(args);
    }
    Json exported(const e2e::Store &on) const {
        e2e::Result result = on.run({"--export"});
        EXPECT_EQ(result.status, 0) << result.err;
        return Json::parse(result.out);
    }
    // The listings that show the state: the products, each product's records, each record.
    std::vector<std::string> listings(const e2e::Store &on) const {
        std::vector<std::vector<std::string>> commands = {
            {"--list"}, {"--list", "-p", "1001"}, {"--list", "-p", "1002"}, {"--list", "-p", "1001", "-o", "7"},
            {"--list", "-p", "1001", "-o", "Default"}, {"--list", "-p", "1001", "-o", "9"},
            {"--list", "-p", "1001", "-g", "audit"}, {"--list", "--json"}};
        std::vector<std::string> shown;
        for (const auto &command : commands) {
            e2e::Result result = on.run(command);
            shown.push_back(std::to_string(result.status) + "\n" + result.out + result.err);
        }
        return shown;
    }
    e2e::Store store;
};

TEST_F(State, TheExportHoldsOnlyStoredValuesInTheFormsThatSettingTakes) {
    Json document = exported(store);
    ASSERT_EQ(document["format"], "kylogcfg-state");
    ASSERT_EQ(document["version"], 1);
    EXPECT_EQ(document["hostWide"]["JVMPath"], "/usr/lib/jvm/java-17/bin/java");
    ASSERT_EQ(document["products"].size(), 2u);
    const Json &billing = document["products"][0];
    EXPECT_EQ(billing["names"], Json({"billing", "bill"}));
    EXPECT_EQ(billing["path"], store.path("billing.cfg"));
    ASSERT_EQ(billing["originators"].size(), 3u);
    EXPECT_EQ(billing["originators"][0]["settings"],
              Json::parse(R"({"LogDirectory":"/var/log/b\u00efll","DebugLevel":"3","LogToStdout":"True",
                              "RolloverMode":"SizeOrTime","RolloverAtLocalTime":"23:30","SyslogIdent":"bill\tling",
                              "SyslogFacility":"LOG_LOCAL3","LogFilePermissions":"640"})"));
    EXPECT_EQ(billing["originators"][1]["id"], 112);
    EXPECT_EQ(billing["originators"][1]["settings"],
              Json::parse(R"({"LogDirectory":"/var/log/billing","MaxLogFileSizeKB":"2048","OIDNames":"front,back",
                              "AppMsgLogging":"ON"})"));
    // An originator's OID...Logging text, which its report leaves out, is stored all the same.
    EXPECT_EQ(billing["originators"][2]["settings"], Json::parse(R"({"NumberOfLogFiles":"4","OIDDebugLogging":"7,9"})"));
    EXPECT_EQ(billing["logSets"], Json::parse(R"([{"name":"audit","settings":{"LogRecycle":"True",
                                   "MaxLogFileSizeKB":"4096","FileName":"audit.log"}}])"));
    EXPECT_EQ(document["products"][1], Json::parse(R"({"id":1002,"names":["audit"],"path":")" + store.path("audit.cfg") +
                                                   R"(","originators":[],"logSets":[]})"));
    // --prodid names the products exported; one that is not registered fails the export.
    e2e::Result one = store.run({"--export", "-p", "audit"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(Json::parse(one.out)["products"], Json::array({document["products"][1]}));
    e2e::Result missing = store.run({"--export", "-p", "1001", "-p", "4711"});
    EXPECT_EQ(missing.status, 21);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "brellog/errorcodes/21\nkylogcfg/messages/60(4711)\n");
}

TEST_F(State, ApplyingTheExportToItsOwnStoreChangesNothingAndRewritesNoFile) {
    std::string path = doc("own.json", store.run({"--export"}).out);
    Snapshot before = snapshot(store.root());
    for (const std::vector<std::string> &preview : {std::vector<std::string>{"--dry-run"}, {}, {"--diff"}}) {
        e2e::Result result = apply(store, path, preview);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, preview.empty() || preview[0] == "--diff" ? kAlreadyHeld : "kylogcfg/messages/58\n");
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(snapshot(store.root()), before);
}

TEST_F(State, AnotherHostGetsTheSameExportAndTheSameListings) {
    std::string exportText = store.run({"--export"}).out;
    std::string path = doc("host-a.json", exportText);
    std::vector<std::string> shown = listings(store);
    // The first host is gone, so the document's paths are free on the second, which starts empty.
    fs::rename(store.root() + "/files", store.root() + "/files-of-a");
    fs::create_directory(store.root() + "/files");
    e2e::Store other;
    e2e::Result result = apply(other, path);
    ASSERT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(other.run({"--export"}).out, exportText);
    EXPECT_EQ(listings(other), shown);
}

TEST_F(State, ADocumentAppliedTwiceChangesNothingTheSecondTime) {
    std::string path = doc("new.json", R"({"format":"kylogcfg-state","version":1,
        "hostWide":{"JVMPath":"/opt/java"},
        "products":[{"id":1003,"names":["payroll"],"path":")" + store.path("payroll.cfg") + R"(",
          "originators":[{"id":112,"settings":{"DebugLevel":"2","LogToStderr":"False"}}],
          "logSets":[{"name":"Default","settings":{"FileName":"payroll.log"}}]},
          {"id":1001,"names":["billing","bill"],"path":")" + store.path("billing.cfg") + R"(",
          "originators":[{"id":7,"settings":{"DebugLevel":"5","LogToStdout":"true"}}]}]})");
    e2e::Result first = apply(store, path);
    ASSERT_EQ(first.status, 2) << first.err;
    EXPECT_EQ(first.out,
              "kylogcfg/messages/42(1003)\n"
              "kylogcfg/messages/45(1003,112,DebugLevel, LogToStderr)\n"
              "kylogcfg/messages/49(1003,Default,FileName)\n"
              "kylogcfg/messages/46(1001,7,DebugLevel)\n"
              "kylogcfg/messages/53(JVMPath)\n"
              "kylogcfg/messages/55(8)\n");
    Snapshot after = snapshot(store.root());
    e2e::Result second = apply(store, path);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, kAlreadyHeld);
    EXPECT_EQ(snapshot(store.root()), after);
    EXPECT_EQ(store.run({"--list", "-p", "1001", "-o", "7", "--get", "DebugLevel", "--get", "SyslogIdent"}).out,
              "5\nbill\\x09ling\n");
}

// What stays after applying a document that names only originator 7 of billing and the
// test catalogue's folder, merged and exclusive at each level.
TEST_F(State, ExclusiveRemovesWhatTheDocumentDoesNotNameAtItsLevel) {
    struct Case {
        const char *name, *documentExclusive, *productExclusive;
        std::vector<uint64_t> products, originators;
        size_t settingsOf7, logSets;
        bool jvmPath;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"merge", "false", "false", {1001, 1002}, {7, 112, 9}, 8, 1, true, "kylogcfg/messages/46(1001,7,DebugLevel)\n"
                                                                             "kylogcfg/messages/55(1)\n"},
        {"exclusive product", "false", "true", {1001, 1002}, {7}, 1, 0, true,
         "kylogcfg/messages/46(1001,7,DebugLevel)\n"
         "kylogcfg/messages/47(1001,7,LogDirectory, LogToStdout, RolloverMode, RolloverAtLocalTime, SyslogIdent, "
         "SyslogFacility, LogFilePermissions)\n"
         "kylogcfg/messages/48(1001,112)\nkylogcfg/messages/48(1001,9)\nkylogcfg/messages/52(1001,audit)\n"
         "kylogcfg/messages/55(11)\n"},
        {"exclusive document", "true", nullptr, {1001}, {7}, 1, 0, false,
         "kylogcfg/messages/46(1001,7,DebugLevel)\n"
         "kylogcfg/messages/47(1001,7,LogDirectory, LogToStdout, RolloverMode, RolloverAtLocalTime, SyslogIdent, "
         "SyslogFacility, LogFilePermissions)\n"
         "kylogcfg/messages/48(1001,112)\nkylogcfg/messages/48(1001,9)\nkylogcfg/messages/52(1001,audit)\n"
         "kylogcfg/messages/44(1002)\nkylogcfg/messages/54(JVMPath)\nkylogcfg/messages/55(13)\n"},
        {"exclusive document, merged product", "true", "false", {1001}, {7, 112, 9}, 8, 1, false,
         "kylogcfg/messages/46(1001,7,DebugLevel)\nkylogcfg/messages/44(1002)\nkylogcfg/messages/54(JVMPath)\n"
         "kylogcfg/messages/55(3)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Store fresh;
        fill(fresh);
        std::string product = R"({"id":1001,"names":["billing","bill"],"path":")" + fresh.path("billing.cfg") + "\"," +
                              (c.productExclusive ? std::string("\"exclusive\":") + c.productExclusive + "," : "") +
                              R"("originators":[{"id":7,"settings":{"DebugLevel":"4"}}]})";
        std::string path = write(fresh.root() + "/docs/d.json",
                                 std::string(R"({"format":"kylogcfg-state","version":1,"exclusive":)") +
                                     c.documentExclusive + R"(,"hostWide":{"LoggingTools.L10nResourceDir":")" +
                                     e2e::testCatalogue + R"("},"products":[)" + product + "]}");
        e2e::Result result = apply(fresh, path);
        ASSERT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(result.out, c.report);
        Json state = exported(fresh);
        std::vector<uint64_t> products, originators;
        for (const Json &p : state["products"]) products.push_back(p["id"]);
        for (const Json &o : state["products"][0]["originators"]) originators.push_back(o["id"]);
        EXPECT_EQ(products, c.products);
        EXPECT_EQ(originators, c.originators);
        EXPECT_EQ(state["products"][0]["originators"][0]["settings"].size(), c.settingsOf7);
        EXPECT_EQ(state["products"][0]["originators"][0]["settings"]["DebugLevel"], "4");
        EXPECT_EQ(state["products"][0]["logSets"].size(), c.logSets);
        EXPECT_EQ(state["hostWide"].contains("JVMPath"), c.jvmPath);
        // The registration that went leaves the product's file where it is.
        EXPECT_TRUE(fs::exists(fresh.path("audit.cfg")));
    }
}

TEST_F(State, PreviewsChangeNothingAndTheJsonReportHoldsTheDiff) {
    std::string path = doc("change.json", R"({"format":"kylogcfg-state","version":1,"products":[{"id":1001,
        "names":["billing","bill"],"path":")" + store.path("billing.cfg") + R"(",
        "originators":[{"id":7,"settings":{"DebugLevel":"5"}}]}]})");
    Snapshot before = snapshot(store.root());
    e2e::Result dry = apply(store, path, {"--dry-run", "--diff"});
    EXPECT_EQ(dry.status, 2) << dry.err;
    EXPECT_EQ(snapshot(store.root()), before);
    std::string diffStart = "kylogcfg/messages/46(1001,7,DebugLevel)\nkylogcfg/messages/57(1)\n--- " +
                            store.path("billing.cfg") + "\n+++ " + store.path("billing.cfg") + "\n";
    ASSERT_EQ(dry.out.substr(0, diffStart.size()), diffStart);
    EXPECT_NE(dry.out.find("\n-DebugLevel = 3\n+DebugLevel = 5\n"), std::string::npos) << dry.out;

    e2e::Result report = apply(store, path, {"--dry-run", "--diff", "--json"});
    EXPECT_EQ(report.status, 2);
    EXPECT_EQ(report.err, "");
    Json parsed = Json::parse(report.out);
    EXPECT_EQ(parsed["format"], "kylogcfg-apply-report");
    EXPECT_EQ(parsed["dryRun"], true);
    EXPECT_EQ(parsed["changed"], true);
    EXPECT_EQ(parsed["products"], Json::parse(R"([{"id":1001,"registration":null,"originators":[{"id":7,
              "change":"changed","set":["DebugLevel"],"removed":[]}],"logSets":[]}])"));
    ASSERT_EQ(parsed["files"].size(), 1u);
    EXPECT_EQ(parsed["files"][0]["path"], store.path("billing.cfg"));
    EXPECT_EQ(dry.out.substr(dry.out.find("--- ")), parsed["files"][0]["diff"].get<std::string>());
    EXPECT_EQ(snapshot(store.root()), before);

    e2e::Result real = apply(store, path, {"--json"});
    EXPECT_EQ(real.status, 2);
    EXPECT_EQ(Json::parse(real.out)["changes"], 1);
    EXPECT_FALSE(Json::parse(real.out).contains("files"));
    EXPECT_EQ(store.run({"--list", "-p", "1001", "-o", "7", "--get", "DebugLevel"}).out, "5\n");
}

// A change whose report cannot be written is no success, though the store did change.
TEST_F(State, AChangeWhoseReportCannotBeWrittenFailsWithTheOutputError) {
    std::string path = doc("change.json", R"({"format":"kylogcfg-state","version":1,"hostWide":{"JVMPath":"/opt/j"}})");
    e2e::Result result = store.runWithOutputTo("/dev/full", {"--apply", path});
    EXPECT_EQ(result.status, 20);
    EXPECT_EQ(result.err, "kylogcfg/errorcodes/524308(No space left on device)\n");
    EXPECT_EQ(store.run({"--list", "--get", "JVMPath"}).out, "/opt/j\n");
}

// A table of bad documents: each is refused with every problem at its place, and no file
// of the store changes, to the byte, the modification time and the inode.
TEST_F(State, EveryBadDocumentIsRefusedAtItsPlaceAndNothingIsWritten) {
    const std::string head = R"({"format":"kylogcfg-state","version":1,)";
    const std::string billing = R"("names":["billing","bill"],"path":")" + store.path("billing.cfg") + "\"";
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::pair<std::string, std::string>> problems; // pointer, why
    };
    std::vector<Case> cases = {
        {"not JSON", "{\"format\": \"kylogcfg-state\",", {{"", fault(1, "29")}}},
        {"not JSON after the document", head + R"("products":[]} x)", {{"", fault(1, "55")}}},
        {"the wrong version", R"({"format":"kylogcfg-state","version":2,"products":[]})", {{"/version", fault(5, "2")}}},
        {"a listing, not a state", R"({"version":1,"products":[]})", {{"", fault(12, "format")}}},
        {"not an object", "[1]", {{"", fault(7)}}},
        {"unknown members at every level",
         head + R"("product":[],"a/b~c":0,"products":[{"id":1001,)" + billing +
             R"(,"colour":1,"originators":[{"id":7,"set":{}}],"logSets":[{"name":"a","x":0}]}]})",
         {{"/product", fault(6, "product")},
          {"/a~1b~0c", fault(6, "a/b~c")},
          {"/products/0/colour", fault(6, "colour")},
          {"/products/0/originators/0/set", fault(6, "set")},
          {"/products/0/logSets/0/x", fault(6, "x")}}},
        {"wrong types",
         head + R"("exclusive":"yes","hostWide":[],"products":[{"id":"1001","names":"billing","path":7,
                   "originators":{},"logSets":[{"name":1,"settings":{"FileName":2}}]}]})",
         {{"/exclusive", fault(11)},
          {"/hostWide", fault(7)},
          {"/products/0/id", fault(10)},
          {"/products/0/names", fault(8)},
          {"/products/0/path", fault(9)},
          {"/products/0/originators", fault(8)},
          {"/products/0/logSets/0/name", fault(9)},
          {"/products/0/logSets/0/settings/FileName", fault(9)}}},
        {"ids out of range",
         head + R"("products":[{"id":0,)" + billing + R"(,"originators":[{"id":18446744073709551615},{"id":-7},
                   {"id":1.5},{"id":18446744073709551616}]}]})",
         {{"/products/0/id", fault(10)},
          {"/products/0/originators/0/id", fault(10)},
          {"/products/0/originators/1/id", fault(10)},
          {"/products/0/originators/2/id", fault(10)},
          {"/products/0/originators/3/id", fault(10)}}},
        {"duplicates",
         head + R"("products":[{"id":1001,)" + billing +
             R"(,"originators":[{"id":7},{"id":7}],"logSets":[{"name":"a"},{"name":"a"}]},
                   {"id":1001,"names":["bill"],"path":")" + store.path("billing.cfg") + R"(","id":1005}]})",
         {{"/products/1/id", fault(24, "id")}, /* told by the parse, before the check */
          {"/products/0/originators/1/id", fault(13, "/products/0/originators/0/id")},
          {"/products/0/logSets/1/name", fault(13, "/products/0/logSets/0/name")},
          {"/products/1/id", fault(13, "/products/0/id")},
          {"/products/1/names/0", fault(13, "/products/0/names/1")},
          {"/products/1/path", fault(13, "/products/0/path")}}},
        {"names that break a lookup or a terminal",
         head + R"("products":[{"id":1009,"names":["ok","a\u001b[2J","b,c","","x\u0085"],"path":"relative.cfg",
                   "logSets":[{"name":"\u0007"},{"name":""}]},{"id":1010,"names":[],"path":"/x"}]})",
         {{"/products/0/names/1", fault(14)},
          {"/products/0/names/2", fault(15)},
          {"/products/0/names/3", fault(16)},
          {"/products/0/names/4", fault(14)},
          {"/products/0/path", fault(20)},
          {"/products/0/logSets/0/name", fault(14)},
          {"/products/0/logSets/1/name", fault(16)},
          {"/products/1/names", fault(23)}}},
        {"values by the rules of --setting",
         head + R"("hostWide":{"DebugLevel":"1","Colour":"red"},"products":[{"id":1001,)" + billing +
             R"(,"originators":[{"id":7,"settings":{"DebugLevel":"9","LogFilePermissions":"0999",
                   "RolloverAtLocalTime":"24:00","FileName":"x","Colour":"red","LogToStdout":"TRUE",
                   "LogFilePermissions":"077777"}}],"logSets":[{"name":"a","settings":{"OIDNames":"x",
                   "NumberOfLogFiles":"0","JVMPath":"/j","SyslogIdent":")" +
             std::string(100, 'i') + R"("}}]}]})",
         {{"/products/0/originators/0/settings/LogFilePermissions", fault(24, "LogFilePermissions")},
          {"/hostWide/DebugLevel", fault(19, "DebugLevel")},
          {"/hostWide/Colour", fault(18, "Colour")},
          {"/products/0/originators/0/settings/DebugLevel", fault(17, "DebugLevel")},
          {"/products/0/originators/0/settings/LogFilePermissions", fault(17, "LogFilePermissions")},
          {"/products/0/originators/0/settings/RolloverAtLocalTime", fault(17, "RolloverAtLocalTime")},
          {"/products/0/originators/0/settings/FileName", fault(19, "FileName")},
          {"/products/0/originators/0/settings/Colour", fault(18, "Colour")},
          {"/products/0/originators/0/settings/LogToStdout", fault(17, "LogToStdout")},
          {"/products/0/logSets/0/settings/OIDNames", fault(19, "OIDNames")},
          {"/products/0/logSets/0/settings/NumberOfLogFiles", fault(17, "NumberOfLogFiles")},
          {"/products/0/logSets/0/settings/JVMPath", fault(19, "JVMPath")},
          {"/products/0/logSets/0/settings/SyslogIdent", refusedBy(22)}}},
        {"nested too deeply", head + R"("products":)" + std::string(40, '[') + std::string(40, ']') + "}",
         {{"/products/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0", fault(22, "32")}}},
        {"a name or path another product holds",
         head + R"("products":[{"id":1005,"names":["bill"],"path":")" + store.path("new.cfg") + R"("},
                   {"id":1006,"names":["new"],"path":")" + store.path("audit.cfg") + R"("}]})",
         {{"/products/0", refusedBy(37)}, {"/products/1", refusedBy(33)}}},
        {"too large", head + R"("products":[])" + std::string(16 * 1024 * 1024, ' ') + "}",
         {{"", fault(2, "16777216")}}},
    };
    Snapshot before = snapshot(store.root());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = doc("bad.json", c.text);
        e2e::Result result = apply(store, path);
        std::string expected;
        for (const auto &[pointer, why] : c.problems) expected += problem(path, pointer, why);
        expected += "kylogcfg/messages/41(" + std::to_string(c.problems.size()) + ")\n";
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, expected);
        EXPECT_EQ(result.out, "");
        // The same problems for a script, with the document not applied.
        e2e::Result json = apply(store, path, {"--json", "--dry-run"});
        ASSERT_EQ(json.status, 1);
        Json report = Json::parse(json.out);
        EXPECT_EQ(report["applied"], false);
        EXPECT_EQ(report["problems"].size(), c.problems.size());
        EXPECT_EQ(snapshot(store.root()), before);
    }
    std::string missing = store.root() + "/docs/none.json";
    EXPECT_EQ(apply(store, missing).err,
              problem(missing, "", fault(3, "No such file or directory")) + "kylogcfg/messages/41(1)\n");
}

// Standard input is read as a file is, with the same limit.
TEST_F(State, ADocumentComesFromStandardInput) {
    std::string exportText = store.run({"--export"}).out;
    std::string path = doc("own.json", exportText);
    e2e::Result result = store.runUnder({"sh", "-c", "exec \"$0\" \"$@\" <" + path}, {"--apply", "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kAlreadyHeld);
    std::string large = doc("large.json", std::string(16 * 1024 * 1024 + 1, ' '));
    result = store.runUnder({"sh", "-c", "cat " + large + " | exec \"$0\" \"$@\""}, {"--apply", "-"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, problem("-", "", fault(2, "16777216")) + "kylogcfg/messages/41(1)\n");
}

// The attack: nobody plants, in its own folder, a link to root's file, and hopes that a
// document naming that path gets root to register it and write into the file. The
// document also names a good product first: nothing of it may be written either.
TEST_F(State, APathIntoAnotherUsersFolderIsRefusedAndNothingOfTheDocumentIsWritten) {
    if (!e2e::runningAsRoot()) GTEST_SKIP() << "the attack needs root and the user nobody";
    ASSERT_EQ(chmod(store.root().c_str(), 0755), 0);
    std::string victim = write(store.path("secret/victim.cfg"), "# root's own file\n[originator 1]\nDebugLevel = 1\n");
    std::string home = store.path("nobody");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
    ASSERT_EQ(e2e::asNobody("ln -s " + victim + " " + home + "/logging.cfg"), 0);
    std::string path = doc("attack.json", R"({"format":"kylogcfg-state","version":1,"products":[
        {"id":1007,"names":["good"],"path":")" + store.path("good.cfg") + R"(","originators":[{"id":7}]},
        {"id":1008,"names":["service"],"path":")" + home + R"(/logging.cfg",
         "originators":[{"id":1,"settings":{"DebugLevel":"6"}}]}]})");
    Snapshot before = snapshot(store.root());
    e2e::Result result = apply(store, path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, problem(path, "/products/1/path", refusedBy(35)) + "kylogcfg/messages/41(1)\n");
    EXPECT_EQ(e2e::readFile(victim), "# root's own file\n[originator 1]\nDebugLevel = 1\n");
    EXPECT_EQ(snapshot(store.root()), before);
}

// ---- what a unit of work promises (they hold once the library gathers a unit's writes) ----

// A damaged product file is found only inside the unit: the good product before it in the
// document must not be registered either.
TEST_F(State, ARefusalInsideTheUnitWritesNothingOfTheDocument) {
    std::ofstream(store.path("audit.cfg"), std::ios::app) << "this is no line of a configuration\n";
    std::string path = doc("late.json", R"({"format":"kylogcfg-state","version":1,"products":[
        {"id":1007,"names":["good"],"path":")" + store.path("good.cfg") + R"(","originators":[{"id":7}]},
        {"id":1002,"names":["audit"],"path":")" + store.path("audit.cfg") + R"(",
         "originators":[{"id":1,"settings":{"DebugLevel":"6"}}]}]})");
    Snapshot before = snapshot(store.root());
    e2e::Result result = apply(store, path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, problem(path, "/products/1/originators/0", refusedBy(27)) + "kylogcfg/messages/41(1)\n");
    EXPECT_EQ(snapshot(store.root()), before);
}

// strace counts the renames that replace each file: one per changed file, however many of
// its records the document changes.
TEST_F(State, AnApplyWritesEachChangedFileOnce) {
    KYLOG_NEED_STRACE();
    std::string path = doc("many.json", R"({"format":"kylogcfg-state","version":1,"hostWide":{"JVMPath":"/j"},
        "products":[{"id":1001,"names":["billing","bill"],"path":")" + store.path("billing.cfg") + R"(",
          "originators":[{"id":7,"settings":{"DebugLevel":"1"}},{"id":112,"settings":{"DebugLevel":"1"}},
                         {"id":9,"settings":{"DebugLevel":"1"}},{"id":10,"settings":{"DebugLevel":"1"}}],
          "logSets":[{"name":"audit","settings":{"DebugLevel":"1"}}]},
          {"id":1011,"names":["new"],"path":")" + store.path("new.cfg") + R"(",
          "originators":[{"id":7,"settings":{"DebugLevel":"1"}},{"id":8,"settings":{"DebugLevel":"1"}}]}]})");
    std::string log = store.root() + "/docs/trace";
    e2e::Result result = store.runUnder({"sh", "-c", e2e::traced(log, "-e trace=rename,renameat,renameat2") + " \"$@\"", "--"},
                                        {"--apply", path});
    ASSERT_EQ(result.status, 2) << result.err;
    std::map<std::string, int> renames;
    for (const std::string &line : e2e::lines(e2e::readFile(log))) {
        for (const char *file : {"billing.cfg", "new.cfg", "products.cfg", "host.cfg"}) {
            if (line.find(std::string(file) + "\"") != std::string::npos && line.find("= 0") != std::string::npos) {
                renames[file]++;
            }
        }
    }
    EXPECT_EQ(renames, (std::map<std::string, int>{{"billing.cfg", 1}, {"new.cfg", 1}, {"products.cfg", 1}, {"host.cfg", 1}}));
}

// A run holds the folders of only so many product files (64 at most); a unit that changes
// more than that walks each let-go folder again at its commit, and must still reach the place
// it read. Here 150 products are registered in one apply, then every one of their files is
// changed in another: each file is written, and the store checks sound.
TEST_F(State, AnApplyOfMoreFilesThanTheRunHoldsFoldersForWritesEveryOne) {
    auto many = [this](const char *level) {
        Json products = Json::array();
        for (int id = 1; id <= 150; ++id) {
            products.push_back({{"id", 5000 + id},
                                {"names", {"p" + std::to_string(id)}},
                                {"path", store.path("many/p" + std::to_string(id) + ".cfg")},
                                {"originators", {{{"id", 7}, {"settings", {{"DebugLevel", level}}}}}}});
        }
        return Json({{"format", "kylogcfg-state"}, {"version", 1}, {"products", products}}).dump();
    };
    fs::create_directories(store.path("many"));
    for (const char *level : {"1", "2"}) {
        e2e::Result applied = apply(store, doc(std::string("many-") + level + ".json", many(level)));
        ASSERT_EQ(applied.status, 2) << level << "\n" << applied.out << applied.err;
        for (int id : {1, 64, 65, 150}) {
            std::string file = e2e::readFile(store.path("many/p" + std::to_string(id) + ".cfg"));
            EXPECT_NE(file.find(std::string("DebugLevel = ") + level), std::string::npos) << id << ": " << file;
        }
    }
    e2e::Result checked = store.run({"--check"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}

// A reader exports while a writer applies, by turns, two documents that set every record of
// three products to one level; each export holds one document's state, never a mix.
TEST_F(State, AReaderDuringAppliesNeverSeesAMix) {
    std::vector<std::string> documents;
    for (int level : {1, 2}) {
        std::string products;
        for (int p = 0; p < 3; p++) {
            products += std::string(p ? "," : "") + R"({"id":)" + std::to_string(2001 + p) + R"(,"names":["p)" +
                        std::to_string(p) + R"("],"path":")" + store.path("p" + std::to_string(p) + ".cfg") +
                        R"(","originators":[{"id":7,"settings":{"DebugLevel":")" + std::to_string(level) + R"("}}]})";
        }
        documents.push_back(doc("level" + std::to_string(level) + ".json",
                                R"({"format":"kylogcfg-state","version":1,"products":[)" + products + "]}"));
    }
    ASSERT_EQ(apply(store, documents[0]).status, 2);
    std::string loop = "for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do \"$0\" --apply " + documents[1] +
                       " && exit 1; \"$0\" --apply " + documents[0] + " && exit 1; done >/dev/null 2>&1; exit 0";
    pid_t writer = fork();
    if (writer == 0) {
        setenv("BRELLOG_CONFIG_DIR", store.dir().c_str(), 1);
        execl("/bin/sh", "sh", "-c", loop.c_str(), e2e::binary, static_cast<char *>(nullptr));
        _exit(127);
    }
    int mixed = 0;
    for (int i = 0; i < 40; i++) {
        e2e::Result result = store.run({"--export"});
        if (result.status != 0) continue; /* a store that kept changing is told, not mixed */
        std::set<std::string> levels;
        Json state = Json::parse(result.out);
        for (const Json &product : state["products"]) {
            if (product["id"] > 2000) levels.insert(product["originators"][0]["settings"]["DebugLevel"].get<std::string>());
        }
        mixed += levels.size() > 1;
    }
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_EQ(mixed, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an apply did not change the store";
}

}  // namespace
