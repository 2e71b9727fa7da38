/*
 * Checks how 'hdmx' records are written and how widths for new glyphs are found. Tables are
 * decoded from built bytes, and their records are then compared directly or through the bytes they
 * write. New widths depend on the advances, the units per em and the record's pixels per em.
 */
#include "opentype/tables/hdmx_table.h"

#include <gtest/gtest.h>

#include "opentype/glyf/glyph.h"
#include "support/glyph_count_tables.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::HdmxTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::decodeForGlyphs;
using testing_support::thrownMessage;

OpenType::GlyphList glyphsOfAdvances(std::initializer_list<uint16_t> advances) {
    OpenType::GlyphList glyphs;
    for (uint16_t advance : advances)
        glyphs.push_back(util::make_counted<OpenType::Glyph>("", OpenType::HorizontalMetric{advance, 0}));
    return glyphs;
}

TEST(HdmxTable, PaddingIsDroppedAndRecomputed) {
    Bytes padded = testing_support::hdmxBytes({{9, 5, {4, 5}}, {10, 6, {5, 6}}});
    EXPECT_EQ(blockBytes(decodeForGlyphs<HdmxTable>(padded, 2).serialise()), padded.data());
    // Two glyphs need four bytes: pixels per em, maximum width and two widths. The larger record
    // loses its extra bytes.
    HdmxTable wide = decodeForGlyphs<HdmxTable>(testing_support::hdmxBytes({{9, 5, {4, 5}}}, 12), 2);
    EXPECT_EQ(wide.records()[0].widths, (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(blockBytes(wide.serialise()), testing_support::hdmxBytes({{9, 5, {4, 5}}}).data());
}

TEST(HdmxTable, ScaledWidthsRoundHalvesUpAndStopAt255) {
    // 2048 units per em: 1024 units are 1.5 pixels at 3 and 127.5 at 255.
    HdmxTable hdmx = decodeForGlyphs<HdmxTable>(testing_support::hdmxBytes({{3, 1, {1, 1}}, {255, 128, {127, 70}}}), 2);
    // The middle list has one glyph index for each new glyph. Glyph 4 has the advance of glyph 1
    // and takes its stored 70, where scaling would give 74.7. Glyph 3 scales to 87.9 and, in the
    // larger record, far beyond 255.
    hdmx.addGlyphs(glyphsOfAdvances({1024, 600, 1024, 60000, 600}), {1, 1, 1}, 2048);
    EXPECT_EQ(hdmx.records()[0].widths, (std::vector<uint8_t>{1, 1, 2, 88, 1}));
    EXPECT_EQ(hdmx.records()[0].maxWidth, 88);
    EXPECT_EQ(hdmx.records()[1].widths, (std::vector<uint8_t>{127, 70, 128, 255, 70}));
    EXPECT_EQ(hdmx.records()[1].maxWidth, 255);
    EXPECT_EQ(thrownMessage([&] {
                  hdmx.addGlyphs(glyphsOfAdvances({1, 1, 1, 1, 1, 1}), {0}, 0);
              }),
              "Cannot scale widths to 0 units per em");
}

}  // namespace
