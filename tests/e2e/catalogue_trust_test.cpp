/* Catalogues on a host that other users share, end to end: root's run takes its texts only
 * from catalogue folders and bundles that root (or the running user) owns and no one else
 * may write, reads exactly the bundles it checked even while they are swapped, takes nothing
 * from ICU's environment overrides, and opens no translation in a run that prints no message.
 * Where a catalogue is refused, the shipped one speaks. The attacker's part runs as nobody.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unicode/utypes.h>

#include "harness.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// What --help shows from the test catalogue, and from the shipped English one.
const char kFromTestCatalogue[] = "kylogcfg/help_options/0";
const char kShippedEnglish[] = "Usage: kylogcfg";
// The same for the library's catalogue, which the version banner of --help speaks from.
const char kLibraryFromTestCatalogue[] = "brellog/copyright/0";
const char kLibraryShippedEnglish[] = "Copyright (c) 2026";

// A bundle that ICU's own reader crashed on (a key read from outside the bundle).
const fs::path kCrashingBundle = CRASHING_BUNDLE;


// The calls on files of a run of the tool, as strace saw them; env holds NAME=VALUE words.
std::string fileCalls(const e2e::Store &store, const std::string &words, const std::string &env = "LANG=de_DE.UTF-8") {
    std::string trace = store.root() + "/trace";
    // The caller's locale settings, which would win over env's LANG, are left out.
    std::string command = "env -u LC_ALL -u LC_MESSAGES BRELLOG_CONFIG_DIR=" + store.dir() + " " + env + " " +
                          e2e::traced(trace, "-e trace=%file") + " " + e2e::binary + " " + words +
                          " >/dev/null 2>&1";
    EXPECT_NE(system(command.c_str()), -1);
    return e2e::readFile(trace);
}

class CatalogueTrust : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::runningAsRoot()) GTEST_SKIP() << "the attacks need root and the user nobody";
        ASSERT_EQ(chmod(store.root().c_str(), 0755), 0);  // nobody may reach what it is shown
    }
    // A copy of the test catalogue that root makes in folder name beside the store.
    std::string rootsCopy(const std::string &name) {
        std::string folder = store.path(name);
        fs::copy(e2e::testCatalogue, folder, fs::copy_options::recursive);
        return folder;
    }
    // Root's --help with the host-wide catalogue folder set to dir.
    e2e::Result helpWith(const std::string &dir, const std::vector<std::string> &env = {}) {
        EXPECT_EQ(store.run({"-a", "-s", "LoggingTools.L10nResourceDir=" + dir}).status, 0);
        return store.run({"--help"}, env);
    }
    e2e::Store store{false};
};

// Which catalogues of a planted folder are refused: each catalogue is taken on its own.
enum Refused { kNone, kTool, kLibrary, kBoth };

struct Planting {
    const char *what;
    std::function<void(const std::string &folder)> plant;
    Refused refused;
};

// The --help output speaks for one catalogue from the planted folder or from the shipped one.
void expectSpokenFrom(const std::string &out, bool refused, const char *planted, const char *shipped) {
    if (refused) {
        EXPECT_EQ(out.find(planted), std::string::npos) << out;
        EXPECT_NE(out.find(shipped), std::string::npos) << out;
    } else {
        EXPECT_NE(out.find(planted), std::string::npos) << out;
        EXPECT_EQ(out.find(shipped), std::string::npos) << out;
    }
}

// Each way another user could have had a hand in the catalogue; the first, root's own copy,
// shows that the copy speaks where nothing stands in its way.
TEST_F(CatalogueTrust, OnlyCataloguesThatNoOtherUserCouldHaveWrittenSpeak) {
    const Planting plantings[] = {
        {"root's own copy", [](const std::string &) {}, kNone},
        {"the folder belongs to nobody", [](const std::string &f) { ASSERT_EQ(chown(f.c_str(), kNobody, kNobody), 0); },
         kBoth},
        {"a catalogue folder belongs to nobody",
         [](const std::string &f) { ASSERT_EQ(chown((f + "/kylogcfg").c_str(), kNobody, kNobody), 0); }, kTool},
        {"root.res belongs to nobody",
         [](const std::string &f) { ASSERT_EQ(chown((f + "/brellog/root.res").c_str(), kNobody, kNobody), 0); },
         kLibrary},
        {"root.res may be written by its group",
         [](const std::string &f) { ASSERT_EQ(chmod((f + "/kylogcfg/root.res").c_str(), 0664), 0); }, kTool},
        {"a catalogue folder may be written by its group",
         [](const std::string &f) { ASSERT_EQ(chmod((f + "/brellog").c_str(), 0775), 0); }, kLibrary},
        {"the folder is a link that nobody owns",
         [](const std::string &f) {
             fs::rename(f, f + ".real");
             ASSERT_EQ(symlink((f + ".real").c_str(), f.c_str()), 0);
             ASSERT_EQ(lchown(f.c_str(), kNobody, kNobody), 0);
         },
         kBoth},
    };
    for (size_t i = 0; i < std::size(plantings); ++i) {
        SCOPED_TRACE(plantings[i].what);
        std::string folder = rootsCopy("planted" + std::to_string(i));
        plantings[i].plant(folder);
        e2e::Result help = helpWith(folder);
        EXPECT_EQ(help.status, 1);
        Refused refused = plantings[i].refused;
        expectSpokenFrom(help.out, refused == kTool || refused == kBoth, kFromTestCatalogue, kShippedEnglish);
        expectSpokenFrom(help.out, refused == kLibrary || refused == kBoth, kLibraryFromTestCatalogue,
                         kLibraryShippedEnglish);
    }
}

// The attacker builds the catalogue in a folder of its own, as in its home.
TEST_F(CatalogueTrust, ACatalogueThatAnotherUserMadeIsRefused) {
    std::string home = store.path("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(e2e::asNobody("cp -r " + store.readable(e2e::testCatalogue) + " " + home + "/cat && chmod -R go-w " + home),
              0);
    e2e::Result help = helpWith(home + "/cat");
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.out.find(kFromTestCatalogue), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(kShippedEnglish), std::string::npos) << help.out;
}

// While root's runs go on, the bundle is exchanged again and again with one that crashed
// ICU, as a careless update in root's own folder would. Each run reads one whole bundle
// that it checked: the test catalogue's, or, where it met the crafted one, the shipped one.
TEST_F(CatalogueTrust, ABundleSwappedWhileRunsReadItNeverCrashesOne) {
    std::string folder = rootsCopy("swapped");
    std::string bundle = folder + "/kylogcfg/root.res", other = folder + "/kylogcfg/crafted.bin";
    fs::copy_file(kCrashingBundle, other);
    ASSERT_EQ(store.run({"-a", "-s", "LoggingTools.L10nResourceDir=" + folder}).status, 0);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) renameat2(AT_FDCWD, bundle.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
    });
    int tested = 0, crafted = 0;
    for (int run = 0; run < 1000; ++run) {
        e2e::Result help = store.run({"--help"});
        ++tested;
        bool fromTest = help.out.find(kFromTestCatalogue) != std::string::npos;
        bool shipped = help.out.find(kShippedEnglish) != std::string::npos;
        crafted += shipped ? 1 : 0;
        EXPECT_EQ(help.status, 1) << "run " << run << ": " << help.err;
        EXPECT_TRUE(fromTest != shipped) << "run " << run << ": " << help.out;
        if (HasFailure()) break;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(tested, 1000);
    RecordProperty("runs that met the crafted bundle", crafted);
}

// A caller's ICU_DATA (kept by sudo -E, say) names a folder full of bundles that crashed
// ICU, under every name ICU would look for them: the catalogues' and ICU's own.
TEST_F(CatalogueTrust, IcuDataFromTheEnvironmentIsNeverRead) {
    std::string planted = store.path("icu");
    ASSERT_EQ(mkdir(planted.c_str(), 0755), 0);
    ASSERT_EQ(chown(planted.c_str(), kNobody, kNobody), 0);
    std::string names;
    for (const char *locale : {"de_DE", "de", "root", "en", "en_US", "en_US_POSIX", "pool", "res_index"}) {
        names += std::string(" ") + locale + ".res " + U_ICUDATA_NAME "/" + locale + ".res kylogcfg/" + locale +
                 ".res brellog/" + locale + ".res";
    }
    ASSERT_EQ(e2e::asNobody("cd " + planted + " && mkdir -p " U_ICUDATA_NAME " kylogcfg brellog tz && for f in" +
                            names + " tz/zoneinfo64.res tz/timezoneTypes.res; do cp " + store.readable(kCrashingBundle) +
                            " $f; done"),
              0);
    const std::vector<std::string> overrides = {"ICU_DATA=" + planted, "ICU_TIMEZONE_FILES_DIR=" + planted + "/tz",
                                                "LANG=de_DE.UTF-8"};
    e2e::Result help = store.run({"--help"}, overrides);
    EXPECT_EQ(help.status, 1) << help.err;
    EXPECT_NE(help.out.find("Aufruf: kylogcfg"), std::string::npos) << "the shipped German text: " << help.out;
    e2e::Result listing = store.run({"-l"}, overrides);
    EXPECT_EQ(listing.status, 0) << listing.err;
    KYLOG_NEED_STRACE();
    std::string calls = fileCalls(store, "--help", overrides[0] + " " + overrides[1] + " " + overrides[2]);
    ASSERT_NE(calls.find("openat("), std::string::npos) << "strace saw nothing";
    EXPECT_EQ(calls.find(planted), std::string::npos) << "looked into the planted folder:\n" << calls;
}

// The roots are checked when the catalogue opens; a translation is read only by a run that
// prints a message.
TEST(CatalogueOpening, ARunThatPrintsNoMessageOpensNoTranslation) {
    KYLOG_NEED_STRACE();
    e2e::Store store(false);
    ASSERT_EQ(store.run({"--add", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}).status, 0);
    for (const char *words : {"-q -l -p 5", "-l --json"}) {
        std::string calls = fileCalls(store, words);
        ASSERT_NE(calls.find("openat("), std::string::npos) << "strace saw nothing";
        EXPECT_EQ(calls.find("\"de.res\""), std::string::npos) << words << ":\n" << calls;
        EXPECT_NE(calls.find("\"root.res\""), std::string::npos) << words << ":\n" << calls;
    }
    // A run that prints a message opens the bundles of its locale and their parents.
    std::string listing = fileCalls(store, "-l");
    EXPECT_NE(listing.find("\"de.res\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"root.res\""), std::string::npos) << listing;
}

}  // namespace
