/* The product registry: registration and re-registration, the configuration file
 * it creates, the path lookup, unregistering, and ids found by number or by name.
 * SPDX-License-Identifier: MIT */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "store_fixture.h"

namespace {

// Registers, moves and unregisters products, then checks the result from three sides: the
// enumeration, the path lookup by id, and the files on disk. The two helpers turn the library's C
// results into C++ values, so that a test can compare a whole registry or path in one expression.
// Most tests let the library write the registry, while the enumeration test writes products.cfg by
// hand to get an order and gaps that registration would not produce. Registration and
// configuration file are separate things throughout: changing or removing the first leaves the old
// file in place.
class RegistryTest : public StoreTest {
protected:
    // Lists the products in the library's order, which the tests rely on. A std::string is built
    // from each name, so this is for registries in which each product has Names; a product without
    // them yields a null pointer. There is room for 200 products.
    std::vector<std::pair<uint64_t, std::string>> products() {
        uint64_t ids[200], count = 0;
        char *names[200];
        EXPECT_EQ(brelLogGetAllProductsEx(ids, 200, &count, names), BRELLOG_OK);
        std::vector<std::pair<uint64_t, std::string>> listed;
        for (uint64_t i = 0; i < count; ++i) listed.emplace_back(ids[i], names[i]);
        return listed;
    }
    // Gives an empty string when there is no path, whatever the cause. A test that has to tell a
    // missing product from a missing path passes status.
    std::string pathOf(uint64_t productId, int *status = nullptr) {
        char *path = nullptr;
        int result = GetProductCfgPath(GetBrelLogCfgLoc(), productId, &path);
        if (status) *status = result;
        // The text is copied before the next line releases the library's buffer.
        std::string copy = path ? path : "";
        brelLogFree(path);
        return copy;
    }
};

// Masks off the file type and keeps the permission bits with setuid, setgid and sticky. A file
// that cannot be examined gives 0, which differs from each mode expected below.
mode_t modeOf(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(RegistryTest, RegistrationCreatesTheFileAndRegistersOnce) {
    std::string path = addProduct(7, "Alpha, alpha-server");
    // The second registration with the same values succeeds and must not add a second entry, as
    // the list of exactly one product shows.
    EXPECT_EQ(brelLogAddProductCfg(7, "Alpha, alpha-server", path.c_str()), BRELLOG_OK);
    EXPECT_EQ(products(), (std::vector<std::pair<uint64_t, std::string>>{{7, "Alpha, alpha-server"}}));
    EXPECT_EQ(pathOf(7), path);
    EXPECT_EQ(modeOf(path), 0644u);
    EXPECT_EQ(modeOf(store_ + "/products.cfg"), 0644u);
    // The lock file is open to its owner only, unlike the registry and the product's file, which
    // everyone may read.
    EXPECT_EQ(modeOf(store_ + "/store.lock"), 0600u);
    EXPECT_EQ(slurp(path)[0], '#');
}

TEST_F(RegistryTest, ReRegistrationChangesNamesAndPathInPlace) {
    std::string first = addProduct(7);
    addProduct(8, "Beta");
    addOriginator(7, 5);
    // The new path is relative, so the working directory decides what it means. It is stored as an
    // absolute path with "./sub/.." folded away, and no directory sub is made for it here.
    ASSERT_EQ(chdir(root_.c_str()), 0);
    ASSERT_EQ(brelLogAddProductCfg(7, "Gamma", "./sub/../moved.cfg"), BRELLOG_OK);
    // Product 7 stays ahead of product 8 though it was registered again later: its entry is
    // changed where it stands, not removed and appended.
    EXPECT_EQ(products(), (std::vector<std::pair<uint64_t, std::string>>{{7, "Gamma"}, {8, "Beta"}}));
    EXPECT_EQ(pathOf(7), root_ + "/moved.cfg");
    EXPECT_TRUE(exists(root_ + "/moved.cfg"));
    EXPECT_NE(slurp(first).find("[originator 5]"), std::string::npos) << "the old file is left alone";
    // The working directory belongs to the whole process, so the test moves out of its own root
    // again.
    ASSERT_EQ(chdir("/"), 0);
}

// Within one unit, every record call after a change of the registration reaches the file
// that the registration names by then: a read and a write of the product moved to another
// file go there, and one of the product unregistered finds none.
TEST_F(RegistryTest, CallsInAUnitFollowTheRegistrationAsItChanges) {
    std::string first = addProduct(7);
    std::string moved = root_ + "/moved.cfg";
    Record record;
    ASSERT_EQ(brelLogBeginChanges(), BRELLOG_OK);
    ASSERT_EQ(brelLogReadCfg(7, 1, &record.cfg), BRELLOG_NO_RECORD);
    record.cfg.debugLevel = 1;
    // All bits set, so the write takes every setting as present, not just the debug level assigned
    // directly above.
    record.cfg.settingsMask = -1;
    ASSERT_EQ(brelLogWriteCfg(7, 1, &record.cfg), BRELLOG_OK);
    ASSERT_EQ(brelLogAddProductCfg(7, "product7", moved.c_str()), BRELLOG_OK);
    Record there;
    EXPECT_EQ(brelLogReadCfg(7, 1, &there.cfg), BRELLOG_NO_RECORD) << "the moved registration's file has none";
    // The record was read for originator 1, but the id given in the call wins, so this stores
    // originator 2.
    ASSERT_EQ(brelLogWriteCfg(7, 2, &record.cfg), BRELLOG_OK);
    ASSERT_EQ(brelLogRemoveProductCfg(7), BRELLOG_OK);
    Record gone;
    EXPECT_EQ(brelLogReadCfg(7, 2, &gone.cfg), BRELLOG_NO_PRODUCT);
    EXPECT_EQ(brelLogWriteCfg(7, 3, &record.cfg), BRELLOG_NO_PRODUCT);
    ASSERT_EQ(brelLogCommitChanges(), BRELLOG_OK);
    // Originator 1 was written before the move and has to be in the first file only, originator 2
    // after it and in the second only. The write for originator 3 was refused, and its id appears
    // in neither check.
    EXPECT_NE(slurp(first).find("[originator 1]"), std::string::npos);
    EXPECT_EQ(slurp(first).find("[originator 2]"), std::string::npos);
    EXPECT_NE(slurp(moved).find("[originator 2]"), std::string::npos);
    EXPECT_EQ(slurp(moved).find("[originator 1]"), std::string::npos);
}

TEST_F(RegistryTest, ExistingFileKeepsItsModeThroughEdits) {
    std::string path = productPath(7);
    spit(path, "# mine\n[originator 9]\nDebugLevel = 1\n");
    // A mode other than the 0644 of a newly created file, so that a file made anew by registration
    // or by an edit would be noticed.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    addProduct(7);
    addOriginator(7, 5);
    EXPECT_EQ(modeOf(path), 0600u);
    // Searching backwards from position 0 can match only at the start, so this tests that the file
    // still begins with its own comment.
    EXPECT_EQ(slurp(path).rfind("# mine\n", 0), 0u);
}

TEST_F(RegistryTest, ExistingFileKeepsItsOwnerThroughEdits) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give the file to another user";
    std::string path = productPath(7);
    spit(path, "# mine\n[originator 9]\nDebugLevel = 1\n");
    // An edit that put a new file in the old one's place would leave it owned by root, the user
    // running the test, unless the owner was carried over.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    addProduct(7);
    addOriginator(7, 5);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    // Without this check the owner would also be right if nothing had been written at all.
    EXPECT_NE(slurp(path).find("[originator 5]"), std::string::npos) << "the edit was made";
}

// "lnk/.." is folded by the text: the file registered and made is the one beside lnk, and
// no name of the link's target is taken into what is recorded.
TEST_F(RegistryTest, ADotDotAfterALinkIsFoldedByTheText) {
    ASSERT_EQ(mkdir((root_ + "/real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/real/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink((root_ + "/real/sub").c_str(), (root_ + "/lnk").c_str()), 0);
    // Followed through the link, this path would mean real/p.cfg, since the parent of real/sub is
    // real. Folded as text, "lnk/.." cancels out and p.cfg lies directly in the root.
    EXPECT_EQ(brelLogAddProductCfg(7, "Alpha", (root_ + "/lnk/../p.cfg").c_str()), BRELLOG_OK);
    EXPECT_EQ(pathOf(7), root_ + "/p.cfg");
    EXPECT_TRUE(exists(root_ + "/p.cfg"));
    EXPECT_FALSE(exists(root_ + "/real/p.cfg"));
}

TEST_F(RegistryTest, UnregisteringKeepsTheFile) {
    std::string path = addProduct(7);
    EXPECT_EQ(brelLogRemoveProductCfg(7), BRELLOG_OK);
    EXPECT_EQ(brelLogRemoveProductCfg(7), BRELLOG_NO_PRODUCT);
    int status = 0;
    // The status starts at 0 and must change, which shows that the empty path comes from the
    // missing product.
    EXPECT_EQ(pathOf(7, &status), "");
    EXPECT_EQ(status, BRELLOG_NO_PRODUCT);
    EXPECT_TRUE(exists(path));
    EXPECT_TRUE(products().empty());
}

TEST_F(RegistryTest, RegistrationRefusesMissingArguments) {
    EXPECT_EQ(brelLogAddProductCfg(7, nullptr, productPath(7).c_str()), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(brelLogAddProductCfg(7, "", productPath(7).c_str()), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(brelLogAddProductCfg(7, "Alpha", nullptr), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(brelLogAddProductCfg(UINT64_MAX, "Alpha", productPath(7).c_str()), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(GetProductCfgPath(nullptr, 7, nullptr), BRELLOG_INVALID_ARGUMENT);
    // No product is registered in this test, so a store found here would have been created by one
    // of the refused calls.
    EXPECT_FALSE(exists(store_));
}

// Every product's id, names and path in one enumeration, each path the one that
// GetProductCfgPath finds for its id: in a registry of many products, in an order that is
// not the ids', and for registrations without Names or without Path.
TEST_F(RegistryTest, EveryProductsPathComesWithItsIdAndNamesAndIsTheOneFoundById) {
    std::string registry = "# registry\n";
    std::vector<std::tuple<uint64_t, const char *, std::string>> expected;
    // Ids 300 down to 10 make 291 products, in descending order, so a lookup that assumed
    // ascending ids would fail.
    for (uint64_t id = 300; id >= 10; --id) {
        std::string path = productPath(id);
        registry += "[product " + std::to_string(id) + "]\nNames = \"p" + std::to_string(id) + "\"\nPath = \"" + path + "\"\n";
        expected.emplace_back(id, nullptr, path);
    }
    // The last two entries each lack one key: product 5 has no Names and product 6 has no Path.
    registry += "[product 5]\nPath = \"" + productPath(5) + "\"\n[product 6]\nNames = \"six\"\n";
    // Nothing has been registered through the library, so the store's directory has to be made by
    // hand before the registry is written.
    ASSERT_EQ(mkdir(store_.c_str(), 0755), 0);
    spit(store_ + "/products.cfg", registry);

    const uint64_t capacity = 400;
    std::vector<uint64_t> ids(capacity);
    std::vector<char *> names(capacity), paths(capacity);
    uint64_t count = 0;
    ASSERT_EQ(brelLogGetAllProductPaths(ids.data(), capacity, &count, names.data(), paths.data()), BRELLOG_OK);
    // The 291 regular products and the two incomplete ones, 293 in all, fit into the capacity of
    // 400.
    ASSERT_EQ(count, expected.size() + 2);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        ASSERT_EQ(ids[i], std::get<0>(expected[i]));
        ASSERT_NE(names[i], nullptr);
        EXPECT_EQ(std::string(names[i]), "p" + std::to_string(ids[i]));
        ASSERT_NE(paths[i], nullptr);
        EXPECT_EQ(paths[i], std::get<2>(expected[i]));
        EXPECT_EQ(pathOf(ids[i]), paths[i]);
    }
    size_t at = expected.size();
    EXPECT_EQ(ids[at], 5u);
    // A missing key gives a null pointer, not an empty string, and the product is still listed and
    // counted.
    EXPECT_EQ(names[at], nullptr);
    EXPECT_STREQ(paths[at], productPath(5).c_str());
    EXPECT_EQ(ids[at + 1], 6u);
    EXPECT_STREQ(names[at + 1], "six");
    EXPECT_EQ(paths[at + 1], nullptr);
    EXPECT_EQ(pathOf(5), productPath(5));
    int status = 0;
    EXPECT_EQ(pathOf(6, &status), "");
    // A registered product without a path has a status of its own, apart from that of the
    // unregistered product 7 below.
    EXPECT_EQ(status, BRELLOG_NO_PATH);
    EXPECT_EQ(pathOf(7, &status), "");
    EXPECT_EQ(status, BRELLOG_NO_PRODUCT);

    // Names and paths each only where the caller gives their array.
    std::fill(ids.begin(), ids.end(), 0);
    ASSERT_EQ(brelLogGetAllProductPaths(ids.data(), capacity, &count, nullptr, paths.data()), BRELLOG_OK);
    // The ids were set to 0 before this call, so 300 cannot be left over from the first
    // enumeration.
    EXPECT_EQ(ids[0], 300u);
    EXPECT_EQ(paths[0], productPath(300));
    ASSERT_EQ(brelLogGetAllProductPaths(ids.data(), capacity, &count, names.data(), nullptr), BRELLOG_OK);
    EXPECT_STREQ(names[0], "p300");
}

// A text to look up, the kind of id wanted, and the id expected, which is BRELLOG_ID_NOT_FOUND
// where the lookup must fail.
struct NameCase {
    const char *name;
    int kind;
    uint64_t id;
};

// Numbers are taken as they are, without a registration: 42 belongs to nothing in this test.
// 18446744073709551615 is the largest 64-bit value, and one more is not found instead of wrapping
// round to 0; the hexadecimal form with 17 digits is the same overflow. Names must match one entry
// of the list exactly, including case, so "alpha" fails and so does the whole list "Alpha,
// alpha-server". A name counts only for its own kind.
const NameCase kNames[] = {
    {"42", BRELLOG_KIND_PRODUCT, 42},
    {"0x2A", BRELLOG_KIND_ORIGINATOR, 42},
    {"0xffffffffffffffff", BRELLOG_KIND_PRODUCT, UINT64_MAX},
    {"18446744073709551615", BRELLOG_KIND_ORIGINATOR, UINT64_MAX},
    {"18446744073709551616", BRELLOG_KIND_PRODUCT, BRELLOG_ID_NOT_FOUND},
    {"0x10000000000000000", BRELLOG_KIND_PRODUCT, BRELLOG_ID_NOT_FOUND},
    {"Alpha", BRELLOG_KIND_PRODUCT, 7},
    {"alpha-server", BRELLOG_KIND_PRODUCT, 7},
    {"Beta", BRELLOG_KIND_PRODUCT, 8},
    {"alpha", BRELLOG_KIND_PRODUCT, BRELLOG_ID_NOT_FOUND},
    {"Alpha, alpha-server", BRELLOG_KIND_PRODUCT, BRELLOG_ID_NOT_FOUND},
    {"", BRELLOG_KIND_PRODUCT, BRELLOG_ID_NOT_FOUND},
    {"0x", BRELLOG_KIND_PRODUCT, BRELLOG_ID_NOT_FOUND},
    {"scheduler", BRELLOG_KIND_ORIGINATOR, 31},
    {"queue", BRELLOG_KIND_ORIGINATOR, 31},
    {"Alpha", BRELLOG_KIND_ORIGINATOR, BRELLOG_ID_NOT_FOUND},
    {"scheduler", BRELLOG_KIND_PRODUCT, BRELLOG_ID_NOT_FOUND},
    {"Alpha", 0, BRELLOG_ID_NOT_FOUND},
};

TEST_F(RegistryTest, IdsComeFromNumbersOrFromRegisteredNames) {
    // The blanks around the names are deliberate: the table looks up "Alpha" without them, so they
    // must not count as part of a name.
    addProduct(7, " Alpha ,alpha-server");
    addProduct(8, "Beta");
    Record record;
    // Originator 31 belongs to product 8, but the lookup is given no product, so it has to search
    // the originators of the registered products.
    brelLogReadCfg(8, 31, &record.cfg);
    ASSERT_EQ(brelLogCfgSetOIDNames(&record.cfg, "scheduler , queue"), 0);
    ASSERT_EQ(brelLogWriteCfg(8, 31, &record.cfg), 0);
    for (const NameCase &c : kNames) EXPECT_EQ(brelLogGetIdFromName(c.name, c.kind), c.id) << c.name;
    EXPECT_EQ(brelLogGetIdFromName(nullptr, BRELLOG_KIND_PRODUCT), BRELLOG_ID_NOT_FOUND);
}

}  // namespace
