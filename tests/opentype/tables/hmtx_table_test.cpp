/*
 * Checks how HmtxTable expands stored metrics to one advance and bearing per glyph and writes them
 * back compactly. The decodeHmtx helper takes the bytes, the number of full metrics and the number
 * of glyphs. Glyphs past the full metrics store only a bearing and reuse the last advance, which
 * is why both counts matter.
 */
#include "opentype/tables/hmtx_table.h"

#include <gtest/gtest.h>

#include "support/metric_tables.h"
#include "support/recording_font.h"

namespace {

using OpenType::HmtxTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::decodeHmtx;
using testing_support::thrownMessage;

// Each pair is an advance followed by a left side bearing, the order in which the table stores
// them.
std::vector<OpenType::HorizontalMetric> metrics(std::initializer_list<std::pair<uint16_t, int16_t>> pairs) {
    std::vector<OpenType::HorizontalMetric> result;
    for (const auto& [advance, bearing] : pairs) result.push_back({advance, bearing});
    return result;
}

TEST(HmtxTable, RejectsCountsItCannotRead) {
    Bytes bytes = Bytes().u16(500).i16(0).u16(600).i16(0);
    // With no full metric there would be no last advance for the glyphs to share.
    EXPECT_EQ(thrownMessage([&] { decodeHmtx(bytes, 0, 2); }), "Invalid number of full horizontal metrics: 0");
    // Three full metrics for two glyphs is refused before the missing third pair can matter.
    EXPECT_EQ(thrownMessage([&] { decodeHmtx(bytes, 3, 2); }), "More horizontal metrics than glyphs");
}

TEST(HmtxTable, ReadsFullMetricsForEveryGlyph) {
    Bytes bytes = Bytes().u16(500).i16(-5).u16(600).i16(7);
    HmtxTable hmtx = decodeHmtx(bytes, 2, 2);
    EXPECT_EQ(hmtx.metrics(), metrics({{500, -5}, {600, 7}}));
    EXPECT_EQ(blockBytes(hmtx.serialise()), bytes.data());
}

TEST(HmtxTable, LaterGlyphsShareTheLastAdvance) {
    Bytes bytes = Bytes().u16(500).i16(1).u16(600).i16(2).i16(-3).i16(4);
    HmtxTable hmtx = decodeHmtx(bytes, 2, 4);
    // Two full pairs cover glyphs 0 and 1; glyphs 2 and 3 take the advance 600 and their own
    // bearings -3 and 4.
    EXPECT_EQ(hmtx.metrics(), metrics({{500, 1}, {600, 2}, {600, -3}, {600, 4}}));
    EXPECT_EQ(hmtx.metric(3), (OpenType::HorizontalMetric{600, 4}));
    // An index past the last glyph gives the last glyph's metric instead of an error.
    EXPECT_EQ(hmtx.metric(60000), (OpenType::HorizontalMetric{600, 4}));
    EXPECT_EQ(blockBytes(hmtx.serialise()), bytes.data());
}

TEST(HmtxTable, BytesAfterTheMetricsAreWarnedAboutAndDropped) {
    Bytes bytes = Bytes().u16(500).i16(1).i16(2);
    testing_support::RecordingFont font;
    // One full pair and one bearing take 6 bytes, so the two added zeros are surplus.
    HmtxTable hmtx = decodeHmtx(Bytes(bytes).zeros(2), 1, 2, &font);
    EXPECT_EQ(font.warnings, std::vector<std::string>{": Table extends beyond data."});
    EXPECT_EQ(blockBytes(hmtx.serialise()), bytes.data());
}

TEST(HmtxTable, DecodedTableKeepsTheCountItsHeaderHolds) {
    // Equal trailing advances written in full stay in full: 'hhea' still
    // says 3, so writing fewer pairs would mislead every reader.
    Bytes bytes = Bytes().u16(500).i16(1).u16(600).i16(2).u16(600).i16(3);
    // A table built from a glyph list would shorten this run to two full pairs, because it can
    // also update the header's count.
    EXPECT_EQ(blockBytes(decodeHmtx(bytes, 3, 3).serialise()), bytes.data());
}

}  // namespace
