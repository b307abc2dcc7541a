/* The store fixture: a fresh temporary store for each test, released with
 * brelLog_cleanup and removed afterwards.
 * SPDX-License-Identifier: MIT */
#include "store_fixture.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Gives each test its own folder under /tmp and points the library at a store inside it through
// BRELLOG_CONFIG_DIR. SetUp does not create the store folder itself, so the first write finds
// none. The helpers add records through the library's own calls, while slurp and spit go straight
// to the files, so a test can compare what the library wrote with the exact bytes on disk.
int removeEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

}  // namespace

void StoreTest::SetUp() {
    char pattern[] = "/tmp/brellog-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    store_ = root_ + "/store";
    setenv("BRELLOG_CONFIG_DIR", store_.c_str(), 1);
    unsetenv("BRELLOG_LOCK_TIMEOUT");
    // Comes after the environment is set, so nothing kept from an earlier test carries over into
    // the new store.
    brelLog_cleanup(1);
}

void StoreTest::TearDown() {
    brelLog_cleanup(1);
    // FTW_DEPTH hands over a folder's contents before the folder, which remove() needs empty;
    // FTW_PHYS removes links themselves instead of following them out of the folder.
    nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string StoreTest::productPath(uint64_t productId) const {
    return root_ + "/product" + std::to_string(productId) + ".cfg";
}

std::string StoreTest::addProduct(uint64_t productId, const char *names) {
    std::string path = productPath(productId);
    std::string own = names ? names : "product" + std::to_string(productId);  // names are unique
    EXPECT_EQ(brelLogAddProductCfg(productId, own.c_str(), path.c_str()), BRELLOG_OK);
    return path;
}

void StoreTest::addOriginator(uint64_t productId, uint64_t originatorId, int debugLevel) {
    Record record;
    // The result is ignored because the record may not exist yet.
    brelLogReadCfg(productId, originatorId, &record.cfg);
    ASSERT_EQ(brelLogCfgSetDebugLevel(&record.cfg, debugLevel), BRELLOG_OK);
    ASSERT_EQ(brelLogWriteCfg(productId, originatorId, &record.cfg), BRELLOG_OK);
}

void StoreTest::addLogSet(uint64_t productId, const char *logSetName) {
    Record record;
    brelLogReadlogsetCfg(productId, logSetName, &record.cfg);
    ASSERT_EQ(brelLogCfgSetLogsetFilename(&record.cfg, "file.log"), BRELLOG_OK);
    ASSERT_EQ(brelLogWritelogSetCfg(productId, logSetName, &record.cfg), BRELLOG_LOGSET_STORED);
}

std::string StoreTest::slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void StoreTest::spit(const std::string &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
}

bool StoreTest::exists(const std::string &path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}
