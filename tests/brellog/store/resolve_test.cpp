/* The walk of a path and its ownership rule: which ways pass for the store (root's and the
 * running user's things alone) and for a product (one other user's, never back), where a
 * way through links ends, the folder beside a file, and the folders that a store's creation
 * makes.
 * SPDX-License-Identifier: MIT */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "brellog.h"
#include "failure.h"
#include "folder_fixture.h"
#include "resolve.h"

using brellog::resolve::Folder;
using brellog::resolve::Place;
using brellog::resolve::Reach;

namespace {

// One row is one tree and one path, judged twice: own and product are the verdicts on the same
// tree under the two reaches. In the row "another user's folder" own is BRELLOG_UNSAFE_PATH while
// product is BRELLOG_OK, so endsIn and name are filled for the product's walk alone.
struct WayCase {
    // Also becomes the test's name through caseName, so two rows of one table must still differ
    // once their spaces and punctuation have become underscores.
    const char *what;
    // Takes the fixture as an argument because the table exists before any fixture does; the
    // lambdas can call dir, file, link and at since FolderTest declares them public.
    std::function<void(FolderTest &)> build;  // the tree below the test's root
    const char *path;                         // walked from the tree's root
    int own;                                  // locate's status for the store
    int product;                              // and for a product
    // Must be set in a row where either status is BRELLOG_OK: the test hands it to at(), which
    // would build a string from a null pointer otherwise. Rows refused under both reaches leave it
    // null, and it is not read for them.
    const char *endsIn = nullptr;             // for BRELLOG_OK: the folder that holds the place
    const char *name = nullptr;               // and its name there
};

// Being a FolderTest too, a row starts on a tree of its own, and its build function can be handed
// the test object itself.
class WayTest : public FolderTest, public ::testing::WithParamInterface<WayCase> {};

// Ways of one folder, "a", each kind of hand in it.
const WayCase kWays[] = {
    {"a way of root's folders", [](FolderTest &t) { t.dir("a"); t.file("a/f"); },
     "a/f", BRELLOG_OK, BRELLOG_OK, "a", "f"},
    {"a file not made yet", [](FolderTest &t) { t.dir("a"); },
     "a/new", BRELLOG_OK, BRELLOG_OK, "a", "new"},
    {"a group-writable folder", [](FolderTest &t) { t.dir("a", 0775); t.file("a/f"); },
     "a/f", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"a folder every user may write", [](FolderTest &t) { t.dir("a", 0777); t.file("a/f"); },
     "a/f", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"a group-writable folder further up", [](FolderTest &t) { t.dir("a", 0775); t.dir("a/b"); t.file("a/b/f"); },
     "a/b/f", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"a sticky folder, root's entry", [](FolderTest &t) { t.dir("a", 01777); t.file("a/f"); },
     "a/f", BRELLOG_OK, BRELLOG_OK, "a", "f"},
    {"a sticky folder, root's folder on the way", [](FolderTest &t) { t.dir("a", 01777); t.dir("a/b"); t.file("a/b/f"); },
     "a/b/f", BRELLOG_OK, BRELLOG_OK, "a/b", "f"},
    {"a sticky folder, another user's entry",
     [](FolderTest &t) { t.dir("a", 01777); t.file("a/f", "x\n", 0644, kUserA); },
     "a/f", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"a sticky folder, another user's folder on the way",
     [](FolderTest &t) { t.dir("a", 01777); t.dir("a/b", 0755, kUserA); t.file("a/b/f", "x\n", 0644, kUserA); },
     "a/b/f", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"a sticky folder, another user's link",
     [](FolderTest &t) { t.dir("a", 01777); t.file("f"); t.link("a/l", "../f", kUserA); },
     "a/l", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"a sticky group-writable folder, root's entry", [](FolderTest &t) { t.dir("a", 01775); t.file("a/f"); },
     "a/f", BRELLOG_OK, BRELLOG_OK, "a", "f"},
    {"another user's folder", [](FolderTest &t) { t.dir("a", 0755, kUserA); t.file("a/f", "x\n", 0644, kUserA); },
     "a/f", BRELLOG_UNSAFE_PATH, BRELLOG_OK, "a", "f"},
    {"another user's file in root's folder", [](FolderTest &t) { t.dir("a"); t.file("a/f", "x\n", 0644, kUserA); },
     "a/f", BRELLOG_UNSAFE_PATH, BRELLOG_OK, "a", "f"},
    {"another user's group-writable folder",
     [](FolderTest &t) { t.dir("a", 0775, kUserA); t.file("a/f", "x\n", 0644, kUserA); },
     "a/f", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"back into root's things", [](FolderTest &t) { t.dir("a", 0755, kUserA); t.dir("a/b"); t.file("a/b/f"); },
     "a/b/f", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"root's file in another user's folder", [](FolderTest &t) { t.dir("a", 0755, kUserA); t.file("a/f"); },
     "a/f", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"on into a third user's things",
     [](FolderTest &t) { t.dir("a", 0755, kUserA); t.dir("a/b", 0755, kUserB); t.file("a/b/f", "x\n", 0644, kUserB); },
     "a/b/f", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    // Made there, the file is given to that user at once.
    {"a new file in another user's folder", [](FolderTest &t) { t.dir("a", 0755, kUserA); },
     "a/new", BRELLOG_UNSAFE_PATH, BRELLOG_OK, "a", "new"},
    {"a new file in another user's sticky folder that others may write", [](FolderTest &t) { t.dir("a", 01777, kUserA); },
     "a/new", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
};

// Ways through links: where they lead, and whose they are.
const WayCase kLinks[] = {
    {"root's relative link to root's file", [](FolderTest &t) { t.dir("a"); t.dir("b"); t.file("b/f"); t.link("a/l", "../b/f"); },
     "a/l", BRELLOG_OK, BRELLOG_OK, "b", "f"},
    {"root's absolute link to root's file",
     [](FolderTest &t) { t.dir("a"); t.dir("b"); t.file("b/f"); t.link("a/l", t.at("b/f")); },
     "a/l", BRELLOG_OK, BRELLOG_OK, "b", "f"},
    {"a link to a folder on the way", [](FolderTest &t) { t.dir("b"); t.file("b/f"); t.link("l", "b"); },
     "l/f", BRELLOG_OK, BRELLOG_OK, "b", "f"},
    {"a link to a name not made yet", [](FolderTest &t) { t.dir("a"); t.dir("b"); t.link("a/l", "../b/new"); },
     "a/l", BRELLOG_OK, BRELLOG_OK, "b", "new"},
    {"\"..\" after a link leaves its target", [](FolderTest &t) { t.dir("a"); t.dir("b"); t.dir("b/c"); t.file("b/f"); t.link("a/l", "../b/c"); },
     "a/l/../f", BRELLOG_OK, BRELLOG_OK, "b", "f"},
    {"a link into a group-writable folder",
     [](FolderTest &t) { t.dir("a"); t.dir("g", 0775); t.dir("g/b"); t.file("g/b/f"); t.link("a/l", "../g/b"); },
     "a/l/f", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"a link to a file in a folder every user may write",
     [](FolderTest &t) { t.dir("a"); t.dir("o", 0777); t.file("o/f"); t.link("a/l", "../o/f"); },
     "a/l", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"another user's link in root's folder, to their file",
     [](FolderTest &t) { t.dir("a"); t.dir("u", 0755, kUserA); t.file("u/f", "x\n", 0644, kUserA); t.link("a/l", "../u/f", kUserA); },
     "a/l", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},  // "..": back into root's folder
    {"another user's link, to root's file",
     [](FolderTest &t) { t.dir("u", 0755, kUserA); t.file("f"); t.link("u/l", "../f", kUserA); },
     "u/l", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"another user's absolute link, to root's file",
     [](FolderTest &t) { t.dir("u", 0755, kUserA); t.file("f"); t.link("u/l", t.at("f"), kUserA); },
     "u/l", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"another user's link, to their own file beside it",
     [](FolderTest &t) { t.dir("u", 0755, kUserA); t.dir("u/c", 0755, kUserA); t.file("u/c/f", "x\n", 0644, kUserA); t.link("u/l", "c/f", kUserA); },
     "u/l", BRELLOG_UNSAFE_PATH, BRELLOG_OK, "u/c", "f"},
    {"root's link in another user's folder",
     [](FolderTest &t) { t.dir("u", 0755, kUserA); t.file("u/f", "x\n", 0644, kUserA); t.link("u/l", "f"); },
     "u/l", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"root's link into another user's folder",
     [](FolderTest &t) { t.dir("a"); t.dir("u", 0755, kUserA); t.file("u/f", "x\n", 0644, kUserA); t.link("a/l", "../u/f"); },
     "a/l", BRELLOG_UNSAFE_PATH, BRELLOG_OK, "u", "f"},
    {"a link to itself", [](FolderTest &t) { t.link("l", "l"); },
     "l", BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
};

// Ways that end before their place.
const WayCase kEnds[] = {
    {"a missing folder", [](FolderTest &t) { t.dir("a"); }, "a/b/f", BRELLOG_FILE_MISSING, BRELLOG_FILE_MISSING},
    {"a file where a folder belongs", [](FolderTest &t) { t.file("f"); }, "f/g", BRELLOG_NOT_REGULAR_FILE, BRELLOG_NOT_REGULAR_FILE},
    {"a folder at the end", [](FolderTest &t) { t.dir("a"); }, "a", BRELLOG_NOT_REGULAR_FILE, BRELLOG_NOT_REGULAR_FILE},
    {"\"..\" at the end", [](FolderTest &t) { t.dir("a"); }, "a/..", BRELLOG_NOT_REGULAR_FILE, BRELLOG_NOT_REGULAR_FILE},
    {"a link to a folder at the end", [](FolderTest &t) { t.dir("a"); t.link("l", "a"); }, "l", BRELLOG_NOT_REGULAR_FILE, BRELLOG_NOT_REGULAR_FILE},
};

// A walk goes on from what an earlier walk of the run kept along the same leading folders,
// whichever reach that one had: each run walks the path under one reach, the other, and the
// first again, and meets the rule's verdict each time.
TEST_P(WayTest, LocateAppliesTheRule) {
    // Six walks are made over one tree: store, product, store, then product, store, product. For
    // "another user's folder" the verdicts must read unsafe, OK, unsafe and then OK, unsafe, OK; a
    // verdict carried over from the other reach would break one of the two sequences.
    const WayCase &c = GetParam();
    c.build(*this);
    for (Reach first : {Reach::Own, Reach::Product}) {
        SCOPED_TRACE(first == Reach::Own ? "a run that starts with the store's" : "a run that starts with a product's");
        // Drops what the walks so far have kept, so that the second run really begins with the
        // other reach instead of going on from folders the first run left behind.
        brellog::resolve::forget();
        Reach second = first == Reach::Own ? Reach::Product : Reach::Own;
        for (Reach reach : {first, second, first}) {
            SCOPED_TRACE(reach == Reach::Own ? "the store's reach" : "a product's reach");
            int expected = reach == Reach::Own ? c.own : c.product;
            // Declared inside the loop so that a walk can't pass on the folder or name that the
            // walk before it filled in.
            Place place;
            ASSERT_EQ(brellog::resolve::locate(at(c.path), reach, place), expected);
            // A refused walk promises nothing about place, and such a row may have no endsIn to
            // compare with.
            if (expected != BRELLOG_OK) continue;
            // The folder is compared by inode, not by path, since a way through links ends in a
            // folder whose path differs from the one walked: "l/f" with l leading to b must hold
            // the folder b.
            struct stat held = {};
            ASSERT_EQ(fstat(place.folder.get(), &held), 0);
            struct stat want = statOf(at(c.endsIn));
            EXPECT_EQ(held.st_ino, want.st_ino);
            // The stat record kept in the folder has to describe the same folder as the open
            // descriptor, because the ownership rule reads the record while later calls use the
            // descriptor.
            EXPECT_EQ(place.folder.info.st_ino, want.st_ino);
            // This is the name after the last link was followed: the way "a/l" with a link to
            // "../b/f" gives "f", not "l".
            EXPECT_EQ(place.name, c.name);
        }
    }
}

// GoogleTest accepts letters, digits and underscores in a parameter's name, so any other character
// turns into an underscore: "a way of root's folders" gives a_way_of_root_s_folders.
std::string caseName(const ::testing::TestParamInfo<WayCase> &info) {
    std::string name;
    // The cast keeps a negative char away from isalnum, whose behaviour is undefined for negative
    // values other than EOF.
    for (const char *p = info.param.what; *p; ++p) name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Three instantiations share one test body. The prefix goes into the full test name, so names have
// to be unique within a table but may recur in another.
INSTANTIATE_TEST_SUITE_P(Ways, WayTest, ::testing::ValuesIn(kWays), caseName);
INSTANTIATE_TEST_SUITE_P(Links, WayTest, ::testing::ValuesIn(kLinks), caseName);
INSTANTIATE_TEST_SUITE_P(Ends, WayTest, ::testing::ValuesIn(kEnds), caseName);

// What a refused way says of itself: the component refused, named as the walk reached it,
// and why, as brelLogLastFailure hands it out. entry: the rule for the file the walk
// reached is applied too, as the files layer applies it to what it opens.
struct RefusalCase {
    // Unlike a WayCase, a row is walked under one reach, since the reason, component and detail
    // belong to one particular refusal.
    const char *what;
    std::function<void(FolderTest &)> build;
    const char *path;
    Reach reach;
    bool entry;
    int status;
    int reason;
    // The empty string stands for the root of the tree itself, as in the row where "u/../f" climbs
    // out of another user's folder.
    const char *component;  // below the tree's root
    // Its meaning follows from reason. Owner rows give the uid of the component's owner; link-back
    // rows the uid on the far side, kUserB for a third user's folder and 0 for a return to root's
    // things; the link loop gives 40, the number of links followed; the hard-linked file gives 2,
    // for its names a/f and a/g. The remaining rows expect 0.
    uint64_t detail;
};

// Where entry is false the refusal has to come from locate alone. The three rows with entry true
// name the file itself as the component, and the group-writable one uses Reach::Own because
// kEntries shows that the same mode passes for a product's file.
const RefusalCase kRefusals[] = {
    {"another user's folder on the store's way", [](FolderTest &t) { t.dir("a", 0755, kUserA); t.file("a/f", "x\n", 0644, kUserA); },
     "a/f", Reach::Own, false, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_OWNER, "a", kUserA},
    {"a group-writable folder", [](FolderTest &t) { t.dir("a", 0775); t.file("a/f"); },
     "a/f", Reach::Product, false, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_GROUP_WRITABLE, "a", 0},
    {"a folder every user may write", [](FolderTest &t) { t.dir("a", 0777); t.file("a/f"); },
     "a/f", Reach::Product, false, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_OTHERS_WRITABLE, "a", 0},
    {"another user's entry in a sticky folder", [](FolderTest &t) { t.dir("a", 01777); t.file("a/f", "x\n", 0644, kUserA); },
     "a/f", Reach::Product, false, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_OWNER, "a/f", kUserA},
    {"back into root's things", [](FolderTest &t) { t.dir("a", 0755, kUserA); t.dir("a/b"); t.file("a/b/f"); },
     "a/b/f", Reach::Product, false, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_LINK_BACK, "a/b", 0},
    {"into a third user's things", [](FolderTest &t) { t.dir("a", 0755, kUserA); t.dir("a/b", 0755, kUserB); t.file("a/b/f", "x\n", 0644, kUserB); },
     "a/b/f", Reach::Product, false, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_LINK_BACK, "a/b", kUserB},
    {"another user's absolute link", [](FolderTest &t) { t.dir("u", 0755, kUserA); t.file("f"); t.link("u/l", t.at("f"), kUserA); },
     "u/l", Reach::Product, false, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_LINK_BACK, "u/l", 0},
    {"a \"..\" from another user's folder back to root's", [](FolderTest &t) { t.dir("u", 0755, kUserA); t.file("f"); },
     "u/../f", Reach::Product, false, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_LINK_BACK, "", 0},
    {"a link to itself", [](FolderTest &t) { t.link("l", "l"); },
     "l", Reach::Product, false, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_TOO_MANY_LINKS, "l", 40},
    {"a missing folder", [](FolderTest &t) { t.dir("a"); },
     "a/b/f", Reach::Product, false, BRELLOG_FILE_MISSING, BRELLOG_REASON_MISSING, "a/b", 0},
    {"a file where a folder belongs", [](FolderTest &t) { t.file("f"); },
     "f/g", Reach::Product, false, BRELLOG_NOT_REGULAR_FILE, BRELLOG_REASON_NOT_FOLDER, "f", 0},
    {"a folder at the end", [](FolderTest &t) { t.dir("a"); },
     "a", Reach::Product, false, BRELLOG_NOT_REGULAR_FILE, BRELLOG_REASON_NOT_REGULAR, "a", 0},
    {"a file every user may write", [](FolderTest &t) { t.dir("a"); t.file("a/f", "x\n", 0646); },
     "a/f", Reach::Product, true, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_OTHERS_WRITABLE, "a/f", 0},
    {"a group-writable file of the store's", [](FolderTest &t) { t.dir("a"); t.file("a/f", "x\n", 0664); },
     "a/f", Reach::Own, true, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_GROUP_WRITABLE, "a/f", 0},
    {"a hard-linked file in another user's folder",
     [](FolderTest &t) { t.dir("a", 0755, kUserA); t.file("a/f", "x\n", 0644, kUserA); ASSERT_EQ(::link(t.at("a/f").c_str(), t.at("a/g").c_str()), 0); },
     "a/f", Reach::Product, true, BRELLOG_UNSAFE_PATH, BRELLOG_REASON_HARD_LINKS, "a/f", 2},
};

// A class apart from WayTest, because a parameterized fixture is bound to a single parameter type.
class RefusalTest : public FolderTest, public ::testing::WithParamInterface<RefusalCase> {};

// The last failure is state shared by the whole library, so the order matters: build the tree,
// forget kept folders, clear the failure, walk, and then read the failure before anything else
// calls the library.
TEST_P(RefusalTest, ARefusedWayNamesTheComponentAndWhy) {
    const RefusalCase &c = GetParam();
    c.build(*this);
    brellog::resolve::forget();
    // Without this, a refusal that recorded nothing could be matched against the record of an
    // earlier test.
    brellog::failure::clear();
    Place place;
    int status = brellog::resolve::locate(at(c.path), c.reach, place);
    struct stat info = {};
    // The rule for the entry needs a place that the walk has filled, so it is skipped when locate
    // has already refused; that status is then the one compared below.
    if (status == BRELLOG_OK && c.entry) {
        // The entry is looked up by name in the folder the walk holds, without following a link,
        // so the record describes the very entry that the place names.
        ASSERT_EQ(fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW), 0);
        status = brellog::resolve::allowedEntry(place.folder, place.name, info, c.reach == Reach::Own);
    }
    // Stops the test here on a mismatch, since the reason of a different outcome would tell
    // nothing about this row.
    ASSERT_EQ(status, c.status);
    const brellog::failure::Failure &why = brellog::failure::last();
    EXPECT_EQ(why.reason, c.reason);
    // The empty component needs root_ itself: at("") would add a slash at the end and never equal
    // the path recorded for the folder.
    EXPECT_EQ(why.path, *c.component ? at(c.component) : root_);
    EXPECT_EQ(why.detail, c.detail);
}

// Repeats the naming of caseName in a lambda because the parameter type differs; the rule that
// names stay unique after the replacement holds here as well.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase> &info) {
                             std::string name;
                             for (const char *p = info.param.what; *p; ++p)
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The walk uses Reach::Product since the store's reach would refuse u outright. The folder it
// returns then carries the owner's uid, which a caller can use without another stat.
TEST_F(FolderTest, AWayInAnotherUsersThingsSaysWhose) {
    dir("u", 0755, kUserA);
    file("u/f", "x\n", 0600, kUserA);
    Place place;
    ASSERT_EQ(brellog::resolve::locate(at("u/f"), Reach::Product, place), BRELLOG_OK);
    EXPECT_TRUE(place.folder.foreign);
    EXPECT_EQ(place.folder.foreignUser, kUserA);
    dir("r");
    // The same Place is filled again on purpose: the mark of another user's things must go once a
    // walk ends in root's folder. The file r/f need not exist for this.
    ASSERT_EQ(brellog::resolve::locate(at("r/f"), Reach::Product, place), BRELLOG_OK);
    EXPECT_FALSE(place.folder.foreign);
}

// A row names a starting file; the way from it, "../share/r", is the same for the whole table and
// stands in the call below.
struct BesideCase {
    const char *what;
    std::function<void(FolderTest &)> build;  // below the test's root: a tree t with t/share/r
    const char *file;
    int status;
    const char *endsIn = nullptr;  // for BRELLOG_OK
};

// The folder beside a program: reached from the file's folder, with the file's own link
// followed first, under the rule for the catalogues.
TEST_F(FolderTest, TheFolderBesideAFileIsReachedFromWhereTheFileIs) {
    // The common tree. From t/bin/p the way "../share/r" leaves bin and comes to t/share/r. The
    // lambdas that extend it capture it by reference, which holds because the table lives no
    // longer than this function.
    auto tree = [](FolderTest &t) { t.dir("t"); t.dir("t/bin"); t.file("t/bin/p"); t.dir("t/share"); t.dir("t/share/r"); };
    // The row with the link from elsewhere has a folder a/share without an r in it. Going from the
    // link's own folder would look for a/share/r and find nothing; reaching t/share/r proves that
    // the link was followed first. In the next row the same link belongs to another user, and the
    // store's reach refuses it.
    const BesideCase cases[] = {
        {"the file in its tree", tree, "t/bin/p", BRELLOG_OK, "t/share/r"},
        {"a file not made yet", tree, "t/bin/new", BRELLOG_OK, "t/share/r"},
        {"a link to the file from elsewhere",
         [&tree](FolderTest &t) { tree(t); t.dir("a"); t.dir("a/share"); t.link("a/p", "../t/bin/p"); },
         "a/p", BRELLOG_OK, "t/share/r"},
        {"a link to the file that another user owns",
         [&tree](FolderTest &t) { tree(t); t.dir("a"); t.link("a/p", "../t/bin/p", kUserA); },
         "a/p", BRELLOG_UNSAFE_PATH},
        {"the folder writable by its group",
         [](FolderTest &t) { t.dir("t"); t.dir("t/bin"); t.file("t/bin/p"); t.dir("t/share"); t.dir("t/share/r", 0775); },
         "t/bin/p", BRELLOG_UNSAFE_PATH},
        {"no folder beside the file", [](FolderTest &t) { t.dir("t"); t.dir("t/bin"); t.file("t/bin/p"); },
         "t/bin/p", BRELLOG_FILE_MISSING},
        {"a folder where the file belongs", tree, "t/bin", BRELLOG_NOT_REGULAR_FILE},
    };
    for (const BesideCase &c : cases) {
        SCOPED_TRACE(c.what);
        brellog::resolve::forget();  // each case is a run of its own, on a tree made anew
        // All the rows build under t and a, so leftovers would change a verdict: the row without a
        // folder beside the file would find the t/share/r of the row before it. remove_all takes a
        // missing path without an error and removes a link itself, not its target.
        std::filesystem::remove_all(at("t"));
        std::filesystem::remove_all(at("a"));
        c.build(*this);
        Folder folder;
        // A single call covers both steps, the walk to the file and the walk from its folder, so
        // the status may come from either: "t/bin" fails at the first, a missing share folder at
        // the second.
        ASSERT_EQ(brellog::resolve::openFolderBeside(at(c.file), "../share/r", Reach::Own, folder), c.status);
        if (c.status != BRELLOG_OK) continue;
        struct stat held = {};
        ASSERT_EQ(fstat(folder.get(), &held), 0);
        EXPECT_EQ(held.st_ino, statOf(at(c.endsIn)).st_ino);
    }
}

// Pins the limit from both sides with one chain of 41 links, l0 to l40, all in the same folder.
TEST_F(FolderTest, FortyLinksAreFollowedAndNoMore) {
    file("f");
    // l0 -> f, l1 -> l0, ...: the way to l(n) follows n + 1 links.
    for (int i = 0; i < 41; ++i) link("l" + std::to_string(i), i == 0 ? "f" : "l" + std::to_string(i - 1));
    Place place;
    // l39 takes 39 + 1 = 40 links and still arrives at f; l40 takes 41 and is refused, although
    // its chain does end at a real file.
    EXPECT_EQ(brellog::resolve::locate(at("l39"), Reach::Own, place), BRELLOG_OK);
    EXPECT_EQ(place.name, "f");
    EXPECT_EQ(brellog::resolve::locate(at("l40"), Reach::Own, place), BRELLOG_UNSAFE_PATH);
}

// Both a relative and an empty path are turned down as bad arguments rather than reported as
// missing, so the result doesn't depend on the working directory.
TEST_F(FolderTest, OnlyAnAbsolutePathIsWalked) {
    Place place;
    EXPECT_EQ(brellog::resolve::locate("relative/f", Reach::Own, place), BRELLOG_INVALID_ARGUMENT);
    EXPECT_EQ(brellog::resolve::locate("", Reach::Own, place), BRELLOG_INVALID_ARGUMENT);
}

// None of the files f and g is made: two places can be compared before anything exists there. The
// link l and the "." in "a/./f" leave no trace in the result, so both ways give folder a and name
// f.
TEST_F(FolderTest, SamePlaceComparesFolderAndName) {
    dir("a");
    link("l", "a");
    Place viaLink, direct, other;
    ASSERT_EQ(brellog::resolve::locate(at("l/f"), Reach::Own, viaLink), BRELLOG_OK);
    ASSERT_EQ(brellog::resolve::locate(at("a/./f"), Reach::Own, direct), BRELLOG_OK);
    ASSERT_EQ(brellog::resolve::locate(at("a/g"), Reach::Own, other), BRELLOG_OK);
    EXPECT_TRUE(brellog::resolve::samePlace(viaLink, direct));
    // The folder is the same here and the names f and g alone differ, which must be enough to tell
    // the places apart.
    EXPECT_FALSE(brellog::resolve::samePlace(direct, other));
}

// The rule for the entry a place names, once it is opened.
struct EntryCase {
    // A row describes one folder "a" and one file "a/f" in it, with the verdict for that file
    // under both uses.
    const char *what;
    uid_t folderOwner;
    mode_t folderMode;
    uid_t fileOwner;
    mode_t fileMode;
    // Gives the file a second name, a/g, so that its link count is 2 when the rule looks at it.
    bool hardLinked;
    int product;  // allowedEntry for a product's file
    int own;      // and for the store's own files
};

// Two contrasts carry the table. A group-writable file passes for a product but not for the store.
// A second hard link passes in root's 0755 folder, yet not in another user's folder or in a 01777
// one, where a user other than root can make names.
const EntryCase kEntries[] = {
    {"root's file", 0, 0755, 0, 0644, false, BRELLOG_OK, BRELLOG_OK},
    {"a group-writable file", 0, 0755, 0, 0664, false, BRELLOG_OK, BRELLOG_UNSAFE_PATH},
    {"a file every user may write", 0, 0755, 0, 0646, false, BRELLOG_UNSAFE_PATH, BRELLOG_UNSAFE_PATH},
    {"another user's file", 0, 0755, kUserA, 0644, false, BRELLOG_OK, BRELLOG_UNSAFE_PATH},
    {"a hard-linked file in root's folder", 0, 0755, 0, 0644, true, BRELLOG_OK, BRELLOG_OK},
    {"a hard-linked file in another user's folder", kUserA, 0755, kUserA, 0644, true, BRELLOG_UNSAFE_PATH,
     BRELLOG_UNSAFE_PATH},
    {"a hard-linked file of root in a sticky folder", 0, 01777, 0, 0644, true, BRELLOG_UNSAFE_PATH,
     BRELLOG_UNSAFE_PATH},
    {"another user's file in a sticky folder", 0, 01777, kUserA, 0644, false, BRELLOG_UNSAFE_PATH,
     BRELLOG_UNSAFE_PATH},
};

// Gives a row its own tree, in which the test makes the folder and file from the row's owners and
// modes.
class EntryTest : public FolderTest, public ::testing::WithParamInterface<EntryCase> {};

// As the files layer applies it: the walk to the file, then the rule for what it opened.
int verdict(const std::string &path, bool ownOnly) {
    Place place;
    // ownOnly picks the reach of the walk and is passed on to allowedEntry below; the two have to
    // agree, or the way would be judged by one rule and the file by the other.
    int status = brellog::resolve::locate(path, ownOnly ? Reach::Own : Reach::Product, place);
    // A refusal on the way is the verdict as it stands. Another user's file in a sticky folder
    // ends here, before the entry rule is asked.
    if (status != BRELLOG_OK) return status;
    struct stat info = {};
    // Looking the name up in the held folder, not by the full path, keeps the check on the folder
    // that the walk approved even if the path leads elsewhere by now.
    if (fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return BRELLOG_READ_FAILED;
    return brellog::resolve::allowedEntry(place.folder, place.name, info, ownOnly);
}

TEST_P(EntryTest, AllowedEntryAppliesTheRule) {
    const EntryCase &c = GetParam();
    dir("a", c.folderMode, c.folderOwner);
    std::string path = file("a/f", "x\n", c.fileMode, c.fileOwner);
    if (c.hardLinked) {
        // The leading :: is needed: inside the fixture a plain link means FolderTest::link, which
        // makes a symbolic link and would leave the link count at 1.
        ASSERT_EQ(::link(path.c_str(), at("a/g").c_str()), 0);
    }
    // Both verdicts are taken on one tree with no forget between them, so the store's walk may
    // meet folders kept from the product's.
    EXPECT_EQ(verdict(path, false), c.product);
    EXPECT_EQ(verdict(path, true), c.own);
}

// Names the rows by the same replacement as the tables above, with EntryCase as the parameter
// type.
INSTANTIATE_TEST_SUITE_P(Entries, EntryTest, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<EntryCase> &info) {
                             std::string name;
                             for (const char *p = info.param.what; *p; ++p)
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Starts with one existing folder and two missing ones, and expects both to get mode 0755 whatever
// the umask is.
TEST_F(FolderTest, MakingAFolderMakesEachMissingOneSyncedAndOpen) {
    dir("a");
    // Under this umask a plain mkdir with 0755 would leave 0755 & ~077 = 0700, so the expected
    // mode is reached only if the umask is overcome.
    mode_t old = umask(077);
    Folder folder;
    int status = brellog::resolve::openFolder(at("a/b/c"), Reach::Own, true, folder);
    // The umask belongs to the whole process. It is put back before the first assertion, which
    // could otherwise leave the function early and hand 077 to later tests.
    umask(old);
    ASSERT_EQ(status, BRELLOG_OK);
    for (const char *made : {"a/b", "a/b/c"}) {
        struct stat info = statOf(at(made));
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << made;
        // The mask drops the file type bits but keeps set-id and sticky bits, so a stray one of
        // those would fail the test too.
        EXPECT_EQ(info.st_mode & 07777, 0755u) << made;
    }
    EXPECT_EQ(folder.info.st_ino, statOf(at("a/b/c")).st_ino);
}

// A walk stopped at a missing folder goes on from the folders it holds: what was renamed on
// the way since, or put in its place, is not walked to.
TEST_F(FolderTest, FoldersMadeAfterAStoppedWalkAreMadeWhereThatWalkStood) {
    dir("a");
    dir("elsewhere");
    brellog::resolve::Walk stopped;
    Folder folder;
    // Making is switched off, so the walk stops at the missing b, and stopped keeps the state from
    // which makeFolders goes on.
    ASSERT_EQ(brellog::resolve::openFolder(at("a/b/c"), Reach::Own, false, folder, &stopped), BRELLOG_FILE_MISSING);
    // After the rename and the new link, the text "a/b/c" leads to elsewhere/b/c, while the folder
    // held by the stopped walk is now called moved. Making folders by path again would build in
    // the wrong one.
    ASSERT_EQ(rename(at("a").c_str(), at("moved").c_str()), 0);
    link("a", "elsewhere");
    ASSERT_EQ(brellog::resolve::makeFolders(stopped, folder), BRELLOG_OK);
    // b and c were made inside the held folder, which is found under its new name.
    EXPECT_EQ(folder.info.st_ino, statOf(at("moved/b/c")).st_ino);
    EXPECT_EQ(folder.path, at("a/b/c"));  // the name the walk took, for messages
    EXPECT_NE(access(at("elsewhere/b").c_str(), F_OK), 0);
}

// Asks for making in all the rows and checks two things: the refusal, and that nothing was left
// behind. A new file in another user's folder passes for a product in kWays, but a new folder
// there does not.
TEST_F(FolderTest, NoFolderIsMadeWhereTheRuleRefusesTheWay) {
    struct Refused {
        const char *what;
        std::function<void(FolderTest &)> build;
        const char *path;
        Reach reach;
        // The first folder that making would have left, by its real place: "u/s" for the way
        // "u/s/store", and "g/b/store" for the way that goes through the link l.
        const char *mustNotExist;
    } cases[] = {
        {"inside another user's folder", [](FolderTest &t) { t.dir("u", 0755, kUserA); }, "u/store", Reach::Product,
         "u/store"},
        {"below another user's folder", [](FolderTest &t) { t.dir("u", 0755, kUserA); }, "u/s/store", Reach::Product,
         "u/s"},
        {"through another user's folder", [](FolderTest &t) { t.dir("u", 0755, kUserA); }, "u/store", Reach::Own,
         "u/store"},
        {"inside a group-writable folder", [](FolderTest &t) { t.dir("g", 0775); }, "g/store", Reach::Own, "g/store"},
        {"through a link into a group-writable folder",
         [](FolderTest &t) { t.dir("g", 0775); t.dir("g/b"); t.link("l", "g/b"); }, "l/store", Reach::Own, "g/b/store"},
        {"through a link of another user",
         [](FolderTest &t) { t.dir("b"); t.link("l", "b", kUserA); }, "l/store", Reach::Own, "b/store"},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.what);
        c.build(*this);
        Folder folder;
        // EXPECT and not ASSERT, so that the loop still reaches the remaining rows and the renewal
        // of the tree below.
        EXPECT_EQ(brellog::resolve::openFolder(at(c.path), c.reach, true, folder), BRELLOG_UNSAFE_PATH);
        EXPECT_NE(access(at(c.mustNotExist).c_str(), F_OK), 0);
        // The rows reuse the names u, g and l, so each needs an empty tree. SetUp also runs after
        // the last row, which leaves a tree for the TearDown that GoogleTest calls when the body
        // ends.
        TearDown();
        SetUp();
    }
}

// The folder that is opened is held to a stricter rule than one on the way: mode 01777 is refused
// here, while kWays lets root's entry inside such a folder pass.
TEST_F(FolderTest, AFolderThatOthersMayWriteIsNoPlaceForTheStore) {
    const struct {
        mode_t mode;
        uid_t owner;
        int status;
    } cases[] = {
        {0755, 0, BRELLOG_OK},          {0700, 0, BRELLOG_OK},
        {0775, 0, BRELLOG_UNSAFE_PATH}, {0757, 0, BRELLOG_UNSAFE_PATH},
        {01777, 0, BRELLOG_UNSAFE_PATH}, {0755, kUserA, BRELLOG_UNSAFE_PATH},
    };
    int index = 0;
    for (const auto &c : cases) {
        // Numbered names, s0 to s5, let all the rows stand side by side in one tree.
        std::string name = "s" + std::to_string(index++);
        SCOPED_TRACE(name);
        dir(name, c.mode, c.owner);
        Folder folder;
        EXPECT_EQ(brellog::resolve::openFolder(at(name), Reach::Own, false, folder), c.status);
        // With the folder already there, asking for it to be made must neither change the verdict
        // nor let a refused folder through.
        EXPECT_EQ(brellog::resolve::openFolder(at(name), Reach::Own, true, folder), c.status);
    }
    Folder folder;
    // Without the request to make it, a missing folder is reported as missing, which sets it apart
    // from a refused one.
    EXPECT_EQ(brellog::resolve::openFolder(at("missing"), Reach::Own, false, folder), BRELLOG_FILE_MISSING);
}

}  // namespace
