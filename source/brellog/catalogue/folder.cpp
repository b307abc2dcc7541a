/* The folders that hold the catalogues: in a candidate folder that one walk under the
 * ownership rule (store/resolve) reached, a catalogue folder is opened from the held
 * descriptor, and listed once when a translation is first looked for, so that the locales
 * a catalogue has are known without asking for any that it has not.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "brellog.h"

namespace brellog::catalogue {
namespace {

constexpr std::string_view kBundleSuffix = ".res";

// The locale that a listed name is the compiled file of; empty for any other name.
std::string_view localeOf(std::string_view name) {
    if (name.size() <= kBundleSuffix.size() || name.substr(name.size() - kBundleSuffix.size()) != kBundleSuffix)
        return {};
    return name.substr(0, name.size() - kBundleSuffix.size());
}

// The locales of the compiled files in the folder open in fd, read by getdents on that
// descriptor (fdopendir would look at it again and take it over).
bool listLocales(int fd, std::vector<std::string> &locales) {
    alignas(struct dirent64) char buffer[8192];
    for (ssize_t got; (got = getdents64(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) return false;
        for (ssize_t at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + at);
            std::string_view locale = localeOf(entry->d_name);
            if (!locale.empty() && entry->d_type != DT_DIR) locales.emplace_back(locale);
            at += entry->d_reclen;
        }
    }
    std::sort(locales.begin(), locales.end());
    return true;
}

}  // namespace

// A folder (not a link) that the rule allows for the catalogues, which only root and the
// running user may own and write.
bool findShelf(const resolve::Folder &parent, const char *name, Shelf &shelf) {
    int fd = openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    auto held = std::make_shared<const resolve::Fd>(fd);
    shelf.folder = parent;
    shelf.folder.fd = held;
    shelf.folder.path = resolve::pathIn(parent, name);
    return fstat(fd, &shelf.folder.info) == 0 && resolve::allowedEntry(parent, name, shelf.folder.info, true) == BRELLOG_OK;
}

void listShelf(Shelf &shelf) {
    if (shelf.listed) return;
    shelf.listed = true;
    if (!listLocales(shelf.folder.get(), shelf.locales)) shelf.locales.clear();
}

}  // namespace brellog::catalogue
