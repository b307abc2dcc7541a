/* The state document read and checked: a bounded read, a parse that keeps every member it
 * meets (a second member of one name is a fault, where a plain parse would drop the first),
 * and a check of the whole document that lists each fault with its JSON pointer. Values of
 * settings go through the tool's setting rule on a record in memory, so a document takes
 * exactly the values that --setting takes.
 * SPDX-License-Identifier: MIT */
#include "state_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <set>

#include "json_document.h"
#include "operations.h"

namespace {

/* ---- the parse ---- */

/* Builds the document from the parser's events. Each open array or object is a level with
 * its pointer; a member whose name its object already holds is told and its value dropped. */
struct Builder {
    // One open container. Its value pointer leads into root or into dropped and holds while the
    // level is open, because a container gains elements only while it is the innermost one, and
    // then no deeper level points at one of them. names is kept per level, so the same member name
    // in two sibling objects is no repetition.
    struct Level {
        Json *value;
        std::string pointer;
        std::set<std::string> names;
    };
    std::vector<DocumentProblem> &problems;
    Json root;
    std::vector<Level> levels;
    // Nested keys overwrite it. That does no harm, since a key event is followed directly by its
    // value, and open and place have used the name before a key inside that value can arrive.
    std::string name;           /* the member whose value comes next */
    // A list, because an open level may point at an element while further second members inside it
    // are added here, and adding to a list moves none of the others.
    std::list<Json> dropped;    /* the values of second members, built and thrown away */

    // Must be asked before place adds the value: in an array the index is the present size, so
    // with two elements in /products the next is /products/2, and after the insertion it would
    // come out as /products/3.
    std::string nextPointer() const {
        if (levels.empty()) return "";
        const Level &level = levels.back();
        if (level.value->is_array()) return level.pointer + "/" + std::to_string(level.value->size());
        return level.pointer + "/" + PointerPiece(name);
    }

    /* Where the next value goes, or null for the root. */
    Json *place(Json value) {
        if (levels.empty()) {
            root = std::move(value);
            return &root;
        }
        Level &level = levels.back();
        if (level.value->is_array()) {
            level.value->push_back(std::move(value));
            return &level.value->back();
        }
        // For {"id":1,"id":2} the second insert fails: 1 stays in the tree, /id is told, and 2
        // goes to dropped. The address returned is still a real one, so that a container given
        // twice can be filled by the events that follow instead of spilling its members into its
        // parent.
        if (!level.names.insert(name).second) {
            problems.push_back({nextPointer(), FAULT_MEMBER_TWICE, name, 0});
            dropped.push_back(std::move(value));
            return &dropped.back();
        }
        Json &member = (*level.value)[name];
        member = std::move(value);
        return &member;
    }

    // Opens a level, or returns false, which makes the parser stop. Exactly STATE_DOCUMENT_DEPTH
    // containers may be open at once and the next one is refused, which also bounds the depth of
    // the tree that is built.
    bool open(Json container) {
        std::string pointer = nextPointer();
        if (levels.size() >= STATE_DOCUMENT_DEPTH) {
            problems.push_back({pointer, FAULT_TOO_DEEP, std::to_string(STATE_DOCUMENT_DEPTH), 0});
            return false;
        }
        Json *value = place(std::move(container));
        levels.push_back({value, pointer, {}});
        return true;
    }
    bool close() {
        levels.pop_back();
        return true;
    }
    // True even when the value was a second member and was dropped, so the parse goes on and later
    // repetitions are told in the same run.
    bool scalar(Json value) {
        place(std::move(value));
        return true;
    }

    bool null() { return scalar(nullptr); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(Json::number_integer_t value) { return scalar(value); }
    // The parser sends an integer without a minus sign here, a negative one to number_integer, and
    // one too large for 64 bits to number_float. Checker::id relies on that distinction.
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(value); }
    bool number_float(Json::number_float_t value, const std::string &) { return scalar(value); }
    bool string(std::string &value) { return scalar(std::move(value)); }
    bool binary(Json::binary_t &) { return false; } /* JSON text has none */
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(std::string &value) {
        name = std::move(value);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    // The fault belongs to the text and not to a member, so its pointer is empty and the detail
    // carries the parser's position. False ends the parse.
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &) {
        problems.push_back({"", FAULT_NOT_JSON, std::to_string(position), 0});
        return false;
    }
};

/* ---- the check ---- */

struct Checker {
    std::vector<DocumentProblem> &problems;
    // These three maps live as long as the checker, so names, ids and paths must be unique across
    // all products. Originators and log sets get maps of their own in product.
    std::map<std::string, std::string> productNames; /* each name, with the pointer that first gave it */
    std::map<uint64_t, std::string> productIds;
    std::map<std::string, std::string> paths;

    void fault(const std::string &pointer, int fault, const std::string &detail = "") {
        problems.push_back({pointer, fault, detail, 0});
    }

    /* An object whose members are all among those known; false (told) when it is no object. */
    bool object(const Json &value, const std::string &pointer, const std::set<std::string> &known) {
        if (!value.is_object()) {
            fault(pointer, FAULT_NOT_OBJECT);
            return false;
        }
        // An unknown member is told but doesn't make the result false, so the known members are
        // still checked and their faults listed in the same run.
        for (const auto &member : value.items()) {
            if (!known.count(member.key())) fault(pointer + "/" + PointerPiece(member.key()), FAULT_UNKNOWN_MEMBER, member.key());
        }
        return true;
    }

    /* The member, or null when it is missing (told when required). */
    const Json *member(const Json &object, const std::string &pointer, const char *name, bool required) {
        auto found = object.find(name);
        if (found != object.end()) return &*found;
        if (required) fault(pointer, FAULT_MISSING, name);
        return nullptr;
    }

    bool text(const Json &value, const std::string &pointer, std::string &out) {
        if (!value.is_string()) {
            fault(pointer, FAULT_NOT_TEXT);
            return false;
        }
        out = value.get<std::string>();
        return true;
    }

    // A missing flag leaves out untouched, so the caller must have put the default there
    // beforehand.
    bool flag(const Json *value, const std::string &pointer, bool &out) {
        if (!value) return true;
        if (!value->is_boolean()) {
            fault(pointer, FAULT_NOT_BOOLEAN);
            return false;
        }
        out = value->get<bool>();
        return true;
    }

    /* Ids are those that --prodid and --orgid can name: 0 and all bits set are none. */
    bool id(const Json &value, const std::string &pointer, uint64_t &out) {
        // Only a value parsed as unsigned passes: -1, 5.0 and "5" are all refused, and so is
        // 18446744073709551616, which is one above the 64-bit range and arrives as a float. The
        // type is tested first because get would convert other numbers.
        if (!value.is_number_unsigned() || value.get<uint64_t>() == 0 || value.get<uint64_t>() == UINT64_MAX) {
            fault(pointer, FAULT_NOT_ID);
            return false;
        }
        out = value.get<uint64_t>();
        return true;
    }

    /* A name that a lookup or a listing could show wrongly is refused: C0, DEL and C1 controls. */
    bool name(const std::string &value, const std::string &pointer) {
        if (value.empty()) {
            fault(pointer, FAULT_EMPTY);
            return false;
        }
        for (size_t i = 0; i < value.size(); i++) {
            unsigned char byte = static_cast<unsigned char>(value[i]);
            // In UTF-8 the C1 controls are 0xC2 followed by 0x80 to 0x9F: U+009B is C2 9B and
            // refused, while U+00A0 is C2 A0 and passes. The parser takes only valid UTF-8, so the
            // second byte needs no lower bound.
            bool c1 = byte == 0xc2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) < 0xa0;
            if (byte < 0x20 || byte == 0x7f || c1) {
                fault(pointer, FAULT_CONTROL_CHARACTER);
                return false;
            }
        }
        return true;
    }

    /* The first pointer that gave the key is kept; a later one is a duplicate of it. */
    template <typename Key>
    void unique(std::map<Key, std::string> &seen, const Key &key, const std::string &pointer) {
        // insert leaves an existing entry alone. If /products/0/id and /products/2/id are both 5,
        // the fault is at the second with the first as its detail, and a third 5 would name
        // /products/0/id as well.
        auto entry = seen.insert({key, pointer});
        if (!entry.second) fault(pointer, FAULT_DUPLICATE, entry.first->second);
    }

    /* Every value by the rule --setting goes by, applied to a record of the kind in memory. */
    void settingValue(LogCfg &record, const StateSetting &setting) {
        SettingData data = {};
        data.settingId = brelLogSettingId(setting.key.c_str());
        data.value = const_cast<char *>(setting.value.c_str());
        data.name = data.settingId == BRELLOG_SETTING_UNKNOWN ? const_cast<char *>(setting.key.c_str()) : nullptr;
        // All settings of one record go into the same scratch record, one after another, as
        // changeRecord later does with the stored one. A result that has no fault of its own is
        // passed on as a library status under FAULT_REFUSED.
        int outcome = ApplySettingValue(&record, &data);
        switch (outcome) {
        case 0: return;
        case VALUE_REJECTED: return fault(setting.pointer, FAULT_BAD_VALUE, setting.key);
        case VALUE_UNKNOWN_KEY: return fault(setting.pointer, FAULT_UNKNOWN_SETTING, setting.key);
        case VALUE_NOT_FOR_RECORD:
        case VALUE_HOST_WIDE: return fault(setting.pointer, FAULT_SETTING_NOT_HERE, setting.key);
        default: problems.push_back({setting.pointer, FAULT_REFUSED, "", outcome});
        }
    }

    void settings(const Json *value, const std::string &pointer, StateRecord &record) {
        if (!value) return;
        if (!value->is_object()) return fault(pointer, FAULT_NOT_OBJECT);
        LogCfg scratch = {};
        scratch.isLogSet = record.logSet ? 1 : 0;
        // Borrowed, not copied: the pointer leads into the string that record owns. It is set back
        // to null before brelLogFreeCfg, so that the library is never handed memory belonging to a
        // std::string.
        scratch.logSetName = record.logSet ? const_cast<char *>(record.logSetName.c_str()) : nullptr;
        for (const auto &member : value->items()) {
            StateSetting setting = {member.key(), "", pointer + "/" + PointerPiece(member.key())};
            if (!text(member.value(), setting.pointer, setting.value)) continue;
            settingValue(scratch, setting);
            // Kept even when its value was refused. Nothing applies it, since ApplyState stops at
            // the first non-empty list of problems.
            record.settings.push_back(setting);
        }
        scratch.logSetName = nullptr;
        brelLogFreeCfg(&scratch);
    }

    void originator(const Json &value, const std::string &pointer, std::map<uint64_t, std::string> &seen,
                    StateProduct &product) {
        if (!object(value, pointer, {"id", "settings"})) return;
        StateRecord record = {false, 0, "", {}, pointer};
        const Json *id = member(value, pointer, "id", true);
        // Only a valid id is entered in seen. A refused one leaves originatorId at 0, and two such
        // records are not told as duplicates of each other.
        if (id && this->id(*id, pointer + "/id", record.originatorId)) unique(seen, record.originatorId, pointer + "/id");
        settings(member(value, pointer, "settings", false), pointer + "/settings", record);
        product.records.push_back(std::move(record));
    }

    void logSet(const Json &value, const std::string &pointer, std::map<std::string, std::string> &seen,
                StateProduct &product) {
        if (!object(value, pointer, {"name", "settings"})) return;
        StateRecord record = {true, 0, "", {}, pointer};
        const Json *name = member(value, pointer, "name", true);
        std::string at = pointer + "/name";
        // The tests run in this order and stop at the first that fails, so a name gets one fault
        // at most. seen belongs to one product: two products may each have a log set of the same
        // name.
        if (name && text(*name, at, record.logSetName) && this->name(record.logSetName, at)) {
            unique(seen, record.logSetName, at);
        }
        settings(member(value, pointer, "settings", false), pointer + "/settings", record);
        product.records.push_back(std::move(record));
    }

    /* Each element of an array member, checked by check; a missing member is an empty array. */
    template <typename Check>
    void each(const Json *value, const std::string &pointer, Check check) {
        // A required member that is missing has already been told by member, so null is silent
        // here.
        if (!value) return;
        if (!value->is_array()) return fault(pointer, FAULT_NOT_ARRAY);
        for (size_t i = 0; i < value->size(); i++) check((*value)[i], pointer + "/" + std::to_string(i));
    }

    /* A product's names become one --names text, so none may hold the comma that splits it. */
    void names(const Json *value, const std::string &pointer, StateProduct &product) {
        if (!value) return;
        // Tested before empty(), because null and {} count as empty too and would be told as
        // having no names instead of as being no array.
        if (!value->is_array()) return fault(pointer, FAULT_NOT_ARRAY);
        if (value->empty()) return fault(pointer, FAULT_NO_NAMES);
        each(value, pointer, [&](const Json &element, const std::string &at) {
            std::string name;
            if (!text(element, at, name) || !this->name(name, at)) return;
            // registerProduct joins the names with commas, so a single name "a,b" would reach the
            // library as the two names "a" and "b".
            if (name.find(',') != std::string::npos) return fault(at, FAULT_COMMA_IN_NAME);
            unique(productNames, name, at);
            product.names.push_back(name);
        });
    }

    void path(const Json *value, const std::string &pointer, StateProduct &product) {
        if (!value || !text(*value, pointer, product.path)) return;
        if (product.path.empty() || product.path[0] != '/') return fault(pointer, FAULT_RELATIVE_PATH);
        unique(paths, product.path, pointer);
    }

    void product(const Json &value, const std::string &pointer, StateDocument &document) {
        if (!object(value, pointer, {"id", "names", "path", "exclusive", "originators", "logSets"})) return;
        // exclusive starts with the document's own value, and the product's member, if given,
        // overrides it either way: a product can opt out of an exclusive document or be exclusive
        // in one that is not.
        StateProduct product = {0, {}, "", document.exclusive, {}, pointer};
        const Json *id = member(value, pointer, "id", true);
        if (id && this->id(*id, pointer + "/id", product.id)) unique(productIds, product.id, pointer + "/id");
        names(member(value, pointer, "names", true), pointer + "/names", product);
        path(member(value, pointer, "path", true), pointer + "/path", product);
        flag(member(value, pointer, "exclusive", false), pointer + "/exclusive", product.exclusive);
        std::map<uint64_t, std::string> originators;
        std::map<std::string, std::string> logSets;
        each(member(value, pointer, "originators", false), pointer + "/originators",
             [&](const Json &element, const std::string &at) { originator(element, at, originators, product); });
        each(member(value, pointer, "logSets", false), pointer + "/logSets",
             [&](const Json &element, const std::string &at) { logSet(element, at, logSets, product); });
        document.products.push_back(std::move(product));
    }

    void hostWide(const Json *value, StateDocument &document) {
        if (!value) return;
        if (!value->is_object()) return fault("/hostWide", FAULT_NOT_OBJECT);
        for (const auto &member : value->items()) {
            StateSetting setting = {member.key(), "", "/hostWide/" + PointerPiece(member.key())};
            int32_t id = brelLogSettingId(setting.key.c_str());
            // Just these two settings are host-wide. A key with another setting's id is told as
            // out of place, and a key with no id as unknown.
            if (id != BRELLOG_SETTING_JVM_PATH && id != BRELLOG_SETTING_TOOLS_RESOURCE_DIR) {
                fault(setting.pointer, id == BRELLOG_SETTING_UNKNOWN ? FAULT_UNKNOWN_SETTING : FAULT_SETTING_NOT_HERE,
                      setting.key);
            } else if (text(member.value(), setting.pointer, setting.value)) {
                document.hostWide.push_back(setting);
            }
        }
    }

    /* What the document is comes first: anything else is not read as one. */
    bool format(const Json &root) {
        // The root may already have faults for unknown members, so the result is whether the list
        // grew here and not whether it is empty.
        size_t before = problems.size();
        const Json *format = member(root, "", "format", true);
        if (format && (!format->is_string() || *format != STATE_FORMAT)) fault("/format", FAULT_NOT_STATE);
        const Json *version = member(root, "", "version", true);
        // is_number_integer comes first because a float compares equal to an integer of the same
        // value, and the version must be written as an integer. dump gives the value as JSON text,
        // so a version given as a string keeps its quotes in the report.
        if (version && (!version->is_number_integer() || *version != STATE_VERSION)) {
            fault("/version", FAULT_VERSION, version->dump());
        }
        return problems.size() == before;
    }

    void document(const Json &root, StateDocument &document) {
        if (!object(root, "", {"format", "version", "exclusive", "hostWide", "products"}) || !format(root)) return;
        // Must precede the products, since each one copies document.exclusive as its default.
        flag(member(root, "", "exclusive", false), "/exclusive", document.exclusive);
        hostWide(member(root, "", "hostWide", false), document);
        each(member(root, "", "products", false), "/products",
             [&](const Json &element, const std::string &at) { product(element, at, document); });
    }
};

// Indexed by the fault's number, so the order must match the FAULT_ constants: a new fault needs
// its name at its own index. The names appear in the JSON report, where scripts may depend on
// them.
const char *const FAULT_NAMES[] = {nullptr,          "not-json",       "too-large",         "unreadable",
                                   "not-state",      "version",        "unknown-member",    "not-object",
                                   "not-array",      "not-text",       "not-id",            "not-boolean",
                                   "missing",        "duplicate",      "control-character", "comma-in-name",
                                   "empty",          "bad-value",      "unknown-setting",   "setting-not-here",
                                   "relative-path",  "refused",        "too-deep",          "no-names",
                                   "member-twice"};

}  // namespace

// Escapes a member name as a JSON pointer demands: "a/b~c" becomes "a~1b~0c". One pass over the
// characters keeps the ~ of an escape from being escaped again.
std::string PointerPiece(const std::string &name) {
    std::string piece;
    for (char c : name) {
        if (c == '~') {
            piece += "~0";
        } else if (c == '/') {
            piece += "~1";
        } else {
            piece += c;
        }
    }
    return piece;
}

const char *DocumentFaultName(int fault) {
    int count = static_cast<int>(sizeof FAULT_NAMES / sizeof FAULT_NAMES[0]);
    // Index 0 holds null, so 0 is excluded along with negative and too large numbers, and the
    // result is never null.
    return fault > 0 && fault < count ? FAULT_NAMES[fault] : "unknown";
}

/* One byte more than the limit is asked for, so that a larger document is known as one
 * without reading it whole. */
bool ReadDocumentText(const char *path, std::string &text, std::vector<DocumentProblem> &problems) {
    bool standardInput = strcmp(path, "-") == 0;
    // O_NOCTTY keeps a terminal named as the path from becoming the controlling terminal of the
    // process.
    int fd = standardInput ? STDIN_FILENO : open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problems.push_back({"", FAULT_UNREADABLE, strerror(errno), 0});
        return false;
    }
    text.clear();
    char chunk[65536];
    int error = 0;
    while (text.size() <= STATE_DOCUMENT_LIMIT) {
        // With 10 bytes left up to the limit, room is 11. If all 11 arrive, the size passes the
        // limit, the loop ends and the document is too large. A document of exactly the limit gets
        // one more read of 1 byte, which returns 0 and ends the loop normally.
        size_t room = STATE_DOCUMENT_LIMIT + 1 - text.size();
        ssize_t got = read(fd, chunk, room < sizeof chunk ? room : sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // Saved at once, because close below may change errno.
        if (got < 0) error = errno;
        if (got <= 0) break;
        // A read may return less than was asked for, as pipes often do, so only 0 or an error ends
        // the input.
        text.append(chunk, static_cast<size_t>(got));
    }
    if (!standardInput) close(fd);
    if (error != 0) {
        problems.push_back({"", FAULT_UNREADABLE, strerror(error), 0});
        return false;
    }
    if (text.size() > STATE_DOCUMENT_LIMIT) {
        problems.push_back({"", FAULT_TOO_LARGE, std::to_string(STATE_DOCUMENT_LIMIT), 0});
        return false;
    }
    return true;
}

void CheckStateDocument(const std::string &text, StateDocument &document, std::vector<DocumentProblem> &problems) {
    document = StateDocument();
    std::vector<DocumentProblem> found;
    // The levels will point into builder.root, so the builder must stay where it is during the
    // parse. The initializers follow the order of its fields.
    Builder builder{found, nullptr, {}, "", {}};
    // Text after the end of the document is a parse error too. Second members don't make the
    // result false, so such a document is still checked and all its faults are listed together.
    bool parsed = Json::sax_parse(text, &builder);
    // After a failed parse the tree is incomplete and checking it would tell of members as missing
    // that were merely not reached. document then stays empty, and the faults found up to that
    // point are still passed on.
    if (parsed) Checker{found, {}, {}, {}}.document(builder.root, document);
    problems.insert(problems.end(), found.begin(), found.end());
}
