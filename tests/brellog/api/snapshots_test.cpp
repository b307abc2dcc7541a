/* Snapshots against other processes' commits: a reader that walks the whole store (the
 * registry, every product's record, the host-wide file) in snapshots while writers commit
 * units that change all of them together never has a snapshot accepted that mixes two
 * commits, and sees many; the mark of a commit in progress holds a reader back only while
 * its writer lives, and the next holder of the lock clears what a killed one left.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace {

constexpr uint64_t kProducts = 3;

class SnapshotTest : public StoreTest {
protected:
    std::string lockFile() const { return store_ + "/store.lock"; }
    long lockNanoseconds() const {
        struct stat info;
        return stat(lockFile().c_str(), &info) == 0 ? info.st_mtim.tv_nsec : -1;
    }
    void markLockFile(long nanoseconds) const {
        struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr), nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, lockFile().c_str(), times, 0), 0);
    }
    static int waitFor(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

std::string generationText(int generation) { return "/gen/" + std::to_string(generation); }

// The generation that the store's files hold: the first product's names.
int currentGeneration() {
    uint64_t ids[8];
    char *names[8];
    uint64_t count = 0;
    if (brelLogGetAllProductsEx(ids, 8, &count, names) != BRELLOG_OK) return -1;
    for (uint64_t i = 0; i < count; ++i) {
        if (ids[i] == 1 && names[i]) return atoi(names[i] + 3);
    }
    return -1;
}

// One unit that writes the next generation into every file of the store: the first
// product's names in the registry, each product's originator 1 and the host-wide JVM path.
// The generation before is read under the unit's lock, so another writer's unit cannot
// come between; none before is generation 0.
int commitNextGeneration(const std::string &root) {
    int status = brelLogBeginChanges();
    if (status != BRELLOG_OK) return status;
    int generation = currentGeneration() + 1;
    std::string names = "gen" + std::to_string(generation);
    std::string path = root + "/product1.cfg";
    status = brelLogAddProductCfg(1, names.c_str(), path.c_str());
    for (uint64_t product = 1; status == BRELLOG_OK && product <= kProducts; ++product) {
        Record record;
        brelLogReadCfg(product, 1, &record.cfg);
        status = brelLogCfgSetDirectory(&record.cfg, generationText(generation).c_str(), nullptr);
        if (status == BRELLOG_OK) status = brelLogWriteCfg(product, 1, &record.cfg);
    }
    if (status == BRELLOG_OK) status = brelLogAddJVMPathSetting(generationText(generation).c_str());
    int committed = brelLogCommitChanges();
    return status != BRELLOG_OK ? status : committed;
}

// What one walk over the whole store read of the generations; a failed read counts as one
// that the snapshot refuses.
struct Walk {
    std::set<std::string> seen;
    bool readFailed = false;
};

// The reader works a little on each file before it reads the next, as a reader that
// builds its state from the store does, so that commits land in the middle of its walks.
void workOnWhatWasRead() { usleep(300); }

Walk walkStore() {
    Walk walk;
    uint64_t ids[8];
    char *names[8];
    uint64_t count = 0;
    if (brelLogGetAllProductsEx(ids, 8, &count, names) != BRELLOG_OK) walk.readFailed = true;
    for (uint64_t i = 0; !walk.readFailed && i < count; ++i) {
        if (ids[i] == 1 && names[i]) walk.seen.insert("/gen/" + std::string(names[i] + 3));
    }
    for (uint64_t product = 1; product <= kProducts; ++product) {
        workOnWhatWasRead();
        Record record;
        if (brelLogReadCfg(product, 1, &record.cfg) != BRELLOG_OK) walk.readFailed = true;
        walk.seen.insert(record.cfg.logDirectory);
    }
    workOnWhatWasRead();
    char *jvm = nullptr;
    if (brelLogGetJVMPathSetting(&jvm) != BRELLOG_OK) walk.readFailed = true;
    walk.seen.insert(jvm ? jvm : "");
    free(jvm);
    return walk;
}

// Writers that commit one generation after another, each resting a little between its
// units, until the stop pipe closes (or they have written their most).
class Writers {
public:
    Writers(int count, const std::string &root) {
        int stop[2];
        if (pipe(stop) != 0) return;
        for (int i = 0; i < count; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                close(stop[1]);
                _exit(commitUntilStopped(root, stop[0]));
            }
            pids_.push_back(pid);
        }
        close(stop[0]);
        stop_ = stop[1];
    }
    // Tells the writers to stop; true when each ended well.
    bool stop() {
        close(stop_);
        bool well = !pids_.empty();
        for (pid_t pid : pids_) {
            int status = 0;
            well = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && well;
        }
        return well;
    }

private:
    static int commitUntilStopped(const std::string &root, int stop) {
        for (int unit = 0; unit < 5000; ++unit) {
            struct pollfd told = {stop, POLLIN, 0};
            if (poll(&told, 1, 0) > 0) break;
            if (commitNextGeneration(root) != BRELLOG_OK) return 1;
            usleep(2000);
        }
        brelLog_cleanup(0);
        return 0;
    }
    std::vector<pid_t> pids_;
    int stop_ = -1;
};

// Two writers commit a generation after another while this process walks the store in
// snapshots, until it has had several snapshots accepted and several refused (commits that
// landed during a walk). Every snapshot that its end accepts holds one generation in all
// five places; once the writers are gone, the next is accepted and holds the last.
TEST_F(SnapshotTest, AReaderNeverHasASnapshotAcceptedThatMixesCommits) {
    addProduct(1, "gen0");
    for (uint64_t product = 2; product <= kProducts; ++product) addProduct(product);
    ASSERT_EQ(commitNextGeneration(root_), BRELLOG_OK);
    brelLog_cleanup(0);
    std::set<std::string> accepted;
    int refused = 0;
    std::string mixed;
    Writers writers(2, root_);
    for (int walks = 0; walks < 20000 && (accepted.size() < 5 || refused < 5); ++walks) {
        ASSERT_EQ(brelLogBeginSnapshot(), BRELLOG_OK);
        Walk walk = walkStore();
        int ended = brelLogEndSnapshot();
        ASSERT_TRUE(ended == BRELLOG_OK || ended == BRELLOG_FILE_CHANGED) << ended;
        if (ended != BRELLOG_OK || walk.readFailed) {
            ++refused;
        } else if (walk.seen.size() != 1) {
            for (const std::string &generation : walk.seen) mixed += generation + " ";
            break;
        } else {
            accepted.insert(*walk.seen.begin());
        }
    }
    ASSERT_TRUE(writers.stop());
    EXPECT_EQ(mixed, "") << "a snapshot accepted with the generations of several commits";
    EXPECT_GE(accepted.size(), 5u) << "snapshots refused: " << refused;
    EXPECT_GE(refused, 5) << "generations accepted: " << accepted.size();

    ASSERT_EQ(brelLogBeginSnapshot(), BRELLOG_OK);
    Walk last = walkStore();
    ASSERT_EQ(brelLogEndSnapshot(), BRELLOG_OK);
    ASSERT_FALSE(last.readFailed);
    ASSERT_EQ(last.seen.size(), 1u);
    ASSERT_EQ(brelLogBeginChanges(), BRELLOG_OK);
    int final = currentGeneration();
    EXPECT_EQ(brelLogCommitChanges(), BRELLOG_OK);
    EXPECT_EQ(*last.seen.begin(), generationText(final));
}

// The odd mark of a commit in progress holds a reader back while a live writer holds the
// lock (with no time to wait: 24); left by a writer killed with the lock held, it holds no
// one back, and the next holder of the lock makes it even again.
TEST_F(SnapshotTest, TheMarkOfAKilledWritersCommitHoldsNoReaderBackAndTheNextHolderClearsIt) {
    addProduct(7);
    addOriginator(7, 1);
    brelLog_cleanup(0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t writer = fork();
    if (writer == 0) {
        // Holds the lock as a commit does, and is killed there.
        close(ready[0]);
        char done = brelLogBeginChanges() == BRELLOG_OK ? 'y' : 'n';
        if (write(ready[1], &done, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    ASSERT_EQ(done, 'y');
    ASSERT_NO_FATAL_FAILURE(markLockFile(123456789));
    setenv("BRELLOG_LOCK_TIMEOUT", "0", 1);

    struct Case {
        const char *state;
        bool killFirst;
        int begins;
    };
    for (const Case &c : {Case{"odd, its writer alive", false, BRELLOG_STORE_LOCKED},
                          Case{"odd, its writer killed", true, BRELLOG_OK}}) {
        if (c.killFirst) {
            ASSERT_EQ(kill(writer, SIGKILL), 0);
            ASSERT_EQ(waitFor(writer), 128 + SIGKILL);
        }
        ASSERT_EQ(lockNanoseconds(), 123456789) << c.state;
        EXPECT_EQ(brelLogBeginSnapshot(), c.begins) << c.state;
        if (c.begins != BRELLOG_OK) continue;
        Record record;
        EXPECT_EQ(brelLogReadCfg(7, 1, &record.cfg), BRELLOG_OK) << c.state;
        EXPECT_EQ(record.cfg.debugLevel, 3) << c.state;
        EXPECT_EQ(brelLogEndSnapshot(), BRELLOG_OK) << c.state;
    }
    ASSERT_EQ(brelLogBeginChanges(), BRELLOG_OK);
    EXPECT_EQ(lockNanoseconds() % 2, 0) << "the next holder clears the mark";
    EXPECT_EQ(brelLogCommitChanges(), BRELLOG_OK);
    ASSERT_EQ(brelLogBeginSnapshot(), BRELLOG_OK);
    EXPECT_EQ(brelLogEndSnapshot(), BRELLOG_OK);
}

}  // namespace
