/* End-to-end harness: temporary stores pointed at the test catalogue, and runs of
 * the real kylogcfg binary with its standard output and standard error captured.
 * SPDX-License-Identifier: MIT */
#include "harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "brellog.h"

extern char **environ;

namespace e2e {

const char *const binary = KYLOGCFG_BINARY;
const char *const library = KYLOGCFG_LIBRARY;
const char *const testCatalogue = TEST_CATALOGUE_DIR;
const char *const craftedCatalogue = CRAFTED_CATALOGUE_DIR;
const char *const realCatalogue = REAL_CATALOGUE_DIR;

namespace {

// mkdtemp overwrites the six X's in place, so pattern has to be a writable buffer and afterwards
// holds the real name. The folder is made with mode 0700, which is why readable() widens the one
// it gets from here.
std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kylogcfg-e2e-XXXXXX").string();
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The library call runs in this process, so it must see the store and then let go of its lock.
void pointStoreAtTestCatalogue(const std::string &dir) {
    // The variable stays set in the test process from here on; environmentFor puts each store's
    // own folder in its place for the programs that spawn starts.
    setenv("BRELLOG_CONFIG_DIR", dir.c_str(), 1);
    int result = brelLogCfgSetToolsResDir(testCatalogue);
    // The cleanup comes before the check of result, so it also happens when the call failed and
    // the throw leaves the function.
    brelLog_cleanup(1);
    if (result != BRELLOG_OK) throw std::runtime_error("cannot set the test catalogue: " + std::to_string(result));
}

// Compares up to and including the '=', so LANG=x does not match LANGUAGE=y. The assignment must
// contain a '=': without one, npos + 1 is 0, two empty prefixes are compared, and every entry
// matches.
bool sameName(const std::string &entry, const std::string &assignment) {
    size_t equals = assignment.find('=');
    return entry.compare(0, equals + 1, assignment, 0, equals + 1) == 0;
}

// Builds the environment in two steps: wanted is extra plus the defaults it does not name, and
// then the inherited variables are copied except those that wanted replaces. With extra
// {"LC_ALL=zh_CN.EUC"}, an inherited LC_ALL is dropped, LANG=C.UTF-8 is added, and the caller's
// LC_ALL decides the language.
std::vector<std::string> environmentFor(const std::string &dir, const std::vector<std::string> &extra) {
    // A caller's own assignment wins over the store's defaults.
    std::vector<std::string> wanted = extra;
    for (const std::string &fallback : {"BRELLOG_CONFIG_DIR=" + dir, std::string("LANG=C.UTF-8")}) {
        bool given = false;
        for (const std::string &assignment : extra) given = given || sameName(assignment, fallback);
        if (!given) wanted.push_back(fallback);
    }
    std::vector<std::string> env;
    for (char **entry = environ; *entry; ++entry) {
        std::string current = *entry;
        // Every LC_ variable goes, so that the language is LANG's (or the caller's) alone.
        bool replaced = current.rfind("LC_", 0) == 0;
        for (const std::string &assignment : wanted) replaced = replaced || sameName(current, assignment);
        if (!replaced) env.push_back(current);
    }
    // The LC_ filter above sees inherited entries alone; adding wanted after it is what lets a
    // caller's own LC_ assignment through.
    env.insert(env.end(), wanted.begin(), wanted.end());
    return env;
}

// The pointers lead into the strings of words, so words must outlive the list and stay unmodified
// while it is in use. The closing null is the end mark that posix_spawnp expects; an empty word
// still counts as an argument.
std::vector<char *> pointers(std::vector<std::string> &words) {
    std::vector<char *> list;
    for (std::string &word : words) list.push_back(&word[0]);
    list.push_back(nullptr);
    return list;
}

int waitFor(pid_t pid) {
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    // A death by signal is reported as a shell does it: SIGKILL, number 9, gives 137.
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// The words that run a program as nobody.
const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

// Spawns program (after the words of prefix) with stdout on outFd and stderr on errFd;
// returns its pid.
pid_t spawn(const std::string &dir, const std::vector<std::string> &prefix, const std::string &program,
            const std::vector<std::string> &args, const std::vector<std::string> &extraEnv, int outFd, int errFd) {
    // With a prefix, its first word is the program that is started and looked up in PATH; program
    // and args are then merely arguments to it.
    std::vector<std::string> argv = prefix;
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = environmentFor(dir, extraEnv);
    std::vector<char *> argvp = pointers(argv), envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicates on 1 and 2 do not inherit close-on-exec, so they survive into the program
    // while the descriptors they were made from close there.
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    // posix_spawnp returns the error number instead of setting errno, so any nonzero value means
    // that no child was started.
    int failed = posix_spawnp(&pid, argvp[0], &actions, nullptr, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error(std::string("cannot start ") + argv[0]);
    return pid;
}

// Close-on-exec keeps a program started by another thread at the same moment from inheriting this
// run's files.
int openScratch(const std::string &path) { return open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }

}  // namespace

Store::Store(bool withTestCatalogue) : root_(makeTempDir()), dir_(root_ + "/store") {
    std::filesystem::create_directories(root_ + "/files");
    if (withTestCatalogue) pointStoreAtTestCatalogue(dir_);
}

// remove_all is given an error code so that a failed removal cannot throw out of the destructor.
// readable_ is a separate folder outside root_, and is empty unless readable() was called.
Store::~Store() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    if (!readable_.empty()) std::filesystem::remove_all(readable_, ignored);
}

// Copies path to the same place below a second temporary folder: /a/b/tool becomes
// <readable_>/a/b/tool. Files copied one by one thus keep their positions relative to each other,
// which runAsNobody needs for the binary, the library and the catalogue. A path already copied is
// returned as it is, without refreshing it from its source.
std::string Store::readable(const std::string &path) const {
    namespace fs = std::filesystem;
    if (readable_.empty()) {
        readable_ = makeTempDir();
        fs::permissions(readable_, fs::perms(0755));
    }
    fs::path copy = fs::path(readable_) / fs::path(path).relative_path();
    if (fs::exists(copy)) return copy.string();
    // The folders on the way are made 0755 whatever the umask, as the copies are given.
    fs::path made = readable_;
    for (const fs::path &part : copy.parent_path().lexically_relative(readable_)) {
        made /= part;
        // create_directory returns false for a folder that exists already, so only newly made ones
        // have their permissions set.
        if (fs::create_directory(made)) fs::permissions(made, fs::perms(0755));
    }
    fs::copy(path, copy, fs::copy_options::recursive);
    auto letRead = [](const fs::path &entry) {
        // A folder also needs the execute bit to be entered. Files get read permission alone,
        // added to the mode they were copied with, so a program's execute bits remain.
        fs::perms reach = fs::is_directory(entry) ? fs::perms::group_exec | fs::perms::others_exec : fs::perms::none;
        fs::permissions(entry, fs::perms::group_read | fs::perms::others_read | reach, fs::perm_options::add);
    };
    letRead(copy);
    if (fs::is_directory(copy)) {
        // The iterator does not yield the folder it starts from, hence the separate letRead(copy)
        // before it.
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(copy)) letRead(entry.path());
    }
    return copy.string();
}

std::string Store::path(const std::string &name) const { return root_ + "/files/" + name; }

Result Store::run(const std::vector<std::string> &args, const std::vector<std::string> &env) const {
    return runWith({}, binary, args, env);
}

Result Store::runProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::vector<std::string> &env) const {
    return runWith({}, program, args, env);
}

Result Store::runAsNobody(const std::vector<std::string> &args, const std::vector<std::string> &env) const {
    // Called for the copies they make; the returned paths are not needed.
    readable(library);
    readable(realCatalogue);
    return runWith(kAsNobody, readable(binary), args, env);
}

// The binary and args follow the prefix as plain words. After {"sh", "-c", script} the binary is
// therefore $0 and args are "$@" within the script.
Result Store::runUnder(const std::vector<std::string> &prefix, const std::vector<std::string> &args,
                       const std::vector<std::string> &env) const {
    return runWith(prefix, binary, args, env);
}

Result Store::runWith(const std::vector<std::string> &prefix, const std::string &program,
                      const std::vector<std::string> &args, const std::vector<std::string> &env) const {
    // Files of this run's own, so that runs from several threads at once keep theirs apart.
    static std::atomic<unsigned> runs{0};
    std::string run = std::to_string(runs++);
    std::string outPath = root_ + "/stdout." + run, errPath = root_ + "/stderr." + run;
    int outFd = openScratch(outPath), errFd = openScratch(errPath);
    pid_t pid = spawn(dir_, prefix, program, args, env, outFd, errFd);
    close(outFd);
    close(errFd);
    Result result;
    // The output is read only after the program has ended, when both files are complete.
    result.status = waitFor(pid);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

// There is no O_CREAT, so outPath must exist already. What the program prints goes there and
// result.out stays empty; stderr has a fixed name here, so calls on one store must not overlap.
Result Store::runWithOutputTo(const std::string &outPath, const std::vector<std::string> &args) const {
    std::string errPath = root_ + "/stderr";
    int outFd = open(outPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (outFd < 0) throw std::runtime_error("cannot open " + outPath);
    int errFd = openScratch(errPath);
    pid_t pid = spawn(dir_, {}, binary, args, {}, outFd, errFd);
    close(outFd);
    close(errFd);
    Result result;
    result.status = waitFor(pid);
    result.err = readFile(errPath);
    return result;
}

Result Store::runPiped(const std::vector<std::string> &args) const {
    std::string errPath = root_ + "/stderr";
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    int errFd = openScratch(errPath);
    pid_t pid = spawn(dir_, {}, binary, args, {}, pipeFds[1], errFd);
    // The parent's write end must be closed before reading: while it is open, read never reports
    // the end of the output.
    close(pipeFds[1]);
    close(errFd);
    Result result;
    char chunk[4096];
    // The pipe is drained before waitFor, because a program that fills it blocks until someone
    // reads and would never exit.
    for (ssize_t got; (got = read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
        if (got > 0) result.out.append(chunk, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    result.status = waitFor(pid);
    result.err = readFile(errPath);
    return result;
}

// Runs a shell command with this process's environment and standard streams; gives its exit
// status, or -1 if setpriv could not be started.
int asNobody(const std::string &command) {
    std::vector<std::string> argv = kAsNobody;
    argv.insert(argv.end(), {"sh", "-c", command});
    std::vector<char *> argvp = pointers(argv);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argvp[0], nullptr, nullptr, argvp.data(), environ) != 0) return -1;
    return waitFor(pid);
}

bool runningAsRoot() { return geteuid() == 0; }

// LD_PRELOAD, on which atCommitAsNobody relies, works through the dynamic linker and so has no
// hold on statically linked code.
bool canActAtCommit() { return !TOOL_LINKED_STATICALLY; }

// Returns assignments to pass as the env of a run. The command is placed between single quotes, so
// it must not contain one itself.
std::vector<std::string> atCommitAsNobody(const std::string &command) {
    std::string asNobody;
    for (const std::string &word : kAsNobody) asNobody += word + " ";
    // The sanitizers' runtime must come first among the libraries unless told otherwise.
    const char *asan = getenv("ASAN_OPTIONS");
    // This assignment replaces the inherited ASAN_OPTIONS in environmentFor, so the options
    // already set are carried over in front.
    std::string sanitizer = std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    return {std::string("LD_PRELOAD=") + AT_COMMIT_LIBRARY, "KYLOG_AT_COMMIT=" + asNobody + "sh -c '" + command + "'",
            "ASAN_OPTIONS=" + sanitizer};
}

// Returns shell text, not a list of words: the shell must expand ASAN_OPTIONS, and log and options
// go in unquoted. Leak detection is off because it does not work under ptrace; -f also puts the
// process id at the start of each line of the log.
std::string traced(const std::string &log, const std::string &options) {
    return "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq " + options + " -o " + log;
}

std::string copyProgram(const std::string &folder) {
    namespace fs = std::filesystem;
    fs::path program = fs::path(folder) / "kylogcfg";
    fs::copy_file(binary, program);
    // The library keeps its position relative to the program. If it lies in ../lib as seen from
    // the binary, its copy goes to folder/../lib, outside folder itself.
    fs::path beside = fs::path(library).parent_path().lexically_relative(fs::path(binary).parent_path());
    fs::create_directories(fs::path(folder) / beside);
    fs::copy_file(library, fs::path(folder) / beside / fs::path(library).filename());
    return program.string();
}

// Registers both products first and then overwrites their files directly, so the contents are
// exactly the text below. A failed ASSERT returns from this function alone; the caller has to
// check for a fatal failure before going on.
void addBillingAndAudit(const Store &store) {
    ASSERT_EQ(store.run({"-a", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}).status, 0);
    ASSERT_EQ(store.run({"-a", "-p", "6", "-n", "audit", "-c", store.path("audit.cfg")}).status, 0);
    std::string billing;
    for (const char *originator : {"1", "2", "3", "112"}) {
        billing += std::string("[originator ") + originator + "]\nDebugLevel = 2\nSyslogIdent = \"x" + originator +
                   "\"\n\n";
    }
    for (const char *logSet : {"g1", "g2", "Default"}) {
        billing += std::string("[logset \"") + logSet + "\"]\nDebugLevel = 1\nFileName = \"" + logSet + ".log\"\n\n";
    }
    // The temporary stream is closed at the end of the statement, so the text is on file before
    // the next run of the tool.
    std::ofstream(store.path("billing.cfg")) << billing;
    std::ofstream(store.path("audit.cfg")) << "[logset \"trail\"]\nFileName = \"trail.log\"\n";
}

// A file that cannot be opened gives an empty string, just as an empty file does; callers that
// must tell them apart check for existence first.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

}  // namespace e2e
