/* Fuzz target command_line: the tool's command line (the input's NUL-separated words) run in
 * process as main runs it, on a private store that every input finds as it was made.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brellog.h"
#include "frontend.h"
#include "fuzz_support.h"
#include "operations.h"

namespace {

using fuzz::check;
using fuzz::slurp;

constexpr uint64_t kProduct = 7;

std::string gRoot;     // the private folder: the store and the product files; the input's working folder
std::string gProgram;  // the built kylogcfg, beside which the catalogues lie
FILE *gNull;           // /dev/null, under the tool's streams and as standard output

struct StoreFile {
    std::string path;
    std::string content;
};
std::vector<StoreFile> gStoreFiles;  // the store as it was made

// ---- the private store ----

// The store as it was made, and nothing else in the private folder: whatever the last input
// created, changed or removed is gone.
void restoreStore() {
    fuzz::removeTree(gRoot);
    check(mkdir(gRoot.c_str(), 0700) == 0 && mkdir((gRoot + "/store").c_str(), 0755) == 0,
          "cannot make the private folders again");
    for (const StoreFile &file : gStoreFiles) fuzz::replaceWhole(file.path, file.content.data(), file.content.size());
}

void addOriginator(uint64_t originatorId, int debugLevel, const char *names) {
    LogCfg record = {};
    brelLogReadCfg(kProduct, originatorId, &record);
    check(brelLogCfgSetDebugLevel(&record, debugLevel) == BRELLOG_OK && brelLogCfgSetOIDNames(&record, names) == BRELLOG_OK,
          "cannot set an originator's settings");
    check(brelLogWriteCfg(kProduct, originatorId, &record) == BRELLOG_OK, "cannot write an originator");
    brelLogFreeCfg(&record);
}

void addLogSet(const char *name, const char *fileName) {
    LogCfg record = {};
    brelLogReadlogsetCfg(kProduct, name, &record);
    check(brelLogCfgSetLogsetFilename(&record, fileName) == BRELLOG_OK, "cannot set a log set's file");
    check(brelLogWritelogSetCfg(kProduct, name, &record) == BRELLOG_LOGSET_STORED, "cannot write a log set");
    brelLogFreeCfg(&record);
}

// Product 7 ("fuzz,alpha") with two originators and two log sets, and a host-wide setting.
void makeStore() {
    std::string config = gRoot + "/p.cfg";
    setenv("BRELLOG_CONFIG_DIR", (gRoot + "/store").c_str(), 1);
    setenv("BRELLOG_LOCK_TIMEOUT", "0", 1);
    check(brelLogAddProductCfg(kProduct, "fuzz,alpha", config.c_str()) == BRELLOG_OK, "cannot register the product");
    addOriginator(BRELLOG_DEFAULT_ORIGINATOR, 3, "main");
    addOriginator(5, 1, "worker,helper");
    addLogSet("Default", "fuzz.log");
    addLogSet("audit", "audit.log");
    check(brelLogAddJVMPathSetting("/usr/lib/jvm/default") == BRELLOG_OK, "cannot set JVMPath");
    brelLog_cleanup(1);
    for (const char *name : {"/store/products.cfg", "/store/host.cfg", "/p.cfg"}) {
        gStoreFiles.push_back({gRoot + name, slurp(gRoot + name)});
    }
}

void makeRoot() { gRoot = fuzz::makePrivateFolder("command_line"); }

// The listings' printf, and later the tool's streams, go to /dev/null.
void silenceOutput() {
    gNull = fopen("/dev/null", "w");
    check(gNull != nullptr, "cannot open /dev/null");
    check(dup2(fileno(gNull), STDOUT_FILENO) == STDOUT_FILENO, "cannot silence standard output");
}

// ---- one run ----

// The words between NUL bytes, each a writable copy (the parse splits settings in place).
std::vector<std::string> wordsOf(const uint8_t *data, size_t size) {
    std::vector<std::string> words;
    const char *text = reinterpret_cast<const char *>(data);
    for (size_t start = 0; start < size;) {
        size_t end = start;
        while (end < size && text[end] != '\0') ++end;
        words.emplace_back(text + start, end - start);
        start = end + 1;
    }
    return words;
}

// Relative paths stay in the private folder, which each run works in: a word that could
// name a file elsewhere (an absolute path, a way up) is not run, so that no input creates
// or deletes files outside it.
bool staysInside(const std::vector<std::string> &words) {
    for (const std::string &word : words) {
        if (word[0] == '/' || word.find("..") != std::string::npos) return false;
    }
    return true;
}

// main, without its locale and exit status: the parse, the one operation, the release of
// the argument record, the catalogue and the library; and what a process's end would release.
void runTool(std::vector<std::string> &words) {
    std::vector<char *> argv = {&gProgram[0]};
    for (std::string &word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    memset(&gArgData, 0, sizeof gArgData);
    hresource.out = u_finit(gNull, NULL, NULL);
    hresource.err = u_finit(gNull, NULL, NULL);
    if (ParseArgs(static_cast<int>(argv.size() - 1), argv.data()) == 0) ConfigureSettings();
    FreeArgumentList();
    if (hresource.bundle != NULL) brelLogResCloseResourceBundle(hresource.bundle);
    hresource.bundle = NULL;
    brelLog_cleanup(1);
    if (hresource.out != hresource.err) u_fclose(hresource.out);  // --json made both one
    u_fclose(hresource.err);
    if (gArgData.logSetName != NULL && strcmp(gArgData.logSetName, "Default") != 0) brelLogFree(gArgData.logSetName);
    brelLogFree(pName);
    brelLogFree(oName);
    pName = NULL;
    oName = NULL;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char *program = realpath(KYLOGCFG_BINARY, nullptr);
    check(program != nullptr, "the kylogcfg binary is not built");
    gProgram = program;
    free(program);
    silenceOutput();
    makeRoot();
    makeStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> words = wordsOf(data, size);
    if (!staysInside(words)) return -1;
    restoreStore();
    int cwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(cwd >= 0 && chdir(gRoot.c_str()) == 0, "cannot enter the private folder");
    runTool(words);
    check(fchdir(cwd) == 0, "cannot leave the private folder");
    close(cwd);
    return 0;
}
