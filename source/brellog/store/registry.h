/* The product registry of a store (products.cfg): each product's id, the names given at
 * its registration and the path of its configuration file; the lookups by name, and the
 * rules for which files a registration may adopt and a deletion may remove.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_STORE_REGISTRY_H
#define BRELLOG_STORE_REGISTRY_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session.h"

namespace brellog::registry {

struct Product {
    uint64_t id = 0;
    std::optional<std::string> names;
    std::optional<std::string> path;  // none when the registration has no path
};

class Checker;

// A store's registry parsed whole: every product was checked while the file was parsed,
// and the parse noted them all on the way. A run that changes the store loads it so
// before it writes anything.
class LoadedRegistry {
public:
    // The parsed registry.
    const text::Document &doc() const { return *doc_; }
    // The products, in the registry's order.
    std::vector<Product> list() const;
    // The registered product; nullopt when it is not registered.
    int find(uint64_t productId, std::optional<Product> &product) const;
    // The product that has the name among its names; BRELLOG_ID_NOT_FOUND when none has.
    int productByName(std::string_view name, uint64_t &id) const;

private:
    friend int loadFile(const std::string &path, LoadedRegistry &registry);
    friend int saveProduct(LoadedRegistry &, uint64_t, const std::string &, const std::string &);
    friend int removeProduct(LoadedRegistry &, uint64_t);

    session::File file_;
    session::DocumentPtr doc_;
    std::shared_ptr<const Checker> products_;
};

// A store's registry of which only the header lines are found: a lookup reads and checks
// the one product it needs, and any damage it meets there is reported, while the lines of
// other products stay unread. So a run that reads one product costs little however many
// products are registered.
class SkimmedRegistry {
public:
    // The registered product; nullopt when it is not registered.
    int find(uint64_t productId, std::optional<Product> &product) const;
    // The product that has the name among its names; BRELLOG_ID_NOT_FOUND when none has.
    int productByName(std::string_view name, uint64_t &id) const;
    // The originator of any registered product that has the name among its OIDNames. A
    // product's file that cannot be read or parsed is passed over; when no other file has
    // the name, the lookup fails with that file's status, and names it (failure.h).
    int originatorByName(std::string_view name, uint64_t &id) const;

private:
    friend int skim(session::Access access, SkimmedRegistry &registry);
    int checkedAt(size_t start, Product &product) const;
    int startOf(uint64_t productId, size_t &start) const;
    int namesSectionOf(std::string_view name, std::optional<size_t> &section) const;
    int paths(std::vector<std::string> &paths) const;

    session::TextPtr text_;
};

// Enters the store with the access given and parses its registry, every product checked;
// a store without a registry has no products.
int load(session::Access access, LoadedRegistry &registry);
// The registry of the store in folder dir (which need not be this process's).
int loadAt(const std::string &dir, LoadedRegistry &registry);
// Enters the store and maps its registry's text for lookups of single products.
int skim(session::Access access, SkimmedRegistry &registry);
// Forgets the lookup made last.
void release();

// Enters the store and loads the configuration file of a registered product (the version
// reuse asks for): BRELLOG_NO_PRODUCT when it is not registered, BRELLOG_NO_PATH when it has
// no path. A change reads the registry whole; a read skims it for this product alone.
int loadProductFile(session::Access access, uint64_t productId, session::File &file,
                    session::Reuse reuse = session::Reuse::Checked);

// True when a registered path names the same file as the normal path.
bool samePath(const std::string &registered, const std::string &normal);
// True when the normal path is one of the store's own files.
bool isStoreFile(const std::string &normal);

// Takes over the existing configuration file at the normal path, or creates it with the
// library's comment; the product's own registered file is taken over as it is.
int adoptOrCreate(const std::string &normal, uint64_t productId, bool registeredHere);

// The names of a Names (or OIDNames) value: its parts between commas, blanks around each
// trimmed; a part may be empty.
std::vector<std::string_view> namesOf(std::string_view list);

// Parses the registry's text for a check: every line with a fault is listed, and the
// products of its good sections, as a load would read them.
void checkedParse(std::string content, text::Document &doc, text::LineProblems &problems,
                  std::vector<Product> &products);

// True when the name is written as a number, decimal or 0x and hexadecimal, so that it
// stands for an id; fits tells whether that id fits 64 bits.
bool numberForm(std::string_view name, uint64_t &id, bool &fits);
// BRELLOG_BAD_NAME when a registration's names hold a control character or a name that
// is empty (between commas, or blanks alone) or a number, none of which a lookup finds.
int checkNameForms(std::string_view names);
// BRELLOG_NAME_IN_USE when another product of the loaded registry has one of the names.
int checkNamesFree(const LoadedRegistry &registry, uint64_t productId, std::string_view names);

// Changes the product's registration; removes it (BRELLOG_NO_PRODUCT when there is none).
// Within a unit of changes.
int saveProduct(LoadedRegistry &registry, uint64_t productId, const std::string &names, const std::string &path);
int removeProduct(LoadedRegistry &registry, uint64_t productId);

}  // namespace brellog::registry

#endif
