/* Files the library must not trust: unparsable or unreadable ones give a status and
 * are never rewritten, a store that does not exist reads as empty and is not
 * created by a read, and registration adopts no file that is not a configuration.
 * SPDX-License-Identifier: MIT */
#include <sys/stat.h>

#include "store_fixture.h"

namespace {

class BadFileTest : public StoreTest {};

// Each entry is the whole text of a configuration file and is enough by itself to make it corrupt.
// Corruption counts for the file, not for one record: "[originator 0]" or "[desktop entry]" holds
// nothing about originator 5, yet reading originator 5 must still give BRELLOG_CORRUPT_FILE. Keep
// one defect to an entry, so that a failure points to its cause.
const char *const kCorrupt[] = {
    "DebugLevel = 3\n",                       // a key outside any section
    "[originator 5]\nDebugLevel\n",           // neither key nor comment
    "[originator 5]\nDebugLevel = 9\n",       // out of range
    "[originator 5]\nDebugLevel = 3\nDebugLevel = 4\n",
    "[originator 5]\nLogDirectory = \"open\n",
    "[originator 5]\nSyslogIdent = \"bad \\q escape\"\n",
    "[originator 5]\nLogDirectory = \"/var/log\"junk\n",  // text after the closing quote
    "[originator 5]\n[originator 05]\n",      // one record twice
    "[originator 0]\n",
    "[originator x]\n",
    "[logset \"\"]\n",
    "[desktop entry]\nName = x\n",
    "[originator 5\n",
};

// Each text is put over the registered file of product 7, then a read, a write, a removal, a read
// of all records and a deletion are tried in turn. The comparison of the bytes comes last, so it
// covers all five calls.
TEST_F(BadFileTest, CorruptConfigurationIsReportedAndNeverRewritten) {
    std::string path = addProduct(7);
    for (const char *content : kCorrupt) {
        SCOPED_TRACE(content);
        spit(path, content);
        Record record;
        EXPECT_EQ(brelLogReadCfg(7, 5, &record.cfg), BRELLOG_CORRUPT_FILE);
        // The id asked for is expected in the record even though the read failed.
        EXPECT_EQ(record.cfg.originatorId, 5u);
        brelLogCfgSetDebugLevel(&record.cfg, 1);
        EXPECT_EQ(brelLogWriteCfg(7, 5, &record.cfg), BRELLOG_CORRUPT_FILE);
        EXPECT_EQ(brelLogRemoveCfg(7, 5), BRELLOG_CORRUPT_FILE);
        LogCfg *records[4];
        // Starts at 9 so that the 0 expected below shows that the failing call set the count
        // itself.
        uint64_t count = 9;
        EXPECT_EQ(brelLogReadAllCfg(nullptr, 4, records, &count), BRELLOG_CORRUPT_FILE);
        EXPECT_EQ(count, 0u);
        // Being registered is not enough for deletion: the same call succeeds on an intact file in
        // DeleteFileRemovesOnlyARegisteredConfiguration.
        EXPECT_EQ(brelLogDeleteFile(path.c_str()), BRELLOG_NOT_CONFIG_FILE);
        EXPECT_EQ(slurp(path), content);
    }
}

TEST_F(BadFileTest, UnreadableConfigurationIsReported) {
    std::string path = addProduct(7);
    // The file has to go first, because mkdir fails on a name that exists. The registration stays,
    // so the calls below still find the path and meet a directory there.
    ASSERT_EQ(remove(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);  // unreadable as a file, even for root
    Record record;
    EXPECT_EQ(brelLogReadCfg(7, 5, &record.cfg), BRELLOG_READ_FAILED);
    uint64_t ids[4], count = 0;
    EXPECT_EQ(brelLogGetAllOriginators(7, ids, 4, &count), BRELLOG_READ_FAILED);
    EXPECT_EQ(brelLogWriteCfg(7, 5, &record.cfg), BRELLOG_READ_FAILED);
}

// Damage inside product 7's registration, each made from the registry as written.
struct RegistryDamage {
    const char *what;
    // Returns a damaged copy and leaves the given registry text alone; otherFile matters only to
    // the damage that adds a second Path.
    std::string (*made)(const std::string &registry, const std::string &otherFile);
};

const RegistryDamage kRegistryDamage[] = {
    {"an unterminated second Path", [](const std::string &r, const std::string &) { return r + "Path = \"unterminated\n"; }},
    {"a second Path, to another file",
     [](const std::string &r, const std::string &other) { return r + "Path = \"" + other + "\"\n"; }},
    {"text after the closing quote of Names",
     [](const std::string &r, const std::string &) {
         std::string damaged = r;
         size_t names = damaged.find("\"product7\"");
         // The quoted name is 10 characters long, 8 for product7 and 2 for the quotes, so the junk
         // lands directly behind the closing quote. This relies on addProduct(7) having registered
         // the name product7.
         return damaged.insert(names + 10, "junk");
     }},
};

TEST_F(BadFileTest, CorruptRegistryBlocksEveryProductCall) {
    addProduct(7);
    std::string registry = store_ + "/products.cfg";
    // Taken once, before the loop, so that each damage is applied to the intact registry and not
    // on top of the one before.
    std::string written = slurp(registry);
    for (const RegistryDamage &damage : kRegistryDamage) {
        SCOPED_TRACE(damage.what);
        brelLog_cleanup(1);
        std::string broken = damage.made(written, productPath(9));
        spit(registry, broken);
        uint64_t ids[4], count = 0;
        char *names[4];
        EXPECT_EQ(brelLogGetAllProductsEx(ids, 4, &count, names), BRELLOG_CORRUPT_FILE);
        EXPECT_EQ(brelLogAddProductCfg(8, "Beta", productPath(8).c_str()), BRELLOG_CORRUPT_FILE);
        EXPECT_EQ(brelLogRemoveProductCfg(7), BRELLOG_CORRUPT_FILE);
        // A lookup by name has no status to return, so a corrupt registry looks the same as an
        // unknown name here.
        EXPECT_EQ(brelLogGetIdFromName("product7", BRELLOG_KIND_PRODUCT), BRELLOG_ID_NOT_FOUND);
        Record record;
        // The configuration file of product 7 is untouched; the read fails because of the registry
        // alone.
        EXPECT_EQ(brelLogReadCfg(7, 5, &record.cfg), BRELLOG_CORRUPT_FILE);
        EXPECT_EQ(slurp(registry), broken);
        EXPECT_FALSE(exists(productPath(8)));
    }
}

TEST_F(BadFileTest, StoreThatDoesNotExistReadsAsEmptyAndStaysAbsent) {
    uint64_t ids[4], count = 9;
    char *names[4];
    EXPECT_EQ(brelLogGetAllProductsEx(ids, 4, &count, names), BRELLOG_OK);
    EXPECT_EQ(count, 0u);
    LogCfg *records[4];
    EXPECT_EQ(brelLogReadAllCfg(nullptr, 4, records, &count), BRELLOG_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(brelLogGetAllOriginators(7, ids, 4, &count), BRELLOG_NO_PRODUCT);
    Record record;
    EXPECT_EQ(brelLogReadCfg(7, 5, &record.cfg), BRELLOG_NO_PRODUCT);
    char *buffer = static_cast<char *>(calloc(1, 16));
    EXPECT_EQ(brelLogGetJVMPathSetting(&buffer), BRELLOG_NOT_SET);
    free(buffer);
    EXPECT_EQ(brelLogRemoveJVMPathSetting(), BRELLOG_NOT_SET);
    EXPECT_EQ(brelLogRemoveProductCfg(7), BRELLOG_NO_PRODUCT);
    EXPECT_EQ(brelLogRemoveCfg(7, 5), BRELLOG_NO_PRODUCT);
    EXPECT_EQ(brelLogGetIdFromName("Alpha", BRELLOG_KIND_PRODUCT), BRELLOG_ID_NOT_FOUND);
    EXPECT_STREQ(GetBrelLogCfgLoc(), store_.c_str());
    // Has to stay ahead of the call below, which stores a setting and so creates the directory.
    EXPECT_FALSE(exists(store_));
    EXPECT_EQ(brelLogCfgSetToolsResDir("/opt/res"), BRELLOG_OK);
    struct stat info;
    ASSERT_EQ(stat(store_.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits, so
    // exactly 0755 is required.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}

TEST_F(BadFileTest, RegistrationAdoptsOnlyConfigurationFiles) {
    std::string script = root_ + "/setup.sh";
    spit(script, "#!/bin/sh\nX=1\n");
    EXPECT_EQ(brelLogAddProductCfg(7, "Alpha", script.c_str()), BRELLOG_NOT_CONFIG_FILE);
    EXPECT_EQ(brelLogAddProductCfg(7, "Alpha", root_.c_str()), BRELLOG_NOT_CONFIG_FILE);
    EXPECT_EQ(brelLogAddProductCfg(7, "Alpha", (root_ + "/").c_str()), BRELLOG_NOT_CONFIG_FILE);
    EXPECT_EQ(brelLogAddProductCfg(7, "Alpha", (store_ + "/products.cfg").c_str()), BRELLOG_NOT_CONFIG_FILE);
    EXPECT_EQ(brelLogAddProductCfg(7, "Alpha", (store_ + "/store.lock").c_str()), BRELLOG_NOT_CONFIG_FILE);
    // A path without a file is not refused as foreign; here the missing parent directory makes the
    // write fail.
    EXPECT_EQ(brelLogAddProductCfg(7, "Alpha", (root_ + "/missing/p.cfg").c_str()), BRELLOG_WRITE_FAILED);
    EXPECT_EQ(slurp(script), "#!/bin/sh\nX=1\n");
    uint64_t ids[4], count = 0;
    char *names[4];
    ASSERT_EQ(brelLogGetAllProductsEx(ids, 4, &count, names), BRELLOG_OK);
    EXPECT_EQ(count, 0u);

    // Files that parse but do not show themselves as configurations: another program's.
    std::string fifo = root_ + "/fifo";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // library that simply opened it would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);  // must be refused, not waited on
    EXPECT_EQ(brelLogAddProductCfg(7, "Alpha", fifo.c_str()), BRELLOG_NOT_CONFIG_FILE);
    for (const char *foreign : {"", "# notes of mine\n; more\n\n"}) {
        std::string path = root_ + "/foreign.conf";
        spit(path, foreign);
        EXPECT_EQ(brelLogAddProductCfg(7, "Alpha", path.c_str()), BRELLOG_NOT_CONFIG_FILE);
        EXPECT_EQ(slurp(path), foreign);
    }

    // A file the library wrote (its comment alone left) and one with a record are taken over.
    std::string emptied = root_ + "/emptied.cfg";
    // Like the refused notes above, this holds a comment and no record, so the wording of the
    // comment makes the difference. It names product 3 but is accepted for product 7: the number
    // is not held against the caller.
    spit(emptied, "# Logging configuration of product 3: one [originator ID] section per originator\n");
    EXPECT_EQ(brelLogAddProductCfg(7, "Alpha", emptied.c_str()), BRELLOG_OK);
    std::string handWritten = root_ + "/hand.cfg";
    spit(handWritten, "[originator 5]\nDebugLevel = 2\n");
    EXPECT_EQ(brelLogAddProductCfg(9, "Gamma", handWritten.c_str()), BRELLOG_OK);
    EXPECT_EQ(brelLogAddProductCfg(8, "Beta", emptied.c_str()), BRELLOG_PATH_IN_USE);
    // Without "./" and "x/.." this is the path of emptied.cfg again, which product 7 holds. Paths
    // must therefore be compared in a reduced form, not as they were typed.
    EXPECT_EQ(brelLogAddProductCfg(8, "Beta", (root_ + "/./x/../emptied.cfg").c_str()), BRELLOG_PATH_IN_USE);
}

TEST_F(BadFileTest, DeleteFileRemovesOnlyARegisteredConfiguration) {
    std::string path = addProduct(7);
    std::string other = root_ + "/other.cfg";
    spit(other, "");
    EXPECT_EQ(brelLogDeleteFile(other.c_str()), BRELLOG_NOT_CONFIG_FILE);
    // The registry belongs to the library but is not a product's configuration, so it is refused
    // like the unregistered file.
    EXPECT_EQ(brelLogDeleteFile((store_ + "/products.cfg").c_str()), BRELLOG_NOT_CONFIG_FILE);
    EXPECT_TRUE(exists(other));
    EXPECT_TRUE(exists(store_ + "/products.cfg"));
    EXPECT_EQ(brelLogDeleteFile(path.c_str()), BRELLOG_OK);
    EXPECT_FALSE(exists(path));
}

}  // namespace
