/*
 * Checks adjustments of single glyphs, with one value shared by all covered glyphs or one value
 * for each. Subtables go through a whole GPOS table and a font, and the results are read from the
 * positioned string.
 */
#include "opentype/gpos/single_positioning.h"

#include <gtest/gtest.h>

#include "support/gpos_fixtures.h"

namespace {

using namespace testing_support;

TEST(SinglePositioning, MovesTheCoveredGlyphs) {
    // Format 1: one record for all; format 2: one per coverage index. The
    // value format 0x0005 holds x placement and x advance.
    Bytes format1 = OffsetBytes().u16(1).offset(coverageBytes({1, 3})).u16(0x0005).u16(-20).u16(30).bytes();
    Bytes format2 = OffsetBytes()
                        .u16(2)
                        .offset(coverageBytes({1, 3}))
                        .u16(0x0005)
                        .u16(2)
                        .u16(uint16_t(-20))
                        .u16(30)
                        .u16(5)
                        .u16(uint16_t(-600))
                        .bytes();
    struct Case {
        Bytes subtable;
        // Only the last glyph differs between the formats, because the first record of format 2
        // repeats the shared value of format 1.
        Placed third;
    } cases[] = {
        {format1, {3, 503 + 30, -20, 0}},
        // An advance adjustment below the width leaves a width of 0.
        {format2, {3, 0, 5, 0}},
    };
    // Glyph 2 is not covered and stays put, so glyph 3 has coverage index 1 and takes the second
    // record. Its 503 - 600 would be -97, which becomes 0.
    for (const Case& c : cases) {
        LayoutFont font(gposBytes({{1, 0, {c.subtable}}}));
        EXPECT_EQ(font.positioned({1, 2, 3}), (std::vector<Placed>{{1, 501 + 30, -20, 0}, {2, 502, 0, 0}, c.third}));
    }
}

TEST(SinglePositioning, Format2NeedsOneRecordPerCoveredGlyph) {
    Bytes short1 = OffsetBytes().u16(2).offset(coverageBytes({1, 3})).u16(0x0004).u16(1).u16(30).bytes();
    LayoutFont font(gposBytes({{1, 0, {short1}}}));
    // Glyph 1 has a record, yet its advance stays 501 and not 531: one missing record costs the
    // whole subtable.
    EXPECT_EQ(font.positioned({1}), (std::vector<Placed>{{1, 501, 0, 0}}));
    EXPECT_EQ(font.font.warnings,
              std::vector<std::string>{font.readingText(
                  ", Reading single positioning format 2 table: Number of glyphs in coverage table does not equal "
                  "number in single positioning lookup; This lookup 1 subtable format 2 will be ignored.")});
}

}  // namespace
