/* The catalogue calls: where the catalogues are found (host-wide setting, beside the
 * program, beside the running executable), locale fallback, a translation that fails its
 * check, the default codepage, and what stands in for a missing message or catalogue.
 * SPDX-License-Identifier: MIT */
#include <stdint.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include "catalogue_fixture.h"

namespace {

using catalogue_test::copyFolder;
using catalogue_test::format;

// What message 0 of "kylogcfg"/"messages" says in each catalogue the tests use.
const std::string fromTestCatalogue = "kylogcfg/messages/0";
const std::string besideTheTests = "fixture/root/messages/0";
const std::string notOpened = "<not opened>";

class CatalogueTest : public catalogue_test::StoreTest {
protected:
    // The tests that expect the fixture's root texts read them in English, whatever the
    // locale the suite runs in.
    void SetUp() override {
        StoreTest::SetUp();
        saved_ = uloc_getDefault();
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault("en_US", &status);
        ASSERT_TRUE(U_SUCCESS(status));
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(saved_.c_str(), &status);
        StoreTest::TearDown();
    }

    // Opens the catalogue for programPath and tells which one it found.
    std::string openedFor(const char *programPath, const char *locale = nullptr) {
        BrelLogResHandle bundle = nullptr;
        status_ = brelLogResOpenULResourceBundle(locale, programPath, &bundle);
        if (bundle == nullptr) return notOpened;
        std::string text = format(bundle, "kylogcfg", "messages", 0, "").text;
        EXPECT_EQ(brelLogResCloseResourceBundle(bundle), BRELLOG_OK);
        return text;
    }

    // An installed tree under the scratch folder: <tree>/bin/kylogcfg beside the test catalogue.
    std::string installedTree(const std::string &name) {
        std::string tree = scratch(name);
        std::filesystem::create_directories(tree + "/bin");
        std::filesystem::copy_file("/bin/true", tree + "/bin/kylogcfg");
        copyFolder(TEST_CATALOGUE_DIR, tree + "/" BRELLOG_RESOURCE_SUBDIR);
        return tree;
    }

    int status_ = -1;
    std::string saved_;
};

TEST_F(CatalogueTest, HostWideSettingThatHoldsBothBundlesWins) {
    setHostWideDir(TEST_CATALOGUE_DIR);
    EXPECT_EQ(openedFor("kylogcfg"), fromTestCatalogue);
    EXPECT_EQ(status_, BRELLOG_OK);
}

TEST_F(CatalogueTest, WrongHostWideSettingFallsBackBesideTheProgram) {
    for (const std::string &dir : {scratch("empty"), scratch("empty") + "/missing"}) {
        setHostWideDir(dir);
        EXPECT_EQ(openedFor("kylogcfg"), besideTheTests) << dir;
        EXPECT_EQ(status_, BRELLOG_OK);
    }
}

struct HalfCase {
    const char *held;                     // the one catalogue the host-wide folder holds
    const char *toolText, *libraryText;  // message 0 of "messages" and of "companyname"
};

// Each catalogue comes from the first folder where its own root passes: a host-wide folder
// that holds one of them gives that one, and the other comes from beside the program.
TEST_F(CatalogueTest, EachCatalogueComesFromTheFirstFolderThatHoldsIt) {
    const HalfCase cases[] = {
        {"kylogcfg", "kylogcfg/messages/0", "fixture/root/companyname/0"},
        {"brellog", "fixture/root/messages/0", "brellog/companyname/0"},
    };
    for (const HalfCase &c : cases) {
        std::string half = scratch(std::string("half ") + c.held);
        copyFolder(std::string(TEST_CATALOGUE_DIR "/") + c.held, half + "/" + c.held);
        setHostWideDir(half);
        BrelLogResHandle bundle = nullptr;
        ASSERT_EQ(brelLogResOpenULResourceBundle(nullptr, "kylogcfg", &bundle), BRELLOG_OK) << c.held;
        EXPECT_EQ(format(bundle, "kylogcfg", "messages", 0, "").text, c.toolText) << c.held;
        EXPECT_EQ(format(bundle, "brellog", "companyname", 0, "").text, c.libraryText) << c.held;
        brelLogResCloseResourceBundle(bundle);
    }
}

TEST_F(CatalogueTest, FindsTheCatalogueBesideTheProgramPath) {
    std::string tree = installedTree("installed");
    std::string elsewhere = scratch("elsewhere");
    std::filesystem::create_symlink(tree + "/bin/kylogcfg", elsewhere + "/kylogcfg");
    std::string ownTree = scratch("own");
    copyFolder(TEST_CATALOGUE_DIR, ownTree + "/" BRELLOG_RESOURCE_SUBDIR);
    std::filesystem::create_directories(ownTree + "/bin");
    std::filesystem::create_symlink("/bin/true", ownTree + "/bin/kylogcfg");
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    std::filesystem::current_path(tree);
    const std::string cases[] = {
        tree + "/bin/kylogcfg",       // as installed
        elsewhere + "/kylogcfg",      // a link to the installed program
        ownTree + "/bin/kylogcfg",    // a link that sits in a tree of its own
        "bin/kylogcfg",               // relative to the working folder
        tree + "/bin/not-there",      // a path that does not exist still names its folder
    };
    for (const std::string &path : cases) {
        EXPECT_EQ(openedFor(path.c_str()), fromTestCatalogue) << path;
    }
    std::filesystem::current_path(workingFolder);
}

// What the handle serves was read when it opened: the owner of the catalogue may cut its
// files short in place afterwards (a copy over it, say) without reaching the texts, or
// ending the process as an access past the end of a mapped file would.
TEST_F(CatalogueTest, AFileCutShortAfterTheOpenChangesNoText) {
    std::string tree = installedTree("installed");
    BrelLogResHandle bundle = nullptr;
    ASSERT_EQ(brelLogResOpenULResourceBundle(nullptr, (tree + "/bin/kylogcfg").c_str(), &bundle), BRELLOG_OK);
    for (const char *name : {"kylogcfg", "brellog"}) {
        ASSERT_EQ(truncate((tree + "/" BRELLOG_RESOURCE_SUBDIR "/" + name + "/root.res").c_str(), 0), 0);
    }
    EXPECT_EQ(format(bundle, "kylogcfg", "messages", 0, "").text, fromTestCatalogue);
    catalogue_test::Formatted library = format(bundle, "brellog", "errorcodes", BRELLOG_NO_PRODUCT, "");
    EXPECT_EQ(library.status, BRELLOG_OK);
    EXPECT_EQ(library.text.find("(message not in catalogue)"), std::string::npos) << library.text;
    EXPECT_EQ(brelLogResCloseResourceBundle(bundle), BRELLOG_OK);
}

// A product installed without the tool has the library's catalogue alone: that opens, and
// the missing "kylogcfg" is only a message the handle does not have. Without the library's
// own catalogue nothing opens.
TEST_F(CatalogueTest, TheLibrarysCatalogueAloneOpens) {
    if (std::filesystem::exists(INSTALLED_CATALOGUE_DIR))
        GTEST_SKIP() << "the installed catalogue " INSTALLED_CATALOGUE_DIR " would serve the missing one";
    std::string tree = installedTree("product");
    std::filesystem::remove_all(tree + "/" BRELLOG_RESOURCE_SUBDIR "/kylogcfg");
    BrelLogResHandle bundle = nullptr;
    ASSERT_EQ(brelLogResOpenULResourceBundle(nullptr, (tree + "/bin/kylogcfg").c_str(), &bundle), BRELLOG_OK);
    catalogue_test::Formatted status26 = format(bundle, "brellog", "errorcodes", 26, "");
    EXPECT_EQ(status26.text, "brellog/errorcodes/26");
    EXPECT_EQ(status26.status, BRELLOG_OK);
    catalogue_test::Formatted tool = format(bundle, "kylogcfg", "usage", 0, "");
    EXPECT_EQ(tool.text, "kylogcfg:usage:0 (message not in catalogue)");
    EXPECT_EQ(tool.status, BRELLOG_NO_CATALOGUE);
    EXPECT_EQ(catalogue_test::rootHas(bundle, "brellog", "errorcodes", 26), BRELLOG_OK);
    EXPECT_EQ(catalogue_test::rootHas(bundle, "kylogcfg", "usage", 0), BRELLOG_NO_CATALOGUE);
    brelLogResCloseResourceBundle(bundle);

    std::string toolOnly = installedTree("tool only");
    std::filesystem::remove_all(toolOnly + "/" BRELLOG_RESOURCE_SUBDIR "/brellog");
    bundle = nullptr;
    EXPECT_EQ(brelLogResOpenULResourceBundle(nullptr, (toolOnly + "/bin/kylogcfg").c_str(), &bundle),
              BRELLOG_NO_CATALOGUE);
    EXPECT_EQ(bundle, nullptr);
}

TEST_F(CatalogueTest, ProgramPathWithoutFolderMeansTheRunningExecutable) {
    EXPECT_EQ(openedFor("kylogcfg"), besideTheTests);
    EXPECT_EQ(openedFor(nullptr), besideTheTests);
}

TEST_F(CatalogueTest, NoCatalogueGivesStatus8AndNoHandle) {
    EXPECT_EQ(openedFor("/nonexistent/bin/kylogcfg"), notOpened);
    EXPECT_EQ(status_, BRELLOG_NO_CATALOGUE);
    setHostWideDir(scratch("empty"));
    EXPECT_EQ(openedFor("/nonexistent/bin/kylogcfg"), notOpened);
    EXPECT_EQ(status_, BRELLOG_NO_CATALOGUE);
}

TEST_F(CatalogueTest, RefusesNullHandles) {
    EXPECT_EQ(brelLogResOpenULResourceBundle(nullptr, "kylogcfg", nullptr), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(brelLogResCloseResourceBundle(nullptr), BRELLOG_INVALID_ARGUMENT);
}

struct LocaleCase {
    const char *defaultLocale;
    const char *requested;
    const char *message0, *message1;
};

TEST_F(CatalogueTest, FallsBackFromLocaleToRootMessageByMessage) {
    const LocaleCase cases[] = {
        {"de_DE", nullptr, "fixture/de/messages/0", "fixture/root/messages/1"},
        {"de_AT", nullptr, "fixture/de/messages/0", "fixture/root/messages/1"},
        {"fr_FR", nullptr, "fixture/root/messages/0", "fixture/root/messages/1"},
        {"fr_FR", "de", "fixture/de/messages/0", "fixture/root/messages/1"},
        {"de_DE", "root", "fixture/root/messages/0", "fixture/root/messages/1"},
    };
    for (const LocaleCase &c : cases) {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(c.defaultLocale, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        BrelLogResHandle bundle = nullptr;
        ASSERT_EQ(brelLogResOpenULResourceBundle(c.requested, "kylogcfg", &bundle), BRELLOG_OK);
        EXPECT_EQ(format(bundle, "kylogcfg", "messages", 0, "").text, c.message0) << c.defaultLocale;
        EXPECT_EQ(format(bundle, "kylogcfg", "messages", 1, "").text, c.message1) << c.defaultLocale;
        brelLogResCloseResourceBundle(bundle);
    }
}

// The folder beside the running test program, which holds the fixture catalogue.
std::filesystem::path besideThisProgram() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / BRELLOG_RESOURCE_SUBDIR;
}

struct TranslationCase {
    const char *what;
    void (*spoil)(const std::filesystem::path &bundle);
    const char *expected;
};

// The host-wide folder serves with its roots; its German translation is read at the first
// message, and where it fails the catalogue speaks from that folder's root: not from
// another folder, and never with a placeholder.
TEST_F(CatalogueTest, ATranslationThatFailsLeavesItsCatalogueToItsRoot) {
    const TranslationCase cases[] = {
        {"sound", [](const std::filesystem::path &) {}, "fixture/de/messages/0"},
        {"overwritten",
         [](const std::filesystem::path &b) { std::ofstream(b, std::ios::trunc) << std::string(512, 'x'); },
         fromTestCatalogue.c_str()},
        {"cut short",
         [](const std::filesystem::path &b) { std::filesystem::resize_file(b, std::filesystem::file_size(b) / 2); },
         fromTestCatalogue.c_str()},
        {"writable by its group",
         [](const std::filesystem::path &b) {
             std::filesystem::permissions(b, std::filesystem::perms::group_write, std::filesystem::perm_options::add);
         },
         fromTestCatalogue.c_str()},
    };
    for (const TranslationCase &c : cases) {
        std::string hostWide = scratch(std::string("host-wide ") + c.what);
        copyFolder(TEST_CATALOGUE_DIR "/kylogcfg", hostWide + "/kylogcfg");
        copyFolder(TEST_CATALOGUE_DIR "/brellog", hostWide + "/brellog");
        std::filesystem::copy_file(besideThisProgram() / "kylogcfg" / "de.res", hostWide + "/kylogcfg/de.res");
        c.spoil(hostWide + "/kylogcfg/de.res");
        setHostWideDir(hostWide);
        EXPECT_EQ(openedFor("kylogcfg", "de"), c.expected) << c.what;
        EXPECT_EQ(status_, BRELLOG_OK) << c.what;
    }
}

using catalogue_test::OpenCatalogueTest;

// ICU's default codepage is UTF-8 on Linux (ucnv_setDefaultName cannot change it).
TEST_F(OpenCatalogueTest, GivesTheCataloguedTextInTheDefaultCodepage) {
    catalogue_test::Formatted result = format(bundle_, "kylogcfg", "messages", 2, "tn", u"Zoë", uint64_t{5});
    EXPECT_EQ(result.text, "Café Zoë, it's 5");
    EXPECT_EQ(result.status, BRELLOG_OK);
}

struct MissingCase {
    const char *bundle, *table;
    int64_t code;
    const char *expected;
};

TEST_F(OpenCatalogueTest, MissingMessageStillNamesBundleTableAndNumber) {
    const MissingCase cases[] = {
        {"nosuch", "messages", 0, "nosuch:messages:0 (message not in catalogue)"},
        {"kylogcfg", "nosuch", 0, "kylogcfg:nosuch:0 (message not in catalogue)"},
        {"kylogcfg", "messages", 524293, "kylogcfg:messages:524293 (message not in catalogue)"},
        {"brellog", "messages", 0, "brellog:messages:0 (message not in catalogue)"},
        {"kylogcfg", "messages", -1, "kylogcfg:messages:-1 (message not in catalogue)"},
    };
    for (const MissingCase &c : cases) {
        catalogue_test::Formatted result = format(bundle_, c.bundle, c.table, c.code, "");
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.status, BRELLOG_NO_CATALOGUE);
    }
    EXPECT_EQ(format(bundle_, "brellog", "companyname", 0, "").text, "fixture/root/companyname/0");
}

// Asked with no place for a text, the formatter only tells whether the chosen root has the
// message; an unknown bundle or a closed catalogue has none.
struct ProbeCase {
    const char *bundle, *table;
    int64_t code;
    bool has;
};

TEST_F(OpenCatalogueTest, WithoutATextOnlyTellsWhetherTheRootHasTheMessage) {
    const ProbeCase cases[] = {
        {"kylogcfg", "messages", 0, true},
        {"brellog", "companyname", 0, true},
        {"kylogcfg", "messages", 524293, false},
        {"kylogcfg", "nosuch", 0, false},
        {"nosuch", "messages", 0, false},
    };
    for (const ProbeCase &c : cases) {
        int expected = c.has ? BRELLOG_OK : BRELLOG_NO_CATALOGUE;
        EXPECT_EQ(catalogue_test::rootHas(bundle_, c.bundle, c.table, c.code), expected)
            << c.bundle << "/" << c.table << "/" << c.code;
    }
    EXPECT_EQ(catalogue_test::rootHas(nullptr, "kylogcfg", "messages", 0), BRELLOG_NO_CATALOGUE);
    EXPECT_EQ(catalogue_test::rootHas(bundle_, nullptr, "messages", 0), BRELLOG_INVALID_ARGUMENT);
}

TEST(FormatWithoutCatalogue, GivesTheSentenceAsItStands) {
    const char *sentence = "Unable to open resource bundle. It's {0} '{'";
    catalogue_test::Formatted result = format(nullptr, sentence, "errorcodes", 8, "");
    EXPECT_EQ(result.text, sentence);
    EXPECT_EQ(result.status, BRELLOG_NO_CATALOGUE);
}

}  // namespace
