/* Many threads of one process on one store at once: each reads the shared product's
 * records, enumerates (originators, log sets whole and in pieces, products, all records),
 * looks up names and paths, checks the store, formats status texts, writes its own
 * product's records inside units and call by call, removes some again, reads in snapshots
 * and lets go with brelLog_cleanup now and then. What every thread saw and the store's
 * files at the end must be those of the same work done one thread after another; built
 * with ThreadSanitizer (KYLOG_TSAN), the run must draw no report either. And what belongs
 * to a thread: a unit that ends with its thread, a snapshot that another thread's commit
 * ends, and the lock-out of a thread whose unit could not begin.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "brellog.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 24;
constexpr uint64_t kShared = 1;
constexpr uint64_t kSharedOriginators = 3;
const char *const kSharedLogSets[] = {"a", "b", "c"};

uint64_t ownProduct(int thread) { return 100 + thread; }
std::string ownName(int thread) { return "own" + std::to_string(thread); }
std::string logSetOf(int round) { return "set" + std::to_string(round); }
uint64_t originatorOf(int round) { return round + 1; }
int levelOf(int thread, int round) { return (thread + round) % 7; }

// A record read through the library, released at the end of the scope.
struct Record {
    LogCfg cfg;
    Record() { memset(&cfg, 0, sizeof cfg); }
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
    ~Record() { brelLogFreeCfg(&cfg); }
};

std::string summary(const LogCfg &record) {
    std::ostringstream line;
    if (record.isLogSet) {
        line << "logset " << (record.logSetName ? record.logSetName : "(none)")
             << " file=" << (record.fileName ? record.fileName : "(none)");
    } else {
        line << "originator " << record.originatorId << " debug=" << record.debugLevel;
    }
    return line.str();
}

// One thread's run: the lines of what it saw, and the first thing that was not as it must be.
struct ThreadRun {
    int thread = 0;
    std::vector<std::string> seen;
    std::string fault;
    bool need(bool holds, const std::string &what) {
        if (!holds && fault.empty()) fault = "thread " + std::to_string(thread) + ": " + what;
        return holds;
    }
};

// The shared product never changes: every read of it gives what the set-up wrote.
bool readShared(ThreadRun &run) {
    for (uint64_t originator = 1; originator <= kSharedOriginators; ++originator) {
        Record record;
        int status = brelLogReadCfg(kShared, originator, &record.cfg);
        if (!run.need(status == BRELLOG_OK, "shared originator read: " + std::to_string(status))) return false;
        if (!run.need(record.cfg.debugLevel == static_cast<int>(originator), "shared originator " +
                                                                                   summary(record.cfg)))
            return false;
    }
    for (const char *name : kSharedLogSets) {
        Record record;
        int status = brelLogReadlogsetCfg(kShared, name, &record.cfg);
        if (!run.need(status == BRELLOG_OK, "shared log set read: " + std::to_string(status))) return false;
        if (!run.need(record.cfg.fileName && std::string(record.cfg.fileName) == std::string(name) + ".log",
                      "shared log set " + summary(record.cfg)))
            return false;
    }
    return true;
}

bool enumerateShared(ThreadRun &run) {
    uint64_t ids[16];
    uint64_t count = 0;
    int status = brelLogGetAllOriginators(kShared, ids, 16, &count);
    if (!run.need(status == BRELLOG_OK && count == kSharedOriginators, "shared originators")) return false;
    for (uint64_t i = 0; i < count; ++i) {
        if (!run.need(ids[i] == i + 1, "shared originator id")) return false;
    }
    char *names[16];
    status = brelLogGetAllLogSets(kShared, names, 16, &count);
    if (!run.need(status == BRELLOG_OK && count == 3, "shared log sets")) return false;
    for (uint64_t i = 0; i < count; ++i) {
        if (!run.need(std::string(names[i]) == kSharedLogSets[i], "shared log set name")) return false;
    }
    status = brelLogGetAllProductsEx(ids, 16, &count, names);
    if (!run.need(status == BRELLOG_OK && count == kThreads + 1, "products: " + std::to_string(status))) return false;
    for (uint64_t i = 0; i < count; ++i) {
        std::string expected = ids[i] == kShared ? "shared" : ownName(static_cast<int>(ids[i] - ownProduct(0)));
        if (!run.need(names[i] && expected == names[i], "product name of " + std::to_string(ids[i]))) return false;
    }
    return true;
}

// The thread's own product as every enumeration gives it, into the lines seen.
bool enumerateOwn(ThreadRun &run) {
    uint64_t own = ownProduct(run.thread);
    uint64_t ids[64];
    uint64_t count = 0;
    int status = brelLogGetAllOriginators(own, ids, 64, &count);
    if (!run.need(status == BRELLOG_OK, "own originators: " + std::to_string(status))) return false;
    std::string line = "originators";
    for (uint64_t i = 0; i < count; ++i) line += " " + std::to_string(ids[i]);
    run.seen.push_back(line);

    // In pieces of two, the walk that a listing makes.
    line = "log sets";
    for (uint64_t first = 0;; first += 2) {
        char *names[2];
        status = brelLogGetLogSetsFrom(own, first, names, 2, &count);
        if (!run.need(status == BRELLOG_OK, "own log set piece: " + std::to_string(status))) return false;
        for (uint64_t i = 0; i < count; ++i) line += std::string(" ") + names[i];
        if (count < 2) break;
    }
    run.seen.push_back(line);

    LogCfg *records[64];
    status = brelLogReadProdIDCfg(nullptr, own, 64, records, &count);
    if (!run.need(status == BRELLOG_OK || status == BRELLOG_NO_RECORD, "own records: " + std::to_string(status)))
        return false;
    for (uint64_t i = 0; i < count; ++i) run.seen.push_back(summary(*records[i]));

    // Every product's originators: the thread's own and the shared ones are known; the
    // others belong to threads that are writing meanwhile, and only their owners are checked.
    LogCfg *all[1024];
    status = brelLogReadAllCfg(nullptr, 1024, all, &count);
    if (!run.need(status == BRELLOG_OK, "all records: " + std::to_string(status))) return false;
    line = "all:";
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t product = all[i]->productId;
        if (!run.need(product == kShared || (product >= ownProduct(0) && product < ownProduct(kThreads)),
                      "a record of product " + std::to_string(product)))
            return false;
        if (product == own) line += " " + summary(*all[i]);
        if (product == kShared && !run.need(all[i]->debugLevel == static_cast<int>(all[i]->originatorId),
                                            "shared record " + summary(*all[i])))
            return false;
    }
    run.seen.push_back(line);
    return true;
}

// The store's location, the lookups by name, the paths, the host-wide file and the whole
// store's check, none of which another thread's work changes.
bool lookUp(ThreadRun &run) {
    const char *location = GetBrelLogCfgLoc();
    if (!run.need(location && std::string(location) == getenv("BRELLOG_CONFIG_DIR"), "location")) return false;
    uint64_t id = 0;
    int other = (run.thread + 1) % kThreads;
    int status = brelLogLookUpId(ownName(other).c_str(), BRELLOG_KIND_PRODUCT, &id);
    if (!run.need(status == BRELLOG_OK && id == ownProduct(other), "lookup of " + ownName(other))) return false;
    if (!run.need(brelLogGetIdFromName("nosuch", BRELLOG_KIND_PRODUCT) == BRELLOG_ID_NOT_FOUND, "lookup of nosuch"))
        return false;
    char *path = nullptr;
    status = GetProductCfgPath(location, ownProduct(run.thread), &path);
    bool named = status == BRELLOG_OK && path && std::string(path).find(ownName(run.thread) + ".cfg") != std::string::npos;
    brelLogFree(path);
    if (!run.need(named, "own path: " + std::to_string(status))) return false;
    char *jvm = nullptr;
    status = brelLogGetJVMPathSetting(&jvm);
    free(jvm);
    if (!run.need(status == BRELLOG_NOT_SET, "JVM path: " + std::to_string(status))) return false;
    const BrelLogProblem *problems = nullptr;
    uint64_t count = 0, products = 0;
    status = brelLogCheckStore(&problems, &count, &products);
    return run.need(status == BRELLOG_OK && count == 0 && products == kThreads + 1,
                    "check: " + std::to_string(status) + ", " + std::to_string(count) + " problems");
}

int writeOriginator(uint64_t product, uint64_t originator, int level) {
    Record record;
    int status = brelLogReadCfg(product, originator, &record.cfg);
    if (status != BRELLOG_OK && status != BRELLOG_NO_RECORD) return status;
    status = brelLogCfgSetDebugLevel(&record.cfg, level);
    return status == BRELLOG_OK ? brelLogWriteCfg(product, originator, &record.cfg) : status;
}

int writeLogSet(uint64_t product, const std::string &name) {
    Record record;
    int status = brelLogReadlogsetCfg(product, name.c_str(), &record.cfg);
    if (status != BRELLOG_OK && status != BRELLOG_NO_RECORD) return status;
    status = brelLogCfgSetLogsetFilename(&record.cfg, (name + ".log").c_str());
    if (status != BRELLOG_OK) return status;
    status = brelLogWritelogSetCfg(product, name.c_str(), &record.cfg);
    return status == BRELLOG_LOGSET_STORED ? BRELLOG_OK : status;
}

// A write outside a unit, read again and repeated while it meets another version (41).
int repeated(const std::function<int()> &write) {
    int status = BRELLOG_FILE_CHANGED;
    for (int attempt = 0; attempt < 100 && status == BRELLOG_FILE_CHANGED; ++attempt) status = write();
    return status;
}

// Round by round, a third of the rounds write in a unit, a third call by call, and a third
// remove what the round before the last wrote.
bool change(ThreadRun &run, int round) {
    uint64_t own = ownProduct(run.thread);
    int level = levelOf(run.thread, round);
    std::string name = logSetOf(round);
    int status = BRELLOG_OK;
    switch (round % 3) {
    case 0:
        status = brelLogBeginChanges();
        if (!run.need(status == BRELLOG_OK, "begin: " + std::to_string(status))) return false;
        status = writeOriginator(own, originatorOf(round), level);
        if (status == BRELLOG_OK) status = writeLogSet(own, name);
        if (!run.need(status == BRELLOG_OK, "write in a unit: " + std::to_string(status))) return false;
        status = brelLogCommitChanges();
        return run.need(status == BRELLOG_OK, "commit: " + std::to_string(status));
    case 1:
        status = repeated([&] { return writeOriginator(own, originatorOf(round), level); });
        if (status == BRELLOG_OK) status = repeated([&] { return writeLogSet(own, name); });
        return run.need(status == BRELLOG_OK, "write: " + std::to_string(status));
    default:
        status = brelLogRemoveCfg(own, originatorOf(round - 2));
        if (status == BRELLOG_OK) status = brelLogRemoveLogSetCfg(own, logSetOf(round - 2).c_str());
        return run.need(status == BRELLOG_OK, "removal: " + std::to_string(status));
    }
}

// What the round left of the thread's own product, read in a snapshot: the thread alone
// writes it, so whether or not another thread's commit ended the snapshot, the values are
// the thread's last.
bool readBack(ThreadRun &run, int round) {
    int status = brelLogBeginSnapshot();
    if (!run.need(status == BRELLOG_OK, "begin snapshot: " + std::to_string(status))) return false;
    Record record;
    status = brelLogReadCfg(ownProduct(run.thread), originatorOf(round), &record.cfg);
    bool removed = round % 3 == 2;
    if (!run.need(status == (removed ? BRELLOG_NO_RECORD : BRELLOG_OK), "read back: " + std::to_string(status)))
        return false;
    if (!removed && !run.need(record.cfg.debugLevel == levelOf(run.thread, round), "read back " + summary(record.cfg)))
        return false;
    status = brelLogEndSnapshot();
    return run.need(status == BRELLOG_OK || status == BRELLOG_FILE_CHANGED, "end snapshot: " + std::to_string(status));
}

// The status's text; empty when the catalogue has none.
std::string formatted(BrelLogResHandle catalogue, int status, ...) {
    char *text = nullptr;
    va_list none;
    va_start(none, status);
    int done = brelLogResFormatMessage3(catalogue, "brellog", "errorcodes", status, "", &text, none);
    va_end(none);
    std::string line = done == BRELLOG_OK && text ? text : "";
    brelLogResFreeErrorMessage(text);
    return line;
}

// The library's texts of a few statuses, from the catalogue beside the program, which a
// thread opens and closes for itself.
bool readTexts(ThreadRun &run) {
    char program[4096];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (!run.need(length > 0, "the program's path")) return false;
    program[length] = '\0';
    BrelLogResHandle catalogue = nullptr;
    int status = brelLogResOpenULResourceBundle(nullptr, program, &catalogue);
    if (!run.need(status == BRELLOG_OK, "catalogue: " + std::to_string(status))) return false;
    for (int code : {BRELLOG_STORE_LOCKED, BRELLOG_FILE_CHANGED, BRELLOG_NO_PRODUCT}) {
        std::string text = formatted(catalogue, code);
        if (!run.need(!text.empty(), "no text of " + std::to_string(code))) return false;
        run.seen.push_back("text " + std::to_string(code) + " " + text);
    }
    if (!run.need(brelLogResCloseResourceBundle(catalogue) == BRELLOG_OK, "catalogue closed")) return false;
    // The texts and the version that the library holds for the whole process, made at the
    // first thread's first asking.
    for (int code : {BRELLOG_STORE_LOCKED, 999}) {
        const char *text = brelLogStatusText(code);
        if (!run.need(text && *text, "no status text of " + std::to_string(code))) return false;
        run.seen.push_back("status text " + std::to_string(code) + " " + text);
    }
    return run.need(std::string(brelLogVersion()) == std::to_string(BRELLOG_VERSION_MAJOR) + "." +
                                                         std::to_string(BRELLOG_VERSION_MINOR) + "." +
                                                         std::to_string(BRELLOG_VERSION_PATCH),
                    "version");
}

void work(ThreadRun &run) {
    for (int round = 0; round < kRounds; ++round) {
        run.seen.push_back("round " + std::to_string(round));
        if (round % 8 == 0 && !readTexts(run)) return;
        if (!readShared(run) || !enumerateShared(run) || !enumerateOwn(run) || !lookUp(run) || !change(run, round) ||
            !readBack(run, round))
            return;
        // A text the library keeps for the whole process, asked by every thread.
        const char *facility = facilityToStr(900 + round);
        if (!run.need(facility && std::string(facility) == "unknown (" + std::to_string(900 + round) + ")",
                      "facility text"))
            return;
        if (round % 4 == 1) brelLog_cleanup(0);
    }
    run.seen.push_back("end");
    // Half the threads end holding what the last rounds handed out: their exit lets go of it.
    if (run.thread % 2 == 0) brelLog_cleanup(0);
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/brellog-threads-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        unsetenv("BRELLOG_LOCK_TIMEOUT");
    }
    void TearDown() override {
        brelLog_cleanup(0);
        nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    // A fresh store in the folder named: the shared product with its records, and each
    // thread's product, registered but without records.
    void makeStore(const std::string &name) {
        brelLog_cleanup(0);
        folder_ = root_ + "/" + name;
        ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
        setenv("BRELLOG_CONFIG_DIR", (folder_ + "/store").c_str(), 1);
        ASSERT_EQ(brelLogAddProductCfg(kShared, "shared", (folder_ + "/shared.cfg").c_str()), BRELLOG_OK);
        for (uint64_t originator = 1; originator <= kSharedOriginators; ++originator)
            ASSERT_EQ(writeOriginator(kShared, originator, static_cast<int>(originator)), BRELLOG_OK);
        for (const char *logSet : kSharedLogSets) ASSERT_EQ(writeLogSet(kShared, logSet), BRELLOG_OK);
        for (int thread = 0; thread < kThreads; ++thread) {
            std::string path = folder_ + "/" + ownName(thread) + ".cfg";
            ASSERT_EQ(brelLogAddProductCfg(ownProduct(thread), ownName(thread).c_str(), path.c_str()), BRELLOG_OK);
        }
        brelLog_cleanup(0);
    }

    // Every file of the store and of the products, by name, with the store's folder named
    // alike in each run.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> found;
        for (const std::string &name : {std::string("store/products.cfg"), std::string("store/host.cfg"),
                                        std::string("shared.cfg")})
            found[name] = slurp(folder_ + "/" + name);
        for (int thread = 0; thread < kThreads; ++thread) {
            std::string name = ownName(thread) + ".cfg";
            found[name] = slurp(folder_ + "/" + name);
        }
        for (auto &[name, content] : found) {
            for (size_t at; (at = content.find(folder_)) != std::string::npos;) content.replace(at, folder_.size(), "<folder>");
        }
        return found;
    }

    static std::string slurp(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::string root_;
    std::string folder_;
};

TEST_F(ThreadsTest, ManyThreadsSeeAndLeaveWhatTheSameWorkDoesOneThreadAfterAnother) {
    // Serially: each thread's work in a thread of its own, one after another.
    ASSERT_NO_FATAL_FAILURE(makeStore("serial"));
    std::vector<ThreadRun> serial(kThreads);
    for (int thread = 0; thread < kThreads; ++thread) {
        serial[thread].thread = thread;
        std::thread([&run = serial[thread]] { work(run); }).join();
        ASSERT_EQ(serial[thread].fault, "");
    }
    brelLog_cleanup(0);
    std::map<std::string, std::string> serialFiles = files();
    ASSERT_NE(serialFiles["own0.cfg"], "");

    // The same work, all threads at once.
    ASSERT_NO_FATAL_FAILURE(makeStore("threads"));
    std::vector<ThreadRun> parallel(kThreads);
    std::vector<std::thread> running;
    for (int thread = 0; thread < kThreads; ++thread) {
        parallel[thread].thread = thread;
        running.emplace_back([&run = parallel[thread]] { work(run); });
    }
    for (std::thread &thread : running) thread.join();
    for (const ThreadRun &run : parallel) {
        EXPECT_EQ(run.fault, "");
        EXPECT_EQ(run.seen, serial[run.thread].seen) << "thread " << run.thread;
    }
    brelLog_cleanup(0);
    EXPECT_EQ(files(), serialFiles);
}

// A thread that ends in the middle of its unit: the unit ends unwritten, the thread's
// hold on the library and the store's lock go with it, and the other threads and another
// process write at once.
TEST_F(ThreadsTest, AThreadThatEndsInItsUnitLeavesNothingWrittenAndHoldsNoOne) {
    ASSERT_NO_FATAL_FAILURE(makeStore("ended"));
    int began = -1;
    int wrote = -1;
    std::thread([&] {
        began = brelLogBeginChanges();
        wrote = writeOriginator(ownProduct(0), 9, 4);
    }).join();
    ASSERT_EQ(began, BRELLOG_OK);
    ASSERT_EQ(wrote, BRELLOG_OK);
    Record left;
    EXPECT_EQ(brelLogReadCfg(ownProduct(0), 9, &left.cfg), BRELLOG_NO_RECORD);

    setenv("BRELLOG_LOCK_TIMEOUT", "0", 1);
    pid_t child = fork();
    if (child == 0) _exit(writeOriginator(ownProduct(1), 9, 5));
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == BRELLOG_OK) << status;
    EXPECT_EQ(writeOriginator(ownProduct(0), 9, 6), BRELLOG_OK);

    brelLog_cleanup(0);
    Record mine, childs;
    ASSERT_EQ(brelLogReadCfg(ownProduct(0), 9, &mine.cfg), BRELLOG_OK);
    EXPECT_EQ(mine.cfg.debugLevel, 6);
    ASSERT_EQ(brelLogReadCfg(ownProduct(1), 9, &childs.cfg), BRELLOG_OK);
    EXPECT_EQ(childs.cfg.debugLevel, 5);
}

// Why a call failed is its thread's: another thread's calls, failed or not, neither clear
// nor replace it.
TEST_F(ThreadsTest, AThreadsLastFailureIsItsOwn) {
    ASSERT_NO_FATAL_FAILURE(makeStore("failures"));
    std::string mine = folder_ + "/" + ownName(0) + ".cfg", others = folder_ + "/" + ownName(1) + ".cfg";
    std::ofstream(mine) << "[originator 9]\nnot a key line\n";
    std::ofstream(others) << "[originator 9]\nDebugLevel = 1\nnot a key line\n";
    Record record;
    ASSERT_EQ(brelLogReadCfg(ownProduct(0), 9, &record.cfg), BRELLOG_CORRUPT_FILE);
    int read = -1, said = -1, failed = -1;
    int reason = -1, failedReason = -1;
    std::string path = "unset", failedPath = "unset";
    std::thread([&] {
        Record shared, damaged;
        read = brelLogReadCfg(kShared, 1, &shared.cfg);
        const char *about = nullptr;
        uint64_t detail = 0;
        said = brelLogLastFailure(&about, &reason, &detail);
        path = about ? about : "(none)";
        failed = brelLogReadCfg(ownProduct(1), 9, &damaged.cfg);
        brelLogLastFailure(&about, &failedReason, &detail);
        failedPath = about ? about : "(none)";
        brelLog_cleanup(0);
    }).join();
    EXPECT_EQ(read, BRELLOG_OK);
    EXPECT_EQ(said, BRELLOG_OK);
    EXPECT_EQ(reason, BRELLOG_REASON_NONE) << "another thread's failure is not this one's";
    EXPECT_EQ(path, "(none)");
    EXPECT_EQ(failed, BRELLOG_CORRUPT_FILE);
    EXPECT_EQ(failedReason, BRELLOG_REASON_DAMAGED);
    EXPECT_EQ(failedPath, others);

    const char *about = nullptr;
    int own = -1;
    uint64_t line = 0;
    ASSERT_EQ(brelLogLastFailure(&about, &own, &line), BRELLOG_OK);
    ASSERT_NE(about, nullptr) << "cleared by another thread's calls";
    EXPECT_EQ(std::string(about), mine);
    EXPECT_EQ(own, BRELLOG_REASON_DAMAGED);
    EXPECT_EQ(line, 2u) << "replaced by another thread's failure";
}

// A snapshot is its thread's: another thread's commit in the same process ends it as one
// of another process does, and the thread's next snapshot reads the new state.
TEST_F(ThreadsTest, AnotherThreadsCommitEndsASnapshot) {
    ASSERT_NO_FATAL_FAILURE(makeStore("snapshot"));
    ASSERT_EQ(writeOriginator(ownProduct(0), 9, 1), BRELLOG_OK);
    ASSERT_EQ(brelLogBeginSnapshot(), BRELLOG_OK);
    Record before;
    ASSERT_EQ(brelLogReadCfg(ownProduct(0), 9, &before.cfg), BRELLOG_OK);
    int wrote = -1, inOwnSnapshot = -1;
    std::thread([&] {
        wrote = writeOriginator(ownProduct(0), 9, 2);
        // The main thread's open snapshot is no second beginning for this one.
        inOwnSnapshot = brelLogBeginSnapshot();
        brelLog_cleanup(0);
    }).join();
    ASSERT_EQ(wrote, BRELLOG_OK);
    EXPECT_EQ(inOwnSnapshot, BRELLOG_OK);
    EXPECT_EQ(brelLogEndSnapshot(), BRELLOG_FILE_CHANGED);
    ASSERT_EQ(brelLogBeginSnapshot(), BRELLOG_OK);
    Record after;
    ASSERT_EQ(brelLogReadCfg(ownProduct(0), 9, &after.cfg), BRELLOG_OK);
    EXPECT_EQ(brelLogEndSnapshot(), BRELLOG_OK);
    EXPECT_EQ(before.cfg.debugLevel, 1);
    EXPECT_EQ(after.cfg.debugLevel, 2);
}

// A unit that could not begin shuts its own thread out of changes until that thread's
// cleanup, and no other thread: another thread writes as soon as the store is free.
TEST_F(ThreadsTest, AUnitThatCouldNotBeginShutsOutItsOwnThreadAlone) {
    ASSERT_NO_FATAL_FAILURE(makeStore("shut"));
    setenv("BRELLOG_LOCK_TIMEOUT", "0", 1);
    int held = open((folder_ + "/store/store.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);  // as another process would: a lock of its own
    int began = -1, whileShut = -1, afterCleanup = -1;
    std::mutex step;
    std::condition_variable stepped;
    int stage = 0;
    auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> lock(step);
        stepped.wait(lock, [&] { return stage == wanted; });
    };
    auto advance = [&] {
        std::lock_guard<std::mutex> lock(step);
        ++stage;
        stepped.notify_all();
    };
    std::thread shut([&] {
        began = brelLogBeginChanges();
        advance();
        waitFor(2);
        whileShut = writeOriginator(ownProduct(0), 9, 1);
        brelLog_cleanup(0);
        afterCleanup = writeOriginator(ownProduct(0), 9, 2);
        brelLog_cleanup(0);
    });
    waitFor(1);
    close(held);
    EXPECT_EQ(writeOriginator(ownProduct(1), 9, 3), BRELLOG_OK) << "another thread of the process";
    advance();
    shut.join();
    EXPECT_EQ(began, BRELLOG_STORE_LOCKED);
    EXPECT_EQ(whileShut, BRELLOG_STORE_LOCKED) << "the thread stays shut out until its cleanup";
    EXPECT_EQ(afterCleanup, BRELLOG_OK);
}

}  // namespace
