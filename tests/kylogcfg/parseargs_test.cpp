/* ParseArgs: what a command line leaves in the argument record, and which names it
 * looks up; the messages of each stop are checked end to end on the real program.
 * SPDX-License-Identifier: MIT */
#include <stdint.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakebrellog.h"
#include "tool_fixture.h"
#include "frontend.h"
#include "messages.h"

namespace {

class ParseArgsTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        // The originator check of the validation is skipped when the library cannot answer.
        fake::status["brelLogGetAllOriginators"] = 1;
    }

    // The words stay alive for the test: the setting records point into them.
    int parse(const std::vector<std::string> &args) {
        words_ = {"kylogcfg"};
        words_.insert(words_.end(), args.begin(), args.end());
        argv_.clear();
        for (std::string &word : words_) argv_.push_back(&word[0]);
        argv_.push_back(nullptr);
        return ParseArgs(static_cast<int>(words_.size()), argv_.data());
    }

private:
    std::vector<std::string> words_;
    std::vector<char *> argv_;
};

struct RecordCase {
    std::vector<std::string> words = {};
    int result = 0;
    int operation = 0;
    uint64_t productId = 0;
    uint64_t originatorId = 0;
    bool allOriginators = false;
    std::optional<std::string> logSetName = std::nullopt;
    bool allLogSets = false;
    std::optional<std::string> configPath = std::nullopt;
    std::optional<std::string> names = std::nullopt;
    std::vector<std::string> lookups = {};  // the names looked up, with their kind, in order
};

const RecordCase recordCases[] = {
    {.words = {"-a", "-p", "5", "-o", "ALL", "-o", "default", "-o", "7", "-s", "DebugLevel=1"},
     .operation = OP_ADD_SETTINGS, .productId = 5, .originatorId = 7, .allOriginators = true,
     .lookups = {"5 263", "7 264"}},
    {.words = {"-l", "-o", "All", "-p", "5"},
     .operation = OP_LIST_SETTINGS, .productId = 5, .originatorId = 112, .allOriginators = true,
     .lookups = {"5 263"}},
    {.words = {"-o", "default", "-l", "-p", "5"},
     .operation = OP_LIST_SETTINGS, .productId = 5, .originatorId = 112, .lookups = {"5 263"}},
    {.words = {"-r", "-p", "5", "-g", "ALL", "-g", "mine"},
     .operation = OP_REMOVE_SETTINGS, .productId = 5, .logSetName = "mine", .allLogSets = true,
     .lookups = {"5 263"}},
    {.words = {"-r", "-p", "5", "-g", "all", "-g", "mine", "-g", "Default"},
     .operation = OP_REMOVE_SETTINGS, .productId = 5, .logSetName = "Default", .allLogSets = true,
     .lookups = {"5 263"}},
    {.words = {"-r", "-p", "5", "-g", "DEFAULT"},
     .operation = OP_REMOVE_SETTINGS, .productId = 5, .logSetName = "DEFAULT", .lookups = {"5 263"}},
    {.words = {"-a", "-p", "5", "-c", "a", "--config", "b", "-n", "x", "--names", "y"},
     .operation = OP_ADD_PRODUCT, .productId = 5, .configPath = "b", .names = "y", .lookups = {"5 263"}},
    // A value is taken as it stands, even when it is another option's word.
    {.words = {"-a", "-c", "--names", "-p", "5"}, .result = KYLOG_ERR_NO_NAMES,
     .operation = OP_ADD_PRODUCT, .productId = 5, .configPath = "--names", .lookups = {"5 263"}},
    {.words = {"-p", "5", "-a", "-r", "-l"}, .operation = OP_LIST_ORIGINATORS, .productId = 5,
     .lookups = {"5 263"}},
    // --delete forgets a product given before it, and takes one that follows directly.
    {.words = {"-l", "-p", "5", "-d"}, .result = KYLOG_ERR_NO_PRODUCT, .operation = OP_DELETE,
     .lookups = {"5 263"}},
    {.words = {"-p", "5", "--delete", "-q"}, .result = KYLOG_ERR_NO_PRODUCT, .operation = OP_DELETE,
     .lookups = {"5 263"}},
    {.words = {"--delete", "--prodid", "5"}, .operation = OP_DELETE, .productId = 5, .lookups = {"5 263"}},
    {.words = {"-d", "-q", "-p", "5"}, .operation = OP_DELETE, .productId = 5, .lookups = {"5 263"}},
    // Every name is looked up when it is reached, and the first unknown one stops the parse.
    {.words = {"-l", "-p", "5", "-p", "bogus", "-p", "6"}, .result = 1, .operation = OP_LIST,
     .productId = BRELLOG_ID_NOT_FOUND, .lookups = {"5 263", "bogus 263"}},
    {.words = {"-a", "-p", "5", "-o", "DEFAULT", "-o", "7"}, .result = 1, .operation = OP_ADD,
     .productId = 5, .originatorId = BRELLOG_ID_NOT_FOUND, .lookups = {"5 263", "DEFAULT 264"}},
    {.words = {"--help", "-p", "bogus"}, .result = 1},
    {.words = {"-a", "-p", "5", "-v", "-o", "bogus"}, .result = 1, .operation = OP_ADD, .productId = 5,
     .lookups = {"5 263"}},
};

void PrintTo(const RecordCase &c, std::ostream *os) {
    for (const std::string &word : c.words) *os << word << ' ';
}

class ParseArgsRecord : public ParseArgsTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(ParseArgsRecord, RecordsTheCommandLineFromLeftToRight) {
    const RecordCase &c = GetParam();
    EXPECT_EQ(parse(c.words), c.result);
    EXPECT_EQ(gArgData.operation, c.operation);
    EXPECT_EQ(gArgData.productId, c.productId);
    EXPECT_EQ(gArgData.originatorId, c.originatorId);
    EXPECT_EQ(gArgData.allOriginators, c.allOriginators ? 1 : 0);
    EXPECT_EQ(textOf(gArgData.logSetName), c.logSetName);
    EXPECT_EQ(gArgData.allLogSets, c.allLogSets ? 1 : 0);
    EXPECT_EQ(textOf(gArgData.configPath), c.configPath);
    EXPECT_EQ(textOf(gArgData.names), c.names);
    std::vector<std::string> lookups;
    for (const std::string &call : fake::callsStartingWith("brelLogLookUpId ")) {
        lookups.push_back(call.substr(16));
    }
    EXPECT_EQ(lookups, c.lookups);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ParseArgsRecord, testing::ValuesIn(recordCases));

// What the library is told to do with the files a run changes: keep their texts where a
// diff or a JSON report needs them, write nothing in a dry run, copy each first for
// --backup. A change's unit begins before the parse, so for a change each is asked before
// that; the validated request asks them again, which the library takes as no change.
TEST_F(ParseArgsTest, AsksTheLibraryForWhatTheOutputsNeedBeforeTheUnitBegins) {
    const std::vector<std::string> edit = {"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=1"};
    auto plus = [](std::vector<std::string> words, const std::vector<std::string> &more) {
        words.insert(words.end(), more.begin(), more.end());
        return words;
    };
    struct Case {
        std::vector<std::string> words;
        int result;
        std::vector<std::string> asked;  // the calls that set the change mode and the backups
        bool early;                      // a unit begun before the parse
    };
    const Case cases[] = {
        {edit, 0, {}, true},
        {plus(edit, {"--diff"}), 0, {"brelLogSetChangeMode 1"}, true},
        {plus(edit, {"--json"}), 0, {"brelLogSetChangeMode 1"}, true},
        {plus(edit, {"--backup"}), 0, {"brelLogSetBackups 1"}, true},
        {plus(edit, {"--backup", "--json", "--diff"}), 0, {"brelLogSetChangeMode 1", "brelLogSetBackups 1"}, true},
        {plus(edit, {"--dry-run", "--backup", "--json"}), 0, {"brelLogSetChangeMode 2", "brelLogSetBackups 1"}, true},
        {{"-r", "-s", "JVMPath", "--json"}, 0, {"brelLogSetChangeMode 1"}, true},
        {{"--delete", "-p", "5", "--backup"}, 0, {"brelLogSetBackups 1"}, true},
        // An apply begins its own unit; its report lists the files only for --diff or --backup.
        {{"--apply", "state.json", "--json"}, 0, {}, false},
        {{"--apply", "state.json", "--json", "--backup"}, 0, {"brelLogSetChangeMode 1", "brelLogSetBackups 1"}, false},
        {{"-l", "--json"}, 0, {}, false},
        {{"--export"}, 0, {"brelLogSetChangeMode 3"}, false},
        {{"-l", "--backup"}, 1, {}, false},
    };
    auto isAsked = [](const std::string &call) {
        return call.rfind("brelLogSetChangeMode ", 0) == 0 || call.rfind("brelLogSetBackups ", 0) == 0;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        fake::reset();
        fake::status["brelLogGetAllOriginators"] = 1;
        FILE *out = u_fgetfile(hresource.out);
        EXPECT_EQ(parse(c.words) != 0, c.result != 0);
        if (hresource.out == hresource.err) {  // --json closed standard output's stream
            fclose(out);
            hresource.out = openCapture();
        }
        size_t begun = fake::calls.size();
        for (const auto &[name, at] : fake::units) {
            if (name == "brelLogBeginChanges") begun = std::min(begun, at);
        }
        EXPECT_EQ(!fake::units.empty(), c.early);
        std::vector<std::string> before, all;
        for (size_t i = 0; i < fake::calls.size(); ++i) {
            const std::string &call = fake::calls[i];
            if (!isAsked(call)) continue;
            if (i < begun) before.push_back(call);
            if (std::find(all.begin(), all.end(), call) == all.end()) all.push_back(call);
        }
        EXPECT_EQ(all, c.asked);
        if (c.early) {
            EXPECT_EQ(before, c.asked) << "asked after the unit began";
        }
        FreeArgumentList();
        gArgData = ArgData{};
    }
}

TEST_F(ParseArgsTest, KeepsOneSettingRecordPerSettingOptionInOrder) {
    ASSERT_EQ(parse({"-a", "-p", "5", "-g", "x", "-s", "DebugLevel=2", "--setting", "Mine=3", "-s", "JVMPath",
                     "-s", "DebugLevel=4"}),
              0);
    ASSERT_EQ(gArgData.settingCount, 4);
    const SettingData *s = gArgData.settings;
    EXPECT_EQ(s[0].settingId, 0x20);
    EXPECT_STREQ(s[0].value, "2");
    EXPECT_EQ(s[1].settingId, 0x400000);
    EXPECT_STREQ(s[1].name, "Mine");
    EXPECT_STREQ(s[1].value, "3");
    EXPECT_EQ(s[2].settingId, 0x800000);
    EXPECT_EQ(s[2].value, nullptr);
    EXPECT_EQ(s[3].settingId, 0x20);
    EXPECT_STREQ(s[3].value, "4");
    // The rest of the room, one record per word, is still cleared.
    for (int i = 4; i < 14; ++i) EXPECT_EQ(s[i].settingId, 0) << i;
}

TEST_F(ParseArgsTest, OpensTheCatalogueOnceBeforeAnyWordAndStopsWhenItCannot) {
    fake::status["brelLogResOpenULResourceBundle"] = 8;
    EXPECT_EQ(parse({"-p", "5"}), 1);
    EXPECT_EQ(fake::callsStartingWith("brelLogLookUpId").size(), 0u);
    EXPECT_EQ(hresource.bundle, nullptr);
    EXPECT_EQ(err(), "Unable to open resource bundle./errorcodes/8\n");
    fake::status["brelLogResOpenULResourceBundle"] = 27;
    EXPECT_EQ(parse({"-p", "5"}), 1);
    EXPECT_EQ(err(), "Unable to open resource bundle./errorcodes/8\n"
                     "Resource path for Logging tools could not able to locate. Please verify path./errorcodes/27\n");
    fake::status.erase("brelLogResOpenULResourceBundle");
    EXPECT_EQ(LoadResourceBundle("kylogcfg"), 0);
    EXPECT_EQ(LoadResourceBundle("kylogcfg"), 0);
    EXPECT_EQ(fake::callsStartingWith("brelLogResOpenULResourceBundle kylogcfg").size(), 3u);
}

// The library opens with its own catalogue alone; the tool's must answer as well, asked
// without a text so that no translation is read, or the run stops as if nothing opened.
TEST_F(ParseArgsTest, ACatalogueWithoutTheToolsOwnMessagesStopsTheRun) {
    const std::string probe = "brelLogResFormatMessage3 kylogcfg/usage/0 (no text)";
    fake::callStatus[probe] = BRELLOG_NO_CATALOGUE;
    EXPECT_EQ(parse({"-p", "5"}), 1);
    EXPECT_EQ(fake::callsStartingWith(probe).size(), 1u);
    EXPECT_EQ(fake::callsStartingWith("brelLogResCloseResourceBundle").size(), 1u);
    EXPECT_EQ(fake::callsStartingWith("brelLogLookUpId").size(), 0u);
    EXPECT_EQ(hresource.bundle, nullptr);
    EXPECT_EQ(err(), "Unable to open resource bundle./errorcodes/8\n");
    // Once it answers, the same words are read.
    fake::callStatus.erase(probe);
    parse({"-p", "5"});
    EXPECT_NE(hresource.bundle, nullptr);
    EXPECT_EQ(fake::callsStartingWith("brelLogLookUpId 5").size(), 1u);
}

}  // namespace
