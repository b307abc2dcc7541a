/* The store's files as an administrator sees them: awkward values round-trip byte
 * for byte without adding or hiding anything, and an edit leaves every line that is
 * not its record's own exactly as it was.
 * SPDX-License-Identifier: MIT */
#include <algorithm>
#include <sys/stat.h>

#include "store_fixture.h"

namespace {

// Checks the text form of the store from both sides. Two tests push awkward strings through the
// library, drop its state with brelLog_cleanup and read them back, so that quoting and parsing
// must agree. The other two write files by hand, edit them through the library and compare the
// text on disk, so that comments, unknown keys, spacing and line ends outside the edit must
// survive.
class TextTest : public StoreTest {};

// Each entry resembles some piece of the file syntax: an assignment, a comment, a section header,
// a quote, an escape. The one with line breaks would become a record for originator 9 if it were
// written raw, and the empty one must stay distinct from a setting that is absent.
const char *const kAwkward[] = {
    "a = b = c",
    "# not a comment",
    "; not one either",
    "[originator 5]",
    "  blanks at both ends \t",
    "caf\xc3\xa9 \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac",
    "line\nbreak\n[originator 9]\nDebugLevel = 6",
    "tab\there\r\n",
    "\"quoted\"",
    "back\\slash \\n \\x41",
    "\x01\x7f control",
    "",
};

uint64_t recordCount(uint64_t productId) {
    LogCfg *records[200];
    uint64_t count = 0;
    EXPECT_EQ(brelLogReadProdIDCfg(nullptr, productId, 200, records, &count), BRELLOG_OK);
    return count;
}

TEST_F(TextTest, AwkwardValuesRoundTripInEveryKindOfText) {
    addProduct(7);
    for (const char *value : kAwkward) {
        SCOPED_TRACE(testing::PrintToString(std::string(value)));
        // The prefix keeps the record name non-empty for the empty value, and the names stay
        // distinct, so each pass adds one record.
        std::string name = std::string("set ") + value;
        {
            Record record;
            brelLogReadlogsetCfg(7, name.c_str(), &record.cfg);
            ASSERT_EQ(brelLogCfgSetDirectory(&record.cfg, value, nullptr), 0);
            ASSERT_EQ(brelLogCfgSetSyslogIdent(&record.cfg, value), 0);
            ASSERT_EQ(brelLogCfgSetLogsetFilename(&record.cfg, value), 0);
            ASSERT_EQ(brelLogCfgSetL10nResourceDir(&record.cfg, value), 0);
            ASSERT_EQ(brelLogWritelogSetCfg(7, name.c_str(), &record.cfg), BRELLOG_LOGSET_STORED);
        }
        // Drops the library's state, so the read below has to rely on the stored text.
        brelLog_cleanup(1);
        Record back;
        ASSERT_EQ(brelLogReadlogsetCfg(7, name.c_str(), &back.cfg), BRELLOG_OK);
        EXPECT_STREQ(back.cfg.logSetName, name.c_str());
        EXPECT_STREQ(back.cfg.logDirectory, value);
        EXPECT_STREQ(back.cfg.syslogIdent, value);
        EXPECT_STREQ(back.cfg.fileName, value);
        EXPECT_STREQ(back.cfg.l10nResourceDir, value);
        // One bit for each of the four settings made above; comparing the whole mask also catches
        // a setting that appears without having been written.
        EXPECT_EQ(back.cfg.settingsMask, 0x1 | 0x40000 | 0x8000000 | 0x10);
    }
    EXPECT_EQ(recordCount(7), std::size(kAwkward)) << "no value added a record";
    // Originator 9 occurs only inside the value with line breaks, so finding it would mean that
    // value had been parsed as a section.
    Record hidden;
    EXPECT_EQ(brelLogReadCfg(7, 9, &hidden.cfg), BRELLOG_NO_RECORD);
}

// The awkward text as a product name, or a plain one where it holds a control character.
std::string nameFor(size_t i) {
    std::string text = kAwkward[i];
    // Where char is signed, UTF-8 bytes are negative and would pass c < 0x20. The c >= 0 test
    // keeps the accented entry at index 5 as a plain name, while index 6, with its line breaks,
    // becomes "n6".
    bool control = std::any_of(text.begin(), text.end(), [](char c) { return (c >= 0 && c < 0x20) || c == 0x7f; });
    return control ? "n" + std::to_string(i) : "n" + text;
}

TEST_F(TextTest, AwkwardRegistrationsAndHostSettingsRoundTrip) {
    std::string folder = root_ + "/odd = [dir] #";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (size_t i = 0; i < std::size(kAwkward); ++i) {
        SCOPED_TRACE(testing::PrintToString(std::string(kAwkward[i])));
        std::string names = nameFor(i);
        // The index makes each path distinct, and the final x keeps trailing blanks and line ends
        // inside the file name. No entry holds a slash, so the result stays one name in the
        // folder.
        std::string path = folder + "/" + std::to_string(i) + kAwkward[i] + "x";
        if (names != std::string("n") + kAwkward[i]) {
            // a name may hold no control character: a listing line could be forged with it
            EXPECT_EQ(brelLogAddProductCfg(100 + i, (std::string("n") + kAwkward[i]).c_str(), path.c_str()),
                      BRELLOG_BAD_NAME);
        }
        // Uses the same id as the refused call, so a refusal must not leave that id taken.
        ASSERT_EQ(brelLogAddProductCfg(100 + i, names.c_str(), path.c_str()), BRELLOG_OK);
        std::string value = std::string("v") + kAwkward[i];
        ASSERT_EQ(brelLogAddJVMPathSetting(value.c_str()), BRELLOG_OK);
        brelLog_cleanup(1);
        char *location = GetBrelLogCfgLoc();
        char *stored = nullptr;
        ASSERT_EQ(GetProductCfgPath(location, 100 + i, &stored), BRELLOG_OK);
        EXPECT_EQ(std::string(stored), path);
        brelLogFree(stored);
        char *jvm = static_cast<char *>(malloc(1));
        ASSERT_EQ(brelLogGetJVMPathSetting(&jvm), BRELLOG_OK);
        EXPECT_EQ(std::string(jvm), value);
        free(jvm);
    }
    uint64_t ids[200], count = 0;
    char *names[200];
    ASSERT_EQ(brelLogGetAllProductsEx(ids, 200, &count, names), BRELLOG_OK);
    // The id gives back the index, so the check does not depend on the order of the listing.
    for (uint64_t i = 0; i < count; ++i) EXPECT_EQ(std::string(names[i]), nameFor(ids[i] - 100));
}

TEST_F(TextTest, AnEditChangesOnlyTheLinesOfItsRecord) {
    std::string path = productPath(7);
    const std::string head =
        "# Hand-written.\n"
        "\n"
        "[originator 5]\n"
        "  DebugLevel=3   \n"
        "; keep me\n"
        "Vendor.Flavour = \"mint\"\n"
        "SyslogIdent = old\n"
        "L10nLib = \"gone.so\"\n"
        "   # trailing comment of 5\n"
        "\n";
    // Carriage returns and a last line without a newline, so any normalising of untouched lines
    // shows up.
    const std::string tail =
        "[logset \"Default\"]\r\n"
        "FileName = \"a.log\"\r\n"
        "Unknown=1";
    spit(path, head + tail);
    ASSERT_EQ(brelLogAddProductCfg(7, "Alpha", path.c_str()), BRELLOG_OK);
    {
        Record record;
        ASSERT_EQ(brelLogReadCfg(7, 5, &record.cfg), BRELLOG_OK);
        EXPECT_EQ(record.cfg.debugLevel, 3);
        ASSERT_EQ(brelLogCfgSetSyslogIdent(&record.cfg, "new"), 0);
        ASSERT_EQ(brelLogCfgRemoveSettings(&record.cfg, 0x4), 0);
        ASSERT_EQ(brelLogCfgSetDiagLevel(&record.cfg, 2), 0);
        ASSERT_EQ(brelLogWriteCfg(7, 5, &record.cfg), BRELLOG_OK);
    }
    // DebugLevel keeps its odd spacing because its value did not change, SyslogIdent is replaced
    // in place, and clearing bit 0x4 drops the L10nLib line. The new DiagnosticLevel goes after
    // the section's last setting, ahead of the trailing comment.
    EXPECT_EQ(slurp(path),
              "# Hand-written.\n"
              "\n"
              "[originator 5]\n"
              "  DebugLevel=3   \n"
              "; keep me\n"
              "Vendor.Flavour = \"mint\"\n"
              "SyslogIdent = \"new\"\n"
              "DiagnosticLevel = 2\n"
              "   # trailing comment of 5\n"
              "\n" +
                  tail);
    addOriginator(7, 6);
    EXPECT_EQ(slurp(path).rfind(head.substr(0, 20), 0), 0u);
    // The old last line had no newline, so the first one here ends it and the second leaves a
    // blank line before the new section.
    EXPECT_NE(slurp(path).find(tail + "\n\n[originator 6]\nDebugLevel = 3\n"), std::string::npos) << slurp(path);
    ASSERT_EQ(brelLogRemoveCfg(7, 6), BRELLOG_OK);
    ASSERT_EQ(brelLogRemoveLogSetCfg(7, "Default"), BRELLOG_OK);
    std::string after = slurp(path);
    EXPECT_EQ(after.find("logset"), std::string::npos) << after;
    EXPECT_NE(after.find("Vendor.Flavour = \"mint\""), std::string::npos) << after;
}

TEST_F(TextTest, RegistryAndHostEditsKeepForeignLines) {
    addProduct(7, "Alpha");
    addProduct(8, "Beta");
    ASSERT_EQ(brelLogAddJVMPathSetting("/usr/lib/jvm"), BRELLOG_OK);
    std::string registry = store_ + "/products.cfg", host = store_ + "/host.cfg";
    // Foreign lines at both ends of the registry, so rewriting from either side would show.
    spit(registry, "# mine\n" + slurp(registry) + "Owner = ops\n");
    spit(host, slurp(host) + "Site.Motd = \"hello\"\n");
    std::string registryBefore = slurp(registry);
    ASSERT_EQ(brelLogAddProductCfg(7, "Alpha, alpha-server", productPath(7).c_str()), BRELLOG_OK);
    ASSERT_EQ(brelLogCfgSetToolsResDir("/opt/res"), BRELLOG_OK);
    ASSERT_EQ(brelLogRemoveJVMPathSetting(), BRELLOG_OK);
    std::string registryAfter = slurp(registry);
    // Registering product 7 again may only lengthen its names, here by the 14 characters of ",
    // alpha-server"; a second entry or a reformatted line would change the size further.
    EXPECT_EQ(registryAfter.size(), registryBefore.size() + std::string(", alpha-server").size());
    EXPECT_EQ(registryAfter.find("# mine\n"), 0u);
    EXPECT_NE(registryAfter.find("Owner = ops\n"), std::string::npos);
    EXPECT_NE(slurp(host).find("Site.Motd = \"hello\"\n"), std::string::npos);
    EXPECT_EQ(slurp(host).find("JVMPath"), std::string::npos);
}

}  // namespace
