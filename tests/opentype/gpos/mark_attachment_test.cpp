#include "opentype/gpos/mark_attachment.h"

#include <gtest/gtest.h>

#include "support/gpos_fixtures.h"
#include "support/layout_tables.h"
#include "support/table_fixtures.h"

namespace {

using namespace testing_support;

// Glyphs 1 to 9 are bases, 10 to 19 marks, 20 to 29 ligatures.
constexpr uint16_t base = 1;
constexpr uint16_t mark1 = 10;
constexpr uint16_t mark2 = 11;
constexpr uint16_t ligature = 20;

Bytes classesGdef() { return gdefTable(classDefFormat2({{1, 9, 1}, {10, 19, 3}, {20, 29, 2}})); }

// mark1 and mark2 attach to the base; mark2 also attaches to mark1 when
// mark1 is among the bases.
Bytes baseSubtable(bool mark1IsBase) {
    std::map<uint16_t, ClassAnchorBytes> bases{{base, {Point{250, 700}}}};
    if (mark1IsBase) bases[mark1] = {Point{100, 900}};
    return markBaseBytes({{mark1, {0, {0, 600}}}, {mark2, {0, {50, 0}}}}, bases, 1);
}

Placed at(uint16_t glyph, int16_t x, int16_t y) { return {glyph, advanceOf(glyph), x, y}; }

TEST(MarkToBase, FindsTheGlyphToAttachTo) {
    // The mark's offset undoes the advances between base and mark: mark2
    // after base and mark1 moves back by 501 + 510.
    Placed mark1OnBase = at(mark1, 250 - 501, 700 - 600);
    struct Case {
        const char* what;
        uint16_t lookupType;
        uint16_t flag;
        bool withGdef;
        bool mark1IsBase;
        std::vector<Placed> result;
    } cases[] = {
        {"marks walk back over marks to the base",
         4,
         0,
         true,
         true,
         {at(base, 0, 0), mark1OnBase, at(mark2, 250 - 1011 - 50, 700)}},
        // Without glyph classes mark1 is no mark, so mark2 takes it as its base
        // and sits on its anchor, wherever mark1 itself was put.
        {"without classes the preceding glyph is the base",
         4,
         0,
         false,
         true,
         {at(base, 0, 0), mark1OnBase, at(mark2, -251 + 100 - 510 - 50, 100 + 900)}},
        {"an uncovered preceding glyph takes no mark",
         4,
         0,
         false,
         false,
         {at(base, 0, 0), mark1OnBase, at(mark2, 0, 0)}},
        // Mark-to-mark takes the preceding glyph whatever its class; here the
        // base is among the bases too, so mark1 goes on it.
        {"mark to mark", 6, 0, true, true, {at(base, 0, 0), mark1OnBase, at(mark2, -251 + 100 - 510 - 50, 1000)}},
        // IgnoreMarks: the lookup never stops on a mark.
        {"ignored marks", 4, 0x0008, true, true, {at(base, 0, 0), at(mark1, 0, 0), at(mark2, 0, 0)}},
    };
    for (const Case& c : cases) {
        LayoutFont font(gposBytes({{c.lookupType, c.flag, {baseSubtable(c.mark1IsBase)}}}),
                        c.withGdef ? classesGdef() : Bytes());
        EXPECT_EQ(font.positioned({base, mark1, mark2}), c.result) << c.what;
        EXPECT_TRUE(font.font.warnings.empty()) << c.what;
    }
}

TEST(MarkToMark, AttachesToThePrecedingMarkNotToTheBase) {
    Bytes onMarks = markBaseBytes({{mark1, {0, {0, 600}}}, {mark2, {0, {50, 0}}}}, {{mark1, {Point{100, 900}}}}, 1);
    LayoutFont font(gposBytes({{6, 0, {onMarks}}}), classesGdef());
    EXPECT_EQ(font.positioned({base, mark1, mark2}),
              (std::vector<Placed>{at(base, 0, 0), at(mark1, 0, 0), at(mark2, 100 - 510 - 50, 900)}));
}

// Two subtables of one lookup both give the pair anchors: classic mode lets
// the second attach the mark again, full mode keeps the first, as layout
// engines do. One without an anchor for the mark's class does not apply, so
// the next subtable still can.
TEST(MarkToBase, FullModeAttachesByTheFirstSubtableThatApplies) {
    auto subtable = [](std::optional<Point> anchor) {
        return markBaseBytes({{mark1, {0, {0, 600}}}}, {{base, {anchor}}}, 1);
    };
    Bytes low = subtable(Point{100, 0}), high = subtable(Point{250, 700}), none = subtable(std::nullopt);
    struct Case {
        const char* what;
        OpenType::LayoutMode mode;
        std::vector<Bytes> subtables;
        Placed mark;
    } cases[] = {
        {"classic", OpenType::LayoutMode::classic, {low, high}, at(mark1, 250 - 501, 100)},
        {"full", OpenType::LayoutMode::full, {low, high}, at(mark1, 100 - 501, -600)},
        {"full, the first without an anchor", OpenType::LayoutMode::full, {none, high}, at(mark1, 250 - 501, 100)},
    };
    for (const Case& c : cases) {
        LayoutFont font(gposBytes({{4, 0, c.subtables}}), classesGdef(), Bytes(), c.mode);
        EXPECT_EQ(font.positioned({base, mark1}), (std::vector<Placed>{at(base, 0, 0), c.mark})) << c.what;
    }
}

// DejaVu Sans Mono attaches its marks, the second on the first, and then
// takes their advances away. Full mode keeps each mark on its anchor, as
// layout engines do, although the pen no longer moves between them; classic
// mode reads each adjustment as a new placement, which detaches both.
TEST(MarkToMark, FullModeKeepsMarksOnTheirAnchorsWhenAdvancesChangeLater) {
    Bytes onBase = markBaseBytes({{mark1, {0, {0, 600}}}}, {{base, {Point{250, 700}}}}, 1);
    Bytes onMark = markBaseBytes({{mark2, {0, {50, 0}}}}, {{mark1, {Point{100, 900}}}}, 1);
    Bytes noAdvance = OffsetBytes()
                          .u16(2)
                          .offset(coverageBytes({mark1, mark2}))
                          .u16(0x0004)
                          .u16(2)
                          .u16(uint16_t(-advanceOf(mark1)))
                          .u16(uint16_t(-advanceOf(mark2)))
                          .bytes();
    struct Case {
        OpenType::LayoutMode mode;
        Placed mark1;
        Placed mark2;
    } cases[] = {
        {OpenType::LayoutMode::classic, {mark1, 0, 0, 0}, {mark2, 0, 0, 0}},
        {OpenType::LayoutMode::full, {mark1, 0, 250 - 501, 100}, {mark2, 0, 250 + 100 - 50 - 501, 1000}},
    };
    for (const Case& c : cases) {
        LayoutFont font(gposBytes({{4, 0, {onBase}}, {6, 0, {onMark}}, {1, 0, {noAdvance}}}), classesGdef(), Bytes(),
                        c.mode);
        EXPECT_EQ(font.positioned({base, mark1, mark2}), (std::vector<Placed>{at(base, 0, 0), c.mark1, c.mark2}));
    }
}

TEST(MarkToBase, LeavesAMarkThatStartsTheString) {
    LayoutFont font(gposBytes({{4, 0, {baseSubtable(true)}}}));
    EXPECT_EQ(font.positioned({mark1, base}), (std::vector<Placed>{at(mark1, 0, 0), at(base, 0, 0)}));
}

// The glyph before the mark has an anchor for class 0 only; mark1 and mark2
// pick classes 0 and 1, mark3 has no anchor of its own. Offsets of 0 are
// absent anchors: only mark1 attaches, and nothing is reported.
TEST(MarkAttachment, ANullAnchorOnEitherSideLeavesTheMarkWhereItIs) {
    constexpr uint16_t mark3 = 12;
    constexpr uint16_t markBelow = 13;
    Bytes marks = OffsetBytes()
                      .u16(3)
                      .u16(0)
                      .offset(anchorBytes({0, 600}))
                      .u16(1)
                      .offset(anchorBytes({50, 0}))
                      .u16(0)
                      .u16(0)
                      .bytes();
    ClassAnchorBytes target{Point{250, 700}, std::nullopt};
    auto subtable = [&](uint16_t glyph, const Bytes& targetArray) {
        return markAttachmentBytes({mark1, mark2, mark3}, {glyph}, 2, marks, targetArray);
    };
    struct Case {
        uint16_t lookupType;
        uint16_t target;
        Bytes subtable;
    } cases[] = {
        {4, base, subtable(base, baseArrayBytes({{base, target}}))},
        {5, ligature, subtable(ligature, ligatureArrayBytes({{ligature, {target}}}))},
        {6, markBelow, subtable(markBelow, baseArrayBytes({{markBelow, target}}))},
    };
    for (const Case& c : cases) {
        LayoutFont font(gposBytes({{c.lookupType, 0, {c.subtable}}}), classesGdef());
        Placed unmoved = at(c.target, 0, 0);
        EXPECT_EQ(font.positioned({c.target, mark1}),
                  (std::vector<Placed>{unmoved, at(mark1, 250 - advanceOf(c.target), 100)}))
            << c.lookupType;
        EXPECT_EQ(font.positioned({c.target, mark2}), (std::vector<Placed>{unmoved, at(mark2, 0, 0)})) << c.lookupType;
        EXPECT_EQ(font.positioned({c.target, mark3}), (std::vector<Placed>{unmoved, at(mark3, 0, 0)})) << c.lookupType;
        EXPECT_TRUE(font.font.warnings.empty()) << c.lookupType;
    }
}

// An anchor that is there but cannot be read still costs its subtable.
TEST(MarkToBase, AnAnchorOfUnknownFormatDropsTheSubtable) {
    Bytes badAnchor = Bytes().u16(4).i16(1).i16(2);
    Bytes goodMarks = markArrayBytes({{mark1, {0, {0, 600}}}});
    Bytes goodBases = baseArrayBytes({{base, {Point{250, 700}}}});
    Bytes badMarks = OffsetBytes().u16(1).u16(0).offset(badAnchor).bytes();
    Bytes badBases = OffsetBytes().u16(1).offset(badAnchor).bytes();
    for (const auto& [markArray, baseArray] : {std::pair(badMarks, goodBases), std::pair(goodMarks, badBases)}) {
        LayoutFont font(gposBytes({{4, 0, {markAttachmentBytes({mark1}, {base}, 1, markArray, baseArray)}}}));
        EXPECT_EQ(font.positioned({base, mark1}), (std::vector<Placed>{at(base, 0, 0), at(mark1, 0, 0)}));
        EXPECT_EQ(font.font.warnings, std::vector<std::string>{font.readingText(
                                          ", Reading mark to base positioning format 1 table: Invalid anchor format 4; "
                                          "This lookup 4 subtable format 1 will be ignored.")});
    }
}

TEST(MarkToBase, ACountMismatchDropsOnlyThatSubtable) {
    Bytes oneMark = markArrayBytes({{mark1, {0, {0, 600}}}});
    Bytes twoMarks = markArrayBytes({{mark1, {0, {0, 600}}}, {mark2, {0, {0, 600}}}});
    Bytes oneBase = baseArrayBytes({{base, {Point{1, 1}}}});
    Bytes twoBases = baseArrayBytes({{base, {Point{1, 1}}}, {base + 1, {Point{1, 1}}}});
    Bytes good = markBaseBytes({{mark1, {0, {0, 0}}}}, {{base, {Point{7, 8}}}}, 1);
    struct Case {
        Bytes subtable;
        const char* message;
    } cases[] = {
        {markAttachmentBytes({mark1}, {base}, 1, twoMarks, oneBase),
         "Number of glyphs in mark array does not equal number of glyphs in coverage table"},
        {markAttachmentBytes({mark1}, {base}, 1, oneMark, twoBases),
         "Number of glyphs in base array does not equal number of glyphs in coverage table"},
    };
    for (const Case& c : cases) {
        LayoutFont font(gposBytes({{4, 0, {c.subtable, good}}}));
        EXPECT_EQ(font.positioned({base, mark1}), (std::vector<Placed>{at(base, 0, 0), at(mark1, 7 - 501, 8)}));
        EXPECT_EQ(font.font.warnings,
                  std::vector<std::string>{
                      font.readingText(", Reading mark to base positioning format 1 table: " + std::string(c.message) +
                                       "; This lookup 4 subtable format 1 will be ignored.")});
    }
}

TEST(MarkAttachment, AMarkClassBeyondTheClassCountFailsWhenApplied) {
    struct Case {
        uint16_t lookupType;
        Bytes subtable;
        uint16_t target;
        const char* message;
    } cases[] = {
        {4, markBaseBytes({{mark1, {1, {0, 0}}}}, {{base, {Point{1, 1}}}}, 1), base,
         "Mark class 1 not below the class count 1"},
        {5, markLigatureBytes({{mark1, {1, {0, 0}}}}, {{ligature, {{Point{1, 1}}}}}, 1), ligature,
         "Mark class 1 not below the class count 1"},
        // Without classes the records of bases and components are empty
        // (and bytes follow them, so that room for them is worked out).
        {4, markBaseBytes({{mark1, {0, {0, 0}}}}, {{base, {}}}, 0).zeros(2), base,
         "Mark class 0 not below the class count 0"},
        {5, markLigatureBytes({{mark1, {0, {0, 0}}}}, {{ligature, {{}, {}}}}, 0).zeros(2), ligature,
         "Mark class 0 not below the class count 0"},
    };
    for (const Case& c : cases) {
        LayoutFont font(gposBytes({{c.lookupType, 0, {c.subtable}}}));
        EXPECT_TRUE(font.font.warnings.empty()) << c.message;
        EXPECT_EQ(thrownMessage([&] { font.positioned({c.target, mark1}); }), c.message);
    }
}

// A ligature of three components, each with an anchor for class 0; only the
// middle one has one for class 1.
Bytes ligatureSubtable() {
    return markLigatureBytes(
        {{mark1, {0, {0, 600}}}, {mark2, {1, {0, 0}}}},
        {{ligature,
          {{Point{100, 700}, std::nullopt}, {Point{300, 700}, Point{300, -50}}, {Point{500, 700}, std::nullopt}}}},
        2);
}

std::vector<Placed> markOnLigature(LayoutFont& font, uint16_t mark, uint16_t componentsAfter) {
    OpenType::GlyphString string(&font.font);
    font.fill(string, {ligature, mark});
    string.elements().back()->addComponentsAfter(componentsAfter);
    font.position(string);
    return placed(string);
}

TEST(MarkToLigature, AttachesToTheComponentTheMarkBelongsTo) {
    LayoutFont font(gposBytes({{5, 0, {ligatureSubtable()}}}), classesGdef());
    struct Case {
        uint16_t mark;
        uint16_t componentsAfter;
        Placed result;
    } cases[] = {
        {mark1, 0, at(mark1, 500 - 520, 100)},
        {mark1, 1, at(mark1, 300 - 520, 100)},
        {mark1, 2, at(mark1, 100 - 520, 100)},
        {mark2, 1, at(mark2, 300 - 520, -50)},
        // The last component has no anchor for class 1: the mark stays put.
        {mark2, 0, at(mark2, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(markOnLigature(font, c.mark, c.componentsAfter), (std::vector<Placed>{at(ligature, 0, 0), c.result}))
            << c.mark << " " << c.componentsAfter;
    }
    EXPECT_EQ(thrownMessage([&] { markOnLigature(font, mark1, 3); }),
              "Ligature component count 3 too low to attach mark 3 components back");
}

TEST(MarkToLigature, ChecksTheLigatureCount) {
    Bytes subtable = markAttachmentBytes({mark1}, {ligature}, 1, markArrayBytes({{mark1, {0, {0, 600}}}}),
                                         ligatureArrayBytes({{ligature, {}}, {ligature + 1, {}}}));
    LayoutFont font(gposBytes({{5, 0, {subtable}}}));
    font.font.gpos(true);
    EXPECT_EQ(font.font.warnings,
              std::vector<std::string>{font.readingText(
                  ", Reading mark to ligature positioning format 1 table: Number of glyphs in ligature array does not "
                  "equal number of glyphs in coverage table; This lookup 5 subtable format 1 will be ignored.")});
}

}  // namespace
