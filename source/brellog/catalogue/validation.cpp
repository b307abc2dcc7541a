/* Which catalogue folders may be opened at all: the trust rule for the folders and the
 * compiled files, and a check of each file's structure made by ICU's own swapper before
 * ICU reads it, so that a truncated or crafted file is passed over instead of crashing.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include <unicode/udata.h>

#include "files.h"
#include "trust.h"

// ICU's data swapper, which icupkg uses to convert data files: it walks a whole resource
// bundle and checks every offset and length against the length it is given, as it copies.
// Its header is not installed with ICU; these are its declarations (ICU 4.0 and later).
extern "C" {
struct UDataSwapper;
U_CAPI UDataSwapper *U_EXPORT2 udata_openSwapperForInputData(const void *data, int32_t length, UBool outIsBigEndian,
                                                             uint8_t outCharset, UErrorCode *pErrorCode);
U_CAPI void U_EXPORT2 udata_closeSwapper(UDataSwapper *ds);
U_CAPI int32_t U_EXPORT2 ures_swap(const UDataSwapper *ds, const void *inData, int32_t length, void *outData,
                                   UErrorCode *pErrorCode);
}

namespace brellog::catalogue {
namespace {

// More than any catalogue of this tool will ever be.
constexpr off_t kLargestBundle = 16 * 1024 * 1024;

const char *const kBundles[] = {"kylogcfg", "brellog"};

struct SwapperCloser {
    void operator()(UDataSwapper *swapper) const { udata_closeSwapper(swapper); }
};

// The compiled bundle in data: the header's size, magic and format, then every resource.
bool wellFormed(const std::string &data) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.data());
    if (data.size() < 32 || bytes[2] != 0xda || bytes[3] != 0x27) return false;
    uint16_t headerSize = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    if (headerSize >= data.size() || memcmp(data.data() + 12, "ResB", 4) != 0) return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = static_cast<int32_t>(data.size());
    std::unique_ptr<UDataSwapper, SwapperCloser> swapper(
        udata_openSwapperForInputData(data.data(), length, U_IS_BIG_ENDIAN, U_CHARSET_FAMILY, &status));
    if (U_FAILURE(status)) return false;
    std::string copy(data.size(), '\0');
    int32_t swapped = ures_swap(swapper.get(), data.data(), length, &copy[0], &status);
    return U_SUCCESS(status) && swapped > 0 && swapped <= length;
}

// A compiled bundle file that the trust rule accepts and whose structure holds.
bool usableFile(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info;
    bool usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestBundle &&
                  !(info.st_mode & (S_IWGRP | S_IWOTH));
    close(fd);
    std::string data;
    bool exists = false;
    files::Stamp stamp;
    return usable && files::readFile(path, files::Owner::Product, data, exists, stamp) == 0 && exists &&
           data.size() == static_cast<size_t>(info.st_size) && wellFormed(data);
}

bool isBundleFile(const char *name) {
    size_t length = strlen(name);
    return length > 4 && strcmp(name + length - 4, ".res") == 0;
}

// A catalogue's folder: it holds root.res, and every compiled file in it is usable.
bool usableBundle(const std::string &folder) {
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    if (!dir || !trust::safeWay(folder + "/root.res")) return false;
    bool hasRoot = false;
    for (struct dirent *entry; (entry = readdir(dir.get()));) {
        if (!isBundleFile(entry->d_name)) continue;
        if (!usableFile(folder + "/" + entry->d_name)) return false;
        hasRoot = hasRoot || strcmp(entry->d_name, "root.res") == 0;
    }
    return hasRoot;
}

}  // namespace

bool usableFolder(const std::string &dir) {
    if (dir.empty() || dir[0] != '/') return false;
    for (const char *bundle : kBundles) {
        if (!usableBundle(dir + "/" + bundle)) return false;
    }
    return true;
}

}  // namespace brellog::catalogue
