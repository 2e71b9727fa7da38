#include "opentype/tables/hmtx_table.h"

#include <gtest/gtest.h>

#include "opentype/tables/hhea_table.h"
#include "opentype/tables/maxp_table.h"
#include "support/recording_font.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::HmtxTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::thrownMessage;

OpenType::Font* const noFont = nullptr;

OpenType::HheaTable hhea(uint16_t numberOfHMetrics) {
    testing_support::HheaFields fields;
    fields.numberOfHMetrics = numberOfHMetrics;
    return OpenType::HheaTable(noFont, testing_support::hheaBytes(fields).pointer());
}

HmtxTable decode(const Bytes& bytes, uint16_t numberOfHMetrics, uint16_t numGlyphs) {
    OpenType::MaxpTable maxp(noFont, testing_support::maxpBytes(numGlyphs).pointer());
    return HmtxTable(noFont, bytes.pointer(), hhea(numberOfHMetrics), maxp);
}

std::vector<OpenType::HorizontalMetric> metrics(std::initializer_list<std::pair<uint16_t, int16_t>> pairs) {
    std::vector<OpenType::HorizontalMetric> result;
    for (const auto& [advance, bearing] : pairs) result.push_back({advance, bearing});
    return result;
}

TEST(HmtxTable, RejectsCountsItCannotRead) {
    Bytes bytes = Bytes().u16(500).i16(0).u16(600).i16(0);
    EXPECT_EQ(thrownMessage([&] { decode(bytes, 0, 2); }), "Invalid number of full horizontal metrics: 0");
    EXPECT_EQ(thrownMessage([&] { decode(bytes, 3, 2); }), "More horizontal metrics than glyphs");
}

TEST(HmtxTable, ReadsFullMetricsForEveryGlyph) {
    Bytes bytes = Bytes().u16(500).i16(-5).u16(600).i16(7);
    HmtxTable hmtx = decode(bytes, 2, 2);
    EXPECT_EQ(hmtx.metrics(), metrics({{500, -5}, {600, 7}}));
    EXPECT_EQ(blockBytes(hmtx.serialise()), bytes.data());
}

TEST(HmtxTable, LaterGlyphsShareTheLastAdvance) {
    Bytes bytes = Bytes().u16(500).i16(1).u16(600).i16(2).i16(-3).i16(4);
    HmtxTable hmtx = decode(bytes, 2, 4);
    EXPECT_EQ(hmtx.metrics(), metrics({{500, 1}, {600, 2}, {600, -3}, {600, 4}}));
    EXPECT_EQ(hmtx.metric(3), (OpenType::HorizontalMetric{600, 4}));
    EXPECT_EQ(hmtx.metric(60000), (OpenType::HorizontalMetric{600, 4}));
    EXPECT_EQ(blockBytes(hmtx.serialise()), bytes.data());
}

TEST(HmtxTable, ShortTableFailsWithTheBoundsMessage) {
    Bytes bytes = Bytes().u16(500).i16(1).i16(2);
    EXPECT_EQ(thrownMessage([&] { decode(bytes, 1, 3); }),
              "Bounds checking error while reading 2 bytes from position 6");
}

TEST(HmtxTable, BytesAfterTheMetricsAreWarnedAboutAndDropped) {
    Bytes bytes = Bytes().u16(500).i16(1).i16(2);
    testing_support::RecordingFont font;
    OpenType::MaxpTable maxp(noFont, testing_support::maxpBytes(2).pointer());
    HmtxTable hmtx(&font, Bytes(bytes).zeros(2).pointer(), hhea(1), maxp);
    EXPECT_EQ(font.warnings, std::vector<std::string>{": Table extends beyond data."});
    EXPECT_EQ(blockBytes(hmtx.serialise()), bytes.data());
}

TEST(HmtxTable, DecodedTableKeepsTheCountItsHeaderHolds) {
    // Equal trailing advances written in full stay in full: 'hhea' still
    // says 3, so writing fewer pairs would mislead every reader.
    Bytes bytes = Bytes().u16(500).i16(1).u16(600).i16(2).u16(600).i16(3);
    EXPECT_EQ(blockBytes(decode(bytes, 3, 3).serialise()), bytes.data());
}

}  // namespace
