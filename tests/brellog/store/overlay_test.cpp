/* The changes of a run held over the text read: every sequence of section edits, removals
 * and additions gives, byte for byte, the text that the same changes made one after the
 * other on the whole file give, and every read of a section sees them. Texts of every shape
 * the files come in: CR LF lines, no final newline, comments and blank lines between
 * sections, lines longer than a short splice, an empty file.
 * SPDX-License-Identifier: MIT */
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay.h"

namespace {

using brellog::overlay::Made;
using brellog::overlay::Overlay;
namespace text = brellog::text;

const text::Rules kRules = {{"originator", text::ArgKind::Number}, {"logset", text::ArgKind::Name}};
const std::string kOpening = "# opening\n";

std::shared_ptr<text::Document> parsed(const std::string &content) {
    auto doc = std::make_shared<text::Document>();
    EXPECT_EQ(text::parse(content, kRules, nullptr, *doc), 0u) << content;
    return doc;
}

std::string piecesOf(const Overlay &overlay) {
    std::string out;
    overlay.forEachPiece([&out](std::string_view piece) { out += piece; });
    return out;
}

// The same change made on the whole text, as the library made every change before.
struct Whole {
    std::string content;
    bool set(const text::SectionId &id, const std::string &header, const std::vector<text::KeyEdit> &edits) {
        auto doc = parsed(content);
        content = text::applied(content, text::withSection(*doc, id, header, edits, kOpening));
        return true;
    }
    bool remove(const text::SectionId &id) {
        auto doc = parsed(content);
        std::optional<text::Section> section = doc->find(id);
        if (!section) return false;
        content = text::applied(content, text::withoutSection(*doc, *section));
        return true;
    }
};

// The overlay under test, with the caller's part: a change it leaves to the whole text is
// made there and the overlay starts again over the result.
struct Held {
    std::string base;
    std::unique_ptr<Overlay> overlay;
    explicit Held(std::string text) : base(std::move(text)) { overlay = std::make_unique<Overlay>(parsed(base), kRules); }
    void restart(std::string text) {
        base = std::move(text);
        overlay = std::make_unique<Overlay>(parsed(base), kRules);
    }
    void set(const text::SectionId &id, const std::string &header, const std::vector<text::KeyEdit> &edits) {
        if (overlay->set(id, header, edits, kOpening) != Made::Whole) return;
        Whole whole{piecesOf(*overlay)};
        whole.set(id, header, edits);
        restart(whole.content);
    }
    bool remove(const text::SectionId &id) {
        Made made = overlay->remove(id);
        if (made != Made::Whole) return made == Made::Done;
        Whole whole{piecesOf(*overlay)};
        bool removed = whole.remove(id);
        restart(whole.content);
        return removed;
    }
};

struct Shape {
    const char *what;
    std::string text;
};

const Shape kShapes[] = {
    {"plain", "[originator 1]\nDebugLevel = 1\n[originator 2]\nDebugLevel = 2\n[logset \"a\"]\nFileName = \"a\"\n"},
    {"no final newline", "[originator 1]\nDebugLevel = 1\n\n[logset \"a\"]\nFileName = \"a\""},
    {"a header alone at the end", "[originator 1]\nDebugLevel = 1\n[originator 9]"},
    {"CR LF lines", "[originator 1]\r\nDebugLevel = 1\r\n[originator 2]\r\nLogToStdout = true\r\n"},
    {"comments and blanks", "# head\n\n[originator 1]\n# kept\nDebugLevel = 1\n\n# between\n[originator 2]\n\n"},
    {"long lines", "[originator 1]\n# " + std::string(300, 'c') + "\nDebugLevel = 1\n[originator 2]\nDebugLevel = 2\nSyslogIdent = \"" +
                       std::string(300, 's') + "\"\n[originator 3]\nDebugLevel = 3\n"},
    {"comments alone", "# only a comment\n"},
    {"empty", ""},
};

std::vector<text::KeyEdit> editsFor(std::mt19937 &random) {
    static const char *const keys[] = {"DebugLevel", "LogToStdout", "FileName", "SyslogIdent"};
    std::vector<text::KeyEdit> edits;
    int count = std::uniform_int_distribution<int>(1, 3)(random);
    for (int i = 0; i < count; ++i) {
        std::string key = keys[std::uniform_int_distribution<int>(0, 3)(random)];
        bool drop = std::uniform_int_distribution<int>(0, 3)(random) == 0;
        std::string value = std::to_string(std::uniform_int_distribution<int>(0, 2)(random));
        // A long value now and then: its line, changed again, is a splice too long to pack.
        if (std::uniform_int_distribution<int>(0, 5)(random) == 0) value = "\"" + std::string(300, 'v') + value + "\"";
        edits.push_back({key, drop ? std::nullopt : std::optional<std::string>(value)});
    }
    return edits;
}

TEST(Overlay, EveryChangeGivesTheTextOfTheSameChangesMadeOnTheWholeFile) {
    for (const Shape &shape : kShapes) {
        for (unsigned seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE(std::string(shape.what) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            Whole whole{shape.text};
            Held held(shape.text);
            for (int step = 0; step < 25; ++step) {
                bool logSet = std::uniform_int_distribution<int>(0, 2)(random) == 0;
                std::string arg = logSet ? std::string(1, "abc"[std::uniform_int_distribution<int>(0, 2)(random)])
                                         : std::to_string(std::uniform_int_distribution<int>(1, 4)(random));
                text::SectionId id{logSet ? "logset" : "originator", arg};
                std::string header = text::headerLine(id, logSet ? text::ArgKind::Name : text::ArgKind::Number);
                if (std::uniform_int_distribution<int>(0, 2)(random) == 0) {
                    ASSERT_EQ(held.remove(id), whole.remove(id)) << "step " << step;
                } else {
                    std::vector<text::KeyEdit> edits = editsFor(random);
                    whole.set(id, header, edits);
                    held.set(id, header, edits);
                }
                ASSERT_EQ(piecesOf(*held.overlay), whole.content) << "step " << step;
                ASSERT_EQ(held.overlay->size(), whole.content.size());
                // A read of the section sees what the whole text holds.
                brellog::overlay::DocumentPtr holder;
                std::optional<text::Section> seen = held.overlay->find(id, holder);
                auto wholeDoc = parsed(whole.content);
                std::optional<text::Section> expected = wholeDoc->find(id);
                ASSERT_EQ(seen.has_value(), expected.has_value()) << "step " << step;
                if (!seen) continue;
                ASSERT_EQ(seen->entries.size(), expected->entries.size());
                for (size_t e = 0; e < seen->entries.size(); ++e) {
                    EXPECT_EQ(seen->entries[e].key, expected->entries[e].key);
                    EXPECT_EQ(seen->entries[e].raw, expected->entries[e].raw);
                }
            }
        }
    }
}

// A thousand sections each losing the same key, or gaining the same line, keep one text
// for all of their splices: what the overlay holds beyond the text read stays small.
TEST(Overlay, ManySectionsChangedAlikeShareOneText) {
    std::string content;
    for (int i = 1; i <= 1000; ++i) content += "[logset \"s" + std::to_string(i) + "\"]\nFileName = \"f\"\n";
    Overlay overlay(parsed(content), kRules);
    Whole whole{content};
    for (int i = 1; i <= 1000; ++i) {
        text::SectionId id{"logset", "s" + std::to_string(i)};
        std::vector<text::KeyEdit> edits = {{"FileName", std::nullopt}, {"DebugLevel", "3"}};
        ASSERT_EQ(overlay.set(id, text::headerLine(id, text::ArgKind::Name), edits, kOpening), Made::Done);
        whole.set(id, text::headerLine(id, text::ArgKind::Name), edits);
    }
    EXPECT_EQ(piecesOf(overlay), whole.content);
    size_t pieces = 0;
    std::set<const char *> texts;
    overlay.forEachPiece([&](std::string_view piece) {
        ++pieces;
        if (piece == "DebugLevel = 3") texts.insert(piece.data());
    });
    EXPECT_GT(pieces, 1000u);
    EXPECT_EQ(texts.size(), 1u) << "one copy of the shared line";
    EXPECT_FALSE(overlay.same());
}

// Walks over every section in the order of the text, and back: the first change of each,
// a change again over a long line, past a long comment and short again, and sections far
// apart (past 64 KiB of comment); each gives the text of the same changes on the whole file.
TEST(Overlay, SectionsChangedInOrderAndAgainGiveTheWholeFilesText) {
    const int sections = 200;  // more than a few strides of packed edits
    const std::string longValue = "\"" + std::string(300, 'x') + "\"";
    std::string content;
    for (int i = 1; i <= sections; ++i) {
        if (i == sections / 2) content += "# " + std::string(70000, 'f') + "\n";
        content += "[originator " + std::to_string(i) + "]\nDebugLevel = 1\nSyslogIdent = " + longValue + "\n";
        if (i % 6 == 0) content += "# " + std::string(300, 'c') + "\nLogToStdout = true\n";
    }
    using Edits = std::vector<text::KeyEdit>;
    const struct {
        Edits edits;
        bool backwards;
    } rounds[] = {
        {{{"DebugLevel", "2"}}, false},                          // short, in order: packed
        {{{"SyslogIdent", std::nullopt}}, false},                // over the long line: too long to pack
        {{{"LogToStdout", "false"}, {"DebugLevel", "3"}}, true},  // past the long comment in some
        {{{"DebugLevel", "4"}}, false},                          // short again
    };
    Whole whole{content};
    Held held(content);
    for (const auto &round : rounds) {
        for (int n = 1; n <= sections; ++n) {
            int i = round.backwards ? sections + 1 - n : n;
            text::SectionId id{"originator", std::to_string(i)};
            std::string header = text::headerLine(id, text::ArgKind::Number);
            whole.set(id, header, round.edits);
            held.set(id, header, round.edits);
            ASSERT_EQ(piecesOf(*held.overlay), whole.content) << "originator " << i;
            ASSERT_EQ(held.overlay->size(), whole.content.size());
        }
    }
}

TEST(Overlay, AChangeThatLeavesTheTextAsItWasIsNone) {
    const std::string content = "[originator 1]\nDebugLevel = 1\n";
    Overlay overlay(parsed(content), kRules);
    text::SectionId id{"originator", "1"};
    ASSERT_EQ(overlay.set(id, "[originator 1]", {{"DebugLevel", "1"}}, kOpening), Made::Done);
    EXPECT_TRUE(overlay.same());
    ASSERT_EQ(overlay.set(id, "[originator 1]", {{"DebugLevel", "2"}}, kOpening), Made::Done);
    EXPECT_FALSE(overlay.same());
    EXPECT_EQ(overlay.remove({"originator", "7"}), Made::Absent);
}

}  // namespace
