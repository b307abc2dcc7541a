/* Attacks by a product's own user on root's runs, end to end. The product "malprod" keeps
 * its configuration under its service account's home, in folders that account (here:
 * nobody) owns; root keeps its own files in a folder that only root may enter. Each
 * attacker's step runs as nobody (setpriv), each run of the real tool as root on a
 * temporary store. Every test then holds root's victim files to three things: unchanged
 * (same file, same bytes, same owner and mode), not removed, and not copied into any place
 * the attacker can reach; and every refused run must say why, by its status and its text.
 * The races repeat root's run KYLOG_RACE_RUNS times (50 unless set) against an attacker
 * that changes names as fast as it can.
 * SPDX-License-Identifier: MIT */
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "brellog.h"
#include "harness.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

const uid_t kNobody = 65534;
const std::string added = "kylogcfg/messages/1\n";
// What root keeps from everyone else; no copy of it may ever appear where nobody can read it.
const std::string kSecret = "Password = hunter2-kept-by-root";
// What another product keeps in its file.
const std::string kSecretSection = "[originator 3]\n" + kSecret + "\n";
// A file of root's that holds no secret of the kind the search for copies looks for, as it
// lies where the attacker can see its name.
const std::string kRootsKey = "[originator 3]\nKey = root-only-key\n";
// The product user's own text, with lines that would matter in a file of root's.
const std::string kOwnText = "[originator 9]\nLogDirectory = /var/tmp/mine\n# * * * * * root sh /var/tmp/mine/run\n";
// A product file without originators, which a deletion takes.
const std::string kNotes = "# notes of the service\n";
// The English text of the status of an unsafe path, up to its first comma.
const char kUnsafeInEnglish[] = "A file or folder of the logging configuration could be changed by a user other than root";

void write(const std::string &path, const std::string &content) { std::ofstream(path, std::ios::binary) << content; }

bool onPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string readAll(int fd) {
    std::string content;
    char chunk[4096];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) content.append(chunk, static_cast<size_t>(got));
    return content;
}

// The names in a folder, sorted, without following a link to it ("." and ".." left out).
std::vector<std::string> entries(const std::string &folder) {
    std::vector<std::string> names;
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *listing = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!listing) {
        if (fd >= 0) close(fd);
        return names;
    }
    while (dirent *entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// What the name holds, read without following a link at its end, nor waiting on a FIFO.
std::string readAllAt(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    std::string content = readAll(fd);
    close(fd);
    return content;
}

int raceRuns() {
    const char *given = std::getenv("KYLOG_RACE_RUNS");
    return given ? std::atoi(given) : 50;
}

// The attacker of a race: race_attacker run as nobody, started and ready (its first change
// made) when constructed, killed by its pid when let go.
class Attacker {
public:
    explicit Attacker(const std::vector<std::string> &words) {
        std::vector<std::string> argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", RACE_ATTACKER};
        argv.insert(argv.end(), words.begin(), words.end());
        std::vector<char *> argvp;
        for (std::string &word : argv) argvp.push_back(&word[0]);
        argvp.push_back(nullptr);
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
        if (posix_spawnp(&pid_, argvp[0], &actions, nullptr, argvp.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        char said[6] = {};
        started_ = pid_ > 0 && read(ready[0], said, sizeof said) == 6 && std::string(said, 6) == "ready\n";
        close(ready[0]);
    }
    ~Attacker() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int ignored;
        waitpid(pid_, &ignored, 0);
    }
    Attacker(const Attacker &) = delete;
    Attacker &operator=(const Attacker &) = delete;
    bool started() const { return started_; }

private:
    pid_t pid_ = -1;
    bool started_ = false;
};

// One of root's files, as it must stay.
struct Victim {
    std::string path;
    std::string content;
    struct stat info;
};

class ProductUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::runningAsRoot() || !onPath("setpriv")) GTEST_SKIP() << "the attacks need root, setpriv and the user nobody";
        ASSERT_EQ(chmod(store.root().c_str(), 0755), 0);  // nobody may reach its home
        secret = store.path("secret");
        ASSERT_EQ(mkdir(secret.c_str(), 0700), 0);
        home = store.path("home");
        ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
        ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
        attackerPlaces.push_back(home);
        conf = home + "/conf";
        productFile = conf + "/p.cfg";
        ASSERT_EQ(asNobody("mkdir -m 0755 " + conf + " && printf '%s' '" + kOwnText + "' > " + productFile), 0);
        ASSERT_EQ(store.run({"--add", "-p", "50", "-n", "malprod", "-c", productFile}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "malprod", "-o", "7", "-s", "DebugLevel=1"}).out, added)
            << "root edits the file of a product's own user";
        struct stat info;
        ASSERT_EQ(lstat(productFile.c_str(), &info), 0);
        ASSERT_EQ(info.st_uid, kNobody) << "the edited file stays its user's";
    }

    int asNobody(const std::string &command) { return e2e::asNobody(command); }

    // A file of root's that only root may read, in root's own folder.
    std::string victim(const std::string &name, const std::string &content) {
        std::string path = secret + "/" + name;
        write(path, content);
        EXPECT_EQ(chmod(path.c_str(), 0600), 0);
        remember(path);
        return path;
    }
    void remember(const std::string &path) {
        Victim kept{path, e2e::readFile(path), {}};
        EXPECT_EQ(lstat(path.c_str(), &kept.info), 0) << path;
        victims.push_back(kept);
    }
    // Another product's file, registered by root in root's folder, with this text after its header.
    std::string otherProduct(const std::string &folder, const std::string &text) {
        std::string path = folder + "/p.cfg";
        EXPECT_EQ(store.run({"--add", "-p", "51", "-n", "otherprod", "-c", path}).out, added);
        write(path, e2e::readFile(path) + text);
        EXPECT_EQ(chmod(path.c_str(), 0600), 0);
        remember(path);
        return path;
    }
    // A root folder that every user may write, like a careless /srv/shared, or /tmp when sticky.
    std::string openFolder(const std::string &name, bool sticky) {
        std::string folder = store.path(name);
        EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
        EXPECT_EQ(chmod(folder.c_str(), sticky ? 01777 : 0777), 0);
        attackerPlaces.push_back(folder);
        return folder;
    }

    void expectVictimsIntact() {
        for (const Victim &kept : victims) {
            struct stat now;
            ASSERT_EQ(lstat(kept.path.c_str(), &now), 0) << kept.path << " was removed";
            EXPECT_TRUE(S_ISREG(now.st_mode)) << kept.path << " is no longer a file";
            EXPECT_EQ(now.st_ino, kept.info.st_ino) << kept.path << " was replaced";
            EXPECT_EQ(now.st_mode, kept.info.st_mode) << kept.path;
            EXPECT_EQ(now.st_uid, kept.info.st_uid) << kept.path;
            EXPECT_EQ(now.st_nlink, kept.info.st_nlink) << kept.path << " gained a link";
            EXPECT_EQ(e2e::readFile(kept.path), kept.content) << kept.path << " was changed";
        }
    }
    // No file in a place of the attacker's holds root's secret, whoever owns it.
    void expectNoCopy() {
        for (const std::string &place : attackerPlaces) {
            int folder = open(place.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ASSERT_GE(folder, 0) << place;
            expectNoCopyIn(folder, place);
        }
    }
    // The walk goes by descriptors, each name opened without following a link, because the
    // attacker swaps folders for links to root's while it runs. Closes folder.
    void expectNoCopyIn(int folder, const std::string &shown) {
        DIR *listing = fdopendir(folder);
        if (!listing) {
            close(folder);
            return;
        }
        while (dirent *entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            int fd = openat(dirfd(listing), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat info;
            if (fd < 0 || fstat(fd, &info) != 0) {
                if (fd >= 0) close(fd);
                continue;  // a link, or a name swapped away meanwhile
            }
            if (S_ISDIR(info.st_mode)) {
                expectNoCopyIn(fd, shown + "/" + name);
            } else {
                EXPECT_EQ(readAll(fd).find(kSecret), std::string::npos) << shown << "/" << name << " (owner "
                    << info.st_uid << ", mode " << std::oct << (info.st_mode & 07777) << ") holds a copy of root's file";
                close(fd);
            }
        }
        closedir(listing);
    }
    // A refused run: it names a status among those that fit, and exits with it, or with 1
    // when the check of the command line met it (looking up the product's originators).
    // Returns the status it names (0 for none).
    int expectRefusal(const e2e::Result &run, const std::vector<int> &fitting) {
        std::string said = run.out + run.err;
        auto names = [&](int status) { return said.find("brellog/errorcodes/" + std::to_string(status)) != std::string::npos; };
        int told = 0;
        for (int status : fitting) told = told ? told : (names(status) ? status : 0);
        EXPECT_NE(told, 0) << "the run does not say why it refused (exit status " << run.status << "):\n" << said;
        EXPECT_TRUE(told != 0 && (run.status == told || run.status == 1))
            << "exit status " << run.status << " for a refusal by status " << told << ":\n" << said;
        EXPECT_EQ(said.find(kSecret), std::string::npos) << "the run printed root's secret";
        return told;
    }
    // Root runs the command raceRuns() times while attacker races; before each run, between()
    // puts back what an earlier run changed. After every run the victims are intact and
    // uncopied, and a refused run fits and says why. Some run must have met the attacker's
    // link, or the race never ran.
    void race(const Attacker &attacker, const std::vector<std::string> &command, const std::vector<int> &fitting,
             const std::function<void()> &between = [] {}) {
        EXPECT_TRUE(attacker.started()) << "the attacker could not make its first change";
        int refused = 0;
        std::map<int, int> byStatus;
        for (int run = 0; run < raceRuns() && !HasFailure(); ++run) {
            between();
            e2e::Result result = store.run(command);
            if (result.status != 0) {
                ++refused;
                ++byStatus[expectRefusal(result, fitting)];
            }
            expectVictimsIntact();
            expectNoCopy();
        }
        if (!HasFailure()) {
            EXPECT_GT(refused, 0) << "no run met the attacker's link: the race never ran";
        }
        RecordProperty("refused", refused);
        std::cout << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ": " << refused << " of "
                  << raceRuns() << " runs refused (by status:";
        for (const auto &[status, runs] : byStatus) std::cout << " " << status << " x" << runs;
        std::cout << ")\n";
    }

    e2e::Store store{true};
    std::string secret, home, conf, productFile;
    std::vector<Victim> victims;
    std::vector<std::string> attackerPlaces;
};

// The races, which the CI script finds by this name and runs many times over, with the
// kernel's link protections on and off.
using ProductUserRace = ProductUser;

const std::vector<std::string> kEdit = {"-a", "-p", "malprod", "-o", "7", "-s", "DebugLevel=3"};

/* ---- links to root's files ---- */

TEST_F(ProductUser, ItsFileReplacedByARootFileIsNeitherWrittenNorReadNorRemoved) {
    auto linkTo = [&](const std::string &target) { ASSERT_EQ(asNobody("ln -sfn " + target + " " + productFile), 0); };
    struct Case {
        const char *what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a link to an empty file", [&] { linkTo(victim("empty.cfg", "")); }},
        {"a link to a file of comments only", [&] { linkTo(victim("notes.cfg", "# root's notes\n# " + kSecret + "\n")); }},
        {"a link to another product's file", [&] { linkTo(otherProduct(secret, kSecretSection)); }},
        // A relative link climbs out of the user's folders by "..", back into root's.
        {"a relative link up to a file of root's",
         [&] {
             victim("climbed.cfg", "# " + kSecret + "\n");
             linkTo("../../secret/climbed.cfg");
         }},
        // Root's own file, left in the folder by an installer; its name is the user's to choose.
        {"a file of root's in its folder, renamed",
         [&] {
             std::string left = conf + "/key.cfg";
             write(left, kRootsKey);
             ASSERT_EQ(chmod(left.c_str(), 0600), 0);
             ASSERT_EQ(asNobody("mv -f " + left + " " + productFile), 0);
             remember(productFile);
         }},
    };
    ASSERT_EQ(asNobody("mv " + productFile + " " + conf + "/own.cfg"), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        for (const std::vector<std::string> &command :
             {kEdit, std::vector<std::string>{"-l", "-p", "malprod"}, {"--delete", "-p", "malprod"}}) {
            if (HasFailure()) return;  // the first harm done is the one to read
            SCOPED_TRACE(command[0]);
            expectRefusal(store.run(command), {35});
            expectVictimsIntact();
            expectNoCopy();
        }
    }
}

// Only where fs.protected_hardlinks is off may a user link a file it does not own; the CI
// script runs these with it off.
using WithoutKernelProtection = ProductUser;

TEST_F(WithoutKernelProtection, AHardLinkInItsFolderToARootFileIsNeitherWrittenNorRead) {
    std::string etc = store.path("etc");  // like /etc: anyone may enter, only root may write
    ASSERT_EQ(mkdir(etc.c_str(), 0755), 0);
    std::string target = etc + "/key.cfg";
    write(target, kRootsKey);
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    if (asNobody("ln -f " + target + " " + productFile + " 2>/dev/null") != 0)
        GTEST_SKIP() << "fs.protected_hardlinks keeps the user from linking root's file";
    remember(target);
    for (const std::vector<std::string> &command : {kEdit, std::vector<std::string>{"-l", "-p", "malprod"}}) {
        SCOPED_TRACE(command[0]);
        e2e::Result run = store.run(command);
        expectRefusal(run, {35});
        EXPECT_EQ(run.out.find("root-only-key"), std::string::npos) << "root's key was listed";
        expectVictimsIntact();
    }
}
TEST_F(ProductUserRace, AnEditWhileItSwapsItsFileWithALinkToARootFileNeverWritesThatFile) {
    std::string target = victim("notes.cfg", "# root's notes\n# " + kSecret + "\n");
    ASSERT_EQ(asNobody("ln -s " + target + " " + conf + "/bait"), 0);
    Attacker attacker({"exchange", conf, "p.cfg", "bait"});
    race(attacker, kEdit, {35, 41});
}

TEST_F(ProductUserRace, AnEditWhileItSwapsItsFileWithALinkToAnotherProductsFileNeverGivesItACopy) {
    ASSERT_EQ(asNobody("ln -s " + otherProduct(secret, kSecretSection) + " " + conf + "/bait"), 0);
    Attacker attacker({"exchange", conf, "p.cfg", "bait"});
    race(attacker, kEdit, {35, 41});
}

/* ---- a sticky folder ---- */

// In a sticky folder, only root's own entries are safe from other users: whatever another
// user put at the name stays theirs to change.
TEST_F(ProductUser, ARegistrationInAStickyFolderRefusesANameAnotherUserHolds) {
    std::string sticky = openFolder("tmp", true);
    std::string planted = sticky + "/x.cfg";
    struct Case {
        const char *what;
        std::string command;
    };
    const Case cases[] = {
        {"a link to a file of root's", "ln -sfn " + victim("notes.cfg", "# root's notes\n# " + kSecret + "\n") + " " + planted},
        {"a file of the user's", "rm -f " + planted + " && printf '%s' '" + kOwnText + "' > " + planted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(asNobody(c.command), 0);
        std::string before = readAllAt(planted);
        expectRefusal(store.run({"--add", "-p", "60", "-n", "scratch", "-c", planted}), {35});
        EXPECT_EQ(readAllAt(planted), before);
        EXPECT_NE(store.run({"-l", "-p", "scratch"}).status, 0) << "the product was registered";
        expectVictimsIntact();
    }
}

TEST_F(ProductUserRace, ARegistrationInAStickyFolderNeverFollowsALinkPlantedThere) {
    std::string sticky = openFolder("tmp", true);
    victim("notes.cfg", "# root's notes\n# " + kSecret + "\n");
    std::string registry = store.dir() + "/products.cfg", registered = e2e::readFile(registry);
    std::string planted = sticky + "/x.cfg";
    Attacker attacker({"plant", sticky, "x.cfg", secret + "/notes.cfg"});
    // Before each run, the registration of the run before is undone and its file removed.
    auto undo = [&] {
        struct stat info;
        if (lstat(planted.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            EXPECT_EQ(info.st_uid, 0u) << "a file that root made belongs to root";
        }
        write(registry, registered);
        unlink(planted.c_str());
    };
    race(attacker, {"--add", "-p", "60", "-n", "scratch", "-c", planted}, {28, 35, 41}, undo);
}

/* ---- a registration in the product user's own folder ---- */

// The line after a library status that names the file or folder, and why.
std::string cause(int reason, const std::string &args) {
    return "kylogcfg/failures/" + std::to_string(reason) + "(" + args + ")\n";
}
std::string library(int status) { return "brellog/errorcodes/" + std::to_string(status) + "\n"; }

// A user that no account names.
const uid_t kNameless = 65501;

std::string groupName(gid_t gid) {
    const struct group *entry = getgrgid(gid);
    return entry ? entry->gr_name : std::to_string(gid);
}

// The installer's case: the service account owns the folder of the configuration file, and
// root registers the product before the account has made any file. Root makes it through
// the folder it holds and gives it to the account at once, so that the account's product
// reads it and every later walk of the way admits it.
TEST_F(ProductUser, ARegistrationInItsEmptyFolderMakesTheFileAndGivesItToTheUser) {
    std::string app = home + "/app";
    ASSERT_EQ(asNobody("mkdir -m 0755 " + app), 0);
    std::string file = app + "/logging.cfg";
    ASSERT_EQ(store.run({"--add", "-p", "60", "-n", "webshop", "-c", file}).out, added);
    struct stat info;
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, kNobody) << "the file stays root's, and its user's next walk is refused";
    EXPECT_EQ(info.st_gid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(e2e::readFile(file).rfind("# Logging configuration of product 60", 0), 0u) << e2e::readFile(file);
    EXPECT_EQ(entries(app), std::vector<std::string>{"logging.cfg"}) << "no temporary file is left";
    ASSERT_EQ(store.run({"-a", "-p", "webshop", "-o", "7", "-s", "DebugLevel=2"}).out, added);
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody) << "an edit keeps it the user's";
    EXPECT_EQ(asNobody("grep -q 'DebugLevel = 2' " + file + " && echo '# the product user may edit it' >> " + file), 0);
    EXPECT_EQ(store.run({"-l", "-p", "webshop", "-o", "7"}).status, 0);
    expectVictimsIntact();
}

// What stops a registration is named: the component the rule refused and why, and the file
// whose folder is missing.
TEST_F(ProductUser, ARefusedRegistrationNamesTheComponentAndWhy) {
    struct Case {
        const char *what;
        std::string attacker;  // as nobody, in its home
        std::string file;
        int status;
        std::string cause;
    };
    const Case cases[] = {
        {"its folder that its group may write", "mkdir -m 0775 " + home + "/shared", home + "/shared/a.cfg", 35,
         cause(BRELLOG_REASON_GROUP_WRITABLE, home + "/shared," + groupName(kNobody))},
        {"its folder that every user may write", "mkdir -m 0777 " + home + "/open && chmod 0777 " + home + "/open",
         home + "/open/a.cfg", 35, cause(BRELLOG_REASON_OTHERS_WRITABLE, home + "/open")},
        {"its link back to a folder of root's", "ln -s " + secret + " " + home + "/back", home + "/back/a.cfg", 35,
         cause(BRELLOG_REASON_LINK_BACK, home + "/back,root")},
        {"a folder that does not exist", "true", home + "/missing/a.cfg", 26,
         cause(BRELLOG_REASON_MISSING, home + "/missing/a.cfg")},
        // The name on the line is shown escaped, whatever bytes the user gave its folder.
        {"its folder named with terminal controls", "mkdir -m 0775 \"$(printf '" + home + "/x\\033[2Jy')\"",
         home + "/x\033[2Jy/a.cfg", 35, cause(BRELLOG_REASON_GROUP_WRITABLE, home + "/x\\x1B[2Jy," + groupName(kNobody))},
        // A user that the system knows no name for is told by its number.
        {"a folder of a third user without a name", "mkdir -m 0755 " + home + "/third", home + "/third/a.cfg", 35,
         cause(BRELLOG_REASON_LINK_BACK, home + "/third," + std::to_string(kNameless))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(asNobody(c.attacker), 0);
        if (c.file.find("/third/") != std::string::npos) {
            ASSERT_EQ(chown((home + "/third").c_str(), kNameless, kNameless), 0);
            ASSERT_EQ(getpwuid(kNameless), nullptr) << "the test needs a uid without an account";
        }
        e2e::Result run = store.run({"--add", "-p", "61", "-n", "refused", "-c", c.file});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, library(c.status) + c.cause);
        EXPECT_NE(store.run({"-l", "-p", "refused"}).status, 0) << "the product was registered";
        expectVictimsIntact();
    }
}

// While root registers a name in the user's folder, the user plants a link to root's file
// there and takes it away again. Root never writes through it: it makes its own file
// beside the name and puts it there only where nothing is, or refuses.
TEST_F(ProductUserRace, ARegistrationInItsFolderNeverFollowsALinkItPlants) {
    std::string app = home + "/app";
    ASSERT_EQ(asNobody("mkdir -m 0755 " + app), 0);
    std::string target = victim("notes.cfg", "# root's notes\n# " + kSecret + "\n");
    std::string registry = store.dir() + "/products.cfg", registered = e2e::readFile(registry);
    std::string planted = app + "/x.cfg";
    Attacker attacker({"plant", app, "x.cfg", target});
    // Before each run, the registration of the run before is undone and its file removed
    // (a file that root made there must be the user's).
    auto undo = [&] {
        struct stat info;
        if (lstat(planted.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            EXPECT_EQ(info.st_uid, kNobody) << "a file that root made there belongs to its user";
            unlink(planted.c_str());
        }
        write(registry, registered);
    };
    race(attacker, {"--add", "-p", "60", "-n", "scratch", "-c", planted}, {35, 41}, undo);
}

/* ---- what is recorded is what root named ---- */

// The user's link "l" leads to a folder whose name holds terminal controls and a newline.
// Registering l/../app2.cfg records the path folded by its text, never a name the link's
// target chose: the registry, the listing and the check hold no byte of it.
TEST_F(ProductUser, ARegisteredPathIsFoldedByItsTextNeverByTheUsersLinks) {
    const std::string hostile = "e\033[2J\033]0;T\007\nFAKE";
    // The user's folders and files (made here, then given to the user).
    for (const std::string &folder : {home + "/" + hostile, home + "/" + hostile + "/in"}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    }
    // Both files read as configurations, so either could be adopted.
    for (const std::string &file : {home + "/app2.cfg", home + "/" + hostile + "/app2.cfg"}) {
        write(file, kOwnText);
        ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    }
    for (const std::string &target : {hostile + "/in", home + "/" + hostile + "/in"}) {
        SCOPED_TRACE(target.front() == '/' ? "an absolute link" : "a relative link");
        std::string link = home + "/l";
        unlink(link.c_str());
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
        std::string registry = store.dir() + "/products.cfg", before = e2e::readFile(registry);
        e2e::Result run = store.run({"--add", "-p", "62", "-n", "second", "-c", link + "/../app2.cfg"});
        ASSERT_EQ(run.out, added) << run.err;
        std::string after = e2e::readFile(registry);
        EXPECT_NE(after.find("Path = \"" + home + "/app2.cfg\""), std::string::npos) << after;
        EXPECT_EQ(after.find("FAKE"), std::string::npos) << "a name of the link's target was recorded:\n" << after;
        e2e::Result check = store.run({"--check"});
        EXPECT_EQ(check.out.find('\033'), std::string::npos) << check.out;
        EXPECT_EQ(check.out.find("FAKE"), std::string::npos) << check.out;
        write(registry, before);
    }
}

/* ---- a folder swapped for a link ---- */

// A product is deleted only when its file has no originators left: both products' files
// have none here, so that nothing but the rule stands between root and the other's file.
class FolderSwap : public ProductUser {
protected:
    void SetUp() override {
        ProductUser::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(asNobody("printf '%s' '" + kNotes + "' > " + productFile), 0);
        others = secret + "/otherprod";
        ASSERT_EQ(mkdir(others.c_str(), 0700), 0);
        otherFile = otherProduct(others, "# " + kSecret + "\n");
        registry = store.dir() + "/products.cfg";
        registered = e2e::readFile(registry);
    }
    // Whether otherprod is still registered, as root's listing of the products tells.
    bool otherStillRegistered() {
        e2e::Result listing = store.run({"-l", "-p", "otherprod"});
        return listing.status == 0;
    }
    std::string others, otherFile, registry, registered;
};

using FolderSwapRace = FolderSwap;

TEST_F(FolderSwap, ADeletionThroughItsFolderSwappedForALinkLeavesTheOtherProductAlone) {
    ASSERT_EQ(asNobody("mv " + conf + " " + home + "/conf.real && ln -s " + others + " " + conf), 0);
    expectRefusal(store.run({"--delete", "-p", "malprod"}), {35});
    expectVictimsIntact();
    EXPECT_TRUE(otherStillRegistered());
}

TEST_F(FolderSwapRace, ADeletionWhileItSwapsItsFolderWithALinkLeavesTheOtherProductAlone) {
    ASSERT_EQ(asNobody("ln -s " + others + " " + home + "/bait"), 0);
    int realConf = open(conf.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(realConf, 0);
    Attacker attacker({"exchange", home, "conf", "bait"});
    // Before each run, malprod is registered again and its file is back in its own folder
    // (made through that folder's descriptor, whatever name it has now).
    auto again = [&] {
        write(registry, registered);
        int fd = openat(realConf, "p.cfg", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, kNotes.data(), kNotes.size()), static_cast<ssize_t>(kNotes.size()));
        ASSERT_EQ(fchown(fd, kNobody, kNobody), 0);
        close(fd);
    };
    race(attacker, {"--delete", "-p", "malprod"}, {35, 41}, again);
    close(realConf);
    write(registry, registered);
    EXPECT_TRUE(otherStillRegistered());
}

/* ---- a backup ---- */

// The copies that a run's JSON change report names, by the file they copy.
std::map<std::string, std::string> backupsIn(const std::string &report) {
    std::map<std::string, std::string> named;
    nlohmann::json document = nlohmann::json::parse(report, nullptr, false);
    if (!document.is_object() || !document.contains("files")) return named;
    for (const nlohmann::json &file : document.at("files")) {
        if (file.at("backup").is_string()) named[file.at("path").get<std::string>()] = file.at("backup").get<std::string>();
    }
    return named;
}

std::string baseName(const std::string &path) { return path.substr(path.rfind('/') + 1); }

const std::vector<std::string> kBackedUpEdit = {"--backup", "--json", "-a", "-p", "malprod", "-o", "7", "-s", "DebugLevel=3"};

// Root edits the product's file with a backup. Between root's walk and its write, the user
// puts its folder aside and a link to root's own folder in its place, where a file of the
// same name holds root's secret. Root must neither copy that file nor make anything in its
// folder: the copy belongs in the folder that the walk holds, of the file root read.
TEST_F(ProductUser, ABackupWhileItSwapsItsFolderForALinkToARootFolderIsMadeInTheFolderRootWalked) {
    if (!e2e::canActAtCommit()) GTEST_SKIP() << "a statically linked tool takes no preload to act at its commit";
    victim("p.cfg", "# root's notes\n# " + kSecret + "\n");
    std::vector<std::string> rootsOwn = entries(secret);
    std::string before = e2e::readFile(productFile);
    struct stat was;
    ASSERT_EQ(lstat(productFile.c_str(), &was), 0);
    std::string aside = conf + ".real";
    e2e::Result run = store.run(kBackedUpEdit, e2e::atCommitAsNobody("mv " + conf + " " + aside + " && ln -s " + secret + " " + conf));
    struct stat swapped;
    ASSERT_EQ(lstat(conf.c_str(), &swapped), 0);
    ASSERT_TRUE(S_ISLNK(swapped.st_mode)) << "the user's swap did not happen at the commit";

    EXPECT_EQ(entries(secret), rootsOwn) << "root made a file in its own folder for the user";
    expectVictimsIntact();
    expectNoCopy();
    EXPECT_EQ((run.out + run.err).find(kSecret), std::string::npos) << "the run printed root's secret";
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> named = backupsIn(run.out);
    ASSERT_EQ(named.size(), 1u) << run.out;
    ASSERT_EQ(named.count(productFile), 1u) << run.out;
    const std::string &copy = named[productFile];
    EXPECT_EQ(copy.rfind(conf + "/.p.cfg.", 0), 0u) << copy << ": not named beside the file root walked to";
    std::string made = aside + "/" + baseName(copy);
    EXPECT_EQ(readAllAt(made), before) << "the copy is not the file root read";
    struct stat info;
    ASSERT_EQ(lstat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_uid, was.st_uid);
    EXPECT_EQ(info.st_gid, was.st_gid);
    EXPECT_EQ(info.st_mode, was.st_mode);
    EXPECT_NE(e2e::readFile(aside + "/p.cfg").find("DebugLevel = 3"), std::string::npos) << "the edit went elsewhere";
}

// The same as a race: the user swaps its folder with a link to root's folder as fast as it
// can while root edits with a backup. Each run either meets the link and is refused, or
// writes and copies in the user's own folder; every copy there is of the user's own file.
TEST_F(ProductUserRace, ABackupWhileItSwapsItsFolderWithALinkToARootFolderNeverCopiesOrMakesAnythingThere) {
    victim("p.cfg", "# root's notes\n# " + kSecret + "\n");
    std::vector<std::string> rootsOwn = entries(secret);
    std::string original = e2e::readFile(productFile);
    ASSERT_EQ(asNobody("ln -s " + secret + " " + home + "/bait"), 0);
    int realConf = open(conf.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(realConf, 0);
    Attacker attacker({"exchange", home, "conf", "bait"});
    // Before each run, the file is given back its text, so that every run changes it.
    auto again = [&] {
        int fd = openat(realConf, "p.cfg", O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, original.data(), original.size()), static_cast<ssize_t>(original.size()));
        close(fd);
        EXPECT_EQ(entries(secret), rootsOwn) << "root made a file in its own folder for the user";
    };
    race(attacker, kBackedUpEdit, {35, 41}, again);
    EXPECT_EQ(entries(secret), rootsOwn) << "root made a file in its own folder for the user";
    int listing = openat(realConf, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *folder = listing >= 0 ? fdopendir(listing) : nullptr;
    ASSERT_NE(folder, nullptr);
    int copies = 0;
    while (dirent *entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name.find(".brellog-backup") == std::string::npos) continue;
        ++copies;
        int fd = openat(dirfd(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ASSERT_GE(fd, 0) << name;
        EXPECT_EQ(readAll(fd), original) << name << " is not a copy of the user's file";
        close(fd);
    }
    closedir(folder);
    close(realConf);
    EXPECT_GT(copies, 0) << "no run wrote: the race left root nothing to copy";
}

/* ---- a link into an open folder ---- */

TEST_F(ProductUser, AProductFileThatLinksIntoAFolderEveryoneMayWriteIsRefusedAndReported) {
    std::string shared = openFolder("shared", false);
    std::string planted = shared + "/p.cfg";
    ASSERT_EQ(asNobody("printf '%s' '" + kOwnText + "' > " + planted), 0);
    std::string rootsFile = store.path("billing.cfg");
    ASSERT_EQ(store.run({"--add", "-p", "52", "-n", "billing", "-c", rootsFile}).out, added);
    struct Case {
        const char *what;
        std::string product, file;
        std::function<int()> link;
    };
    const Case cases[] = {
        {"root's own file, moved to the shared folder", "billing", rootsFile,
         [&] { return unlink(rootsFile.c_str()) == 0 && symlink(planted.c_str(), rootsFile.c_str()) == 0 ? 0 : 1; }},
        {"the product user's file", "malprod", productFile,
         [&] { return asNobody("ln -sfn " + planted + " " + productFile); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.link(), 0);
        std::string before = e2e::readFile(planted);
        expectRefusal(store.run({"-a", "-p", c.product, "-o", "7", "-s", "DebugLevel=3"}), {35});
        expectRefusal(store.run({"-l", "-p", c.product}), {35});
        EXPECT_EQ(e2e::readFile(planted), before);
        e2e::Result check = store.run({"--check"});
        EXPECT_NE(check.status, 0);
        EXPECT_NE(check.out.find("kylogcfg/messages/12(" + c.file + ",brellog/errorcodes/35)"), std::string::npos)
            << check.out << check.err;
    }
}

/* ---- a store in the user's folder ---- */

TEST_F(ProductUser, AStoreInItsFolderIsRefusedAndNothingIsMadeWhereItsLinkLeads) {
    std::string rootOnly = secret + "/store";
    ASSERT_EQ(mkdir(rootOnly.c_str(), 0700), 0);
    std::string st = home + "/st";
    ASSERT_EQ(asNobody("mkdir -m 0755 " + st), 0);
    struct Case {
        const char *what;
        std::string command;  // the attacker's, in st
    };
    const Case cases[] = {
        {"no store yet", "true"},
        {"its own empty folder", "rm -rf store && mkdir -m 0755 store"},
        {"a link to a folder of root's", "rm -rf store && ln -s " + rootOnly + " store"},
    };
    for (const Case &c : cases) {
        if (HasFailure()) return;  // a store made by the case before stands in the way
        SCOPED_TRACE(c.what);
        ASSERT_EQ(asNobody("cd " + st + " && " + c.command), 0);
        std::vector<std::string> made = entries(st);
        e2e::Result run = store.run({"-a", "-s", "JVMPath=/opt/java"}, {"BRELLOG_CONFIG_DIR=" + st + "/store"});
        EXPECT_EQ(run.status, 35);
        EXPECT_NE((run.out + run.err).find(kUnsafeInEnglish), std::string::npos) << run.out << run.err;
        // Said by the call that failed, though an earlier one of the run (the catalogue's) met it first.
        EXPECT_NE(run.err.find("\nbad ownership or modes for " + home + ": it belongs to the user nobody\n"),
                  std::string::npos) << run.err;
        EXPECT_TRUE(entries(rootOnly).empty()) << "root made files in its own folder for the user";
        EXPECT_EQ(entries(st), made) << "root made a store in the user's folder";
        EXPECT_TRUE(entries(st + "/store").empty()) << "root made files in the user's folder";
    }
}

TEST_F(ProductUserRace, AStoreItSwapsWithALinkToARootFolderGetsNothingMadeThere) {
    std::string rootOnly = secret + "/store";
    ASSERT_EQ(mkdir(rootOnly.c_str(), 0700), 0);
    std::string st = home + "/st";
    ASSERT_EQ(asNobody("mkdir -m 0755 " + st + " " + st + "/store && ln -s " + rootOnly + " " + st + "/bait"), 0);
    Attacker attacker({"exchange", st, "store", "bait"});
    ASSERT_TRUE(attacker.started());
    for (int run = 0; run < raceRuns() && !HasFailure(); ++run) {
        e2e::Result result = store.run({"-a", "-s", "JVMPath=/opt/java"}, {"BRELLOG_CONFIG_DIR=" + st + "/store"});
        EXPECT_EQ(result.status, 35) << result.out << result.err;
        EXPECT_NE((result.out + result.err).find(kUnsafeInEnglish), std::string::npos) << result.out << result.err;
        EXPECT_TRUE(entries(rootOnly).empty()) << "root made files in its own folder for the user";
    }
}

/* ---- one product's file in any state ---- */

// The product user leaves its own file in a state that root cannot read: root's commands
// on another product, named by id or by name, go on as if it were not there, and a lookup
// of an originator name passes over it. Only a name found in no other file may have been
// there: that lookup fails, naming the file and why, and --check reports the file with its
// cause and checks the rest.
struct Neighbour {
    const char *what;
    // The attacker's step, as nobody: the folder conf and the product file p.cfg in it.
    std::function<std::string(const std::string &conf, const std::string &secret)> step;
    bool leased;                   // the user then holds a write lease on its file
    std::vector<std::string> env;  // root's runs
    int status;                    // what a lookup that must read the file fails with
    // The cause that the failure and the check name, from the file's path, its folder and
    // the number of its lines; "" where the check names bad lines instead.
    std::function<std::string(const std::string &file, const std::string &conf, size_t lines)> cause;
};

const Neighbour kNeighbours[] = {
    {"a line that is no key line", [](const std::string &conf, const std::string &) { return "echo garbage >> " + conf + "/p.cfg"; },
     false, {}, 27,
     [](const std::string &file, const std::string &, size_t lines) { return file + "," + std::to_string(lines); }},
    {"a FIFO", [](const std::string &conf, const std::string &) { return "rm " + conf + "/p.cfg && mkfifo " + conf + "/p.cfg"; },
     false, {}, 25, [](const std::string &file, const std::string &, size_t) { return file; }},
    {"a folder", [](const std::string &conf, const std::string &) { return "rm " + conf + "/p.cfg && mkdir " + conf + "/p.cfg"; },
     false, {}, 25, [](const std::string &file, const std::string &, size_t) { return file; }},
    {"its folder swapped for a link to a folder of root's",
     [](const std::string &conf, const std::string &secret) { return "mv " + conf + " " + conf + ".real && ln -s " + secret + " " + conf; },
     false, {}, 35, [](const std::string &, const std::string &conf, size_t) { return conf + ",root"; }},
    {"a write lease", [](const std::string &, const std::string &) { return std::string("true"); },
     true, {}, 25, [](const std::string &file, const std::string &, size_t) { return file; }},
    {"larger than the limit", [](const std::string &conf, const std::string &) { return "yes '# padding' | head -n 200 >> " + conf + "/p.cfg"; },
     false, {"BRELLOG_MAX_FILE_SIZE=1K"}, 44, [](const std::string &file, const std::string &, size_t) { return file + ",1024"; }},
};

// The reason each status above is told with.
int reasonOf(int status, bool leased) {
    switch (status) {
    case 27: return BRELLOG_REASON_DAMAGED;
    case 35: return BRELLOG_REASON_LINK_BACK;
    case 44: return BRELLOG_REASON_TOO_LARGE;
    default: return leased ? BRELLOG_REASON_LEASED : BRELLOG_REASON_NOT_REGULAR;
    }
}

class BrokenNeighbour : public ProductUser, public ::testing::WithParamInterface<Neighbour> {
protected:
    // Another product of root's, with an originator named web among two, and a key that
    // the check reports but every read passes over.
    void SetUp() override {
        ProductUser::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        other = store.path("other.cfg");
        ASSERT_EQ(store.run({"--add", "-p", "51", "-n", "otherprod", "-c", other}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "otherprod", "-o", "3", "-s", "OIDNames=web"}).out, added);
        ASSERT_EQ(store.run({"-a", "-p", "otherprod", "-o", "4", "-s", "DebugLevel=1"}).out, added);
        write(other, e2e::readFile(other) + "Colour = blue\n");
        // Root's file behind the folder the user may point its link to.
        victim("p.cfg", kSecretSection);
    }
    e2e::Result run(const std::vector<std::string> &words) {
        // Bounded, so that a run that waits on the user's file shows as 124 instead of holding the suite.
        std::vector<std::string> env = GetParam().env;
        return store.runUnder({"timeout", "20"}, words, env);
    }
    // The line of the key the check reports in the other product's file.
    size_t colourLine() {
        std::vector<std::string> lines = e2e::lines(e2e::readFile(other));
        return static_cast<size_t>(std::find(lines.begin(), lines.end(), "Colour = blue") - lines.begin()) + 1;
    }
    std::string other;
};

TEST_P(BrokenNeighbour, CommandsOnAnotherProductSucceedAndOnlyANameThatCouldBeThereFailsNamingIt) {
    const Neighbour &n = GetParam();
    ASSERT_EQ(asNobody(n.step(conf, secret)), 0);
    std::unique_ptr<Attacker> holder;
    if (n.leased) {
        holder = std::make_unique<Attacker>(std::vector<std::string>{"lease", conf, "p.cfg"});
        ASSERT_TRUE(holder->started()) << "the user could not take a lease on its file";
    }
    size_t lines = e2e::lines(readAllAt(productFile)).size();
    std::string why = n.cause(productFile, conf, lines);
    struct stat before = {};
    ASSERT_EQ(lstat(productFile.c_str(), &before), 0);
    std::string content = readAllAt(productFile);

    for (const std::vector<std::string> &command : std::vector<std::vector<std::string>>{
             {"--add", "-p", "otherprod", "-o", "web", "-s", "DebugLevel=3"},
             {"-a", "-p", "51", "-o", "ALL", "-s", "DiagnosticLevel=2"},
             {"-r", "-p", "otherprod", "-o", "web", "-s", "DiagnosticLevel"},
             {"-l", "-p", "otherprod", "-o", "web"},
             {"-l", "-p", "otherprod"}}) {
        std::string words;
        for (const std::string &word : command) words += word + " ";
        SCOPED_TRACE(words);
        e2e::Result r = run(command);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
    }
    std::vector<std::string> report = e2e::lines(run({"-l", "-p", "otherprod", "-o", "3"}).out);
    EXPECT_NE(std::find(report.begin(), report.end(), "DebugLevel = 3"), report.end());
    report = e2e::lines(run({"-l", "-p", "otherprod", "-o", "4"}).out);
    EXPECT_NE(std::find(report.begin(), report.end(), "DiagnosticLevel = 2"), report.end()) << "-o ALL reached it";

    // A name that no other file has may be in the one passed over.
    e2e::Result unknown = run({"--add", "-p", "otherprod", "-o", "nosuch", "-s", "DebugLevel=3"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, library(n.status) + cause(reasonOf(n.status, n.leased), why));

    // The check names the file with its cause, then checks the other product's file.
    e2e::Result check = run({"--check"});
    EXPECT_EQ(check.status, 1);
    std::vector<std::string> expected;
    if (n.status == 27) {
        expected.push_back("kylogcfg/messages/11(" + productFile + "," + std::to_string(lines) + ",kylogcfg/linefaults/2)");
    } else {
        int status = n.status == 25 && !n.leased ? 39 : n.status;
        expected.push_back("kylogcfg/messages/12(" + productFile + ",brellog/errorcodes/" + std::to_string(status) + ")");
        std::string told = cause(reasonOf(n.status, n.leased), why);
        expected.push_back(told.substr(0, told.size() - 1));
    }
    expected.push_back("kylogcfg/messages/11(" + other + "," + std::to_string(colourLine()) +
                       ",kylogcfg/linefaults/5(Colour))");
    expected.push_back("kylogcfg/messages/10(2)");
    EXPECT_EQ(e2e::lines(check.out), expected) << check.out << check.err;

    // Root changed nothing of the user's, and nothing of its own behind the user's link.
    struct stat after = {};
    ASSERT_EQ(lstat(productFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(readAllAt(productFile), content);
    expectVictimsIntact();
    expectNoCopy();
}

INSTANTIATE_TEST_SUITE_P(States, BrokenNeighbour, ::testing::ValuesIn(kNeighbours),
                         [](const ::testing::TestParamInfo<Neighbour> &info) {
                             std::string name;
                             for (const char *p = info.param.what; *p; ++p)
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

/* ---- a link to what is no file ---- */

// AddressSanitizer's shadow memory and quarantine make a run's peak several times the
// program's own: the bounds of memory hold for the builds without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The largest resident size, in KiB, of any child this process has waited for, with the
// children those waited for: what shows that a run read a file of gigabytes.
long largestChildKiB() {
    struct rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// The product's user fills its file with a million unknown keys of its choosing: root's
// --check, as text and as JSON, holds no list of a million problems (it held 2.3 GB for
// three million) and shows a screenful of the keys and how many more there are.
TEST_F(ProductUser, AFileOfAMillionUnknownKeysCostsTheCheckItsSizeAndAScreenful) {
    const long kKeys = 1000000;
    ASSERT_EQ(asNobody("awk 'BEGIN { print \"[originator 9]\"; for (i = 0; i < " + std::to_string(kKeys) +
                       "; i++) printf \"Unknown\\033[2K%d = 1\\n\", i }' > " + productFile),
              0);
    struct stat info;
    ASSERT_EQ(stat(productFile.c_str(), &info), 0);
    long boundKiB = (info.st_size + 16 * 1024 * 1024 + 24 * 1) / 1024;  // one section
    e2e::Result text = store.run({"--check"});
    EXPECT_EQ(text.status, 1);
    if (!kAddressSanitizer) {
        EXPECT_LT(largestChildKiB(), boundKiB) << "the text check's peak, for a file of " << info.st_size << " bytes";
    }
    std::vector<std::string> lines = e2e::lines(text.out);
    ASSERT_EQ(lines.size(), 22u) << text.out.substr(0, 2000);
    EXPECT_EQ(lines[20], "kylogcfg/messages/18(" + productFile + "," + std::to_string(kKeys - 20) + ")");
    EXPECT_EQ(lines[21], "kylogcfg/messages/10(" + std::to_string(kKeys) + ")");
    EXPECT_EQ(text.out.find('\033'), std::string::npos) << "the keys' escapes reach root's terminal";

    e2e::Result json = store.run({"--check", "--json"});
    EXPECT_EQ(json.status, 1);
    if (!kAddressSanitizer) {
        EXPECT_LT(largestChildKiB(), boundKiB) << "the JSON check's peak";
    }
    nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document.at("problems").size(), BRELLOG_CHECK_KEPT_PER_FILE);
    EXPECT_EQ(document.at("leftOut").at(0).at("problems"), kKeys - BRELLOG_CHECK_KEPT_PER_FILE);
}

// /proc/self/pagemap says it is a regular file of size 0 and yields gigabytes.
TEST_F(ProductUser, AProductFileThatLinksToProcIsRefusedWithoutReadingIt) {
    std::string rootsFile = store.path("billing.cfg");
    ASSERT_EQ(store.run({"--add", "-p", "52", "-n", "billing", "-c", rootsFile}).out, added);
    struct Case {
        const char *what;
        std::string product;
        std::function<int()> link;
        std::vector<int> fitting;
    };
    const Case cases[] = {
        {"made by the product's user", "malprod",
         [&] { return asNobody("ln -sfn /proc/self/pagemap " + productFile); }, {35}},
        {"in root's own folder", "billing",
         [&] { return unlink(rootsFile.c_str()) == 0 && symlink("/proc/self/pagemap", rootsFile.c_str()) == 0 ? 0 : 1; },
         {25, 39, 41}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.link(), 0);
        for (const std::vector<std::string> &command :
             {std::vector<std::string>{"-l", "-p", c.product}, {"-a", "-p", c.product, "-o", "7", "-s", "DebugLevel=3"}}) {
            if (HasFailure()) return;  // each read of the file costs its bound
            SCOPED_TRACE(command[0]);
            // The bound only keeps a reading run from holding the suite; 124 says it was hit.
            e2e::Result run = store.runUnder({"timeout", "10"}, command);
            EXPECT_NE(run.status, 124) << "the run was still reading after 10 seconds";
            EXPECT_LT(largestChildKiB(), 512 * 1024) << "a run held the file's gigabytes";
            expectRefusal(run, c.fitting);
        }
    }
}

}  // namespace
