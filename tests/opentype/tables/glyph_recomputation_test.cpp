// The tables that are recomputed from the glyph list when a font is written.
#include <gtest/gtest.h>

#include "opentype/glyf/glyph.h"
#include "opentype/glyf/simple_glyph.h"
#include "opentype/tables/head_table.h"
#include "opentype/tables/hhea_table.h"
#include "opentype/tables/hmtx_table.h"
#include "opentype/tables/loca_table.h"
#include "opentype/tables/maxp_table.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::GlyphList;
using OpenType::HorizontalMetric;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::thrownMessage;

// Builds the glyphs and the 'hhea' table that the tests share. Every glyph states its metric and
// its outline separately, so a test can make the two disagree and show which one a table uses.
class GlyphRecomputation : public ::testing::Test {
protected:
    // Has an advance but no outline, so it can count for advances and must not count for boxes or
    // bearings.
    OpenType::GlyphPtr empty(uint16_t advance) {
        return util::make_counted<OpenType::Glyph>("", HorizontalMetric{advance, 0});
    }
    // A one-contour triangle with corners (left, 0), (right, 0), (left, top);
    // the box stored in the glyph data is deliberately wrong.
    OpenType::GlyphPtr triangle(HorizontalMetric metric, int16_t left, int16_t right, int16_t top) {
        // The bytes begin after the contour count, which the constructor takes as an argument.
        Bytes bytes = Bytes().i16(0).i16(0).i16(1).i16(1);  // box
        bytes.u16(2).u16(0).u8(1).u8(1).u8(1);              // last point, no instructions, on-curve flags
        // Coordinates are stored as differences from the previous point, first all x and then all
        // y. For left 10 and right 200 the x values are 10, 190 and -190, which lead to 10, 200
        // and 10.
        bytes.i16(left).i16(right - left).i16(left - right).i16(0).i16(0).i16(top);
        OpenType::DataPointer data = bytes.pointer();
        OpenType::DataWriter copies(util::make_counted<OpenType::MemoryBlock>());
        return util::make_counted<OpenType::SimpleGlyph>("", metric, 1, data, copies);
    }
    OpenType::HheaTable hhea() { return OpenType::HheaTable(font, testing_support::hheaBytes().pointer()); }

    // Neither the glyphs nor the recomputations send warnings.
    static constexpr std::nullptr_t font = nullptr;
};

TEST_F(GlyphRecomputation, HeadBoxCoversEveryOutlineAndTakesTheNewOffsetFormat) {
    testing_support::HeadFields longOffsets;
    longOffsets.indexToLocFormat = 1;
    OpenType::HeadTable head(font, testing_support::headBytes(longOffsets).pointer());
    OpenType::LocaTable loca(font);
    // The table was read with format 1, yet an end offset of 65532 must bring it to 0. The next
    // test uses 65536 and expects 1, so the switch lies between the two.
    loca.addOffset(65532);
    // The left edge -20 comes from the last triangle, although its stored bearing is 0. The right
    // edge 200 and the top 300 come from the other one.
    head.updateFromGlyphs({empty(500), triangle({600, 10}, 10, 200, 300), triangle({600, 0}, -20, 100, 50)}, loca);
    EXPECT_EQ(head.xMin(), -20);
    EXPECT_EQ(head.yMin(), 0);
    EXPECT_EQ(head.xMax(), 200);
    EXPECT_EQ(head.yMax(), 300);
    EXPECT_EQ(head.indexToLocFormat(), 0);
}

TEST_F(GlyphRecomputation, HeadBoxOfEmptyGlyphsIsZero) {
    OpenType::HeadTable head(font, testing_support::headBytes().pointer());
    OpenType::LocaTable loca(font);
    loca.addOffset(65536);
    // Without outlines the box must be zero, not the starting values of a search for extremes.
    // This holds for an empty list as well as for glyphs that have only advances.
    for (const GlyphList& glyphs : {GlyphList{}, GlyphList{empty(500), empty(0)}}) {
        head.updateFromGlyphs(glyphs, loca);
        EXPECT_EQ(std::vector<int16_t>({head.xMin(), head.yMin(), head.xMax(), head.yMax()}),
                  std::vector<int16_t>({0, 0, 0, 0}));
        EXPECT_EQ(head.indexToLocFormat(), 1);
    }
}

TEST_F(GlyphRecomputation, MaxpCountsTheGlyphsAndKeepsTheInterpreterFields) {
    // Stored: numGlyphs 1, the glyph maxima 2 to 5 and 12 to 14, the
    // interpreter fields 6 to 11.
    OpenType::MaxpTable maxp(font, testing_support::maxpBytes(1).pointer());
    maxp.updateFromGlyphs({empty(500), triangle({600, 0}, 0, 100, 100)});
    // Two glyphs, at most three points and one contour, and no composite points or contours
    // replace the stored 1 to 5. The interpreter fields follow unchanged.
    Bytes expected = Bytes().u32(0x00010000).u16(2).u16(3).u16(1).u16(0).u16(0);
    for (uint16_t value = 6; value <= 11; ++value) expected.u16(value);
    expected.u16(0).u16(0).u16(1);  // an empty glyph reports depth 1
    EXPECT_EQ(blockBytes(maxp.serialise()), expected.data());

    // A simple glyph reports depth 0: without an empty glyph the depth stays 0.
    maxp.updateFromGlyphs({triangle({600, 0}, 0, 100, 100)});
    // The depth 1 of the previous update is gone, so an update starts its maxima anew and doesn't
    // add to the old ones.
    EXPECT_EQ(maxp.maxComponentDepth(), 0);
}

TEST_F(GlyphRecomputation, HheaExtremesComeFromMetricsAndBoxes) {
    OpenType::HheaTable table = hhea();
    // Advance 1000, lsb 50, box 50 to 900: rsb 1000 - 50 - 850 = 100, extent
    // 900. The second outline starts at 30, but its stored lsb 20 counts.
    table.updateFromGlyphs({empty(1200), triangle({1000, 50}, 50, 900, 700), triangle({400, 20}, 30, 130, 10)});
    // The empty glyph gives the largest advance, but its bearing 0 isn't taken as the smallest.
    // The last triangle has a right bearing of 400 - 20 - 100 = 280, so the 100 of the other one
    // stands.
    EXPECT_EQ(table.advanceWidthMax(), 1200);
    EXPECT_EQ(table.minLeftSideBearing(), 20);
    EXPECT_EQ(table.minRightSideBearing(), 100);
    EXPECT_EQ(table.xMaxExtent(), 900);
}

TEST_F(GlyphRecomputation, HheaOfEmptyGlyphsKeepsOnlyTheLargestAdvance) {
    OpenType::HheaTable table = hhea();
    // The largest advance is in the middle, so taking the first or the last glyph would fail.
    table.updateFromGlyphs({empty(500), empty(700), empty(600)});
    EXPECT_EQ(table.advanceWidthMax(), 700);
    EXPECT_EQ(table.minLeftSideBearing(), 0);
    EXPECT_EQ(table.minRightSideBearing(), 0);
    EXPECT_EQ(table.xMaxExtent(), 0);
}

// Glyphs after the last full metric take over its advance and store just their bearing. With
// advances 500, 600, 600, 600 two full metrics are enough, followed by the bearings 3 and 4.
TEST_F(GlyphRecomputation, HmtxWritesTheFinalRunOfEqualAdvancesOnce) {
    struct Case {
        std::vector<HorizontalMetric> metrics;
        uint16_t numberOfHMetrics;
        Bytes bytes;
    };
    const Case cases[] = {
        {{{500, 1}, {600, 2}, {600, 3}, {600, 4}}, 2, Bytes().u16(500).i16(1).u16(600).i16(2).i16(3).i16(4)},
        // Only the advances are compared.
        {{{600, 1}, {600, -2}}, 1, Bytes().u16(600).i16(1).i16(-2)},
        {{{600, 1}, {500, 2}}, 2, Bytes().u16(600).i16(1).u16(500).i16(2)},
        {{{700, 7}}, 1, Bytes().u16(700).i16(7)},
    };
    for (const Case& c : cases) {
        GlyphList glyphs;
        for (const HorizontalMetric& metric : c.metrics) glyphs.push_back(triangle(metric, 0, 10, 10));
        OpenType::HheaTable table = hhea();
        // The constructor also sets the number of full metrics in the 'hhea' table it is given, so
        // that table has to exist first and be written with the new count.
        OpenType::HmtxTable hmtx(font, glyphs, table);
        EXPECT_EQ(hmtx.metrics(), c.metrics);
        EXPECT_EQ(table.numberOfHMetrics(), c.numberOfHMetrics);
        EXPECT_EQ(blockBytes(hmtx.serialise()), c.bytes.data());
    }
}

TEST_F(GlyphRecomputation, HmtxCannotBeBuiltWithoutGlyphs) {
    OpenType::HheaTable table = hhea();
    EXPECT_EQ(thrownMessage([&] { OpenType::HmtxTable(font, GlyphList{}, table); }),
              "Cannot build an 'hmtx' table without glyphs");
    // The failed construction must leave this count at 1.
    EXPECT_EQ(table.numberOfHMetrics(), 1);
}

}  // namespace
