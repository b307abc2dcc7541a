/* Readers and the tool: how many record reads a second 1, 8 and 64 threads of one process
 * make together (the library runs calls one at a time, so more threads buy no more reads),
 * and what a reader costs the tool's edits: the tool's wall time for one edit alone, beside
 * its time while another process holds what it read without cleanup, and while another
 * process reads in a loop; runs alternated, medians reported. The tool runs with a lock
 * timeout of 0, so that a reader that held it back would make its edit fail.
 * Usage: threads_bench [seconds per thread count (default 2)] [pairs (default 41)]
 * Run by hand, never by ctest.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "brellog.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kProduct = 10;
constexpr int kOriginators = 20;

int removeEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

int writeLevel(uint64_t originator, int level) {
    LogCfg record;
    brelLogReadCfg(kProduct, originator, &record);
    brelLogCfgSetDebugLevel(&record, level);
    int status = brelLogWriteCfg(kProduct, originator, &record);
    brelLogFreeCfg(&record);
    return status;
}

// A temporary store with one product of kOriginators originators.
class Store {
public:
    Store() {
        char pattern[] = "/tmp/brellog-threads-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("BRELLOG_CONFIG_DIR", (root_ + "/store").c_str(), 1);
        brelLog_cleanup(0);
        brelLogAddProductCfg(kProduct, "bench", (root_ + "/bench.cfg").c_str());
        for (int o = 1; o <= kOriginators; ++o) writeLevel(o, o % 7);
        brelLog_cleanup(0);
        sync();
    }
    ~Store() {
        brelLog_cleanup(0);
        nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string root_;
};

// Reads a second by threads of this process reading records in a loop for the time given.
double readsPerSecond(int threads, double seconds) {
    std::atomic<bool> go{false}, stop{false};
    std::vector<unsigned long long> counts(threads, 0);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            unsigned long long done = 0;
            for (uint64_t o = 1 + t % kOriginators; !stop.load(std::memory_order_relaxed); o = o % kOriginators + 1) {
                LogCfg record;
                if (brelLogReadCfg(kProduct, o, &record) == BRELLOG_OK) ++done;
                brelLogFreeCfg(&record);
            }
            counts[t] = done;
            brelLog_cleanup(0);
        });
    }
    auto start = Clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread &thread : running) thread.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    unsigned long long total = 0;
    for (unsigned long long count : counts) total += count;
    return total / elapsed;
}

// A reader in another process: it reads once and then holds what it read (idle), or reads
// in a loop; it never calls brelLog_cleanup. Killed at the end.
pid_t startReader(bool loop) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (uint64_t o = 1;; o = o % kOriginators + 1) {
        LogCfg record;
        brelLogReadCfg(kProduct, o, &record);
        brelLogFreeCfg(&record);
        if (!loop) pause();
    }
}

void stopReader(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The tool's wall time for one edit, in milliseconds; negative when it failed.
double toolEdit(const std::string &tool, int level) {
    std::string setting = "DebugLevel=" + std::to_string(level);
    const char *argv[] = {tool.c_str(), "--add", "-p", "10", "-o", "5", "-s", setting.c_str(), "-q", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    pid_t pid = -1;
    int failed = posix_spawn(&pid, tool.c_str(), &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string firstLine(const char *path, const char *prefix) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) return line.substr(line.find(':') + 2);
    }
    return "?";
}

std::string load() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char **argv) {
    double seconds = argc > 1 ? atof(argv[1]) : 2;
    int pairs = argc > 2 ? atoi(argv[2]) : 41;
    printf("machine: %s, %u cores; load average %s\n", firstLine("/proc/cpuinfo", "model name").c_str(),
           std::thread::hardware_concurrency(), load().c_str());
    Store store;

    printf("\nreads of a record (brelLogReadCfg), %g s each\n", seconds);
    printf("%8s %14s %10s\n", "threads", "calls/s", "ratio");
    double one = 0;
    for (int threads : {1, 8, 64}) {
        double rate = readsPerSecond(threads, seconds);
        if (threads == 1) one = rate;
        printf("%8d %14.0f %10.2f\n", threads, rate, rate / one);
    }

    std::string tool = KYLOGCFG_BINARY;
    // The tool may not wait for the lock at all: an edit that a reader held back fails.
    setenv("BRELLOG_LOCK_TIMEOUT", "0", 1);
    printf("\nthe tool's edit (BRELLOG_LOCK_TIMEOUT=0 %s --add -p 10 -o 5 -s DebugLevel=N), %d runs of each, "
           "alternated\n",
           tool.c_str(), pairs);
    std::vector<double> alone, idle, busy;
    int failures = 0;
    for (int i = 0; i < pairs; ++i) {
        double ms = toolEdit(tool, i % 7);
        failures += ms < 0;
        alone.push_back(ms);
        pid_t reader = startReader(false);
        usleep(20000);  // so that it has read before the tool starts
        ms = toolEdit(tool, (i + 1) % 7);
        failures += ms < 0;
        idle.push_back(ms);
        stopReader(reader);
        reader = startReader(true);
        usleep(20000);
        ms = toolEdit(tool, (i + 2) % 7);
        failures += ms < 0;
        busy.push_back(ms);
        stopReader(reader);
    }
    printf("%-44s %10s\n", "", "median ms");
    printf("%-44s %10.2f\n", "alone", median(alone));
    printf("%-44s %10.2f\n", "beside a reader that read and holds it", median(idle));
    printf("%-44s %10.2f\n", "beside a reader that reads in a loop", median(busy));
    printf("failed runs: %d; load average at the end %s\n", failures, load().c_str());
    return failures == 0 ? 0 : 1;
}
