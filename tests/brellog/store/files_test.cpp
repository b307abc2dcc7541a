/* Reads, replacements and removals of the files layer: what a read refuses, what a
 * replacement takes over from the version it read, that a name swapped or a folder moved
 * after the walk is never written through, that a failed write leaves nothing behind, and
 * (traced with strace) that the new file and then its folder are synced, and what a
 * failed folder sync reports.
 * SPDX-License-Identifier: MIT */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "brellog.h"
#include "files.h"
#include "folder_fixture.h"
#include "support.h"

using brellog::files::Owner;
using brellog::files::Stamp;

namespace {

class FilesTest : public FolderTest {
protected:
    void TearDown() override {
        brellog::files::forget();
        FolderTest::TearDown();
    }

    int read(const std::string &path, Owner owner, std::string &content, Stamp &stamp) {
        bool exists = false;
        int status = brellog::files::readFile(path, owner, content, exists, stamp);
        if (status == BRELLOG_OK && !exists) return BRELLOG_FILE_MISSING;
        return status;
    }
    int replace(const std::string &path, const std::string &text, const Stamp *read,
                Owner owner = Owner::Product) {
        return brellog::files::replaceFile(path, owner, {text}, read);
    }
    // The names in a folder, but "." and "..".
    static std::vector<std::string> namesIn(const std::string &folder) {
        std::vector<std::string> names;
        DIR *dir = opendir(folder.c_str());
        for (struct dirent *entry; dir && (entry = readdir(dir));) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        if (dir) closedir(dir);
        return names;
    }
};

TEST_F(FilesTest, AReadAppliesTheRuleToTheFile) {
    dir("s");
    struct Case {
        const char *what;
        std::function<void(FolderTest &)> make;  // makes s/f
        Owner owner;
        int status;
    } cases[] = {
        {"a store file", [](FolderTest &t) { t.file("s/f", "a\n", 0600); }, Owner::Store, BRELLOG_OK},
        {"a group-writable store file", [](FolderTest &t) { t.file("s/f", "a\n", 0660); }, Owner::Store,
         BRELLOG_UNSAFE_PATH},
        {"another user's store file", [](FolderTest &t) { t.file("s/f", "a\n", 0644, kUserA); }, Owner::Store,
         BRELLOG_UNSAFE_PATH},
        {"a link where a store file belongs", [](FolderTest &t) { t.file("g", "a\n"); t.link("s/f", "../g"); },
         Owner::Store, BRELLOG_UNSAFE_PATH},
        {"a group-writable product file", [](FolderTest &t) { t.file("s/f", "a\n", 0664); }, Owner::Product,
         BRELLOG_OK},
        {"a product file every user may write", [](FolderTest &t) { t.file("s/f", "a\n", 0666); }, Owner::Product,
         BRELLOG_UNSAFE_PATH},
        {"a FIFO", [](FolderTest &t) { ASSERT_EQ(mkfifo(t.at("s/f").c_str(), 0644), 0); }, Owner::Product,
         BRELLOG_READ_FAILED},
        {"a link to a file in /proc, whose size says nothing",
         [](FolderTest &t) { t.link("s/f", "/proc/self/status"); }, Owner::Product, BRELLOG_FILE_CHANGED},
        {"no file", [](FolderTest &) {}, Owner::Product, BRELLOG_FILE_MISSING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(at("s/f").c_str());
        unlink(at("g").c_str());
        brellog::files::forget();
        c.make(*this);
        std::string content;
        Stamp stamp;
        EXPECT_EQ(read(at("s/f"), c.owner, content, stamp), c.status);
        if (c.status == BRELLOG_OK) {
            EXPECT_EQ(content, "a\n");
        }
        // A mapping reads by the same rule.
        std::shared_ptr<const brellog::files::MappedText> mapped;
        bool exists = false;
        int mapStatus = brellog::files::mapFile(at("s/f"), c.owner, mapped, exists, stamp);
        EXPECT_EQ(mapStatus == BRELLOG_OK && !exists ? BRELLOG_FILE_MISSING : mapStatus, c.status);
    }
}

// Also root's own file in a folder whose files inherit its group, where a new file is made
// with the folder's group and not with root's.
TEST_F(FilesTest, AReplacementTakesOverTheOwnerAndModeOfTheVersionRead) {
    const struct {
        const char *what;
        mode_t folderMode;
        uid_t folderOwner;
        gid_t folderGroup;
        uid_t fileOwner;
    } cases[] = {
        {"another user's file", 0755, kUserA, kUserA, kUserA},
        {"root's file in a folder that passes on its group", 02755, 0, kUserA, 0},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = "u" + std::to_string(n++);
        dir(folder, c.folderMode, c.folderOwner);
        ASSERT_EQ(chown(at(folder).c_str(), c.folderOwner, c.folderGroup), 0);
        ASSERT_EQ(chmod(at(folder).c_str(), c.folderMode), 0);  // chown cleared the set-group-id bit
        std::string path = file(folder + "/p.cfg", "old\n", 0640, c.fileOwner);
        std::string content;
        Stamp stamp;
        ASSERT_EQ(read(path, Owner::Product, content, stamp), BRELLOG_OK);
        ASSERT_EQ(replace(path, "new\n", &stamp), BRELLOG_OK);
        struct stat info = statOf(path);
        EXPECT_EQ(slurp(path), "new\n");
        EXPECT_EQ(info.st_uid, c.fileOwner);
        EXPECT_EQ(info.st_gid, c.fileOwner);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_NE(info.st_ino, stamp.inode);  // a new file, renamed into place
        EXPECT_EQ(namesIn(at(folder)), std::vector<std::string>{"p.cfg"});
    }
}

TEST_F(FilesTest, ADotDotIsFoldedByTheTextAlone) {
    dir("a");
    dir("b");
    dir("b/c");
    link("a/l", "../b/c");
    struct Case {
        const char *given;
        const char *normal;  // null: refused
    };
    const Case cases[] = {
        {"a/l/../p.cfg", "a/p.cfg"},  // never where the link's target would take it
        {"a/./l//p.cfg", "a/l/p.cfg"},  // a link with no ".." after it is kept
        {"missing/../p.cfg", "p.cfg"},
        {"a/l/../../a/../b/./p.cfg", "b/p.cfg"},
        {"a/..", nullptr},
        {"a/", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        std::string normal;
        ASSERT_EQ(brellog::files::normalise(at(c.given), normal), c.normal != nullptr);
        if (c.normal) {
            EXPECT_EQ(normal, at(c.normal));
        }
    }
}

TEST_F(FilesTest, ANewFileIsRootsAnd0644WhateverTheUmask) {
    dir("a");
    mode_t old = umask(077);
    int status = replace(at("a/new.cfg"), "text\n", nullptr);
    umask(old);
    ASSERT_EQ(status, BRELLOG_OK);
    EXPECT_EQ(statOf(at("a/new.cfg")).st_mode & 07777, 0644u);
    EXPECT_EQ(slurp(at("a/new.cfg")), "text\n");
}

TEST_F(FilesTest, ANameThatIsNoLongerTheVersionReadIsNotWritten) {
    dir("a");
    std::string victim = file("victim", "root's own\n", 0600);
    struct Case {
        const char *what;
        std::function<void(FilesTest &)> swap;  // what happens to a/p.cfg after the read
        const char *expected;                   // what a/p.cfg then holds, untouched
    } cases[] = {
        {"replaced by another file",
         [](FilesTest &t) {
             t.file("a/other", "other\n");
             ASSERT_EQ(rename(t.at("a/other").c_str(), t.at("a/p.cfg").c_str()), 0);
         },
         "other\n"},
        {"replaced by a link to root's file",
         [](FilesTest &t) {
             ASSERT_EQ(unlink(t.at("a/p.cfg").c_str()), 0);
             t.link("a/p.cfg", "../victim");
         },
         "root's own\n"},
        {"removed", [](FilesTest &t) { ASSERT_EQ(unlink(t.at("a/p.cfg").c_str()), 0); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(at("a/p.cfg").c_str());
        std::string path = file("a/p.cfg", "mine\n");
        std::string content;
        Stamp stamp;
        ASSERT_EQ(read(path, Owner::Product, content, stamp), BRELLOG_OK);
        c.swap(*this);
        EXPECT_EQ(replace(path, "written\n", &stamp), BRELLOG_FILE_CHANGED);
        if (c.expected) EXPECT_EQ(slurp(path), c.expected);
        else EXPECT_NE(access(path.c_str(), F_OK), 0);
        EXPECT_EQ(slurp(victim), "root's own\n");
        EXPECT_EQ(statOf(victim).st_mode & 07777, 0600u);
        // Nothing of the write is left: no temporary file beside it.
        for (const std::string &name : namesIn(at("a"))) EXPECT_EQ(name, "p.cfg");
    }
}

// The descriptors this process has open.
size_t openDescriptors() {
    size_t count = 0;
    DIR *dir = opendir("/proc/self/fd");
    for (struct dirent *entry; dir && (entry = readdir(dir));) count += entry->d_name[0] != '.';
    if (dir) closedir(dir);
    return count;
}

// A run that reads the files of many products, each in a folder of its own, holds only some
// of those folders; one it let go is walked again, and a write through that walk still
// replaces only the version read.
TEST_F(FilesTest, ReadsOfManyFilesHoldFewFoldersAndAFolderLetGoIsWalkedAgain) {
    constexpr int kFiles = 200;
    size_t before = openDescriptors();
    std::vector<Stamp> stamps(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        std::string name = "p" + std::to_string(i);
        dir(name);
        std::string content;
        ASSERT_EQ(read(file(name + "/p.cfg", name + "\n"), Owner::Product, content, stamps[i]), BRELLOG_OK) << i;
        EXPECT_EQ(content, name + "\n");
    }
    EXPECT_LT(openDescriptors() - before, static_cast<size_t>(kFiles) / 2);
    // The first folder read, long let go, is moved away and another put in its place.
    ASSERT_EQ(rename(at("p0").c_str(), at("moved").c_str()), 0);
    dir("p0");
    file("p0/p.cfg", "another\n");
    EXPECT_EQ(replace(at("p0/p.cfg"), "written\n", &stamps[0]), BRELLOG_FILE_CHANGED);
    EXPECT_EQ(slurp(at("p0/p.cfg")), "another\n");
    EXPECT_EQ(slurp(at("moved/p.cfg")), "p0\n");
    // The last one read is still held and written where it was read.
    std::string last = "p" + std::to_string(kFiles - 1);
    EXPECT_EQ(replace(at(last + "/p.cfg"), "written\n", &stamps[kFiles - 1]), BRELLOG_OK);
    EXPECT_EQ(slurp(at(last + "/p.cfg")), "written\n");
}

// What a walk found is what the later steps act on: a read at the place walked meets the
// name as it is in the folder held, and a link swapped in there is not followed.
TEST_F(FilesTest, ALinkSwappedInAfterTheWalkIsNotRead) {
    dir("a");
    std::string victim = file("victim", "Password = root's\n", 0600);
    std::string path = file("a/p.cfg", "mine\n");
    brellog::resolve::Place place;
    int walked = brellog::files::placeOf(path, Owner::Product, place);  // the walk
    ASSERT_EQ(walked, BRELLOG_OK);
    ASSERT_EQ(unlink(path.c_str()), 0);
    link("a/p.cfg", "../victim");
    std::string content;
    Stamp stamp;
    bool exists = false;
    brellog::resolve::OpenedFile opened;
    EXPECT_EQ(brellog::files::readAt(place, walked, Owner::Product, opened, content, exists, stamp), BRELLOG_UNSAFE_PATH);
    EXPECT_EQ(content, "");
    std::shared_ptr<const brellog::files::MappedText> mapped;
    brellog::resolve::OpenedFile again;
    EXPECT_EQ(brellog::files::mapAt(place, walked, Owner::Product, again, mapped, exists, stamp), BRELLOG_UNSAFE_PATH);
    EXPECT_EQ(mapped->view(), "");
}

TEST_F(FilesTest, ANewFileIsNotWrittenOverOneThatAppearedMeanwhile) {
    dir("a");
    std::string content;
    Stamp stamp;
    ASSERT_EQ(read(at("a/p.cfg"), Owner::Product, content, stamp), BRELLOG_FILE_MISSING);
    file("a/p.cfg", "someone's\n");
    EXPECT_EQ(replace(at("a/p.cfg"), "written\n", nullptr), BRELLOG_FILE_CHANGED);
    EXPECT_EQ(slurp(at("a/p.cfg")), "someone's\n");
    EXPECT_EQ(namesIn(at("a")), std::vector<std::string>{"p.cfg"});
}

TEST_F(FilesTest, AFolderMovedAfterTheWalkIsStillTheOneWrittenIn) {
    dir("a");
    dir("secret", 0700);
    std::string victim = file("secret/p.cfg", "root's own\n", 0600);
    std::string path = file("a/p.cfg", "mine\n");
    std::string content;
    Stamp stamp;
    ASSERT_EQ(read(path, Owner::Product, content, stamp), BRELLOG_OK);
    // The way is changed after the walk: a/ moves away and a link to secret/ takes its name.
    ASSERT_EQ(rename(at("a").c_str(), at("moved").c_str()), 0);
    link("a", "secret");
    EXPECT_EQ(replace(path, "written\n", &stamp), BRELLOG_OK);
    EXPECT_EQ(slurp(at("moved/p.cfg")), "written\n");
    EXPECT_EQ(slurp(victim), "root's own\n");
    EXPECT_EQ(namesIn(at("secret")), std::vector<std::string>{"p.cfg"});
    EXPECT_EQ(brellog::files::removeFile(path, Owner::Product, nullptr), BRELLOG_OK);
    EXPECT_EQ(slurp(victim), "root's own\n");
    EXPECT_NE(access(at("moved/p.cfg").c_str(), F_OK), 0);
}

// A way that failed at its walk keeps failing for what is done with that walk: the write
// after the read does not walk again into what someone made or mended meanwhile.
TEST_F(FilesTest, AWayThatFailedAtTheReadStaysFailedForTheWrite) {
    const struct {
        const char *what;
        const char *path;
        const char *made;  // the folder made after the read, if any
        int readStatus;    // as read() reports it
        int writeStatus;
    } cases[] = {
        {"a folder that does not exist yet", "made/p.cfg", "made", BRELLOG_FILE_MISSING, BRELLOG_WRITE_FAILED},
        {"a folder that every user may write", "open/p.cfg", nullptr, BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
        {"a link to a folder that does not exist yet", "link/p.cfg", "target", BRELLOG_FILE_MISSING,
         BRELLOG_WRITE_FAILED},
    };
    dir("open", 0777);
    link("link", "target");
    for (const auto &run : cases) {
        SCOPED_TRACE(run.what);
        std::string content;
        Stamp stamp;
        bool exists = false;
        brellog::resolve::Place place;
        brellog::resolve::OpenedFile opened;
        int walked = brellog::files::placeOf(at(run.path), Owner::Product, place, &opened);
        int status = brellog::files::readAt(place, walked, Owner::Product, opened, content, exists, stamp);
        ASSERT_EQ(status == BRELLOG_OK && !exists ? BRELLOG_FILE_MISSING : status, run.readStatus);
        // Meanwhile the way becomes one that a walk would take.
        if (run.made) dir(run.made);
        ASSERT_EQ(chmod(at("open").c_str(), 0755), 0);
        auto pieces = [](const std::function<void(std::string_view)> &visit) { visit("written\n"); };
        EXPECT_EQ(brellog::files::replaceAt(place, walked, Owner::Product, pieces, nullptr, nullptr), run.writeStatus);
        EXPECT_NE(access(at(run.path).c_str(), F_OK), 0);
        ASSERT_EQ(chmod(at("open").c_str(), 0777), 0);
    }
}

// A product's path names a store file when it is the same place in the store's folder, the
// one this run holds, even before the file exists, or the same file by a hard link.
TEST_F(FilesTest, AStoreFileIsKnownByItsPlaceInTheHeldStoreFolder) {
    std::string store = dir("store", 0755);
    file("store/products.cfg", "[product 1]\n");
    dir("files");
    link("files/to-store", "../store");
    ASSERT_EQ(::link(at("store/products.cfg").c_str(), at("files/hard.cfg").c_str()), 0);
    ASSERT_EQ(brellog::files::storeFolder(store, false), BRELLOG_OK);
    const struct {
        const char *what;
        const char *storeFile;
        const char *productPath;
        bool same;
    } cases[] = {
        {"a link to the store's folder, file there", "store/products.cfg", "files/to-store/products.cfg", true},
        {"a link to the store's folder, no file yet", "store/host.cfg", "files/to-store/host.cfg", true},
        {"a hard link elsewhere", "store/products.cfg", "files/hard.cfg", true},
        {"another name in the store's folder", "store/host.cfg", "files/to-store/products.cfg", false},
        {"another folder, same name", "store/host.cfg", "files/host.cfg", false},
    };
    for (const auto &run : cases) {
        SCOPED_TRACE(run.what);
        EXPECT_EQ(brellog::files::sameFile(at(run.storeFile), Owner::Store, at(run.productPath)), run.same);
    }
}

TEST_F(FilesTest, ARemovalOfAFileThatChangedRemovesNothing) {
    dir("a");
    std::string path = file("a/p.cfg", "mine\n");
    std::string content;
    Stamp stamp;
    ASSERT_EQ(read(path, Owner::Product, content, stamp), BRELLOG_OK);
    ASSERT_EQ(unlink(path.c_str()), 0);
    file("a/p.cfg", "another\n");
    EXPECT_EQ(brellog::files::removeFile(path, Owner::Product, &stamp), BRELLOG_FILE_CHANGED);
    EXPECT_EQ(slurp(path), "another\n");
    // Without a version read, what the rule allows goes.
    EXPECT_EQ(brellog::files::removeFile(path, Owner::Product, nullptr), BRELLOG_OK);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(brellog::files::removeFile(path, Owner::Product, nullptr), BRELLOG_OK);  // already gone
}

// More pieces than one gathered write takes, empty ones among them: the file is all of them,
// each once, in order.
TEST_F(FilesTest, AReplacementFromManyPiecesIsThemInOrder) {
    dir("a");
    std::string path = file("a/p.cfg", "old\n");
    std::vector<std::string> texts;
    for (int i = 0; i < 2500; ++i) texts.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + ",");
    std::vector<std::string_view> pieces(texts.begin(), texts.end());
    std::string expected;
    for (const std::string &text : texts) expected += text;
    std::string content;
    Stamp stamp;
    ASSERT_EQ(read(path, Owner::Product, content, stamp), BRELLOG_OK);
    ASSERT_EQ(brellog::files::replaceFile(path, Owner::Product, pieces, &stamp), BRELLOG_OK);
    EXPECT_EQ(slurp(path), expected);
}

TEST_F(FilesTest, AWriteThatFailsLeavesTheFileAndNoTemporaryFile) {
    dir("a");
    std::string path = file("a/p.cfg", "old\n");
    std::string small(3000, 'y');
    std::string big(64 * 1024, 'x');
    // In a child limited to files of 4 KiB: its writes fail with EFBIG, as on a full disk,
    // after one that stops inside the second piece.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string content;
        Stamp stamp;
        bool exists = false;
        if (brellog::files::readFile(path, Owner::Product, content, exists, stamp) != BRELLOG_OK) _exit(100);
        _exit(brellog::files::replaceFile(path, Owner::Product, {small, big}, &stamp));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), BRELLOG_WRITE_FAILED);
    EXPECT_EQ(slurp(path), "old\n");
    EXPECT_EQ(namesIn(at("a")), std::vector<std::string>{"p.cfg"});
}

// The driver's calls as strace saw them, and the status it printed.
struct Traced {
    std::string status;
    std::vector<std::string> calls;
};

Traced traced(const std::string &options, const std::string &args) {
    char log[] = "/tmp/brellog-trace-XXXXXX";
    int fd = mkstemp(log);
    close(fd);
    // The leak checker of a sanitizer build cannot run under ptrace.
    std::string command = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -y -o " +
                          std::string(log) + " " + options + " " FILES_DRIVER " " + args;
    Traced result;
    FILE *out = popen(command.c_str(), "r");
    char line[256];
    while (out && fgets(line, sizeof line, out)) result.status += line;
    if (out) pclose(out);
    std::ifstream in(log);
    for (std::string call; std::getline(in, call);) result.calls.push_back(call);
    unlink(log);
    return result;
}

// The index of the first call that matches, from start on; calls.size() when none does.
size_t firstMatch(const std::vector<std::string> &calls, const std::regex &pattern, size_t start = 0) {
    for (size_t i = start; i < calls.size(); ++i) {
        if (std::regex_search(calls[i], pattern)) return i;
    }
    return calls.size();
}

TEST_F(FilesTest, TheNewFileIsSyncedBeforeItsRenameAndTheFolderAfter) {
    KYLOG_NEED_STRACE();
    dir("a");
    std::string path = file("a/p.cfg", "old\n");
    for (const char *kind : {"an existing file", "a new file"}) {
        SCOPED_TRACE(kind);
        std::string target = std::string(kind) == "a new file" ? at("a/q.cfg") : path;
        Traced run = traced("-e trace=openat,fsync,fdatasync,rename,renameat,renameat2",
                            "replace " + target + " 'new text'");
        ASSERT_EQ(run.status, "0\n");
        EXPECT_EQ(slurp(target), "new text");
        std::string folder = at("a");
        // Made where nothing was, and never through a link that someone put at its name.
        std::regex made("openat\\(\\d+<" + folder + ">, \"\\.[^\"]*\\.brellog-[^\"]*\", O_WRONLY\\|O_CREAT\\|O_EXCL\\|O_NOFOLLOW");
        EXPECT_LT(firstMatch(run.calls, made), run.calls.size()) << "no temporary file made with O_EXCL|O_NOFOLLOW";
        std::regex tempSync("f(data)?sync\\(\\d+<" + folder + "/\\.[^/>]*\\.brellog-[^/>]*>\\) = 0");
        std::regex rename("rename.*\\.brellog-.*= 0");
        std::regex folderSync("fsync\\(\\d+<" + folder + ">\\) = 0");
        size_t synced = firstMatch(run.calls, tempSync);
        size_t renamed = firstMatch(run.calls, rename, synced);
        size_t folderSynced = firstMatch(run.calls, folderSync, renamed);
        EXPECT_LT(synced, run.calls.size()) << "no sync of the temporary file";
        EXPECT_LT(renamed, run.calls.size()) << "no rename after the sync of the temporary file";
        EXPECT_LT(folderSynced, run.calls.size()) << "no sync of the folder after the rename";
    }
}

TEST_F(FilesTest, ARemovalSyncsItsFolder) {
    KYLOG_NEED_STRACE();
    dir("a");
    std::string path = file("a/p.cfg", "old\n");
    Traced run = traced("-e trace=fsync,unlink,unlinkat", "remove " + path);
    ASSERT_EQ(run.status, "0\n");
    size_t removed = firstMatch(run.calls, std::regex("unlinkat\\(\\d+<" + at("a") + ">, \"p.cfg\", 0\\) = 0"));
    EXPECT_LT(firstMatch(run.calls, std::regex("fsync\\(\\d+<" + at("a") + ">\\) = 0"), removed), run.calls.size());
}

TEST_F(FilesTest, AFailedFolderSyncSaysTheFileWasReplacedButMayNotSurvive) {
    KYLOG_NEED_STRACE();
    dir("a");
    std::string path = file("a/p.cfg", "old\n");
    // Only the calls on the folder itself are traced, so only its sync fails.
    Traced run = traced("-P " + at("a") + " -e trace=fsync -e inject=fsync:error=EIO", "replace " + path + " new");
    EXPECT_EQ(run.status, std::to_string(BRELLOG_NOT_DURABLE) + "\n");
    EXPECT_EQ(slurp(path), "new");
    ASSERT_EQ(unlink(path.c_str()), 0);
    file("a/p.cfg", "old\n");
    run = traced("-P " + at("a") + " -e trace=fsync -e inject=fsync:error=EIO", "remove " + path);
    EXPECT_EQ(run.status, std::to_string(BRELLOG_NOT_DURABLE) + "\n");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// Another user swaps their product file with a link to a file of root's, as fast as they
// can, while the library reads and replaces the file again and again: root's file is never
// written, never replaced and never read, whatever instant the swap falls on.
TEST_F(FilesTest, ASwapRaceNeverReachesRootsFile) {
    dir("u", 0755, kUserA);
    std::string victim = file("secret", "Password = root's\n", 0600);
    std::string path = file("u/p.cfg", "[originator 1]\n", 0644, kUserA);
    file("u/swap", "", 0644, kUserA);
    ASSERT_EQ(unlink(at("u/swap").c_str()), 0);
    link("u/swap", "../secret", kUserA);
    pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        // Pauses of several lengths, so that the swaps fall on every step of a run, and
        // some runs see no swap at all.
        for (long i = 0; i < 10000000; ++i) {
            renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, at("u/swap").c_str(), RENAME_EXCHANGE);
            if (i % 2) usleep(static_cast<useconds_t>(i % 13 * 50));
        }
        _exit(0);
    }
    int written = 0, refused = 0;
    for (int run = 0; run < 1000; ++run) {
        brellog::files::forget();  // each run walks afresh, as a new process would
        std::string content;
        Stamp stamp;
        int status = read(path, Owner::Product, content, stamp);
        if (status == BRELLOG_OK) status = replace(path, content.substr(0, 15) + "\n", &stamp);
        EXPECT_EQ(content.find("Password"), std::string::npos);
        if (status == BRELLOG_OK) ++written;
        else ++refused;
        ASSERT_TRUE(status == BRELLOG_OK || status == BRELLOG_UNSAFE_PATH || status == BRELLOG_FILE_CHANGED ||
                    status == BRELLOG_FILE_MISSING)
            << status;
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    struct stat info = statOf(victim);
    EXPECT_EQ(slurp(victim), "Password = root's\n");
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_nlink, 1u);
    // The attacker's names hold their own text or the link, never a copy of root's file.
    for (const char *name : {"u/p.cfg", "u/swap"}) {
        struct stat entry = statOf(at(name));
        if (S_ISREG(entry.st_mode)) {
            EXPECT_EQ(slurp(at(name)).find("Password"), std::string::npos) << name;
        }
    }
    RecordProperty("written", written);
    RecordProperty("refused", refused);
}

TEST_F(FilesTest, TheStoresFoldersAreMadeInTheirHeldParentsNeverThroughALink) {
    KYLOG_NEED_STRACE();
    dir("a");
    Traced run = traced("-e trace=mkdir,mkdirat,openat,fsync", "store " + at("a/b/store"));
    ASSERT_EQ(run.status, "0\n");
    for (const char *made : {"a/b", "a/b/store"}) {
        SCOPED_TRACE(made);
        std::string parent = at(made).substr(0, at(made).rfind('/'));
        std::string name = at(made).substr(parent.size() + 1);
        std::regex mkdir("mkdirat\\(\\d+<" + parent + ">, \"" + name + "\", 0700\\) = 0");
        std::regex opened("openat\\(\\d+<" + parent + ">, \"" + name + "\", ");
        std::regex synced("fsync\\(\\d+<" + parent + ">\\) = 0");
        size_t madeAt = firstMatch(run.calls, mkdir);
        EXPECT_LT(madeAt, run.calls.size()) << "not made by mkdirat in its held parent";
        // Each open of the name after it was made, and the first above all, refuses a link.
        size_t openedAt = firstMatch(run.calls, opened, madeAt);
        ASSERT_LT(openedAt, run.calls.size());
        for (; openedAt < run.calls.size(); openedAt = firstMatch(run.calls, opened, openedAt + 1))
            EXPECT_NE(run.calls[openedAt].find("O_NOFOLLOW"), std::string::npos) << run.calls[openedAt];
        EXPECT_LT(firstMatch(run.calls, synced, madeAt), run.calls.size()) << "its parent is not synced";
        EXPECT_EQ(statOf(at(made)).st_mode & 07777, 0755u);
    }
}

}  // namespace
