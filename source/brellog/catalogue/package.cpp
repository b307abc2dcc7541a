/* The compiled bundles of a catalogue as ICU reads them: each one read from the descriptor
 * that its trust was checked on into memory of its own, checked there, and handed to ICU as
 * one data package whose table of contents points at those bytes. ICU then never opens a
 * catalogue file itself, so a file renamed or changed after the check cannot reach it.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

#include <unicode/udata.h>

#include "brellog.h"
#include "files.h"

namespace brellog::catalogue {
namespace {

// More than any catalogue of this tool will ever be.
constexpr off_t kLargestBundle = 16 * 1024 * 1024;

// ICU's data header of a table of contents whose entries point at items in memory
// (data format "ToCP"). The entries (ICU's PointerTOC: a count, a reserved word, then a
// name and an item per entry, sorted by name) follow it at the 8-byte alignment of their
// pointers.
struct TocHeader {
    uint16_t headerSize;
    uint8_t magic1, magic2;
    UDataInfo info;
    uint8_t padding[8];
};
static_assert(sizeof(TocHeader) == 32, "ICU finds the entries right after the header");

struct TocEntry {
    const char *name;
    const void *item;
};

// A name that no package of this process had before: ICU keeps what it opened from a
// package under the package's name, so a name is never given twice. No "-", which ICU
// reads as a tree, and no "/", which it reads as a path.
std::string freshName() {
    static std::atomic<unsigned long> made{0};
    return "brellogcatalogue" + std::to_string(++made);
}

// Reads the compiled file of locale from the shelf's folder: a regular file, not a link,
// that the rule allows for catalogues, of a size that a catalogue can have.
bool readBundle(const Shelf &shelf, const std::string &locale, Package::Bytes &bytes) {
    std::string file = locale + ".res";
    resolve::Fd fd(openat(shelf.folder.get(), file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kLargestBundle || resolve::allowedEntry(shelf.folder, file, info, true) != BRELLOG_OK) {
        return false;
    }
    size_t size = static_cast<size_t>(info.st_size);
    // Room for a byte past the size; not cleared, since only the bytes read are ever looked at.
    bytes.words.reset(new uint64_t[size / sizeof(uint64_t) + 1]);
    return files::readWhole(fd.get(), info.st_size, reinterpret_cast<char *>(bytes.words.get()), bytes.size) ==
               BRELLOG_OK &&
           bytes.size == size;
}

// The table of contents of the package's bundles, as ICU's udata_setAppData takes it.
void writeContents(Package &package) {
    size_t count = package.bundles.size();
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&package](size_t a, size_t b) { return package.entryNames[a] < package.entryNames[b]; });
    size_t bytes = sizeof(TocHeader) + 2 * sizeof(uint32_t) + count * sizeof(TocEntry);
    package.contents = std::make_unique<uint64_t[]>((bytes + 7) / 8);
    auto *base = reinterpret_cast<uint8_t *>(package.contents.get());
    TocHeader header = {};
    header.headerSize = sizeof(TocHeader);
    header.magic1 = 0xda;
    header.magic2 = 0x27;
    header.info.size = sizeof(UDataInfo);
    header.info.isBigEndian = U_IS_BIG_ENDIAN;
    header.info.charsetFamily = U_CHARSET_FAMILY;
    header.info.sizeofUChar = U_SIZEOF_UCHAR;
    memcpy(header.info.dataFormat, "ToCP", 4);
    header.info.formatVersion[0] = 1;
    memcpy(base, &header, sizeof header);
    uint32_t counts[2] = {static_cast<uint32_t>(count), 0};
    memcpy(base + sizeof header, counts, sizeof counts);
    auto *entries = reinterpret_cast<TocEntry *>(base + sizeof header + sizeof counts);
    for (size_t i = 0; i < count; ++i) {
        entries[i] = {package.entryNames[order[i]].c_str(), package.bundles[order[i]].data()};
    }
}

}  // namespace

bool loadPackage(const Shelf &shelf, const std::vector<std::string> &locales, std::unique_ptr<Package> &package) {
    auto made = std::make_unique<Package>();
    made->name = freshName();
    for (const std::string &locale : locales) {
        Package::Bytes bytes;
        if (!readBundle(shelf, locale, bytes)) return false;
        if (!wellFormedBundle(std::string_view(bytes.data(), bytes.size))) return false;
        made->bundles.push_back(std::move(bytes));
        made->entryNames.push_back(made->name + "/" + locale + ".res");
    }
    writeContents(*made);
    UErrorCode status = U_ZERO_ERROR;
    // ICU looks in its packages before single files, so that no file named like this
    // package's items (under ICU_DATA, say) is read in their place.
    udata_setFileAccess(UDATA_PACKAGES_FIRST, &status);
    udata_setAppData(made->name.c_str(), made->contents.get(), &status);
    if (U_FAILURE(status)) return false;
    package = std::move(made);
    return true;
}

}  // namespace brellog::catalogue
