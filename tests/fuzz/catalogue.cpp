/* Fuzz target catalogue: the catalogue loader and formatter. The first byte chooses which of
 * the two bundles the rest of the input is; the other is a valid one built from corpus-sources.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <ftw.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <unicode/uclean.h>

#include "brellog.h"
#include "fuzz_support.h"

namespace {

using fuzz::check;
using fuzz::slurp;

std::string gRoot;         // the private folder: the store, the catalogue folder, the program's tree
std::string gProgram;      // a program in a tree without catalogues of its own
std::string gValid[2];     // the valid compiled bundles: kylogcfg, brellog
const char *const kBundles[2] = {"kylogcfg", "brellog"};

const UChar kText[] = u"fuzz \U0001F600 argument";
constexpr uint64_t kNumber = 18446744073709551615u;
constexpr uint64_t kSecond = 42;

// ---- files ----

void spit(const std::string &path, const void *data, size_t size) { fuzz::replaceWhole(path, data, size); }

std::string bundlePath(int bundle) { return gRoot + "/cat/" + kBundles[bundle] + "/root.res"; }

// ---- the messages ----

// The kinds strings of brelLogResFormatMessage3, by index.
enum Kinds { kNone, kOneText, kOneNumber, kTextNumber, kTwoNumbers, kKindsCount };

struct Message {
    const char *bundle;
    const char *table;
    int64_t code;
    Kinds takes;  // what the companion catalogue's text takes
};

const Message kMessages[] = {
    {"kylogcfg", "errorcodes", 524289, kNone},   {"kylogcfg", "errorcodes", 524293, kOneText},
    {"kylogcfg", "messages", 3, kOneNumber},     {"kylogcfg", "messages", 7, kTextNumber},
    {"kylogcfg", "messages", 4, kTwoNumbers},    {"kylogcfg", "messages", 99, kNone},
    {"brellog", "errorcodes", 27, kNone},        {"brellog", "copyright", 0, kNone},
};

int format3(BrelLogResHandle handle, const Message &m, const char *kinds, char **text, ...) {
    va_list args;
    va_start(args, text);
    int status = brelLogResFormatMessage3(handle, m.bundle, m.table, m.code, kinds, text, args);
    va_end(args);
    return status;
}

int format2(BrelLogResHandle handle, const Message &m, int hasArgs, char **text, ...) {
    va_list args;
    va_start(args, text);
    int status = brelLogResFormatMessage2(handle, m.bundle, m.table, m.code, hasArgs, text, args);
    va_end(args);
    return status;
}

// The message formatted with the arguments that the kinds name, passed as they name them.
int formatAs(BrelLogResHandle handle, const Message &m, Kinds kinds, char **text) {
    switch (kinds) {
    case kNone: return format3(handle, m, "", text);
    case kOneText: return format3(handle, m, "t", text, kText);
    case kOneNumber: return format3(handle, m, "n", text, kNumber);
    case kTextNumber: return format3(handle, m, "tn", text, kText, kNumber);
    default: return format3(handle, m, "nn", text, kNumber, kSecond);
    }
}

// The older call, given the arguments that the companion catalogue's text takes.
int formatOlder(BrelLogResHandle handle, const Message &m, int hasArgs, char **text) {
    switch (m.takes) {
    case kNone: return format2(handle, m, hasArgs, text);
    case kOneText: return format2(handle, m, hasArgs, text, kText);
    case kOneNumber: return format2(handle, m, hasArgs, text, kNumber);
    case kTextNumber: return format2(handle, m, hasArgs, text, kText, kNumber);
    default: return format2(handle, m, hasArgs, text, kNumber, kSecond);
    }
}

// A formatted text, or the placeholder that names the message.
void checkFormatted(const Message &m, int status, char *text) {
    check(status == BRELLOG_OK || status == BRELLOG_NO_CATALOGUE || status == BRELLOG_NO_MEMORY,
          "a format gave a status its contract does not name");
    check(text != nullptr || status == BRELLOG_NO_MEMORY, "a format gave no text");
    if (status == BRELLOG_NO_CATALOGUE) {
        std::string named = std::string(m.bundle) + ":" + m.table + ":" + std::to_string(m.code) + " (";
        check(strncmp(text, named.c_str(), named.size()) == 0, "a placeholder does not name its message");
    }
    brelLogResFreeErrorMessage(text);
}

void formatAll(BrelLogResHandle handle) {
    for (const Message &m : kMessages) {
        for (int kinds = kNone; kinds < kKindsCount; ++kinds) {
            char *text = nullptr;
            checkFormatted(m, formatAs(handle, m, static_cast<Kinds>(kinds), &text), text);
        }
        for (int hasArgs = 0; hasArgs <= 1; ++hasArgs) {
            char *text = nullptr;
            checkFormatted(m, formatOlder(handle, m, hasArgs, &text), text);
        }
    }
}

// ---- set-up ----

void makeFolder(const std::string &path) { check(mkdir(path.c_str(), 0700) == 0, "cannot make a private folder"); }

void makeRoot() { gRoot = fuzz::makePrivateFolder("catalogue"); }

// The catalogue folder (with the valid bundles) and the program's tree beside it.
void makeTrees() {
    for (const char *folder : {"/cat", "/cat/kylogcfg", "/cat/brellog", "/tree", "/tree/bin"}) makeFolder(gRoot + folder);
    for (int bundle = 0; bundle < 2; ++bundle) {
        gValid[bundle] = slurp(std::string(FUZZ_BUNDLE_DIR "/") + kBundles[bundle] + "/root.res");
        check(!gValid[bundle].empty(), "the companion bundles are not built");
    }
    gProgram = gRoot + "/tree/bin/kylogcfg";
    spit(gProgram, "", 0);
}

// The host-wide setting in a private store names the catalogue folder.
void pointStoreAtFolder() {
    setenv("BRELLOG_CONFIG_DIR", (gRoot + "/store").c_str(), 1);
    check(brelLogCfgSetToolsResDir((gRoot + "/cat").c_str()) == BRELLOG_OK, "cannot set the host-wide setting");
    brelLog_cleanup(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    makeRoot();
    makeTrees();
    pointStoreAtFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return -1;
    int fuzzed = data[0] & 1;
    spit(bundlePath(fuzzed), data + 1, size - 1);
    spit(bundlePath(1 - fuzzed), gValid[1 - fuzzed].data(), gValid[1 - fuzzed].size());
    BrelLogResHandle handle = nullptr;
    int status = brelLogResOpenULResourceBundle(nullptr, gProgram.c_str(), &handle);
    check(status == BRELLOG_OK || status == BRELLOG_NO_CATALOGUE || status == BRELLOG_NO_MEMORY,
          "the open gave a status its contract does not name");
    check((status == BRELLOG_OK) == (handle != nullptr), "the open's handle does not match its status");
    if (handle != nullptr) {
        formatAll(handle);
        check(brelLogResCloseResourceBundle(handle) == BRELLOG_OK, "the close failed");
    }
    brelLog_cleanup(1);
    // ICU keeps every bundle it opened, by path, for the whole process: its caches are
    // dropped so that the next input's file is the one ICU reads.
    u_cleanup();
    return 0;
}
