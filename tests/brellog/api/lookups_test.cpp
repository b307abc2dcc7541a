/* Reads and name lookups one after another in one process, as a product that links the
 * library makes them: what a lookup remembers between calls never outlives what it
 * found, whether the next call asks for another product, for one that is not registered,
 * or comes after another process rewrote the registry.
 * SPDX-License-Identifier: MIT */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "store_fixture.h"

namespace {

// One call of a sequence: a read of originator 5 of a product (by id), or a lookup of a
// product's name; what it must return.
struct Step {
    enum Kind { Read, LookUp } kind;
    uint64_t productId;    // the product read, or the id the lookup must find
    const char *name;      // the name looked up
    int status;            // expected status
    int debugLevel;        // what a successful read holds
};

struct Sequence {
    const char *title;
    std::vector<Step> steps;
};

std::ostream &operator<<(std::ostream &out, const Sequence &sequence) { return out << sequence.title; }

constexpr uint64_t kUnregistered = 4242;

const Sequence kSequences[] = {
    {"registered, unregistered, registered again",
     {{Step::Read, 1001, nullptr, BRELLOG_OK, 1},
      {Step::Read, kUnregistered, nullptr, BRELLOG_NO_PRODUCT, 0},
      {Step::Read, 1001, nullptr, BRELLOG_OK, 1}}},
    {"an unregistered product first",
     {{Step::Read, kUnregistered, nullptr, BRELLOG_NO_PRODUCT, 0},
      {Step::Read, 1002, nullptr, BRELLOG_OK, 2},
      {Step::Read, kUnregistered, nullptr, BRELLOG_NO_PRODUCT, 0},
      {Step::Read, 1002, nullptr, BRELLOG_OK, 2}}},
    {"one product, then another, then the first",
     {{Step::Read, 1001, nullptr, BRELLOG_OK, 1},
      {Step::Read, 1003, nullptr, BRELLOG_OK, 3},
      {Step::Read, 1001, nullptr, BRELLOG_OK, 1}}},
    {"lookups by name between reads",
     {{Step::LookUp, 1003, "gamma", BRELLOG_OK, 0},
      {Step::Read, 1001, nullptr, BRELLOG_OK, 1},
      {Step::LookUp, BRELLOG_ID_NOT_FOUND, "nobody", BRELLOG_OK, 0},
      {Step::Read, 1003, nullptr, BRELLOG_OK, 3},
      {Step::LookUp, 1002, "beta", BRELLOG_OK, 0},
      {Step::Read, kUnregistered, nullptr, BRELLOG_NO_PRODUCT, 0},
      {Step::Read, 1002, nullptr, BRELLOG_OK, 2}}},
};

class LookupSequenceTest : public StoreTest, public ::testing::WithParamInterface<Sequence> {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        const char *names[] = {"alpha", "beta", "gamma"};
        for (int i = 0; i < 3; ++i) {
            addProduct(1001 + i, names[i]);
            addOriginator(1001 + i, 5, 1 + i);
        }
        brelLog_cleanup(1);  // the sequence starts as a new process would
    }
};

TEST_P(LookupSequenceTest, EachCallAnswersForWhatItAsks) {
    const std::vector<Step> &steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        SCOPED_TRACE("call " + std::to_string(i + 1));
        if (step.kind == Step::LookUp) {
            uint64_t id = 0;
            EXPECT_EQ(brelLogLookUpId(step.name, BRELLOG_KIND_PRODUCT, &id), step.status);
            EXPECT_EQ(id, step.productId);
            continue;
        }
        Record record;
        ASSERT_EQ(brelLogReadCfg(step.productId, 5, &record.cfg), step.status);
        EXPECT_EQ(record.cfg.productId, step.productId);
        if (step.status == BRELLOG_OK) {
            EXPECT_EQ(record.cfg.debugLevel, step.debugLevel);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, LookupSequenceTest, ::testing::ValuesIn(kSequences));

class LookupTest : public StoreTest {};

// A lookup by name takes no lock, so another process may rewrite the registry before the
// next call: it removes the product registered before the one found, and moves that one
// to another file. The read that follows finds the product where it now is.
TEST_F(LookupTest, AReadAfterAnotherProcessRewroteTheRegistryFindsTheProductAnew) {
    addProduct(1000, "first");
    addProduct(1001, "alpha");
    addOriginator(1001, 5, 1);
    std::string moved = root_ + "/moved.cfg";
    spit(moved, "# moved\n[originator 5]\nDebugLevel = 6\n");
    brelLog_cleanup(1);

    uint64_t id = 0;
    ASSERT_EQ(brelLogLookUpId("alpha", BRELLOG_KIND_PRODUCT, &id), BRELLOG_OK);
    ASSERT_EQ(id, 1001u);
    pid_t child = fork();
    if (child == 0) {
        bool done = brelLogRemoveProductCfg(1000) == BRELLOG_OK &&
                    brelLogAddProductCfg(1001, "alpha", moved.c_str()) == BRELLOG_OK;
        brelLog_cleanup(1);
        _exit(done ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    Record after;
    ASSERT_EQ(brelLogReadCfg(1001, 5, &after.cfg), BRELLOG_OK);
    EXPECT_EQ(after.cfg.debugLevel, 6);
    Record gone;
    EXPECT_EQ(brelLogReadCfg(1000, 5, &gone.cfg), BRELLOG_NO_PRODUCT);
}

// A process that reads every product one call at a time, as an export does, finds each in
// a registry whose headers are written in other forms than the library's too, where one
// product's header also stands in another's Names, in any order; and after another process
// replaced the registry, it finds each where the new registry has it.
TEST_F(LookupTest, ReadsOfEveryProductOneAtATimeFindEachInAnyFormAndAfterARewrite) {
    auto fileOf = [this](uint64_t product, int level) {
        std::string path = productPath(product);
        spit(path, "# product\n[originator 5]\nDebugLevel = " + std::to_string(level) + "\n");
        return path;
    };
    std::string registry = "# registry\n";
    for (uint64_t product = 1; product <= 40; ++product) {
        const char *header = product % 3 == 0 ? "[product  " : product % 3 == 1 ? "  [product " : "[product ";
        registry += header + std::to_string(product) + "]\nNames = \"" +
                    (product == 2 ? std::string("[product 30]") : "p" + std::to_string(product)) + "\"\nPath = \"" +
                    fileOf(product, static_cast<int>(product % 7)) + "\"\n";
    }
    ASSERT_EQ(mkdir(store_.c_str(), 0755), 0);
    spit(store_ + "/products.cfg", registry);
    auto readsEach = [](const std::vector<uint64_t> &order, int shift) {
        for (uint64_t product : order) {
            Record record;
            ASSERT_EQ(brelLogReadCfg(product, 5, &record.cfg), BRELLOG_OK) << product;
            EXPECT_EQ(record.cfg.debugLevel, static_cast<int>((product + shift) % 7)) << product;
        }
    };
    std::vector<uint64_t> forwards, backwards;
    for (uint64_t product = 1; product <= 40; ++product) forwards.push_back(product);
    backwards.assign(forwards.rbegin(), forwards.rend());
    readsEach(forwards, 0);
    readsEach(backwards, 0);
    Record none;
    EXPECT_EQ(brelLogReadCfg(41, 5, &none.cfg), BRELLOG_NO_PRODUCT);

    // Another process replaces the registry: each product now has the file of the one after it.
    std::string rewritten = "# registry\n";
    for (uint64_t product = 1; product <= 40; ++product)
        rewritten += "[product " + std::to_string(product) + "]\nPath = \"" + productPath(product % 40 + 1) + "\"\n";
    spit(store_ + "/products.new", rewritten);
    ASSERT_EQ(rename((store_ + "/products.new").c_str(), (store_ + "/products.cfg").c_str()), 0);
    for (uint64_t product : backwards) {
        Record record;
        ASSERT_EQ(brelLogReadCfg(product, 5, &record.cfg), BRELLOG_OK) << product;
        EXPECT_EQ(record.cfg.debugLevel, static_cast<int>((product % 40 + 1) % 7)) << product;
    }
}

}  // namespace

// An originator's name is looked up in every product's file in turn. A file that cannot be
// read is passed over, so that the names in the other files are still found; a name found
// nowhere may have been in that file, so its lookup fails with the read's status, and the
// failure names the file. A product without a file holds no name and is no failure.
TEST_F(LookupTest, AnOriginatorLookupPassesOverAFileItCannotReadAndNamesItWhereTheNameCouldBeThere) {
    struct Case {
        const char *title;
        bool folderInPlace;  // else no file at all
        const char *name;
        int status;
        uint64_t id;
        int reason;  // what brelLogLastFailure tells of the blocked file
    };
    const Case cases[] = {
        {"no file, a name of the other", false, "worker", BRELLOG_OK, 5, BRELLOG_REASON_NONE},
        {"no file, a name of none", false, "idler", BRELLOG_OK, BRELLOG_ID_NOT_FOUND, BRELLOG_REASON_NONE},
        {"a folder in its place, a name of the other", true, "worker", BRELLOG_OK, 5, BRELLOG_REASON_NONE},
        {"a folder in its place, a name of none", true, "idler", BRELLOG_READ_FAILED, BRELLOG_ID_NOT_FOUND,
         BRELLOG_REASON_NOT_REGULAR},
    };
    std::string blocked = addProduct(1000, "first");
    addProduct(1001, "second");
    addOriginator(1001, 5, 1);
    Record named;
    ASSERT_EQ(brelLogReadCfg(1001, 5, &named.cfg), BRELLOG_OK);
    ASSERT_EQ(brelLogCfgSetOIDNames(&named.cfg, "worker"), BRELLOG_OK);
    ASSERT_EQ(brelLogWriteCfg(1001, 5, &named.cfg), BRELLOG_OK);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        brelLog_cleanup(1);
        std::remove(blocked.c_str());
        if (c.folderInPlace) {
            ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
        }
        uint64_t id = 0;
        EXPECT_EQ(brelLogLookUpId(c.name, BRELLOG_KIND_ORIGINATOR, &id), c.status);
        EXPECT_EQ(id, c.id);
        const char *path = nullptr;
        int reason = -1;
        uint64_t detail = 1;
        ASSERT_EQ(brelLogLastFailure(&path, &reason, &detail), BRELLOG_OK);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(path ? std::string(path) : std::string(), c.reason ? blocked : std::string());
        EXPECT_EQ(brelLogGetIdFromName(c.name, BRELLOG_KIND_ORIGINATOR), c.id);
        ASSERT_EQ(brelLogLastFailure(&path, &reason, &detail), BRELLOG_OK);
        EXPECT_EQ(reason, c.reason) << "the lookup by value tells the same";
    }
}
