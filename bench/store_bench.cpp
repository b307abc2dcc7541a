/* What one read and one write of a record cost on a large store (200 products of
 * 200 originators each), how an edit's cost follows the size of its product's file
 * rather than the number of products, how fast a large file is parsed and checked, and
 * that ids chosen to collide under a fixed hash parse as fast as any others, how the
 * whole store's check grows with the number of products, and how fast a compiled
 * catalogue is checked when every message refers to one long text.
 * Run by hand, never by ctest.
 * SPDX-License-Identifier: MIT */
#include <benchmark/benchmark.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "brellog.h"
#include "catalogue.h"
#include "record_section.h"
#include "text.h"

namespace {

int removeEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

// A temporary store of `products` products with `originators` originators each. The
// first product's file is written through the library and copied to the others.
class BenchStore {
public:
    BenchStore(int products, int originators) {
        char pattern[] = "/tmp/brellog-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("BRELLOG_CONFIG_DIR", (root_ + "/store").c_str(), 1);
        brelLog_cleanup(1);
        for (int p = 1; p <= products; ++p)
            brelLogAddProductCfg(p, ("product" + std::to_string(p)).c_str(), path(p).c_str());
        for (int o = 1; o <= originators; ++o) write(1, o, o % 7);
        std::ostringstream content;
        content << std::ifstream(path(1)).rdbuf();
        for (int p = 2; p <= products; ++p) std::ofstream(path(p)) << content.str();
        brelLog_cleanup(1);
        sync();  // so that no write pays for flushing the set-up's files
    }
    ~BenchStore() {
        brelLog_cleanup(1);
        nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    static int write(uint64_t product, uint64_t originator, int level) {
        LogCfg record;
        brelLogReadCfg(product, originator, &record);
        brelLogCfgSetDebugLevel(&record, level);
        brelLogCfgSetDirectory(&record, "/var/log/bench", nullptr);
        brelLogCfgSetSyslogIdent(&record, "bench");
        int status = brelLogWriteCfg(product, originator, &record);
        brelLogFreeCfg(&record);
        return status;
    }

private:
    std::string path(int product) const { return root_ + "/product" + std::to_string(product) + ".cfg"; }
    std::string root_;
};

// Reads and writes go to the last product registered, in a process that holds the store.
void Read(benchmark::State &state) {
    int products = static_cast<int>(state.range(0)), originators = static_cast<int>(state.range(1));
    BenchStore store(products, originators);
    uint64_t i = 0;
    for (auto _ : state) {
        LogCfg record;
        ++i;
        if (brelLogReadCfg(products, 1 + i % originators, &record) != BRELLOG_OK) state.SkipWithError("read");
        brelLogFreeCfg(&record);
    }
}

void Write(benchmark::State &state) {
    int products = static_cast<int>(state.range(0)), originators = static_cast<int>(state.range(1));
    BenchStore store(products, originators);
    uint64_t i = 0;
    for (auto _ : state) {
        ++i;
        if (BenchStore::write(products, 1 + i % originators, static_cast<int>(i % 7)) != BRELLOG_OK)
            state.SkipWithError("write");
    }
}

// A fresh process: the first read parses the registry and the product's file.
void ColdRead(benchmark::State &state) {
    int products = static_cast<int>(state.range(0)), originators = static_cast<int>(state.range(1));
    BenchStore store(products, originators);
    for (auto _ : state) {
        LogCfg record;
        brelLogReadCfg(products, originators, &record);
        brelLogFreeCfg(&record);
        brelLog_cleanup(1);
    }
}

// A store of `products` products written directly, each with its own file of 20
// originators, for the whole store's check.
class CheckedStore {
public:
    explicit CheckedStore(int products) {
        char pattern[] = "/tmp/brellog-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        mkdir((root_ + "/store").c_str(), 0755);
        setenv("BRELLOG_CONFIG_DIR", (root_ + "/store").c_str(), 1);
        std::string file = "# Logging configuration of product 1\n";
        for (int o = 1; o <= 20; ++o) {
            file += "\n[originator " + std::to_string(o) + "]\nDebugLevel = 3\nLogDirectory = \"/var/log/bench\"\n"
                    "OIDNames = \"";
            file += "o" + std::to_string(o) + "\"\n";
        }
        std::ofstream registry(root_ + "/store/products.cfg");
        for (int p = 1; p <= products; ++p) {
            std::string path = root_ + "/product" + std::to_string(p) + ".cfg";
            registry << "[product " << p << "]\nNames = \"product" << p << "\"\nPath = \"" << path << "\"\n";
            // Each product's originators have names of their own, as a sound store has.
            std::string own = file;
            for (size_t at = 0; (at = own.find("\"o", at)) != std::string::npos; at += 2) own.insert(at + 1, "p" + std::to_string(p));
            std::ofstream(path) << own;
        }
        brelLog_cleanup(1);
    }
    ~CheckedStore() {
        brelLog_cleanup(1);
        nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string root_;
};

// The whole store's check, which reads every product's file once: its cost follows the
// number of products.
void CheckStore(benchmark::State &state) {
    CheckedStore store(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const BrelLogProblem *problems = nullptr;
        uint64_t count = 0, products = 0;
        if (brelLogCheckStore(&problems, &count, &products) != BRELLOG_OK || count != 0) state.SkipWithError("check");
        brelLog_cleanup(1);
    }
}

// {products, originators per product}: the large store, fewer products, smaller files.
void Shapes(benchmark::internal::Benchmark *bench) {
    bench->ArgNames({"products", "originators"})->Args({200, 200})->Args({20, 200})->Args({200, 20});
}

// A product's file of `logSets` small log sets, parsed and checked in one pass.
void ParseLargeFile(benchmark::State &state) {
    std::string content = "# Logging configuration of product 7\n";
    for (int64_t i = 0; i < state.range(0); ++i) {
        std::string n = std::to_string(i);
        content += "[logset \"ls" + n + "\"]\nFileName = \"app" + n + ".log\"\nDebugLevel = 3\nLogDirectory = \"/var/log/app/" +
                   n + "\"\nMaxLogFileSizeKB = 2048\n\n";
    }
    for (auto _ : state) {
        brellog::text::Document doc;
        brellog::records::FileChecker checker;
        size_t bad = brellog::text::parse(content, brellog::records::kProductFileRules, &checker, doc);
        benchmark::DoNotOptimize(bad);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content.size()));
}

// A compiled bundle (formatVersion 2) whose root is one table of `count` messages with keys
// "0", "1", ...: with `shared`, every message refers to one text as long as all the plain
// bundle's texts together (`length` units each, with their terminators), so both bundles
// have the same size. A check that scanned each reference to its end took count times
// longer on the shared one.
std::string bundleOf(size_t count, size_t length, bool shared) {
    std::string keys;
    std::vector<uint16_t> keyAt, units, itemAt;
    const size_t keysStart = 9 * 4;  // after the root resource and 8 indexes
    for (size_t i = 0; i < count; ++i) {
        keyAt.push_back(static_cast<uint16_t>(keysStart + keys.size()));
        keys += std::to_string(i) + '\0';
    }
    while ((keysStart + keys.size()) % 4 != 0) keys += '\0';
    for (size_t i = 0; i < count; ++i) {
        if (!shared || i == 0) units.insert(units.end(), shared ? count * (length + 1) - 1 : length, u'x');
        if (!shared || i == 0) units.push_back(0);
        itemAt.push_back(static_cast<uint16_t>(shared ? 0 : i * (length + 1)));
    }
    uint32_t table = static_cast<uint32_t>(units.size());
    units.push_back(static_cast<uint16_t>(count));
    units.insert(units.end(), keyAt.begin(), keyAt.end());
    units.insert(units.end(), itemAt.begin(), itemAt.end());
    if (units.size() % 2 != 0) units.push_back(0);
    uint32_t keysTop = static_cast<uint32_t>((keysStart + keys.size()) / 4);
    uint32_t top = keysTop + static_cast<uint32_t>(units.size() / 2);
    uint32_t words[9] = {5u << 28 | table, 8, keysTop, top, top, 0, 0, top, 0};
    unsigned char header[32] = {32, 0, 0xda, 0x27, 20, 0, 0, 0, U_IS_BIG_ENDIAN, U_CHARSET_FAMILY, 2, 0,
                                'R', 'e', 's', 'B', 2};
    std::string bundle(reinterpret_cast<const char *>(header), sizeof header);
    bundle.append(reinterpret_cast<const char *>(words), sizeof words);
    bundle += keys;
    bundle.append(reinterpret_cast<const char *>(units.data()), units.size() * 2);
    return bundle;
}

// {messages, shared}: 4000 messages of 15 units each, or one text of all their units.
void CheckBundle(benchmark::State &state) {
    std::string bundle = bundleOf(static_cast<size_t>(state.range(0)), 15, state.range(1) != 0);
    for (auto _ : state) {
        if (!brellog::catalogue::wellFormedBundle(bundle)) state.SkipWithError("the bundle was refused");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bundle.size()));
}

BENCHMARK(CheckBundle)->ArgNames({"messages", "shared"})->Args({4000, 0})->Args({4000, 1})
    ->Unit(benchmark::kMicrosecond);

// The hash that the section index once used: fixed, so ids could be chosen to collide.
uint64_t fixedHash(std::string_view kind, std::string_view arg) {
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::string_view text) {
        for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    };
    mix(kind);
    hash = (hash ^ 0xff) * 1099511628211ull;
    mix(arg);
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    return hash ^ (hash >> 33);
}

// A product's file of `sections` originators with twelve-digit ids: in order, or (crafted)
// only ids whose fixed hash picks one of the first 2048 slots of the index's table, so
// that an index on that hash probes past every earlier section at each insert. Both files
// have the same size and the same lines but for the ids.
std::string originatorFile(int64_t sections, bool crafted) {
    size_t slots = 16;
    while (slots * 3 < static_cast<size_t>(sections + 1) * 4) slots *= 2;
    std::string content = "# Logging configuration of product 7\n";
    uint64_t id = 100000000000;
    for (int64_t i = 0; i < sections; ++i, ++id) {
        while (crafted && (fixedHash("originator", std::to_string(id)) & (slots - 1)) >= 2048) ++id;
        content += "[originator " + std::to_string(id) + "]\nDebugLevel = 3\n\n";
    }
    return content;
}

// The cost of a parse of a file crafted against a fixed hash (1) against a plain one (0).
void ParseCraftedIds(benchmark::State &state) {
    std::string content = originatorFile(state.range(1), state.range(0) == 1);
    for (auto _ : state) {
        brellog::text::Document doc;
        brellog::records::FileChecker checker;
        size_t bad = brellog::text::parse(content, brellog::records::kProductFileRules, &checker, doc);
        if (bad != 0) state.SkipWithError("a bad line");
        benchmark::DoNotOptimize(bad);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content.size()));
}

BENCHMARK(CheckStore)->ArgName("products")->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseCraftedIds)->ArgNames({"crafted", "sections"})->Args({0, 200000})->Args({1, 200000})->Unit(benchmark::kMillisecond);
BENCHMARK(ParseLargeFile)->ArgName("logsets")->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(Read)->Apply(Shapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdRead)->Apply(Shapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Write)->Apply(Shapes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
