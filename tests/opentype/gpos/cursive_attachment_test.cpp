#include "opentype/gpos/cursive_attachment.h"

#include <gtest/gtest.h>

#include "support/gpos_fixtures.h"
#include "support/layout_tables.h"

namespace {

using namespace testing_support;

constexpr OpenType::LayoutMode full = OpenType::LayoutMode::full;

// Glyphs 1 to 3 join in a chain: 1 exits at (600, 300), 2 enters at
// (50, 100) and exits at (400, 500), 3 enters at (20, 0).
Bytes chain() {
    return cursiveBytes({{1, {std::nullopt, Point{600, 300}}},
                         {2, {Point{50, 100}, Point{400, 500}}},
                         {3, {Point{20, 0}, std::nullopt}}});
}

// What HarfBuzz gives: each exit glyph's advance ends at its exit, each
// entry glyph starts at its entry, and the vertical offsets add up along the
// chain from its first glyph, or with RightToLeft from its last.
TEST(CursiveAttachment, JoinsEachGlyphToTheOneBefore) {
    struct Case {
        const char* what;
        uint16_t flag;
        std::vector<uint16_t> glyphs;
        std::vector<Placed> result;
    } cases[] = {
        {"left to right", 0, {1, 2, 3}, {{1, 600, 0, 0}, {2, 400 - 50, -50, 200}, {3, 503 - 20, -20, 200 + 500}}},
        {"right to left",
         0x0001,
         {1, 2, 3},
         {{1, 600, 0, -200 - 500}, {2, 400 - 50, -50, -500}, {3, 503 - 20, -20, 0}}},
        // Glyph 4 is not covered: 3 has no glyph with an exit before it.
        {"an uncovered glyph between",
         0,
         {1, 2, 4, 3},
         {{1, 600, 0, 0}, {2, 502 - 50, -50, 200}, {4, 504, 0, 0}, {3, 503, 0, 0}}},
        // 3 has no exit anchor, 1 no entry anchor.
        {"no exit before the entry", 0, {3, 1}, {{3, 503, 0, 0}, {1, 501, 0, 0}}},
        {"the first glyph", 0, {2}, {{2, 502, 0, 0}}},
    };
    for (const Case& c : cases) {
        LayoutFont font(gposBytes({{3, c.flag, {chain()}}}), Bytes(), Bytes(), full);
        EXPECT_EQ(font.positioned(c.glyphs), c.result) << c.what;
        EXPECT_TRUE(font.font.warnings.empty()) << c.what;
    }
}

// Charis SIL joins the horn of Ơ to the O and then puts marks on the horn:
// the mark follows the horn up. A mark skipped by the lookup flag does not
// break the chain.
TEST(CursiveAttachment, AMarkOnAJoinedGlyphMovesWithIt) {
    Bytes gdef = gdefTable(classDefFormat2({{1, 3, 1}, {10, 10, 3}}));
    Bytes onHorn = markBaseBytes({{10, {0, {0, 0}}}}, {{2, {Point{100, 700}}}}, 1);
    LayoutFont font(gposBytes({{3, 0x0008, {chain()}}, {4, 0, {onHorn}}}), gdef, Bytes(), full);
    EXPECT_EQ(
        font.positioned({1, 2, 10}),
        (std::vector<Placed>{{1, 600, 0, 0}, {2, 502 - 50, -50, 200}, {10, 510, -50 + 100 - (502 - 50), 200 + 700}}));
    EXPECT_EQ(font.positioned({1, 10, 2}),
              (std::vector<Placed>{{1, 600, 0, 0}, {10, 510, 0, 0}, {2, 502 - 50, -50, 200}}));
}

// A later right-to-left lookup hangs 2, which hangs from 1, from 3: the
// chain that 2 hung from turns round, so that 1 now hangs from 2, as in
// HarfBuzz.
TEST(CursiveAttachment, ANewParentTurnsTheOldChain) {
    Bytes first = cursiveBytes({{1, {std::nullopt, Point{600, 300}}}, {2, {Point{50, 100}, std::nullopt}}});
    Bytes second = cursiveBytes({{2, {std::nullopt, Point{400, 500}}}, {3, {Point{20, 0}, std::nullopt}}});
    LayoutFont font(gposBytes({{3, 0, {first}}, {3, 0x0001, {second}}}), Bytes(), Bytes(), full);
    EXPECT_EQ(font.positioned({1, 2, 3}),
              (std::vector<Placed>{{1, 600, 0, -200 - 500}, {2, 400 - 50, -50, -500}, {3, 503 - 20, -20, 0}}));
}

TEST(CursiveAttachment, ARecordCountOtherThanTheCoverageDropsTheSubtable) {
    Bytes subtable = OffsetBytes().u16(1).offset(coverageBytes({1, 2})).u16(1).u16(0).u16(0).bytes();
    LayoutFont font(gposBytes({{3, 0, {subtable}}}), Bytes(), Bytes(), full);
    font.font.gpos(true);
    EXPECT_EQ(font.font.warnings,
              std::vector<std::string>{font.readingText(
                  ", Reading cursive attachment format 1 table: Number of entry and exit records does not equal "
                  "number of glyphs in coverage table; This lookup 3 subtable format 1 will be ignored.")});
}

}  // namespace
