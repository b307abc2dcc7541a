/* Several processes on one store: parallel writers lose nothing, a writer killed
 * at any instant leaves every file whole, a second process gives up after the lock
 * timeout, cleanup unlocks the store although a child holds a copy of the lock, and a
 * user who cannot take the lock still reads. Children report through
 * their exit status only.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <random>

#include "store_fixture.h"

namespace {

class ProcessTest : public StoreTest {
protected:
    // Runs body in a child process; returns its exit status (or 128 + signal).
    template <typename Body>
    static pid_t spawn(Body body) {
        pid_t pid = fork();
        if (pid == 0) {
            int status = body();
            brelLog_cleanup(1);
            _exit(status);
        }
        return pid;
    }
    static int waitFor(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// Each child adds its originator in a unit (read, change and write under the lock), and its
// log set by a write outside any unit, read again and repeated while another child's write
// came between its read and its write (BRELLOG_FILE_CHANGED).
TEST_F(ProcessTest, ParallelProcessesEachAddTheirOwnRecordsAndLoseNone) {
    addProduct(7);
    brelLog_cleanup(1);
    const int kProcesses = 24;
    std::vector<pid_t> children;
    for (int i = 1; i <= kProcesses; ++i) {
        children.push_back(spawn([i] {
            std::string mark = "proc" + std::to_string(i);
            Record originator;
            if (brelLogBeginChanges() != BRELLOG_OK) return 1;
            brelLogReadCfg(7, i, &originator.cfg);
            brelLogCfgSetSyslogIdent(&originator.cfg, mark.c_str());
            if (brelLogWriteCfg(7, i, &originator.cfg) != BRELLOG_OK) return 2;
            if (brelLogCommitChanges() != BRELLOG_OK) return 3;
            for (int attempt = 0; attempt < 1000; ++attempt) {
                Record logSet;
                brelLogReadlogsetCfg(7, mark.c_str(), &logSet.cfg);
                brelLogCfgSetLogsetFilename(&logSet.cfg, (mark + ".log").c_str());
                int status = brelLogWritelogSetCfg(7, mark.c_str(), &logSet.cfg);
                if (status == BRELLOG_LOGSET_STORED) return 0;
                if (status != BRELLOG_FILE_CHANGED) return 4;
            }
            return 5;
        }));
    }
    for (pid_t child : children) EXPECT_EQ(waitFor(child), 0);
    LogCfg *records[200];
    uint64_t count = 0;
    ASSERT_EQ(brelLogReadProdIDCfg(nullptr, 7, 200, records, &count), BRELLOG_OK);
    EXPECT_EQ(count, 2u * kProcesses);
    for (int i = 1; i <= kProcesses; ++i) {
        std::string mark = "proc" + std::to_string(i);
        Record originator, logSet;
        ASSERT_EQ(brelLogReadCfg(7, i, &originator.cfg), BRELLOG_OK);
        EXPECT_EQ(originator.cfg.syslogIdent, mark);
        ASSERT_EQ(brelLogReadlogsetCfg(7, mark.c_str(), &logSet.cfg), BRELLOG_OK);
        EXPECT_EQ(std::string(logSet.cfg.fileName), mark + ".log");
    }
}

// Every version the writer stores keeps LogDirectory and SyslogIdent in step, so a
// record that mixes two versions, or a file cut short, shows.
int writeForever(const std::string &otherPath) {
    for (uint64_t round = 0;; ++round) {
        std::string mark = std::to_string(round);
        Record record;
        brelLogReadCfg(7, 1 + round % 50, &record.cfg);
        brelLogCfgSetDirectory(&record.cfg, ("/var/log/" + mark + std::string(round % 300, 'x')).c_str(), nullptr);
        brelLogCfgSetSyslogIdent(&record.cfg, mark.c_str());
        if (brelLogWriteCfg(7, 1 + round % 50, &record.cfg) != BRELLOG_OK) return 1;
        if (round % 7 == 0 && brelLogAddProductCfg(8, ("Beta" + mark).c_str(), otherPath.c_str()) != BRELLOG_OK)
            return 2;
        if (round % 5 == 0 && brelLogAddJVMPathSetting(mark.c_str()) != BRELLOG_OK) return 3;
    }
}

TEST_F(ProcessTest, WriterKilledAtRandomMomentsLeavesEveryFileWhole) {
    std::string path = addProduct(7);
    brelLog_cleanup(1);
    std::mt19937 random(20261222);
    for (int kill = 0; kill < 25; ++kill) {
        pid_t writer = spawn([this] { return writeForever(productPath(8)); });
        usleep(std::uniform_int_distribution<int>(1000, 30000)(random));
        ASSERT_EQ(::kill(writer, SIGKILL), 0);
        ASSERT_EQ(waitFor(writer), 128 + SIGKILL);

        LogCfg *records[1024];
        uint64_t count = 0;
        ASSERT_EQ(brelLogReadAllCfg(nullptr, 1024, records, &count), BRELLOG_OK) << "after kill " << kill;
        for (uint64_t i = 0; i < count; ++i) {
            std::string directory = records[i]->logDirectory;
            EXPECT_EQ(directory.substr(0, directory.find_first_of('x')), "/var/log/" + std::string(records[i]->syslogIdent));
            brelLogFreeCfg(records[i]);
        }
        char *jvm = nullptr;
        int host = brelLogGetJVMPathSetting(&jvm);
        EXPECT_TRUE(host == BRELLOG_OK || host == BRELLOG_NOT_SET) << host;
        free(jvm);
        uint64_t ids[4];
        char *names[4];
        EXPECT_EQ(brelLogGetAllProductsEx(ids, 4, &count, names), BRELLOG_OK);
        brelLog_cleanup(1);
    }
}

// What a killed writer leaves is cleared by the next write; a write in progress, another
// program's temporary file and another user's are left alone.
TEST_F(ProcessTest, TheNextWriteClearsOnlyTheStaleTemporaryFilesOfOurWriters) {
    addProduct(7);
    struct Leftover {
        const char *name;
        int ageSeconds;
        bool removed;
    };
    const Leftover leftovers[] = {
        {".host.cfg.brellog-a1B2c3", 120, true},    // a writer killed two minutes ago
        {".products.cfg.brellog-Zz9yX8", 3600, true},
        {".host.cfg.brellog-q7W8e9", 5, false},     // may be a write in progress
        {".host.cfg.Ab3dEf", 3600, false},          // rsync's, not ours
        {"host.cfg.brellog-a1B2c3", 3600, false},   // not hidden: a file someone named so
        {".host.cfg.brellog-a1B2c", 3600, false},   // too short for our pattern
    };
    for (const Leftover &leftover : leftovers) {
        std::string path = store_ + "/" + leftover.name;
        spit(path, "half a file");
        struct timespec times[2] = {{time(nullptr) - leftover.ageSeconds, 0}, {time(nullptr) - leftover.ageSeconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    std::string othersTemp = store_ + "/.host.cfg.brellog-n0b0dy";
    spit(othersTemp, "another user's");
    struct timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, othersTemp.c_str(), old, 0), 0);
    bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(chown(othersTemp.c_str(), 65534, 65534), 0);
    }

    ASSERT_EQ(brelLogAddJVMPathSetting("/jvm"), BRELLOG_OK);
    for (const Leftover &leftover : leftovers)
        EXPECT_EQ(exists(store_ + "/" + leftover.name), !leftover.removed) << leftover.name;
    if (asRoot) {
        EXPECT_TRUE(exists(othersTemp)) << "another user's file";
    }
}

// Rewrites a file in place, as an editor that keeps the inode does, to text of the same
// size, and gives it back its old times: only its change time tells that it changed.
int rewriteInPlace(const std::string &path, const std::string &text) {
    struct stat before;
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &before) != 0) return 1;
    bool written = pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    bool restored = futimens(fd, times) == 0;
    close(fd);
    return written && restored && before.st_size == static_cast<off_t>(text.size()) ? 0 : 1;
}

// A process that keeps the store's files parsed reads what another process wrote into one
// of them since, also when the file kept its inode, size and modification time, and also
// when it was written in the instant this process read it.
TEST_F(ProcessTest, AFileRewrittenByAnotherProcessIsReadAgain) {
    std::string path = addProduct(7);
    {
        Record record;
        brelLogReadCfg(7, 5, &record.cfg);
        ASSERT_EQ(brelLogCfgSetDebugLevel(&record.cfg, 1), BRELLOG_OK);
        ASSERT_EQ(brelLogWriteCfg(7, 5, &record.cfg), BRELLOG_OK);
    }
    brelLog_cleanup(1);  // lets the store go: the rewrites below are another process's
    for (int level : {2, 3, 4}) {
        bool settled = level == 4;  // the file's times lie well before each read
        if (settled) usleep(100 * 1000);
        Record record;
        ASSERT_EQ(brelLogReadCfg(7, 5, &record.cfg), BRELLOG_OK);
        std::string text = slurp(path);
        size_t at = text.find("DebugLevel = ");
        ASSERT_NE(at, std::string::npos);
        text[at + 13] = static_cast<char>('0' + level);
        pid_t editor = spawn([&] { return rewriteInPlace(path, text); });
        ASSERT_EQ(waitFor(editor), 0);
        if (settled) usleep(100 * 1000);
        Record again;
        ASSERT_EQ(brelLogReadCfg(7, 5, &again.cfg), BRELLOG_OK);
        EXPECT_EQ(again.cfg.debugLevel, level) << "a parse of the file before it was rewritten";
    }
}

// The stamp of a file, as a process that knows nothing of its bytes can compare it.
bool sameStamp(const struct stat &a, const struct stat &b) {
    return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

long long nanosecondsSince(const struct timespec &then) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (now.tv_sec - then.tv_sec) * 1000000000LL + (now.tv_nsec - then.tv_nsec);
}

// A program that knows nothing of the lock writes into a shared mapping of the file: its
// first store stamps the file's times, and a later one into the same page changes the bytes
// and not the stamp, as a write within one tick of the clock that stamps files does where
// that clock is coarse. The library read the file between the two, within that tick: the
// next call sees the new bytes, and a change made then keeps them, instead of taking the
// parse of what it read for the file. (A write(2) cannot give this case on a kernel whose
// file times are fine-grained once looked at, so only the mapping shows it everywhere.)
TEST_F(ProcessTest, ARewriteThatKeepsTheStampWithinTheTickIsSeenByTheNextCall) {
    std::string path = addProduct(7);
    addOriginator(7, 1, 3);
    const struct {
        const char *what;
        std::function<void()> next;  // the call after the rewrite, and what it must see
    } calls[] = {
        {"a read",
         [] {
             Record record;
             ASSERT_EQ(brelLogReadCfg(7, 1, &record.cfg), BRELLOG_OK);
             EXPECT_EQ(record.cfg.debugLevel, 5) << "a parse of the file before it was rewritten";
         }},
        {"a change of another record in a unit",
         [path] {
             ASSERT_EQ(brelLogBeginChanges(), BRELLOG_OK);
             Record record;
             brelLogReadCfg(7, 2, &record.cfg);
             ASSERT_EQ(brelLogCfgSetDebugLevel(&record.cfg, 4), BRELLOG_OK);
             ASSERT_EQ(brelLogWriteCfg(7, 2, &record.cfg), BRELLOG_OK);
             ASSERT_EQ(brelLogCommitChanges(), BRELLOG_OK);
             EXPECT_NE(slurp(path).find("[originator 1]\nDebugLevel = 5\n"), std::string::npos)
                 << "the rewrite was lost:\n" << slurp(path);
         }},
    };
    for (const auto &call : calls) {
        SCOPED_TRACE(call.what);
        bool shown = false;
        for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
            brelLog_cleanup(1);
            std::string text = "[originator 1]\nDebugLevel = 3\n";
            spit(path, text);
            int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            void *mapped = mmap(nullptr, text.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            close(fd);
            ASSERT_NE(mapped, MAP_FAILED);
            volatile char *bytes = static_cast<volatile char *>(mapped);
            size_t level = text.find('3');
            bytes[level] = '3';  // the first store: the file's times are now
            struct stat before, after;
            ASSERT_EQ(stat(path.c_str(), &before), 0);
            {
                Record record;
                ASSERT_EQ(brelLogReadCfg(7, 1, &record.cfg), BRELLOG_OK);
                ASSERT_EQ(record.cfg.debugLevel, 3);
            }
            bytes[level] = '5';  // the rewrite: same size, same inode, no new times
            ASSERT_EQ(stat(path.c_str(), &after), 0);
            // The case holds only while the stamp is the one read and the library's tick
            // (50 ms) has not passed; on a slow attempt it is made again.
            if (sameStamp(before, after) && nanosecondsSince(after.st_ctim) < 30 * 1000000LL) {
                call.next();
                shown = true;
            }
            munmap(mapped, text.size());
        }
        ASSERT_TRUE(shown) << "no attempt rewrote the file within the tick without a new stamp";
    }
}

// A unit holds the lock until its commit: another process's change gives up after the
// timeout, while its read goes on; a process that only read holds nothing.
TEST_F(ProcessTest, SecondProcessGivesUpAfterTheLockTimeout) {
    addProduct(7);
    addOriginator(7, 5, 2);
    Record mine;
    ASSERT_EQ(brelLogReadCfg(7, 5, &mine.cfg), BRELLOG_OK);  // read, and no cleanup: holds nothing
    setenv("BRELLOG_LOCK_TIMEOUT", "1", 1);
    pid_t freeWriter = spawn([] { return brelLogAddJVMPathSetting("/jvm"); });
    EXPECT_EQ(waitFor(freeWriter), BRELLOG_OK);
    ASSERT_EQ(brelLogBeginChanges(), BRELLOG_OK);
    pid_t reader = spawn([] {
        Record record;
        int status = brelLogReadCfg(7, 5, &record.cfg);
        return status == BRELLOG_OK && record.cfg.debugLevel == 2 ? 0 : 1;
    });
    pid_t writer = spawn([] { return brelLogAddJVMPathSetting("/jvm2"); });
    pid_t unit = spawn([] { return brelLogBeginChanges(); });
    EXPECT_EQ(waitFor(reader), 0);
    EXPECT_EQ(waitFor(writer), BRELLOG_STORE_LOCKED);
    EXPECT_EQ(waitFor(unit), BRELLOG_STORE_LOCKED);
    ASSERT_EQ(brelLogCommitChanges(), BRELLOG_OK);
    pid_t later = spawn([] { return brelLogAddJVMPathSetting("/jvm"); });
    EXPECT_EQ(waitFor(later), BRELLOG_OK);
}

// Closing the lock's descriptor unlocks it only when no copy is left: a child made by fork
// while a unit held the lock keeps one open, so cleanup must unlock the store itself.
TEST_F(ProcessTest, CleanupUnlocksTheStoreWhileAChildMadeUnderTheLockLives) {
    addProduct(7);
    ASSERT_EQ(brelLogBeginChanges(), BRELLOG_OK);  // locked until the cleanup
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t holder = fork();
    if (holder == 0) {
        char byte;
        close(gate[1]);
        _exit(read(gate[0], &byte, 1) >= 0 ? 0 : 1);  // keeps its copy until the gate closes
    }
    close(gate[0]);
    brelLog_cleanup(1);
    setenv("BRELLOG_LOCK_TIMEOUT", "1", 1);
    pid_t writer = spawn([] { return brelLogAddJVMPathSetting("/jvm"); });
    EXPECT_EQ(waitFor(writer), BRELLOG_OK);
    close(gate[1]);
    EXPECT_EQ(waitFor(holder), 0);
}

TEST_F(ProcessTest, UserWhoCannotLockReadsButCannotWrite) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
    addProduct(7);
    addOriginator(7, 5, 4);
    brelLog_cleanup(1);
    pid_t other = spawn([] {
        if (setgid(65534) != 0 || setuid(65534) != 0) return 20;
        Record record;
        if (brelLogReadCfg(7, 5, &record.cfg) != BRELLOG_OK || record.cfg.debugLevel != 4) return 21;
        if (brelLogWriteCfg(7, 5, &record.cfg) != BRELLOG_READ_ONLY) return 22;
        return brelLogAddJVMPathSetting("/jvm") == BRELLOG_READ_ONLY ? 0 : 23;
    });
    EXPECT_EQ(waitFor(other), 0);
}

}  // namespace
