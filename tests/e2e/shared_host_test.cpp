/* The tool on a host that other users share, end to end: a store, store files or a
 * catalogue folder that another user could have planted or swapped are refused and
 * nothing is changed; hostile or damaged catalogues never crash a run nor shut the
 * administrator out; lookups never take the lock; hand-made records the library cannot
 * keep are refused as damaged. The attacker's part runs as nobody (setpriv).
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brellog.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

const std::string added = "kylogcfg/messages/1\n";
// For example, library(35) gives "brellog/errorcodes/35" and a line end, the library's status text
// in the test catalogue.
std::string library(int code) { return "brellog/errorcodes/" + std::to_string(code) + "\n"; }
// The line after a library status that names the file or folder and why.
std::string cause(int reason, const std::string &args) {
    // The arguments are put in as given; a caller with several joins them by commas itself, such
    // as a file and a line number as "FILE,2".
    return "kylogcfg/failures/" + std::to_string(reason) + "(" + args + ")\n";
}

// The English text of status 35 as the shipped catalogue gives it, up to its first comma.
const char kUnsafeInEnglish[] = "A file or folder of the logging configuration could be changed by a user other than root";

// Writes the string by its length, so NUL bytes inside it reach the file; the hand-made records
// below depend on that.
void write(const std::string &path, const std::string &content) { std::ofstream(path, std::ios::binary) << content; }

// The mask keeps the permission bits together with setuid, setgid and sticky. A path that cannot
// be read gives 0, which matches none of the modes expected below.
mode_t modeOf(const std::string &path) {
    struct stat info;
    // lstat looks at the entry itself; stat would follow a link and report the mode of its target.
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets up two sides: a store owned by root, and folders that the user nobody may fill. Each test
// lets nobody prepare something, runs the tool as root on it, then checks both the refusal and
// that nothing of root's has changed.
class SharedHost : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body, so without root the tests are reported as
        // skipped and not as failed.
        if (!e2e::runningAsRoot()) GTEST_SKIP() << "the attacks need root and the user nobody";
        ASSERT_EQ(chmod(store.root().c_str(), 0755), 0);  // nobody may reach what it is shown
        secret = store.path("secret");
        // Mode 0700 keeps nobody out, so a change inside this folder could only come from the tool
        // running as root.
        ASSERT_EQ(mkdir(secret.c_str(), 0700), 0);
        // A well-formed product file on purpose: if a planted registry were accepted, an edit
        // through it would succeed and show in the content.
        write(secret + "/victim.cfg", "# root's own file\n[originator 1]\nDebugLevel = 1\n");
    }
    // A folder that everyone may write, like a careless /srv/shared; sticky like /tmp when asked.
    std::string openFolder(const std::string &name, bool sticky) {
        // The mode is set by chmod after mkdir because the umask would take away the write bits.
        // With the sticky bit others may still add entries but not rename or remove those of
        // another user.
        std::string folder = store.path(name);
        EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
        EXPECT_EQ(chmod(folder.c_str(), sticky ? 01777 : 0777), 0);
        return folder;
    }
    // Runs the tool as root on the store in folder dir, with the real catalogue.
    e2e::Result runOn(const std::string &dir, const std::vector<std::string> &args) {
        // A store reached this way does not name the test catalogue, so its answers are in
        // English, unlike those of store.run alone.
        return store.run(args, {"BRELLOG_CONFIG_DIR=" + dir});
    }
    // This store names the test catalogue, so runs on it answer with keys.
    e2e::Store store{true};
    std::string secret;
};

TEST_F(SharedHost, ARegistryPlantedInAFolderOthersMayWriteIsRefusedAndNothingIsWritten) {
    for (bool sticky : {false, true}) {
        SCOPED_TRACE(sticky ? "sticky" : "world-writable");
        std::string shared = openFolder(sticky ? "sticky" : "open", sticky);
        // Points product 5 at root's own file. Were this registry believed, changing an originator
        // of product 5 as root would write into victim.cfg.
        std::string planted = "[product 5]\nNames = \"billing\"\nPath = \"" + secret + "/victim.cfg\"\n";
        // The text stands in single quotes and goes through '%s', so the shell and printf leave
        // its double quotes and line ends as they are.
        ASSERT_EQ(e2e::asNobody("mkdir " + shared + "/store && printf '%s' '" + planted + "' > " + shared +
                                "/store/products.cfg"),
                  0);
        std::string before = e2e::readFile(secret + "/victim.cfg");
        // Covers a change of a record, a registration, a deletion and a plain listing: reading has
        // to be refused as well as writing. The first entry spells out its type so that the type
        // of the whole list can be deduced.
        for (const std::vector<std::string> &words :
             {std::vector<std::string>{"-a", "-p", "5", "-o", "9", "-s", "DebugLevel=3"},
              {"-a", "-p", "6", "-n", "x", "-c", secret + "/new.cfg"},
              {"-d", "-p", "5"},
              {"-l"}}) {
            e2e::Result result = runOn(shared + "/store", words);
            EXPECT_EQ(result.status, 35) << words[0];
            // A failed read before an addition is told on standard output, every other on standard error.
            EXPECT_NE((result.out + result.err).find(kUnsafeInEnglish), std::string::npos) << result.out << result.err;
        }
        // The content must be equal byte for byte, and the product file the second command asked
        // for must not exist.
        EXPECT_EQ(e2e::readFile(secret + "/victim.cfg"), before);
        EXPECT_FALSE(fs::exists(secret + "/new.cfg"));
    }
}

TEST_F(SharedHost, AStoreFolderAnotherUserMadeFirstIsRefused) {
    std::string shared = openFolder("sticky", true);
    // With mode 0755 nobody but the owner may write the folder, so its permissions alone look
    // fine. What remains wrong is that its owner is not root.
    ASSERT_EQ(e2e::asNobody("mkdir -m 0755 " + shared + "/store"), 0);
    e2e::Result result = runOn(shared + "/store", {"-a", "-s", "JVMPath=/opt/java"});
    EXPECT_EQ(result.status, 35);
    EXPECT_FALSE(fs::exists(shared + "/store/host.cfg"));
}

// The host-wide file decides which catalogue the tool speaks from, so it has to be refused before
// the folder it names is used even for the refusal's own message.
TEST_F(SharedHost, APlantedHostFileCannotChooseTheCataloguesOfRoot) {
    std::string shared = openFolder("sticky", true);
    // Nobody copies the whole test catalogue and names the copy in host.cfg. That catalogue
    // answers in keys, which makes its use easy to recognise.
    ASSERT_EQ(e2e::asNobody("mkdir -m 0755 " + shared + "/store && mkdir " + shared + "/cat && cp -r " +
                            std::string(e2e::testCatalogue) + "/. " + shared + "/cat/ && printf '[host]\\n"
                            "LoggingTools.L10nResourceDir = \"" + shared + "/cat\"\\n' > " + shared + "/store/host.cfg"),
              0);
    e2e::Result result = runOn(shared + "/store", {"-l"});
    EXPECT_EQ(result.status, 35);
    // A key in the message would mean that the planted catalogue was read; the shipped English
    // text must appear instead.
    EXPECT_EQ(result.err.find("brellog/errorcodes"), std::string::npos) << "the planted catalogue spoke: " << result.err;
    EXPECT_NE(result.err.find(kUnsafeInEnglish), std::string::npos);
}

TEST_F(SharedHost, StoreFilesThatAreLinksAreNeitherReadNorWrittenThrough) {
    ASSERT_EQ(store.run({"--add", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}).out, added);
    std::string registry = store.dir() + "/products.cfg";
    // The registry keeps its valid content and is moved to a folder only root can enter. A link
    // takes its place, so being a link is the sole ground for refusal.
    fs::rename(registry, secret + "/registry.cfg");
    fs::create_symlink(secret + "/registry.cfg", registry);
    std::string before = e2e::readFile(secret + "/registry.cfg");
    e2e::Result result = store.run({"--add", "-p", "6", "-n", "audit", "-c", store.path("audit.cfg")});
    EXPECT_EQ(result.status, 35);
    // The cause names the path of the link in the store, not the file it leads to.
    EXPECT_EQ(result.err, library(35) + cause(BRELLOG_REASON_NOT_REGULAR, registry));
    EXPECT_EQ(e2e::readFile(secret + "/registry.cfg"), before);
    // Reading through the link is refused just as the addition was.
    EXPECT_EQ(store.run({"-l"}).status, 35);
}

TEST_F(SharedHost, ALinkSwappedInWhereTheStoreIsToBeMadeIsNeverFollowed) {
    std::string shared = openFolder("sticky", true);
    std::string target = secret + "/victim.cfg";
    // A narrow mode, so that a change of permissions made through the link would be seen below.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    // The link leads to root's folder. If it were followed, making SHARED/sub/store would create a
    // folder inside secret.
    ASSERT_EQ(e2e::asNobody("ln -s " + secret + " " + shared + "/sub"), 0);
    e2e::Result result = runOn(shared + "/sub/store", {"-a", "-s", "JVMPath=/opt/java"});
    EXPECT_EQ(result.status, 35);
    // Neither mode may have changed: preparing a store must not reach through the link and adjust
    // what lies behind it.
    EXPECT_EQ(modeOf(secret), 0700u);
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_FALSE(fs::exists(secret + "/store"));
}

TEST_F(SharedHost, AProductFileBehindAFolderOthersMayWriteIsRefused) {
    std::string shared = openFolder("open", false);
    e2e::Result result = store.run({"--add", "-p", "5", "-n", "billing", "-c", shared + "/billing.cfg"});
    EXPECT_EQ(result.status, 35);
    // The cause names the folder that others may write and not the product file, which does not
    // exist yet.
    EXPECT_EQ(result.err, library(35) + cause(BRELLOG_REASON_OTHERS_WRITABLE, shared));
    EXPECT_FALSE(fs::exists(shared + "/billing.cfg"));
    // The heading for host-wide settings follows the heading for products directly, so the refused
    // product was not registered either.
    EXPECT_EQ(store.run({"-l"}).out, "kylogcfg/messages/2\nkylogcfg/messages/5\nLoggingTools.L10nResourceDir = " +
                                         std::string(e2e::testCatalogue) + "\n");
}

TEST_F(SharedHost, AProductFileThatEveryUserMayWriteIsRefused) {
    std::string file = store.path("billing.cfg");
    ASSERT_EQ(store.run({"--add", "-p", "5", "-n", "billing", "-c", file}).out, added);
    ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=1"}).out, added);
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    // Nobody can append because of mode 0666, and adds a well-formed record, so that the content
    // gives no reason for refusal.
    ASSERT_EQ(e2e::asNobody("printf '[originator 9]\\nLogDirectory = /tmp/x\\n' >> " + file), 0);
    std::string planted = e2e::readFile(file);
    EXPECT_EQ(store.run({"-l", "-p", "5"}).err, library(35) + cause(BRELLOG_REASON_OTHERS_WRITABLE, file));
    e2e::Result edit = store.run({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=2"});
    EXPECT_EQ(edit.status, 35);
    // The refused edit leaves the file exactly as nobody left it, added record included.
    EXPECT_EQ(e2e::readFile(file), planted);
    // The check goes on to report the file together with the status, instead of ending in the
    // library's error as the listing does.
    EXPECT_EQ(e2e::lines(store.run({"--check"}).out).at(0), "kylogcfg/messages/12(" + file + ",brellog/errorcodes/35)");
    ASSERT_EQ(chmod(file.c_str(), 0664), 0);  // its product's group may write it
    // Originator 9, which nobody added, can now be listed: the rule judges the file's present
    // permissions and not who wrote its content.
    EXPECT_EQ(store.run({"-l", "-p", "5", "-o", "9"}).status, 0);
}

/* ---- catalogues ---- */

class Catalogues : public ::testing::Test {
protected:
    // A copy of the shipped catalogue, its kylogcfg root.res changed by damage.
    std::string damagedCopy(const std::string &name, const std::function<void(std::string &)> &damage) {
        // The copy lies in the test's own folder, so the shipped catalogue is not touched and
        // remains there to fall back on.
        std::string folder = store.path(name);
        fs::copy(e2e::realCatalogue, folder, fs::copy_options::recursive);
        std::string bundle = folder + "/kylogcfg/root.res";
        std::string content = e2e::readFile(bundle);
        damage(content);
        write(bundle, content);
        return folder;
    }
    // Built with false, the store does not name the test catalogue, so the shipped English texts
    // speak until a test sets another folder.
    e2e::Store store{false};
};

TEST_F(Catalogues, AHostileCatalogueIsAnsweredWithTheShippedTexts) {
    ASSERT_EQ(store.run({"-a", "-s", std::string("LoggingTools.L10nResourceDir=") + e2e::craftedCatalogue}).status, 0);
    e2e::Result unknown = store.run({"--bogus"});
    EXPECT_EQ(unknown.status, 1);
    // A search limited to position 0 is a test for the beginning of the text: the message must
    // come first, before the help.
    EXPECT_EQ(unknown.out.rfind("Unknown option \"--bogus\".\n\n", 0), 0u) << unknown.out;
    EXPECT_NE(unknown.out.find("crafted/help_options"), std::string::npos) << "its own text where it asks nothing";
    e2e::Result missing = store.run({"-p"});
    EXPECT_EQ(missing.err, "The option -p needs a value after it.\n");
    e2e::Result version = store.run({"-v"});
    // Two sources in one answer: the first two lines are the shipped texts, while the last is the
    // crafted catalogue's own.
    EXPECT_EQ(version.out, "kylogcfg version 3.4.0.9\nkylogcfg, the administration tool of the brellog logging framework\n"
                           "crafted/copyright\n");
    e2e::Result listing = store.run({"-l", "-p", "7"});
    // The library's shipped text; the crafted tool catalogue has no advice to add to it.
    EXPECT_EQ(listing.err, "The product is not registered. Register it first, or check its id.\n");
}

// One way to spoil a catalogue file: apply changes its bytes in place, and what labels the case in
// a failure.
struct Damage {
    const char *what;
    std::function<void(std::string &)> apply;
    bool detected;  // the structure check must pass the folder over for the shipped one
};

TEST_F(Catalogues, TruncatedOrBitFlippedBundlesNeverCrashARunNorShutTheAdministratorOut) {
    // Each XOR mask is non-zero, so the bytes it meets do change. The last case hits offsets 64,
    // 161, 258 and so on. The two cases marked false may alter mere text and leave the structure
    // intact, so for them the test does not ask for the shipped help.
    const Damage damages[] = {
        {"cut to 3000 bytes", [](std::string &c) { c.resize(3000); }, true},
        {"cut inside the header", [](std::string &c) { c.resize(40); }, true},
        {"a table's offset flipped", [](std::string &c) { c[0x40] ^= 0x5a; }, true},
        {"huge lengths", [](std::string &c) { c.replace(0x20, 8, "\xff\xff\xff\x7f\xff\xff\xff\x7f", 8); }, true},
        {"a byte in the middle flipped", [](std::string &c) { c[c.size() / 2] ^= 0xff; }, false},
        {"every 97th byte flipped", [](std::string &c) { for (size_t i = 64; i < c.size(); i += 97) c[i] ^= 0x41; }, false},
    };
    for (size_t i = 0; i < std::size(damages); ++i) {
        SCOPED_TRACE(damages[i].what);
        std::string folder = damagedCopy("damaged" + std::to_string(i), damages[i].apply);
        ASSERT_EQ(store.run({"-a", "-s", "LoggingTools.L10nResourceDir=" + folder}).status, 0);
        e2e::Result help = store.run({"--help"});
        // Status 1 is what --help ends with normally, so a crash would show as another status.
        EXPECT_EQ(help.status, 1) << help.out << help.err;
        if (damages[i].detected) {
            EXPECT_NE(help.out.find("Usage: kylogcfg"), std::string::npos) << help.out;
        }
        // Runs while the damaged catalogue is still in force: the administrator must be able to
        // remove the setting that names it. This also clears the way for the next case.
        e2e::Result repair = store.run({"-r", "-s", "LoggingTools.L10nResourceDir"});
        EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
        EXPECT_EQ(store.run({"-q", "-l"}).out, "") << "the setting is gone";
    }
}

/* ---- lookups and reading users ---- */

class Lookups : public ::testing::Test {
protected:
    // The second command names the product by "billing", so resolving a name is already needed
    // here.
    void SetUp() override {
        ASSERT_EQ(store.run({"--add", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "billing", "-o", "7", "-s", "DebugLevel=2"}).out, added);
    }
    e2e::Store store;
};

TEST_F(Lookups, NamesAreResolvedAndHelpIsShownWhileAnotherProcessHoldsTheStore) {
    // The test process plays the other user of the store: it holds the lock until the close at the
    // end, through all the runs between.
    int lock = open((store.dir() + "/store.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    // A timeout of 3600 seconds would make a waiting run hang, so an immediate answer shows that
    // help does not ask for the lock.
    e2e::Result help = store.run({"--help"}, {"BRELLOG_LOCK_TIMEOUT=3600"});
    EXPECT_EQ(help.status, 1);
    EXPECT_NE(help.out.find("kylogcfg/help_options/0"), std::string::npos) << "the host-wide catalogue, read unlocked";
    // The help that a change's words ask for answers at once: a change takes the lock before
    // its first read, but help is no change (killed after 30 s if it waits).
    e2e::Result changeHelp = store.runUnder({"timeout", "30"}, {"-a", "-p", "billing", "-o", "7", "--help"},
                                            {"BRELLOG_LOCK_TIMEOUT=3600"});
    // timeout exits with 124 when it has to stop a command, so status 1 means that the help ended
    // by itself.
    EXPECT_EQ(changeHelp.status, 1);
    EXPECT_NE(changeHelp.out.find("kylogcfg/help_options/0"), std::string::npos) << changeHelp.err;
    e2e::Result held = store.run({"-a", "-p", "billing", "-o", "7", "-s", "DebugLevel=1"}, {"BRELLOG_LOCK_TIMEOUT=0"});
    EXPECT_EQ(held.err, library(24)) << "the name was resolved; the change itself waits for the lock";
    e2e::Result read = store.run({"-l", "-p", "billing", "-o", "7"}, {"BRELLOG_LOCK_TIMEOUT=0"});
    EXPECT_EQ(read.status, 0) << "a read takes no lock: " << read.err;
    close(lock);
}

TEST_F(Lookups, AUserWhoMayOnlyReadResolvesNamesWithTheHostWideCatalogue) {
    if (!e2e::runningAsRoot()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(chmod(store.root().c_str(), 0755), 0);
    e2e::Result listing = store.runAsNobody({"-l", "-p", "billing", "-o", "7"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    // The listing was asked for by the name billing, and the heading gives the ids, originator 7
    // of product 5: the name was resolved for a user without write access.
    EXPECT_EQ(e2e::lines(listing.out).at(0), "kylogcfg/messages/4(7,5)");
    EXPECT_EQ(e2e::lines(listing.out).at(2), "DebugLevel = 2");
}

// A lookup reads the product it finds whole: damage there is met.
TEST_F(Lookups, ADamagedRegistryMetByALookupIsReportedAsDamaged) {
    std::string registry = store.dir() + "/products.cfg";
    // Appended at the end, the line falls into the section of product 5, the very one the lookup
    // has to read.
    write(registry, e2e::readFile(registry) + "this line is no key\n");
    e2e::Result lookup = store.run({"-l", "-p", "billing"});
    // A lookup that fails ends with status 1, not with the library's 27, and the exact comparison
    // below allows no line with a cause after the status text.
    EXPECT_EQ(lookup.status, 1);
    EXPECT_EQ(lookup.err, library(27));
}

/* ---- hand-made records ---- */

TEST(HandMade, RecordsTheLibraryCannotKeepAreRefusedAsDamaged) {
    e2e::Store store;
    ASSERT_EQ(store.run({"--add", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}).out, added);
    std::string file = store.path("billing.cfg");
    // The length 30 is given because a string built from the literal alone would end at the NUL
    // byte. It has to be counted again whenever the text changes: 15 bytes for each of the two
    // lines.
    write(file, std::string("[logset \"a\0b\"]\nFileName = \"x\"\n", 30));
    EXPECT_EQ(store.run({"-l", "-p", "5"}).err, library(27) + cause(BRELLOG_REASON_DAMAGED, file + ",1"))
        << "a NUL byte in a log set's name";
    write(file, std::string("[originator 1]\nSite = a\0b\n", 26));
    EXPECT_EQ(store.run({"-l", "-p", "5"}).err, library(27) + cause(BRELLOG_REASON_DAMAGED, file + ",2"))
        << "a NUL byte in a value";
    std::string registry = store.dir() + "/products.cfg";
    // The id is 2 to the power of 64 minus 1, the largest that 64 bits hold. It is a valid number
    // but not accepted as a product's id.
    write(registry, e2e::readFile(registry) + "[product 18446744073709551615]\nNames = \"never\"\n");
    size_t line = e2e::lines(e2e::readFile(registry)).size() - 1;
    EXPECT_EQ(store.run({"-l"}).err, library(27) + cause(BRELLOG_REASON_DAMAGED, registry + "," + std::to_string(line)))
        << "the id with all bits set";
}

TEST(HandMade, AStorePathThatIsNoFolderIsRefusedAsDamaged) {
    e2e::Store store;
    std::string notAFolder = store.path("plain");
    // An empty plain file where a folder is expected.
    write(notAFolder, "");
    e2e::Result listing = store.run({"-l"}, {"BRELLOG_CONFIG_DIR=" + notAFolder});
    EXPECT_EQ(listing.status, 27);
    // Looks for an English word, not a key: no host-wide setting can be read from such a store, so
    // the test catalogue is not in force.
    EXPECT_NE(listing.err.find("damaged"), std::string::npos) << listing.err;
}

}  // namespace
