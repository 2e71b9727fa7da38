/*
 * Checks that VheaTable keeps both known versions byte for byte, refuses unknown versions and
 * metric formats, and recomputes its extremes from glyphs and vertical metrics. Inputs come from
 * vheaBytes, patched where a test needs a bad field.
 */
#include "opentype/tables/vhea_table.h"

#include <gtest/gtest.h>

#include "opentype/glyf/glyph.h"
#include "opentype/tables/maxp_table.h"
#include "opentype/tables/vmtx_table.h"
#include "support/glyph_count_tables.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::VheaTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::thrownMessage;

constexpr std::nullptr_t noFont = nullptr;

TEST(VheaTable, BothVersionsComeBackAsRead) {
    for (uint32_t version : {0x00010000u, 0x00011000u}) {
        Bytes bytes = testing_support::vheaBytes(3, version);
        VheaTable vhea(noFont, bytes.pointer());
        EXPECT_EQ(vhea.numberOfVMetrics(), 3);
        EXPECT_EQ(vhea.advanceHeightMax(), 0x7777);
        EXPECT_EQ(blockBytes(vhea.serialise()), bytes.data());
    }
}

TEST(VheaTable, RejectsWhatItDoesNotKnow) {
    EXPECT_EQ(thrownMessage([] { VheaTable(noFont, testing_support::vheaBytes(1, 0x00020000).pointer()); }),
              "Unknown table version number 20000");
    // Offset 32 is the metric data format, the field just before the number of metrics.
    Bytes format1 = testing_support::vheaBytes(1).patch16(32, 1);
    EXPECT_EQ(thrownMessage([&] { VheaTable(noFont, format1.pointer()); }), "Unknown metric data format: 1");
}

TEST(VheaTable, WithoutOutlinesOnlyTheAdvanceIsAnExtreme) {
    VheaTable vhea(noFont, testing_support::vheaBytes(2).pointer());
    OpenType::MaxpTable maxp(noFont, testing_support::maxpBytes(2).pointer());
    // Decoded before the update, because vmtx takes its number of full metrics from vhea.
    OpenType::VmtxTable vmtx(noFont, testing_support::longMetricsBytes({{900, 5}, {1200, -7}}, {}).pointer(), vhea,
                             maxp);
    OpenType::GlyphList glyphs;
    for (const char* name : {"a", "b"})
        glyphs.push_back(util::make_counted<OpenType::Glyph>(name, OpenType::HorizontalMetric{}));
    vhea.updateFromGlyphs(glyphs, vmtx);
    // The larger of the advances 900 and 1200. The glyphs have no outlines, so their bearings 5
    // and -7 do not count and the minimum below is 0, not -7.
    EXPECT_EQ(vhea.advanceHeightMax(), 1200);
    EXPECT_EQ(vhea.minTopSideBearing(), 0);
    EXPECT_EQ(vhea.minBottomSideBearing(), 0);
    EXPECT_EQ(vhea.yMaxExtent(), 0);
    EXPECT_EQ(vhea.numberOfVMetrics(), 2);
}

}  // namespace
