/* End to end, --backup and the JSON change report. A backup is a new file beside the file
 * that a change replaces or removes, with exactly the bytes it had, its owner and its mode,
 * named in the run's output; there is none for a file the run creates, none in a dry run
 * and none for a file left as it was, and a copy that cannot be made leaves the file
 * untouched with the failure told. Every change operation runs the same with --backup as
 * without it (status, messages, files), and --json gives its change report: one document
 * on standard output that decodes to the paths as they are, odd bytes included, and holds
 * no raw control character. The attacks on a backup are in attacks_test.cpp.
 * SPDX-License-Identifier: MIT */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "brellog.h"
#include "harness.h"

namespace {

using Json = nlohmann::ordered_json;

const std::string added = "kylogcfg/messages/1\n";
const char kCopyMessage[] = "kylogcfg/messages/61(";
const uid_t kNobody = 65534;

void write(const std::string &path, const std::string &content) { std::ofstream(path, std::ios::binary) << content; }

std::string folderOf(const std::string &path) { return path.substr(0, path.rfind('/')); }
std::string nameOf(const std::string &path) { return path.substr(path.rfind('/') + 1); }

std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string> &more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// The copies that a text run names, by the file they copy ("61(FILE,COPY)"; no test path
// holds a comma).
std::map<std::string, std::string> namedCopies(const std::string &out) {
    std::map<std::string, std::string> named;
    for (const std::string &line : e2e::lines(out)) {
        if (line.rfind(kCopyMessage, 0) != 0 || line.back() != ')') continue;
        std::string inner = line.substr(strlen(kCopyMessage), line.size() - strlen(kCopyMessage) - 1);
        size_t comma = inner.find(',');
        named[inner.substr(0, comma)] = inner.substr(comma + 1);
    }
    return named;
}

// The output without the lines that name copies.
std::string withoutCopies(const std::string &out) {
    std::string kept;
    for (const std::string &line : e2e::lines(out)) {
        if (line.rfind(kCopyMessage, 0) != 0) kept += line + "\n";
    }
    return kept;
}

// Every backup under the folder, by its path, found by its ending, however it was named.
std::set<std::string> backupsUnder(const std::string &folder) {
    std::set<std::string> found;
    DIR *listing = opendir(folder.c_str());
    if (!listing) return found;
    while (dirent *entry = readdir(listing)) {
        std::string name = entry->d_name, path = folder + "/" + name;
        if (name == "." || name == "..") continue;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            for (const std::string &inner : backupsUnder(path)) found.insert(inner);
        } else if (name.find("brellog-backup") != std::string::npos) {
            found.insert(path);
        }
    }
    closedir(listing);
    return found;
}

// What a file was before a run: its bytes, owner and mode; exists false when there was none.
struct Kept {
    bool exists = false;
    std::string bytes;
    struct stat info = {};
};

Kept keep(const std::string &path) {
    Kept kept;
    kept.exists = lstat(path.c_str(), &kept.info) == 0;
    if (kept.exists) kept.bytes = e2e::readFile(path);
    return kept;
}

// The copy is a new file beside the file, by the documented pattern, holding exactly the
// bytes that the file had, with its owner, group and mode.
void expectCopyOf(const std::string &file, const Kept &was, const std::string &copy) {
    SCOPED_TRACE(file);
    EXPECT_EQ(folderOf(copy), folderOf(file)) << copy << " is not beside the file";
    std::regex pattern("\\." + std::regex_replace(nameOf(file), std::regex("\\."), "\\.") +
                       "\\.[0-9]{8}T[0-9]{6}\\.[0-9]{6}\\.brellog-backup");
    EXPECT_TRUE(std::regex_match(nameOf(copy), pattern)) << copy;
    struct stat info;
    ASSERT_EQ(lstat(copy.c_str(), &info), 0) << copy << " does not exist";
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_NE(info.st_ino, was.info.st_ino) << "the copy is the file itself";
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(info.st_uid, was.info.st_uid);
    EXPECT_EQ(info.st_gid, was.info.st_gid);
    EXPECT_EQ(info.st_mode, was.info.st_mode);
    EXPECT_EQ(e2e::readFile(copy), was.bytes);
}

// Product 5 "billing" with originator 7 in billing.cfg, in a store whose registry and
// host-wide file exist.
void registerBilling(const e2e::Store &store) {
    ASSERT_EQ(store.run({"-a", "-p", "5", "-n", "billing", "-c", store.path("billing.cfg")}).out, added);
    ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=1"}).out, added);
}

// A change operation, the files its change report lists with what happened to each, and
// what the store holds before it (beyond billing).
struct Operation {
    const char *what;
    std::function<void(const e2e::Store &)> before;
    std::function<std::vector<std::string>(const e2e::Store &)> command;
    std::vector<std::pair<std::string, std::string>> files;  // a name in the scratch folder or "store/NAME", and the change
    bool dryRun = false;
    bool reported = true;  // false: the command line is refused, before any report
};

void nothing(const e2e::Store &) {}

const std::vector<Operation> &operations() {
    auto words = [](std::vector<std::string> command) {
        return [command](const e2e::Store &) { return command; };
    };
    static const std::vector<Operation> table = {
        {"settings added", nothing, words({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=3"}), {{"billing.cfg", "changed"}}},
        {"a log set added", nothing, words({"-a", "-p", "5", "-g", "audit", "-s", "FileName=a.log"}),
         {{"billing.cfg", "changed"}}},
        {"settings removed", nothing, words({"-r", "-p", "5", "-o", "7", "-s", "DebugLevel"}), {{"billing.cfg", "changed"}}},
        {"an originator removed", nothing, words({"-r", "-p", "5", "-o", "7"}), {{"billing.cfg", "changed"}}},
        {"a product registered with a new file", nothing,
         [](const e2e::Store &store) {
             return std::vector<std::string>{"-a", "-p", "6", "-n", "payroll", "-c", store.path("payroll.cfg")};
         },
         {{"payroll.cfg", "created"}, {"store/products.cfg", "changed"}}},
        {"a product unregistered", nothing, words({"-r", "-p", "5"}), {{"store/products.cfg", "changed"}}},
        {"a product deleted",
         [](const e2e::Store &store) { ASSERT_EQ(store.run({"-r", "-p", "5", "-o", "7"}).status, 0); },
         words({"--delete", "-p", "5"}), {{"billing.cfg", "removed"}, {"store/products.cfg", "changed"}}},
        {"a host-wide setting set", nothing, words({"-a", "-s", "JVMPath=/opt/java"}), {{"store/host.cfg", "changed"}}},
        {"a host-wide setting removed",
         [](const e2e::Store &store) { ASSERT_EQ(store.run({"-a", "-s", "JVMPath=/opt/java"}).status, 0); },
         words({"-r", "-s", "JVMPath"}), {{"store/host.cfg", "changed"}}},
        {"a dry run", nothing, words({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=3", "--dry-run"}),
         {{"billing.cfg", "changed"}}, true},
        {"a change to what is already there", nothing, words({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=1"}), {}},
        {"a refused deletion", nothing, words({"--delete", "-p", "5"}), {}},
        {"an originator that is not there", nothing, words({"-r", "-p", "5", "-o", "8"}), {}, false, false},
    };
    return table;
}

std::string pathIn(const e2e::Store &store, const std::string &name) {
    return name.rfind("store/", 0) == 0 ? store.dir() + "/" + name.substr(6) : store.path(name);
}

// A store as the operation finds it, and what each of its files was before the operation.
struct Prepared {
    std::map<std::string, Kept> was;  // by path
};

Prepared prepare(const e2e::Store &store, const Operation &op) {
    registerBilling(store);
    op.before(store);
    Prepared prepared;
    for (const char *name : {"billing.cfg", "payroll.cfg", "store/products.cfg", "store/host.cfg"}) {
        prepared.was[pathIn(store, name)] = keep(pathIn(store, name));
    }
    return prepared;
}

// Paths of the other store written as this store's, so that two stores' texts compare.
std::string asIn(const e2e::Store &store, const e2e::Store &other, std::string text) {
    for (size_t at; (at = text.find(other.root())) != std::string::npos;) text.replace(at, other.root().size(), store.root());
    return text;
}

TEST(Backups, EveryChangeCopiesTheFilesItReplacesOrRemovesAndOtherwiseRunsAsWithout) {
    for (const Operation &op : operations()) {
        SCOPED_TRACE(op.what);
        e2e::Store plain, store;
        prepare(plain, op);
        Prepared prepared = prepare(store, op);
        if (HasFatalFailure()) return;
        e2e::Result without = plain.run(op.command(plain));
        e2e::Result run = store.run(with(op.command(store), {"--backup"}));
        EXPECT_EQ(run.status, without.status) << run.err;
        EXPECT_EQ(withoutCopies(run.out), asIn(store, plain, without.out));
        EXPECT_EQ(run.err, asIn(store, plain, without.err));
        for (const auto &[path, was] : prepared.was) {
            std::string twin = asIn(plain, store, path);
            EXPECT_EQ(keep(path).exists, keep(twin).exists) << path;
            EXPECT_EQ(e2e::readFile(path), asIn(store, plain, e2e::readFile(twin))) << path;
        }

        std::set<std::string> expected;  // every file replaced or removed, none created
        for (const auto &[name, change] : op.files) {
            if (change != "created" && !op.dryRun) expected.insert(pathIn(store, name));
        }
        std::map<std::string, std::string> named = namedCopies(run.out);
        std::set<std::string> namedFiles, namedCopyPaths;
        for (const auto &[file, copy] : named) namedFiles.insert(file), namedCopyPaths.insert(copy);
        EXPECT_EQ(namedFiles, expected) << run.out;
        EXPECT_EQ(backupsUnder(store.root()), namedCopyPaths) << "a copy was made that the run does not name";
        for (const auto &[file, copy] : named) expectCopyOf(file, prepared.was[file], copy);
    }
}

TEST(Backups, TheCopyHoldsTheBytesTheOwnerAndTheModeOfTheFile) {
    struct Case {
        const char *what;
        std::string tail;  // appended to the file as it is
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    const Case cases[] = {
        {"root's file that only root reads", "", 0, 0, 0600},
        {"a file of the product's user that its group reads", "", kNobody, kNobody, 0640},
        {"lines ending in CR LF, a byte of no UTF-8, and no final newline", "# caf\xe9 au lait\r\n# last", 0, 0, 0644},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Store store;
        registerBilling(store);
        std::string file = store.path("billing.cfg");
        write(file, e2e::readFile(file) + c.tail);
        ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        Kept was = keep(file);
        e2e::Result run = store.run({"--backup", "-a", "-p", "5", "-o", "7", "-s", "DebugLevel=4"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::map<std::string, std::string> named = namedCopies(run.out);
        ASSERT_EQ(named.count(file), 1u) << run.out;
        expectCopyOf(file, was, named[file]);
        EXPECT_NE(e2e::readFile(file).find("DebugLevel = 4"), std::string::npos) << "the file was not changed";
    }
}

TEST(Backups, EachRunKeepsACopyOfItsOwn) {
    e2e::Store store;
    registerBilling(store);
    std::string file = store.path("billing.cfg");
    std::vector<std::string> versions;
    std::vector<std::string> copies;
    for (const char *level : {"2", "3", "4"}) {
        versions.push_back(e2e::readFile(file));
        e2e::Result run = store.run({"--backup", "-a", "-p", "5", "-o", "7", "-s", std::string("DebugLevel=") + level});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(namedCopies(run.out).count(file), 1u) << run.out;
        copies.push_back(namedCopies(run.out)[file]);
    }
    ASSERT_EQ(std::set<std::string>(copies.begin(), copies.end()).size(), 3u) << "two runs named one copy";
    // By name, the copies sort in the order they were made.
    std::vector<std::string> sorted = copies;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, copies);
    for (size_t i = 0; i < copies.size(); ++i) EXPECT_EQ(e2e::readFile(copies[i]), versions[i]) << copies[i];
}

// A write clears the temporary files a killed writer left, by their name; a copy is never
// taken for one, however old it is and whoever owns it.
TEST(Backups, ACopyOutlivesTheClearingOfStaleTemporaryFiles) {
    e2e::Store store;
    registerBilling(store);
    std::string file = store.path("billing.cfg");
    e2e::Result run = store.run({"--backup", "-a", "-p", "5", "-o", "7", "-s", "DebugLevel=2"});
    ASSERT_EQ(namedCopies(run.out).count(file), 1u) << run.out;
    std::string copy = namedCopies(run.out)[file];
    std::string stale = folderOf(file) + "/.billing.cfg.brellog-Ab12Cd";
    write(stale, "left by a killed writer\n");
    const struct timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const std::string &old : {copy, stale}) ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), longAgo, 0), 0);
    ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=3"}).out, added);
    EXPECT_FALSE(keep(stale).exists) << "the stale temporary file stayed: nothing was cleared";
    EXPECT_TRUE(keep(copy).exists) << "the copy was cleared as a stale temporary file";
}

// When no copy can be made, the file is not touched, and the run fails saying why; the
// JSON report lists no file.
void expectRefusedWithoutCopy(const e2e::Store &store, const e2e::Result &run, int status, const std::string &file,
                              const std::string &expected) {
    EXPECT_EQ(run.status, status) << run.err;
    EXPECT_NE(run.err.find("brellog/errorcodes/" + std::to_string(status)), std::string::npos) << run.err;
    EXPECT_EQ(e2e::readFile(file), expected) << "the file was changed";
    EXPECT_TRUE(backupsUnder(store.root()).empty()) << "a copy was left";
    Json report = Json::parse(run.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.out;
    EXPECT_EQ(report["changed"], false) << run.out;
    EXPECT_EQ(report["files"], Json::array()) << "a file refused at the commit is reported";
}

const std::vector<std::string> kBackedUpEdit = {"--backup", "--json", "-a", "-p", "5", "-o", "7", "-s", "DebugLevel=3"};

// The copy's name is 39 bytes longer than the file's, and no name may pass 255 bytes.
TEST(Backups, AFileWhoseNameLeavesNoRoomForTheCopysIsNotChanged) {
    e2e::Store store;
    std::string file = store.path(std::string(220, 'n') + ".cfg");
    ASSERT_EQ(store.run({"-a", "-p", "5", "-n", "billing", "-c", file}).out, added);
    std::string before = e2e::readFile(file);
    expectRefusedWithoutCopy(store, store.run(kBackedUpEdit), BRELLOG_WRITE_FAILED, file, before);
}

// The product's user changes its file after root's checks and before the copy: the copy
// would not be of the version root read, so neither it nor the write is made.
TEST(Backups, AFileItsUserChangesBeforeTheCopyIsNeitherCopiedNorWritten) {
    if (!e2e::runningAsRoot()) GTEST_SKIP() << "the product's user is nobody, which needs root";
    if (!e2e::canActAtCommit()) GTEST_SKIP() << "a statically linked tool takes no preload to act at its commit";
    e2e::Store store;
    ASSERT_EQ(chmod(store.root().c_str(), 0755), 0);  // nobody may reach its file
    std::string file = store.path("billing.cfg");
    ASSERT_EQ(store.run({"-a", "-p", "5", "-n", "billing", "-c", file}).out, added);
    ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    std::string before = e2e::readFile(file);
    e2e::Result run = store.run(kBackedUpEdit, e2e::atCommitAsNobody("printf x >> " + file));
    expectRefusedWithoutCopy(store, run, BRELLOG_FILE_CHANGED, file, before + "x");
}

TEST(Backups, GoWithAChangeOnly) {
    e2e::Store store;
    registerBilling(store);
    for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
             {"-l", "--backup"}, {"--check", "--backup"}, {"--export", "--backup"}, {"-l", "-p", "5", "--backup"}}) {
        SCOPED_TRACE(words[0]);
        e2e::Result r = store.run(words);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kylogcfg/errorcodes/524309\n");
    }
}

/* ---- the JSON change report ---- */

// The text diffs that a run printed after its messages.
std::string diffsOf(const std::string &out) {
    size_t start = out.find("--- ");
    return start == std::string::npos ? "" : out.substr(start);
}

// Each operation with --json, alone and with --diff --backup: the document alone on
// standard output, its messages on standard error as the text run prints them, the same
// exit status, and each file as the text run's diff shows it.
TEST(ChangeReport, TellsEachFileEveryChangeOperationChanged) {
    for (const Operation &op : operations()) {
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::string(op.what) + (full ? ", with --diff --backup" : ""));
            e2e::Store text, store;
            prepare(text, op);
            Prepared prepared = prepare(store, op);
            if (HasFatalFailure()) return;
            e2e::Result shown = text.run(with(op.command(text), {"--diff"}));
            std::vector<std::string> extra = full ? std::vector<std::string>{"--json", "--diff", "--backup"}
                                                  : std::vector<std::string>{"--json"};
            e2e::Result run = store.run(with(op.command(store), extra));
            EXPECT_EQ(run.status, shown.status);
            if (!op.reported) {
                EXPECT_EQ(run.out, "") << "a refused command line printed a report";
                EXPECT_EQ(run.err, asIn(store, text, shown.out + shown.err));
                continue;
            }
            EXPECT_EQ(withoutCopies(run.err), asIn(store, text, shown.out.substr(0, shown.out.find("--- ")) + shown.err));
            Json report = Json::parse(run.out, nullptr, false);
            ASSERT_TRUE(report.is_object()) << run.out;
            std::vector<std::string> members;
            for (const auto &member : report.items()) members.push_back(member.key());
            EXPECT_EQ(members, (std::vector<std::string>{"version", "format", "dryRun", "changed", "files"}));
            EXPECT_EQ(report["version"], 1);
            EXPECT_EQ(report["format"], "kylogcfg-change-report");
            EXPECT_EQ(report["dryRun"], op.dryRun);
            EXPECT_EQ(report["changed"], !op.files.empty());
            ASSERT_TRUE(report["files"].is_array());
            ASSERT_EQ(report["files"].size(), op.files.size()) << run.out;
            std::map<std::string, std::string> copies = namedCopies(run.err);
            std::string diffs;
            for (size_t i = 0; i < op.files.size(); ++i) {
                const Json &file = report["files"][i];
                std::string path = pathIn(store, op.files[i].first);
                EXPECT_EQ(file["path"], path);
                EXPECT_EQ(file["change"], op.files[i].second);
                bool copied = full && !op.dryRun && op.files[i].second != "created";
                if (copied) {
                    ASSERT_TRUE(file["backup"].is_string()) << file.dump();
                    EXPECT_EQ(file["backup"], copies[path]) << "the report and the message name other copies";
                    expectCopyOf(path, prepared.was[path], file["backup"]);
                } else {
                    EXPECT_TRUE(file["backup"].is_null()) << file.dump();
                }
                EXPECT_EQ(file.contains("diff"), full);
                if (full) diffs += file["diff"].get<std::string>();
            }
            if (full) {
                EXPECT_EQ(diffs, asIn(store, text, diffsOf(shown.out)));
            }
        }
    }
}

// The product's user names the folder of its file with bytes that a terminal would obey.
// The report decodes, by Python's json as a script reads it, to the paths with those bytes
// as they are, while the document itself holds no raw control character; the text run
// shows them escaped.
TEST(ChangeReport, HoldsOddBytesOfAPathEscapedAndDecodesToThemAsTheyAre) {
    if (!e2e::runningAsRoot()) GTEST_SKIP() << "the product's user is nobody, which needs root";
    e2e::Store store;
    ASSERT_EQ(chmod(store.root().c_str(), 0755), 0);
    std::string home = store.path("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
    const std::string odd = "e\x1b[2J\nFAKE\xe2\x80\xae";  // ESC, a newline and U+202E
    std::string folder = home + "/" + odd;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    std::string file = folder + "/app.cfg";
    write(file, "[originator 9]\nDebugLevel = 1\n");  // the user's own file, which root registers
    ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(store.run({"-a", "-p", "5", "-n", "billing", "-c", file}).out, added);

    e2e::Result run = store.run({"--backup", "--json", "--diff", "-a", "-p", "5", "-o", "7", "-s", "DebugLevel=3"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (unsigned char byte : run.out) {
        ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7f)) << "a raw byte " << int(byte) << " in:\n" << run.out;
    }
    std::string document = store.path("report.json");
    write(document, run.out);
    // What Python decodes, each text's UTF-8 in hexadecimal, one a line.
    std::string decode = "python3 -c 'import json, sys; f = json.load(open(sys.argv[1]))[\"files\"][0]; "
                         "[print(f[k].encode(\"utf-8\", \"surrogateescape\").hex()) for k in (\"path\", \"backup\")]' " +
                         document;
    FILE *python = popen(decode.c_str(), "r");
    ASSERT_NE(python, nullptr);
    std::string decoded;
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, python)) > 0;) decoded.append(chunk, got);
    ASSERT_EQ(pclose(python), 0) << decoded;
    std::vector<std::string> texts = e2e::lines(decoded);
    ASSERT_EQ(texts.size(), 2u) << decoded;
    auto hex = [](const std::string &text) {
        std::string out;
        char two[3];
        for (unsigned char byte : text) snprintf(two, sizeof two, "%02x", byte), out += two;
        return out;
    };
    EXPECT_EQ(texts[0], hex(file));
    ASSERT_EQ(texts[1].substr(0, hex(folder + "/.app.cfg.").size()), hex(folder + "/.app.cfg.")) << texts[1];
    std::set<std::string> made = backupsUnder(home);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(hex(*made.begin()), texts[1]) << "the report names another file than the copy";

    e2e::Result shown = store.run({"--backup", "-a", "-p", "5", "-o", "7", "-s", "DebugLevel=4"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::string escaped = "e\\x1B[2J\\x0AFAKE\\xE2\\x80\\xAE";
    EXPECT_NE(shown.out.find(std::string(kCopyMessage) + home + "/" + escaped + "/app.cfg," + home + "/" + escaped +
                             "/.app.cfg."),
              std::string::npos)
        << shown.out;
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << "a raw ESC reached the terminal";
}

/* ---- --apply ---- */

TEST(ApplyReport, NamesTheCopyOfEachFileItReplaces) {
    e2e::Store store;
    registerBilling(store);
    std::string file = store.path("billing.cfg");
    std::string document = store.path("state.json");
    write(document, R"({"format":"kylogcfg-state","version":1,"products":[{"id":5,"names":["billing"],"path":")" + file +
                        R"(","originators":[{"id":7,"settings":{"DebugLevel":"3"}}]}]})");
    struct Case {
        const char *what;
        std::vector<std::string> options;
        std::string level;  // set before the run, so that the document changes it
        bool backup, diff;
    };
    const Case cases[] = {
        {"as text", {"--backup"}, "1", true, false},
        {"as JSON", {"--backup", "--json"}, "2", true, false},
        {"as JSON with its diff", {"--backup", "--json", "--diff"}, "4", true, true},
        {"as JSON with its diff, no backup", {"--json", "--diff"}, "5", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(store.run({"-a", "-p", "5", "-o", "7", "-s", "DebugLevel=" + c.level}).status, 0);
        Kept was = keep(file);
        e2e::Result run = store.run(with({"--apply", document}, c.options));
        EXPECT_EQ(run.status, 2) << run.err;
        bool json = std::find(c.options.begin(), c.options.end(), "--json") != c.options.end();
        std::map<std::string, std::string> named = namedCopies(json ? run.err : run.out);
        EXPECT_EQ(named.size(), c.backup ? 1u : 0u) << run.out << run.err;
        if (c.backup) expectCopyOf(file, was, named[file]);
        if (!json) continue;
        Json report = Json::parse(run.out, nullptr, false);
        ASSERT_TRUE(report.is_object()) << run.out;
        EXPECT_EQ(report["format"], "kylogcfg-apply-report");
        ASSERT_TRUE(report.contains("files"));
        ASSERT_EQ(report["files"].size(), 1u);
        const Json &entry = report["files"][0];
        EXPECT_EQ(entry["path"], file);
        EXPECT_EQ(entry["backup"], c.backup ? Json(named[file]) : Json(nullptr));
        EXPECT_EQ(entry.contains("diff"), c.diff);
        if (c.diff) {
            EXPECT_NE(entry["diff"].get<std::string>().find("+DebugLevel = 3\n"), std::string::npos);
        }
    }
}

}  // namespace
