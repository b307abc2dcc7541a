/* The text format without a file system: which lines a parse refuses (and reports by
 * number), and the edit planner, a document and its key edits giving the exact new text,
 * every byte outside the edited lines kept.
 * SPDX-License-Identifier: MIT */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "record_section.h"
#include "text.h"

namespace {

using brellog::text::Document;
using brellog::text::Fault;
using brellog::text::LineProblem;
using brellog::text::LineProblems;
using brellog::text::KeyEdit;
using brellog::text::SectionId;

// These tests know two kinds of section: an originator named by a number and a logset named by a
// text. A header of another kind, such as "[product 1]", is refused under these rules.
const brellog::text::Rules kRules = {{"originator", brellog::text::ArgKind::Number},
                                     {"logset", brellog::text::ArgKind::Name}};

// Parses a text that a test expects to be sound: parse answers with the number of the first bad
// line, and 0 means there is none. Without a checker only the form of lines and headers is judged,
// so a key like "k" passes. The check is an EXPECT because gtest's ASSERT macros cannot be used in
// a function that returns a value. Keep the result in a variable while its sections are in use,
// since their entries are views into it.
Document parsed(const std::string &content) {
    Document doc;
    EXPECT_EQ(brellog::text::parse(content, kRules, nullptr, doc), 0u) << content;
    return doc;
}

// Spells the header of a section that an edit may have to add. The argument kind has to agree with
// kRules: a name is quoted and escaped, so a "b" gives [logset "a \"b\""], while a number stands
// bare as in [originator 2].
std::string header(const SectionId &id) {
    return brellog::text::headerLine(id, id.kind == "logset" ? brellog::text::ArgKind::Name
                                                            : brellog::text::ArgKind::Number);
}

/* ---- what a parse refuses ---- */

struct BadCase {
    // An "@" stands for a NUL byte, which a C string cannot carry because it would end there.
    const char *content;
    // Counted from 1, with comments and blank lines included.
    size_t firstBadLine;
};

// gtest finds this by argument-dependent lookup and would otherwise print the raw bytes of the
// struct. PrintToString escapes the line breaks, which keeps a case on one line.
void PrintTo(const BadCase &c, std::ostream *os) { *os << testing::PrintToString(std::string(c.content)); }

class Refused : public testing::TestWithParam<BadCase> {};

TEST_P(Refused, AtItsFirstBadLine) {
    Document doc;
    std::string content = GetParam().content;
    // The NUL goes in only once the text is a std::string, which knows its own length. Only the
    // first "@" is replaced, so a case can hold one NUL at most.
    if (content.find('@') != std::string::npos) content[content.find('@')] = '\0';
    EXPECT_EQ(brellog::text::parse(content, kRules, nullptr, doc), GetParam().firstBadLine);
}

INSTANTIATE_TEST_SUITE_P(Lines, Refused,
                         testing::Values(BadCase{"DebugLevel = 3\n", 1},  // a key outside any section
                                         BadCase{"# c\n[originator 5]\nDebugLevel\n", 3},
                                         BadCase{"[originator 5]\n = 3\n", 2},
                                         BadCase{"[originator 5]\n\n[originator 05]\n", 3},  // one record twice
                                         BadCase{"[logset \"a\"]\n[logset a]\n", 2},
                                         BadCase{"[originator 5\n", 1},
                                         BadCase{"[originator]\n", 1},
                                         BadCase{"[originator 18446744073709551616]\n", 1},
                                         BadCase{"[logset \"\"]\n", 1},
                                         BadCase{"[product 1]\n", 1},
                                         BadCase{"[logset \"a@b\"]\n", 1},  // a NUL byte in a name
                                         BadCase{"[originator 1]\nSite = x@y\n", 2},
                                         BadCase{"[logset \"open]\n", 1}));

TEST(Parse, ListsEveryBadLineWhenAsked) {
    Document doc;
    LineProblems bad;
    std::string content = "x = 1\n[originator 1]\nok = 1\nbroken\n[nothing]\ninside = refused header\n[originator 1]\n";
    EXPECT_EQ(brellog::text::parse(content, kRules, nullptr, doc, &bad), 1u);
    EXPECT_EQ(bad.kept, (std::vector<LineProblem>{{1, Fault::OutsideSection, ""},
                                                  {4, Fault::NotAKeyLine, ""},
                                                  {5, Fault::BadHeader, ""},
                                                  {7, Fault::SectionTwice, ""}}));
    EXPECT_EQ(bad.leftOut, 0u);
}

// A list with room for some of the bad lines keeps the first of them and counts the rest,
// telling the fault of the first it left out; the parse's answer is the same.
TEST(Parse, KeepsTheBadLinesThatTheListHasRoomForAndCountsTheRest) {
    // The same four faults as in the test above, in line order, so that a prefix of this vector is
    // what a shorter list must hold.
    const std::vector<LineProblem> all = {{1, Fault::OutsideSection, ""},
                                          {4, Fault::NotAKeyLine, ""},
                                          {5, Fault::BadHeader, ""},
                                          {7, Fault::SectionTwice, ""}};
    std::string content = "x = 1\n[originator 1]\nok = 1\nbroken\n[nothing]\ninside = refused header\n[originator 1]\n";
    // The sizes run from no room, through exactly enough at 4, to one to spare at 5.
    for (size_t room : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(room);
        Document doc;
        LineProblems bad;
        // The room has to be set before the parse, which fills the list as far as it allows.
        bad.room = room;
        EXPECT_EQ(brellog::text::parse(content, kRules, nullptr, doc, &bad), 1u);
        size_t kept = std::min(room, all.size());
        EXPECT_EQ(bad.kept, std::vector<LineProblem>(all.begin(), all.begin() + static_cast<long>(kept)));
        EXPECT_EQ(bad.leftOut, all.size() - kept);
        EXPECT_EQ(bad.firstLeftOut, kept < all.size() ? all[kept].fault : Fault::None);
    }
}

// What a product's file may hold, as its checker sees each line: every line is told with
// its cause and the key it names. An unknown key is told, yet the file reads.
struct CauseCase {
    const char *name;
    const char *content;
    // The first line that makes the parse fail, or 0 when the file reads. It can differ from the
    // line of the first problem, because an unknown key is listed without failing the parse.
    size_t firstBad;
    std::vector<LineProblem> problems;
};

void PrintTo(const CauseCase &c, std::ostream *os) { *os << c.name; }

class Causes : public testing::TestWithParam<CauseCase> {};

// Parses each text twice, with and without a list of problems, since the answer must not depend on
// whether anybody asked for the list.
TEST_P(Causes, AreToldForEachLine) {
    Document doc;
    brellog::records::FileChecker checker;
    LineProblems problems;
    std::string content = GetParam().content;
    if (content.find('@') != std::string::npos) content[content.find('@')] = '\0';
    EXPECT_EQ(brellog::text::parse(content, brellog::records::kProductFileRules, &checker, doc, &problems),
              GetParam().firstBad);
    EXPECT_EQ(problems.kept, GetParam().problems);
    // The second parse gets a new checker, so nothing that the first one may have noted about
    // sections and keys can influence it.
    brellog::records::FileChecker again;
    EXPECT_EQ(brellog::text::parse(content, brellog::records::kProductFileRules, &again, doc), GetParam().firstBad)
        << "a parse that lists nothing stops at the same line";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Causes,
    testing::Values(
        CauseCase{"TextAfterTheClosingQuote", "[originator 7]\nLogDirectory = \"/var/log\"junk\n", 2,
                  {{2, Fault::BadQuoting, "LogDirectory"}}},
        CauseCase{"UnterminatedQuote", "[originator 7]\nSyslogIdent = \"open\n", 2, {{2, Fault::BadQuoting, "SyslogIdent"}}},
        CauseCase{"BadEscape", "[logset \"a\"]\nFileName = \"x\\qy\"\n", 2, {{2, Fault::BadQuoting, "FileName"}}},
        CauseCase{"ValueOutOfRange", "[originator 7]\nDebugLevel = 9\n", 2, {{2, Fault::BadValue, "DebugLevel"}}},
        CauseCase{"WordNotABoolean", "[originator 7]\nLogToStdout = yes\n", 2, {{2, Fault::BadValue, "LogToStdout"}}},
        CauseCase{"TimeNotSeconds", "[originator 7]\nRolloverAtLocalTime = 2:30\n", 2,
                  {{2, Fault::BadValue, "RolloverAtLocalTime"}}},
        CauseCase{"KeyTwice", "[originator 7]\nDebugLevel = 3\nDebugLevel = 4\n", 3, {{3, Fault::KeyTwice, "DebugLevel"}}},
        CauseCase{"UnknownKeyReads", "[originator 7]\nDebugLvl = 3\n", 0, {{2, Fault::UnknownKey, "DebugLvl"}}},
        CauseCase{"KeyOfTheOtherKind", "[logset \"a\"]\nOIDNames = x\n", 0, {{2, Fault::UnknownKey, "OIDNames"}}},
        CauseCase{"OutsideAnySection", "# c\nDebugLevel = 3\n[originator 7]\n", 2, {{2, Fault::OutsideSection, ""}}},
        CauseCase{"SectionTwice", "[originator 7]\n[originator 007]\nDebugLevel = 1\n", 2, {{2, Fault::SectionTwice, ""}}},
        CauseCase{"OriginatorZero", "[originator 0]\nDebugLevel = 9\n", 1, {{1, Fault::BadHeader, ""}}},
        CauseCase{"ProductHeaderInAProductFile", "[product 1]\n", 1, {{1, Fault::BadHeader, ""}}},
        CauseCase{"NulByte", "[originator 7]\nFileName = a@b\n", 2, {{2, Fault::NulByte, ""}}},
        CauseCase{"EveryLineToldInOrder", "[originator 7]\nDebugLvl = 1\nDebugLevel = x\nbroken\n", 3,
                  {{2, Fault::UnknownKey, "DebugLvl"}, {3, Fault::BadValue, "DebugLevel"}, {4, Fault::NotAKeyLine, ""}}}),
    [](const testing::TestParamInfo<CauseCase> &info) { return std::string(info.param.name); });

TEST(Parse, FindsEachSectionByItsCanonicalIdAmongMany) {
    std::string content;
    // Each section is two lines, and numbers such as 299 and 2999 share their beginnings, so a
    // lookup that compared only a prefix would find the wrong one.
    for (int i = 1; i <= 3000; ++i) content += "[originator " + std::to_string(i) + "]\nDebugLevel = 1\n";
    content += "  [logset \"a b\"]  \nFileName = x\n";
    Document doc = parsed(content);
    EXPECT_EQ(doc.sectionCount(), 3001u);
    std::optional<brellog::text::Section> found = doc.find({"originator", "2999"});
    ASSERT_TRUE(found);
    // A section's range runs from the start of its header line to just before the next header, the
    // line end of its last key included.
    EXPECT_EQ(content.substr(found->start, found->end - found->start), "[originator 2999]\nDebugLevel = 1\n");
    ASSERT_TRUE(doc.find({"logset", "a b"}));
    // The id holds the bare name: neither the quotes nor the blanks around the header belong to
    // it.
    EXPECT_EQ(doc.find({"logset", "a b"})->entries.at(0).raw, "x");
    EXPECT_FALSE(doc.find({"originator", "3001"}));
    // "a" is only the beginning of the name "a b", which must not count as a match.
    EXPECT_FALSE(doc.find({"logset", "a"}));
}

// A walk asks for the sections in file order, other callers in any order: whatever was found
// before, each find gives what a document asked nothing before gives. A text with a section
// twice, parsed only to list its problems, still gives the first of the two.
TEST(Parse, FindsTheSameSectionWhateverWasFoundBefore) {
    // The headers differ in every way that could upset a search: indented, padded inside the
    // brackets, with leading zeros, with an escaped quote, ended by CR LF. The text also stops
    // without a final newline.
    const std::string content =
        "# opening\n[originator 7]\nDebugLevel = 1\n\n; between\n"
        "  [logset \"a\\\"b\"]\nFileName = x\n"
        "[ originator 008 ]\n"
        "[logset \"c\"]\r\nDebugLevel = 2\n"
        "[originator 9]\nDebugLevel = 3";
    // Ids are given in canonical form, so "008" is asked for as "8" and the escaped quote as a
    // plain one. The missing id shares its argument "9" with an originator and differs only in
    // kind, so both parts have to be compared.
    const SectionId o7{"originator", "7"}, ab{"logset", "a\"b"}, o8{"originator", "8"}, c{"logset", "c"},
        o9{"originator", "9"}, missing{"logset", "9"};
    const std::vector<std::vector<SectionId>> orders = {
        {o7, ab, o8, c, o9},           // file order
        {o7, o7, ab, ab, o8},          // each asked again
        {o9, c, o8, ab, o7},           // backwards
        {o7, o8, ab, o9, c},           // one passed over, then back
        {o7, missing, ab, o8, missing, c},
        {o8, o9, c},                   // past the last, the walk starts over
    };
    // One document serves all the orders in turn, so each order also starts from wherever the one
    // before it ended.
    Document doc = parsed(content);
    for (const std::vector<SectionId> &order : orders) {
        for (const SectionId &id : order) {
            Document unasked = parsed(content);  // its sections' entries are views into it
            std::optional<brellog::text::Section> found = doc.find(id), fresh = unasked.find(id);
            ASSERT_EQ(found.has_value(), fresh.has_value()) << id.kind << " " << id.arg;
            if (!found) continue;
            EXPECT_EQ(found->id, id);
            EXPECT_EQ(content.substr(found->start, found->end - found->start),
                      content.substr(fresh->start, fresh->end - fresh->start));
            ASSERT_EQ(found->entries.size(), fresh->entries.size());
            for (size_t i = 0; i < found->entries.size(); ++i) EXPECT_EQ(found->entries[i].raw, fresh->entries[i].raw);
        }
    }
    EXPECT_FALSE(doc.find(missing));

    const std::string twice = "[originator 7]\nDebugLevel = 1\n[logset \"a\"]\n[originator 7]\nDebugLevel = 2\n";
    Document listed;
    LineProblems problems;
    // The answer is 4, the line of the repeated header, yet the document is filled because a list
    // was given and the parse went on to the end.
    ASSERT_EQ(brellog::text::parse(twice, kRules, nullptr, listed, &problems), 4u);
    // This section lies between the two equal headers. A search that simply continued from here
    // would meet the second "[originator 7]" first, whereas the one at offset 0 is wanted.
    ASSERT_TRUE(listed.find({"logset", "a"}));
    std::optional<brellog::text::Section> first = listed.find(o7);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->start, 0u);
}

// The sections are visited in file order by looking for "[" alone: one that starts a line
// after blanks is a header; one inside a value or a comment, or after a key, is not.
TEST(Parse, VisitsEverySectionInFileOrderAndNoBracketElsewhere) {
    std::string content =
        "# [originator 90] is only a comment\n"
        "[originator 7]\nLogDirectory = /var/[log]\nFileName = [x\n"
        " \t[logset \"a [b]\"]\r\n; [logset \"c\"]\nFileName = y\n"
        "\n[originator 3]";
    Document doc = parsed(content);
    std::vector<std::string> visited;
    doc.forEachSection([&](const brellog::text::SectionKey &key, size_t offset) {
        visited.push_back(std::string(key.kind) + " " + std::string(key.arg) + " @" + std::to_string(offset));
        // Returning true lets the walk go on to the next section.
        return true;
    });
    // The expected offset is that of the blanks before the bracket: a section starts where its
    // header's line starts.
    size_t logset = content.find(" \t[logset"), last = content.rfind("[originator 3]");
    EXPECT_EQ(visited, (std::vector<std::string>{"originator 7 @" + std::to_string(content.find("[originator 7]")),
                                                 "logset a [b] @" + std::to_string(logset),
                                                 "originator 3 @" + std::to_string(last)}));
}

// What a listing asks first, how many sections of a kind and how long their names are,
// is counted by the parse; a walk over one kind visits exactly its sections, in file order,
// however their headers are spaced.
TEST(Parse, CountsAndVisitsTheSectionsOfEachKind) {
    Document doc = parsed("[originator 7]\n[logset \"a\\\"b\"]\n[ originator 8 ]\n  [logset cd]\n[\toriginator 9]\n");
    auto visited = [&](std::string_view kind) {
        std::vector<std::string> found;
        size_t bytes = 0;
        doc.forEachSectionOf(kind, [&](const brellog::text::SectionKey &key, size_t) {
            found.push_back(std::string(key.kind) + " " + std::string(key.arg));
            // Counts one more than the length for each name, to match the sum that sectionsOf
            // gives.
            bytes += key.arg.size() + 1;
            return true;
        });
        return std::make_pair(found, bytes);
    };
    auto [originators, originatorBytes] = visited("originator");
    EXPECT_EQ(originators, (std::vector<std::string>{"originator 7", "originator 8", "originator 9"}));
    // Three names of one character and one more for each make 6. For the log sets the names are
    // a"b and cd, so the sum is 3 + 1 + 2 + 1 = 7: the escaping backslash does not count.
    EXPECT_EQ(originatorBytes, 3 * std::string("7").size() + 3);
    auto [logSets, logSetBytes] = visited("logset");
    EXPECT_EQ(logSets, (std::vector<std::string>{"logset a\"b", "logset cd"}));
    size_t bytes = 0;
    EXPECT_EQ(doc.sectionsOf("originator"), 3u);
    EXPECT_EQ(doc.sectionsOf("logset", &bytes), 2u);
    EXPECT_EQ(bytes, logSetBytes);
    // A kind without sections must set the sum to 0 rather than leave the 7 from the call before.
    EXPECT_EQ(doc.sectionsOf("product", &bytes), 0u);
    EXPECT_EQ(bytes, 0u);
    // An empty kind selects no kind in particular and visits all five sections.
    EXPECT_EQ(visited("").first.size(), 5u);
}

/* ---- the edit planner ---- */

struct EditCase {
    const char *name;
    std::string before;
    SectionId id;
    // An edit with a value replaces the key's line or adds one, and an edit without a value
    // deletes it, which does nothing when the key is absent. The cases that set the third member
    // to true give the value the line already has, and the line keeps its own spacing.
    std::vector<KeyEdit> edits;
    std::string after;
};

void PrintTo(const EditCase &c, std::ostream *os) { *os << c.name; }

class Edited : public testing::TestWithParam<EditCase> {};

// The planner does not touch the text: it returns a splice, and applied() makes the new text from
// the old one and that splice.
TEST_P(Edited, GivesExactlyTheNewText) {
    const EditCase &c = GetParam();
    Document doc = parsed(c.before);
    // The opening "# new" is handed over in every case but appears only where the file was empty.
    brellog::text::Splice splice = brellog::text::withSection(doc, c.id, header(c.id), c.edits, "# new\n");
    EXPECT_EQ(brellog::text::applied(c.before, splice), c.after);
    // A caller can learn from the splice alone that nothing would change, and that must agree with
    // comparing the texts. Only NothingToChange expects true here.
    EXPECT_EQ(brellog::text::changesNothing(c.before, splice), c.before == c.after);
}

// The first section ends its lines with LF and the second with CR LF, so an edit has to take its
// line ends from the section it changes. The odd spacing and the comments show whether untouched
// bytes survive.
const std::string kHandWritten =
    "# Hand-written.\n"
    "[originator 5]\n"
    "  DebugLevel=3   \n"
    "; keep me\n"
    "Vendor.Flavour = \"mint\"\n"
    "SyslogIdent = old\n"
    "   # trailing comment of 5\n"
    "\n"
    "[logset \"Default\"]\r\n"
    "FileName = \"a.log\"\r\n";

// An added key goes after the section's last key, before any trailing comment. A new section goes
// to the end of the file behind one blank line, which is not doubled if the file already ends with
// one. A file without a final newline stays so when an existing section is edited: deleting the
// only key from "[originator 1]\nDebugLevel = 1" also takes the newline before it. A new section
// does end with a newline, and the old last line gets the one it lacked.
INSTANTIATE_TEST_SUITE_P(
    Sections, Edited,
    testing::Values(
        EditCase{"ReplaceKeepDeleteAndAddAfterTheLastKey",
                 kHandWritten,
                 {"originator", "5"},
                 {{"DebugLevel", std::string("3"), true},
                  {"SyslogIdent", std::string("\"new\"")},
                  {"Vendor.Flavour", std::nullopt},
                  {"DiagnosticLevel", std::string("2")}},
                 "# Hand-written.\n"
                 "[originator 5]\n"
                 "  DebugLevel=3   \n"
                 "; keep me\n"
                 "SyslogIdent = \"new\"\n"
                 "DiagnosticLevel = 2\n"
                 "   # trailing comment of 5\n"
                 "\n"
                 "[logset \"Default\"]\r\n"
                 "FileName = \"a.log\"\r\n"},
        EditCase{"ASectionOfCrLfLinesGetsCrLfLines",
                 kHandWritten,
                 {"logset", "Default"},
                 {{"FileName", std::string("\"b.log\"")}, {"DebugLevel", std::string("1")}},
                 kHandWritten.substr(0, kHandWritten.find("FileName")) + "FileName = \"b.log\"\r\nDebugLevel = 1\r\n"},
        EditCase{"ACrLfFileGetsACrLfSection",
                 "# c\r\n[originator 1]\r\nDebugLevel = 1\r\n",
                 {"originator", "2"},
                 {{"DebugLevel", std::string("2")}},
                 "# c\r\n[originator 1]\r\nDebugLevel = 1\r\n\r\n[originator 2]\r\nDebugLevel = 2\r\n"},
        EditCase{"ACrLfFileWithoutAFinalNewlineKeepsEndingWithout",
                 "[originator 1]\r\nDebugLevel = 1",
                 {"originator", "1"},
                 {{"DebugLevel", std::string("2")}, {"LogToStdout", std::string("true")}},
                 "[originator 1]\r\nDebugLevel = 2\r\nLogToStdout = true"},
        EditCase{"ACrLfKeyDeletedTakesItsLineEnd",
                 "[originator 1]\r\nDebugLevel = 1\r\nFileName = a\r\n# end\r\n",
                 {"originator", "1"},
                 {{"DebugLevel", std::nullopt}},
                 "[originator 1]\r\nFileName = a\r\n# end\r\n"},
        EditCase{"NothingToChange", kHandWritten, {"originator", "5"}, {{"DebugLevel", std::string("3"), true}}, kHandWritten},
        EditCase{"ANewSectionAfterABlankLine",
                 "[originator 1]\nDebugLevel = 1\n",
                 {"originator", "2"},
                 {{"DebugLevel", std::string("2")}, {"LogToStdout", std::nullopt}},
                 "[originator 1]\nDebugLevel = 1\n\n[originator 2]\nDebugLevel = 2\n"},
        EditCase{"ANewSectionWhereTheFileEndsWithoutANewline",
                 "[originator 1]\nDebugLevel = 1",
                 {"logset", "a \"b\""},
                 {{"FileName", std::string("\"x\"")}},
                 "[originator 1]\nDebugLevel = 1\n\n[logset \"a \\\"b\\\"\"]\nFileName = \"x\"\n"},
        EditCase{"ANewSectionAfterABlankLastLine", "# only\n\n", {"originator", "3"}, {}, "# only\n\n[originator 3]\n"},
        EditCase{"AnEmptyFileStartsWithTheOpening", "", {"originator", "3"}, {}, "# new\n[originator 3]\n"},
        EditCase{"AKeyAddedToTheLastLineOfAFileWithoutANewline",
                 "[originator 1]\nDebugLevel = 1",
                 {"originator", "1"},
                 {{"LogToStdout", std::string("true")}},
                 "[originator 1]\nDebugLevel = 1\nLogToStdout = true"},
        EditCase{"TheOnlyKeyOfTheLastLineDeleted",
                 "[originator 1]\nDebugLevel = 1",
                 {"originator", "1"},
                 {{"DebugLevel", std::nullopt}},
                 "[originator 1]"}));

struct RemoveCase {
    const char *name;
    std::string before;
    SectionId id;
    std::string after;
};

void PrintTo(const RemoveCase &c, std::ostream *os) { *os << c.name; }

class Removed : public testing::TestWithParam<RemoveCase> {};

// What lies between the header and the last key goes with them, such as the "; keep me" comment of
// originator 5, while comments and blank lines after the last key stay.
TEST_P(Removed, TakesTheHeaderUpToTheLastKey) {
    const RemoveCase &c = GetParam();
    Document doc = parsed(c.before);
    std::optional<brellog::text::Section> section = doc.find(c.id);
    // This must stop the test, because the next line dereferences the optional.
    ASSERT_TRUE(section);
    EXPECT_EQ(brellog::text::applied(c.before, brellog::text::withoutSection(doc, *section)), c.after);
}

// When the removed section ends a file that has no final newline, the newline before its header
// goes too, so "# x" is left without one. Removing the only section gives an empty text.
INSTANTIATE_TEST_SUITE_P(Sections, Removed,
                         testing::Values(RemoveCase{"CommentsAfterTheLastKeyStay", kHandWritten, {"originator", "5"},
                                                    "# Hand-written.\n   # trailing comment of 5\n\n[logset \"Default\"]\r\n"
                                                    "FileName = \"a.log\"\r\n"},
                                         RemoveCase{"TheLastSectionOfAFileWithoutANewline",
                                                    "# x\n[originator 1]\nk = v",
                                                    {"originator", "1"},
                                                    "# x"},
                                         RemoveCase{"TheWholeFile", "[originator 1]\nk = v", {"originator", "1"}, ""}));

}  // namespace
