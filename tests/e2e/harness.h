/* End-to-end harness: runs the real kylogcfg binary on a temporary store whose
 * host-wide resource directory points at the test catalogue, in which every
 * message's text names its bundle, table, number and arguments.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_TESTS_E2E_HARNESS_H
#define KYLOGCFG_TESTS_E2E_HARNESS_H

#include <string>
#include <vector>

namespace e2e {

struct Result {
    int status = -1;  // the exit status as the parent sees it (low eight bits)
    std::string out;  // everything written to standard output
    std::string err;  // everything written to standard error
};

// A temporary store, removed again at the end of the test. Its directory holds the
// store itself (BRELLOG_CONFIG_DIR) and room for product configuration files.
class Store {
public:
    // catalogue true: "LoggingTools.L10nResourceDir" is set to the test catalogue;
    // false: the store starts empty and the tool finds the real catalogue beside itself.
    explicit Store(bool testCatalogue = true);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // The store's directory (what BRELLOG_CONFIG_DIR is set to for every run).
    const std::string &dir() const { return dir_; }
    // An absolute path in a scratch folder beside the store, for product configuration files.
    std::string path(const std::string &name) const;

    // Runs kylogcfg with these words after the program path; standard input is /dev/null,
    // standard output and standard error go to files of the run's own (so that threads may
    // run at once). env adds or replaces NAME=VALUE
    // entries of the environment (LANG is C.UTF-8 and LC_ALL is unset unless given).
    Result run(const std::vector<std::string> &args,
               const std::vector<std::string> &env = {}) const;
    // The same for another copy of the program, at that path (which it is called by).
    Result runProgram(const std::string &program, const std::vector<std::string> &args,
                      const std::vector<std::string> &env = {}) const;
    // The same, with standard output a pipe that the harness reads while the tool runs.
    Result runPiped(const std::vector<std::string> &args) const;
    // The same, with standard output opened on the file outPath (such as /dev/full); out
    // stays empty.
    Result runWithOutputTo(const std::string &outPath, const std::vector<std::string> &args) const;
    // Runs the tool as the unprivileged user nobody (setpriv), who may only read the store:
    // a readable copy of the program with its library and catalogues (see readable).
    Result runAsNobody(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) const;
    // Runs the tool under the words of prefix (such as "timeout 10"), as run does.
    Result runUnder(const std::vector<std::string> &prefix, const std::vector<std::string> &args,
                    const std::vector<std::string> &env = {}) const;
    // The scratch folder that holds the store and the files (mode 0700, this user's).
    const std::string &root() const { return root_; }
    // A copy that every user may read of the file or folder at path (of the build or the
    // source), for the unprivileged side of a test: the build may lie where only its owner
    // may enter, as a clone in /root does. The copy is made on first use at the same path
    // below a scratch folder of mode 0755, so that what lies side by side (the program, its
    // library, its catalogues) still does; it goes with the store.
    std::string readable(const std::string &path) const;

private:
    Result runWith(const std::vector<std::string> &prefix, const std::string &program,
                   const std::vector<std::string> &args, const std::vector<std::string> &env) const;
    std::string root_;
    std::string dir_;
    mutable std::string readable_;  // the scratch folder of readable(), made on first use
};

// Runs a shell command as the unprivileged user nobody (uid and gid 65534, no groups),
// as an attacker on the same host would; returns its exit status.
int asNobody(const std::string &command);
// True when the tests run as root, which the attacks and unprivileged runs need.
bool runningAsRoot();
// The environment entries (for Store::run's env) that make a run stop once, when its commit
// begins to write (after its walks and reads, before any copy or write), and run the shell
// command there as nobody, waiting for it. A tool linked statically takes no preload:
// canActAtCommit() says whether it can be done.
std::vector<std::string> atCommitAsNobody(const std::string &command);
bool canActAtCommit();
// The words that run a command under "strace -f -qq OPTIONS -o LOG". The sanitizers' leak
// checker cannot run under a tracer, so a sanitized build is traced without it.
std::string traced(const std::string &log, const std::string &options);

// Copies the program under test into folder (as folder/kylogcfg) with its library where the
// copy's run path, taken from its own folder, finds it; returns the copy's path.
std::string copyProgram(const std::string &folder);

// Fills a fresh store with products of many records: 5 "billing" has four originators (the
// default one among them) and three log sets, two settings each; 6 "audit" only a log set,
// so that it may be deleted.
void addBillingAndAudit(const Store &store);

// The whole content of a file ("" when it does not exist).
std::string readFile(const std::string &path);
// The text split at newlines; a final newline does not add an empty line.
std::vector<std::string> lines(const std::string &text);

// The kylogcfg binary under test, the library it loads, the folder of the test catalogue
// (whose texts name their messages), of the hostile one and of the shipped one.
extern const char *const binary;
extern const char *const library;
extern const char *const testCatalogue;
extern const char *const craftedCatalogue;
extern const char *const realCatalogue;

}  // namespace e2e

#endif
